#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// One workbook of a split: the archive entry's name (sheet name + ".xlsx") and its bytes.
struct SplitEntry {
    QString fileName;
    QByteArray bytes;
};

// A sheet whose workbook could not be produced, and why.
struct SplitFailure {
    QString sheetName;
    QString reason;
};

// What splitting a workbook gives: one entry per sheet that could be produced, in tab order,
// the sheets that could not, and warnings (formulas into other sheets kept as written).
struct WorkbookSplit {
    QList<SplitEntry> entries;
    QList<SplitFailure> failures;
    QStringList warnings;
};

// Splits a workbook into one workbook per sheet, hidden sheets included. Each holds a visible
// copy of its sheet under the sheet's name with its cells, styles, merges, sizes, settings,
// pictures and in-cell pictures, and the whole source's media and in-cell picture table.
// Formulas that refer to another sheet keep their shown value (the sheet is not in the file);
// one with no shown value keeps its text and gives a warning. The sheet's own defined names go
// with it, and each workbook-wide name that points into it, once. Fails only when the bytes are not a workbook.
Result<WorkbookSplit> splitWorkbook(const QByteArray &bytes, const ToolProgress &progress = {});

// The zip archive of the entries, in order, names in UTF-8, entries stored.
Result<QByteArray> splitArchive(const QList<SplitEntry> &entries);

// The message that names a sheet that could not be produced.
QString splitFailureText(const SplitFailure &failure);

} // namespace tolvane
