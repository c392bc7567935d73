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
// True when every rule has a valid title and address.
bool cellRulesValid(const QList<CellRule> &rules);

// The rules file: a JSON array of {"cell", "title"} objects, two-space indentation, UTF-8.
QByteArray cellRulesToJson(const QList<CellRule> &rules);
// Reads a rules file; fails unless the text is a JSON array. Members that are missing or
// are not strings give empty fields, which the next check marks.
Result<QList<CellRule>> cellRulesFromJson(const QByteArray &json);

} // namespace tolvane
