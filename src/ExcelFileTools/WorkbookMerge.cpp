/*
 * Merges several xlsx files into the workbook of the first file. Each later file is loaded in
 * turn, and each of its sheets whose name is not yet in the result is copied in along with its
 * local defined names. Once every file has been read, names pointing at absent sheets are dropped,
 * formulas into such sheets are frozen, and the result is saved. Progress counts files, with the
 * first one included.
 */
#include "ExcelFileTools/WorkbookMerge.h"

#include "ExcelFileTools/SheetReferences.h"
#include "core/xlsx/model/Workbook.h"

namespace tolvane {

Result<WorkbookMergeResult> mergeWorkbooks(const QList<QByteArray> &files, const ToolProgress &progress)
{
    if (files.isEmpty())
        return fail(QStringLiteral("没有要合并的文件"));
    const int total = int(files.size());
    auto result = loadWorkbook(files.first());
    if (!result)
        return fail(QStringLiteral("第1个文件无法读取：%1").arg(result.error().message));
    reportProgress(progress, 1, total);

    WorkbookMergeResult merged;
    for (int i = 1; i < total; ++i) {
        auto other = loadWorkbook(files[i]);
        if (!other)
            return fail(QStringLiteral("第%1个文件无法读取：%2").arg(i + 1).arg(other.error().message));
        for (Worksheet *sheet : other->sheetsInOrder()) {
            // A sheet whose name is already taken, including by a sheet copied from an earlier
            // file, is skipped without a warning, so the earliest sheet of a given name wins.
            if (result->sheetByName(sheet->name()))
                continue;
            auto copy = result->copySheet(*sheet, CellValue::text(sheet->name()), false);
            if (!copy) {
                merged.warnings.append(QStringLiteral("第%1个文件的工作表“%2”无法合并：%3")
                                           .arg(i + 1)
                                           .arg(sheet->name(), copy.error().message));
                continue;
            }
            // Names are carried only after a successful copy, because the copy is the sheet the
            // new local names attach to.
            carryLocalNames(**copy, *sheet);
        }
        reportProgress(progress, i + 1, total);
    }
    // Names are dropped before freezing, so only cell formulas are left to freeze or to warn
    // about.
    dropNamesOfMissingSheets(*result);
    merged.warnings += keptFormulasWarnings(freezeFormulasOfMissingSheets(*result));
    auto saved = saveWorkbook(*result);
    if (!saved)
        return std::unexpected(saved.error());
    merged.bytes = std::move(*saved);
    return merged;
}

} // namespace tolvane
