#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace tolvane {

// A merged workbook and what the user should know about it.
struct WorkbookMergeResult {
    QByteArray bytes;
    // Sheets of later files that could not be copied, one message each; then the sheets whose
    // formulas into sheets not in the result were kept as written.
    QStringList warnings;
};

// Merges workbooks in the order given: the first is taken whole (sheet order, states,
// pictures and in-cell pictures); every sheet of the later files whose name (ignoring letter
// case) is not yet in the result is appended as a visible copy without its anchored pictures.
// Fails when there is no file or one is not a readable workbook (the error names its position).
Result<WorkbookMergeResult> mergeWorkbooks(const QList<QByteArray> &files, const ToolProgress &progress = {});

} // namespace tolvane
