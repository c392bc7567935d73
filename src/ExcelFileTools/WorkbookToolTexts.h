#pragma once

#include <QString>

namespace tolvane {

// Texts that the workbook tools' screens show and tolvane-cli prints alike, so that users and
// scripts read the same words.

// A file that is not a readable workbook.
QString unreadableWorkbookText();
// The same, followed by the reason in brackets (for the command line, which has room for it).
QString unreadableWorkbookText(const QString &reason);

// A file of the workbook merge whose name (with extension, without folder) is already listed.
QString duplicateFileNameText(const QString &fileName);

// The most columns a sheet holds; an extraction result wider than this is refused.
constexpr int maxResultColumns = 16384;

// An extraction result that would not fit in one sheet: `columns` columns in all, `ruleColumns`
// of them from the rules.
QString tooManyColumnsText(qsizetype columns, qsizetype ruleColumns);

} // namespace tolvane
