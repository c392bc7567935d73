#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/text/Error.h"

#include <QByteArray>

namespace tolvane {

// Stacks every sheet of a workbook (tab order, hidden ones included) into the sheet "Sheet1"
// of a fresh blank workbook, each block right below the previous one: values, row heights,
// row and cell styles and merged ranges, and, with `firstSheetWidths`, the first sheet's column
// widths. Fails when the bytes are not a workbook or the rows would not fit in one sheet.
Result<QByteArray> mergeWorksheets(const QByteArray &bytes, bool firstSheetWidths, const ToolProgress &progress = {});

} // namespace tolvane
