#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QStringList>

namespace tolvane {

// A built worksheet merge: the workbook and the warnings to show (formulas into sheets that
// are not in the result, kept as written because they have no shown value).
struct WorksheetMergeResult {
    QByteArray bytes;
    QStringList warnings;
};

// Stacks every sheet of a workbook (tab order, hidden ones included) into the sheet "Sheet1"
// of a fresh blank workbook, each block right below the previous one: values, row heights,
// row and cell styles and merged ranges, and, with `firstSheetWidths`, the first sheet's column
// widths. Fails when the bytes are not a workbook or the rows would not fit in one sheet.
Result<WorksheetMergeResult> mergeWorksheets(const QByteArray &bytes, bool firstSheetWidths,
                                             const ToolProgress &progress = {});

} // namespace tolvane
