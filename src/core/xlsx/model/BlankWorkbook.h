#pragma once

#include "core/xlsx/model/Workbook.h"

namespace tolvane {

// The blank workbook the tools start from: one empty visible sheet "Sheet1" (sheet number 1),
// default column width 9 and row height 13.5, A4 portrait with margins 0.7 / 0.75 / 0.3
// inches, default font 宋体 11, no pictures and no defined names.
Workbook makeBlankWorkbook();

} // namespace tolvane
