#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// An extraction rule of the worksheet data extraction: the cell address to read in every
// sheet and the column title it gets in the result.
struct CellRule {
    QString title;
    QString cell;
    bool operator==(const CellRule &) const = default;
};

// The message for the title of rule `index` among `titles`: "请输入列标题" when empty,
// "列标题重复" when another rule has the same title, "" when valid.
QString ruleTitleMessage(const QStringList &titles, qsizetype index);
// The message for a cell address: "请输入单元格坐标" when empty, "请输入正确的单元格坐标，如A1、B1等"
// unless it is capital letters followed by digits, "" when valid.
QString cellAddressMessage(const QString &cell);
// The title messages of every rule at once (as ruleTitleMessage gives them), in time that grows
// with the number of rules, not with its square.
QStringList ruleTitleMessages(const QStringList &titles);
// True when every rule has a valid title and address.
bool cellRulesValid(const QList<CellRule> &rules);
// What is wrong with the rules, for a message: the first invalid rule as "第N条规则：" followed by
// its address message and its title message (the rule dialog's texts), and how many rules are
// invalid when there are more; "" when every rule is valid.
QString cellRulesProblem(const QList<CellRule> &rules);
// The problem text of rules whose messages are given per rule (empty when the rule is valid).
QString rulesProblem(const QList<QStringList> &messages);
// The text of a rules file that cannot be read (not a JSON array), as the rule dialog shows it.
QString unreadableRulesText();

// The rules file: a JSON array of {"cell", "title"} objects, two-space indentation, UTF-8.
QByteArray cellRulesToJson(const QList<CellRule> &rules);
// Reads a rules file; fails unless the text is a JSON array (unreadableRulesText). Members that are missing or
// are not strings give empty fields, which the next check marks.
Result<QList<CellRule>> cellRulesFromJson(const QByteArray &json);

} // namespace tolvane
