#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// A rule of the document table data extraction: the label to look for in the documents'
// table cells (also the result's column title) and whether it must match the whole cell.
struct LabelRule {
    QString label;
    bool strict = false;
    bool operator==(const LabelRule &) const = default;
};

// The message for the label of rule `index`: "请输入列标题" when empty, "列标题重复" when
// another rule has the same label, "" when valid.
QString labelRuleMessage(const QList<LabelRule> &rules, qsizetype index);
// True when every rule is valid.
bool labelRulesValid(const QList<LabelRule> &rules);
// What is wrong with the rules, for a message: the first invalid rule as "第N条规则：" and its
// message, and how many rules are invalid when there are more; "" when every rule is valid.
QString labelRulesProblem(const QList<LabelRule> &rules);

// The rules file: a JSON array of {"label", "strict"} objects, two-space indentation, UTF-8.
QByteArray labelRulesToJson(const QList<LabelRule> &rules);
// Reads a rules file; fails unless the text is a JSON array (unreadableRulesText). A missing or non-string label
// gives an empty label (marked by the next check); strict is yes only for the value true.
Result<QList<LabelRule>> labelRulesFromJson(const QByteArray &json);

} // namespace tolvane
