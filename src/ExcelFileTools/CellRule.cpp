#include "ExcelFileTools/CellRule.h"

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
    static const QRegularExpression pattern(u"^[A-Z]+[0-9]+$"_s);
    if (cell.isEmpty())
        return u"请输入单元格坐标"_s;
    if (!pattern.match(cell).hasMatch())
        return u"请输入正确的单元格坐标，如A1、B1等"_s;
    return {};
}

bool cellRulesValid(const QList<CellRule> &rules)
{
    QStringList titles;
    for (const CellRule &r : rules)
        titles << r.title;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (!ruleTitleMessage(titles, i).isEmpty() || !cellAddressMessage(rules[i].cell).isEmpty())
            return false;
    }
    return true;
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
    const auto parsed = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return fail(u"规则文件不是 JSON 数组"_s);
    QList<CellRule> rules;
    for (const auto &element : parsed)
        rules.append({stringMember(element, "title"), stringMember(element, "cell")});
    return rules;
}

} // namespace tolvane
