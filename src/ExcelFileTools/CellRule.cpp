/*
 * Validates and stores the worksheet extraction rules. Per-field checks produce the rule dialog's
 * messages, cellRuleMessages gathers them rule by rule, and rulesProblem condenses those lists
 * into one line that names the first invalid rule. Rules are written to and read from a JSON array
 * using nlohmann's ordered_json, which keeps "cell" before "title" in each written object.
 */
#include "ExcelFileTools/CellRule.h"

#include <QHash>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane {

QString ruleTitleMessage(const QStringList &titles, qsizetype index)
{
    const QString &title = titles.at(index);
    if (title.isEmpty())
        return u"请输入列标题"_s;
    if (titles.count(title) > 1)
        return u"列标题重复"_s;
    return {};
}

QString cellAddressMessage(const QString &cell)
{
    // Only ASCII capital letters followed by digits pass. For example, "a1", "A", "1A" and "A1:B2"
    // are all rejected, and there is no limit on the size of the column or row.
    static const QRegularExpression pattern(u"^[A-Z]+[0-9]+$"_s);
    if (cell.isEmpty())
        return u"请输入单元格坐标"_s;
    if (!pattern.match(cell).hasMatch())
        return u"请输入正确的单元格坐标，如A1、B1等"_s;
    return {};
}

QStringList ruleTitleMessages(const QStringList &titles)
{
    // Each title is counted once in a hash, so each check afterwards is a single lookup. An empty
    // title is checked first, so ["", "", "x"] gives two "请输入列标题" messages and no "列标题重复".
    QHash<QString, int> uses;
    uses.reserve(titles.size());
    for (const QString &t : titles)
        ++uses[t];
    QStringList messages;
    messages.reserve(titles.size());
    for (const QString &t : titles) {
        if (t.isEmpty())
            messages << u"请输入列标题"_s;
        else if (uses.value(t) > 1)
            messages << u"列标题重复"_s;
        else
            messages << QString();
    }
    return messages;
}

namespace {

// Every rule's messages (address then title, each only when not empty).
QList<QStringList> cellRuleMessages(const QList<CellRule> &rules)
{
    QStringList titles;
    titles.reserve(rules.size());
    for (const CellRule &r : rules)
        titles << r.title;
    const QStringList titleMessages = ruleTitleMessages(titles);
    QList<QStringList> out;
    out.reserve(rules.size());
    for (qsizetype i = 0; i < rules.size(); ++i) {
        QStringList messages;
        // Each rule lists its address message first, then its title message.
        if (QString m = cellAddressMessage(rules[i].cell); !m.isEmpty())
            messages << m;
        if (!titleMessages[i].isEmpty())
            messages << titleMessages[i];
        out << messages;
    }
    return out;
}

} // namespace

QString rulesProblem(const QList<QStringList> &messages)
{
    // For example, [[], [a], [], [b, c]] gives first = 1 and invalid = 2, which produces
    // "第2条规则：a（共 2 条规则有误）". Only the messages of the first invalid rule are shown, joined by "；".
    qsizetype first = -1, invalid = 0;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages[i].isEmpty())
            continue;
        if (first < 0)
            first = i;
        ++invalid;
    }
    if (first < 0)
        return {};
    QString text = u"第%1条规则："_s.arg(first + 1) + messages[first].join(u'；');
    if (invalid > 1)
        text += u"（共 %1 条规则有误）"_s.arg(invalid);
    return text;
}

bool cellRulesValid(const QList<CellRule> &rules)
{
    return cellRulesProblem(rules).isEmpty();
}

QString cellRulesProblem(const QList<CellRule> &rules)
{
    return rulesProblem(cellRuleMessages(rules));
}

QString unreadableRulesText()
{
    return u"导入失败，请检查导入的文件是否正确"_s;
}

QByteArray cellRulesToJson(const QList<CellRule> &rules)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CellRule &r : rules) {
        nlohmann::ordered_json element;
        element["cell"] = r.cell.toStdString();
        element["title"] = r.title.toStdString();
        array.push_back(std::move(element));
    }
    return QByteArray::fromStdString(array.dump(2));
}

namespace {
QString stringMember(const nlohmann::ordered_json &element, const char *name)
{
    if (!element.is_object())
        return {};
    auto it = element.find(name);
    return it != element.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

Result<QList<CellRule>> cellRulesFromJson(const QByteArray &json)
{
    // With exceptions off, malformed JSON gives a discarded value instead of throwing, and it is
    // reported like a non-array.
    const auto parsed = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return fail(unreadableRulesText());
    QList<CellRule> rules;
    for (const auto &element : parsed)
        rules.append({stringMember(element, "title"), stringMember(element, "cell")});
    return rules;
}

} // namespace tolvane
