/*
 * Checks, saves and reads the label rules of the table data extraction. Validation collects the
 * labels and hands them to CellRule's shared title checks, so label rules get the same messages
 * and summary as other rule titles. Saving and reading use an ordered JSON array of objects with
 * "label" and "strict" keys.
 */
#include "ExcelFileTools/LabelRule.h"

#include "ExcelFileTools/CellRule.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane {

QString labelRuleMessage(const QList<LabelRule> &rules, qsizetype index)
{
    QStringList labels;
    for (const LabelRule &r : rules)
        labels << r.label;
    return ruleTitleMessage(labels, index);
}

bool labelRulesValid(const QList<LabelRule> &rules)
{
    return labelRulesProblem(rules).isEmpty();
}

QString labelRulesProblem(const QList<LabelRule> &rules)
{
    QStringList labels;
    labels.reserve(rules.size());
    for (const LabelRule &r : rules)
        labels << r.label;
    QList<QStringList> messages;
    messages.reserve(rules.size());
    // An empty message becomes an empty list and any other message a one-item list, so
    // rulesProblem gets exactly one list per rule, in rule order.
    for (const QString &m : ruleTitleMessages(labels))
        messages << (m.isEmpty() ? QStringList() : QStringList{m});
    return rulesProblem(messages);
}

QByteArray labelRulesToJson(const QList<LabelRule> &rules)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const LabelRule &r : rules) {
        nlohmann::ordered_json element;
        element["label"] = r.label.toStdString();
        element["strict"] = r.strict;
        array.push_back(std::move(element));
    }
    return QByteArray::fromStdString(array.dump(2));
}

Result<QList<LabelRule>> labelRulesFromJson(const QByteArray &json)
{
    // This parse does not throw: malformed text gives a discarded value, which is turned into the
    // unreadable-rules failure.
    const auto parsed = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return fail(unreadableRulesText());
    QList<LabelRule> rules;
    for (const auto &element : parsed) {
        LabelRule rule;
        // Elements that are not objects, and keys of the wrong type, still produce a rule with
        // default values. The rule count therefore matches the array, and the empty label is left
        // for validation to report.
        if (element.is_object()) {
            if (auto it = element.find("label"); it != element.end() && it->is_string())
                rule.label = QString::fromStdString(it->get<std::string>());
            if (auto it = element.find("strict"); it != element.end() && it->is_boolean())
                rule.strict = it->get<bool>();
        }
        rules.append(rule);
    }
    return rules;
}

} // namespace tolvane
