#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QStringList>

namespace tolvane {

// The options a worksheet split is built with: the header row (from 1) and the title of the
// column to split by.
struct WorksheetSplitOptions {
    int headerNumber = 1;
    QString matchValue;
};

// A built worksheet split: the workbook, the warnings to show (in order), and whether groups
// were made (then "生成成功" is shown after the warnings).
struct WorksheetSplitResult {
    QByteArray bytes;
    QStringList warnings;
    bool generated = false;
};

// The warning when the match item is empty.
QString emptyMatchWarning();
// The warning when no data row has a value under the match item.
QString noMatchWarning();

// Splits the first sheet of a workbook by the values under the column titled `matchValue` in
// row `headerNumber`: the result holds that sheet as "原表", then one sheet per distinct value
// (in order of first occurrence) with the rows above the header, the header and the rows of
// that value, their heights, styles, merges and the column widths. A value that cannot be a
// sheet name leaves the default name and adds a warning. Fails only when the bytes are not a
// workbook.
Result<WorksheetSplitResult> splitWorksheet(const QByteArray &bytes, const WorksheetSplitOptions &options,
                                            const ToolProgress &progress = {});

} // namespace tolvane
