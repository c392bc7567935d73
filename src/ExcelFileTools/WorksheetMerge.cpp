/*
 * Stacks every sheet of a loaded workbook into the first sheet of a blank workbook. The total row
 * count is checked first, then each sheet is copied row by row below what the target already
 * holds. Formulas naming source sheets are frozen before the result is saved.
 */
#include "ExcelFileTools/WorksheetMerge.h"

#include "ExcelFileTools/SheetReferences.h"
#include "core/xlsx/model/BlankWorkbook.h"

namespace tolvane {

Result<WorksheetMergeResult> mergeWorksheets(const QByteArray &bytes, bool firstSheetWidths,
                                             const ToolProgress &progress)
{
    auto source = loadWorkbook(bytes);
    if (!source)
        return std::unexpected(source.error());
    const QList<Worksheet *> sheets = source->sheetsInOrder();
    qint64 rows = 0;
    for (const Worksheet *s : sheets)
        rows += std::max(1, s->lastRow());
    if (rows > CellAddress::maxRow)
        return fail(
            QStringLiteral("合并后共 %1 行，超过一张工作表最多能容纳的 %2 行").arg(rows).arg(CellAddress::maxRow));

    Workbook result = makeBlankWorkbook();
    Worksheet &target = *result.sheetAt(0);
    const int total = int(sheets.size());
    for (int i = 0; i < total; ++i) {
        const Worksheet &sheet = *sheets[i];
        // Each block starts right after the target's current last row, so it sits directly below
        // the previous one.
        const int offset = target.lastRow();
        if (i == 0 && firstSheetWidths) {
            const int last = std::max(1, sheet.lastColumn());
            for (int c = 1; c <= last; ++c)
                target.setColumnWidth(c, sheet.columnWidth(c));
        }
        const int last = std::max(1, sheet.lastRow());
        const MergeRule rule = sameOffsetRule(offset);
        for (int r = 1; r <= last; ++r)
            copyRowInto(target, offset + r, sheet, r, rule);
        reportProgress(progress, i + 1, total);
    }
    // The blocks' formulas are copied as they are; those naming the source's sheets keep
    // their shown value, since those sheets are not in the result (or, with none, their text).
    WorksheetMergeResult merged;
    // Warnings come only from formulas that had no shown value and were kept as written.
    merged.warnings = keptFormulasWarnings(freezeFormulasOfMissingSheets(result));
    auto saved = saveWorkbook(result);
    if (!saved)
        return std::unexpected(saved.error());
    merged.bytes = std::move(*saved);
    return merged;
}

} // namespace tolvane
