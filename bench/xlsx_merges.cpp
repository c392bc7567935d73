// A sheet with 50,000 merged ranges (two-row label cells beside one-row three-column
// ranges, as in long forms): copied with copySheet, and stacked row by row into another
// sheet with copyRowInto (the way sheets are merged into one). A merge over
// C10:XFD1048576 is copied alongside.
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"

#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

// Each pass of the loop in makeSource adds two merges, so 50,000 merges take 25,000 passes over
// rows 1 to 50,000. copyAndStack checks both copies against this same count, so it must match what
// makeSource builds.
constexpr int mergeCount = 50000;

Workbook makeSource()
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    int made = 0;
    // r steps by two because each pass fills the pair r and r+1. A r:A r+1 is the two-row label
    // and B r:D r is the one-row three-column range. B r+1 and E r+1 get plain values beside and
    // under those merges. The last pass has r = 49,999.
    for (int r = 1; made < mergeCount; r += 2) {
        s.setCellValue(r, 1, CellValue::text(QStringLiteral("项目%1").arg(r)));
        (void)s.merge(MergedRange{{r, 1}, {r + 1, 1}});
        s.setCellValue(r, 2, CellValue::number(r));
        (void)s.merge(MergedRange{{r, 2}, {r, 4}});
        s.setCellValue(r + 1, 2, CellValue::number(r + 1));
        s.setCellValue(r + 1, 5, CellValue::text(QStringLiteral("备注")));
        made += 2;
    }
    return workbook;
}

// A new target workbook is built on every iteration, so the copies and stacked rows of one
// iteration never carry into the next.
void copyAndStack(benchmark::State &state)
{
    Workbook source = makeSource();
    const Worksheet &sheet = *source.sheetAt(0);
    for (auto _ : state) {
        Workbook target = makeBlankWorkbook();
        Worksheet *copy = *copySheet(target, sheet, CellValue::text(QStringLiteral("副本")), false);
        Worksheet &stack = *target.sheetAt(0);
        // The last row makeSource writes is 50,000 (r + 1 on the final pass), so this loop copies
        // 50,000 rows.
        const int last = sheet.lastRow();
        for (int r = 1; r <= last; ++r)
            copyRowInto(stack, r + 3, sheet, r, sameOffsetRule(3));
        // Each copy must end with exactly mergeCount merged ranges: none dropped, and none doubled
        // when rows r and r + 1 of a two-row merge are copied separately.
        if (copy->mergedRanges().size() != mergeCount || stack.mergedRanges().size() != mergeCount)
            state.SkipWithError("merged ranges lost");
        benchmark::DoNotOptimize(stack.rows().size());
    }
}
BENCHMARK(copyAndStack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A single merge from C10 to the last row and column (1,048,576 by 16,384), copied whole and
// through one row. It is timed in microseconds because only one cell and one merge are involved.
void copyWholeSheetMerge(benchmark::State &state)
{
    Workbook source = makeBlankWorkbook();
    Worksheet &s = *source.sheetAt(0);
    s.setCellValue(10, 3, CellValue::text(QStringLiteral("整表")));
    (void)s.merge(MergedRange{{10, 3}, {1048576, 16384}});
    for (auto _ : state) {
        Workbook target = makeBlankWorkbook();
        Worksheet *copy = *copySheet(target, s, CellValue::text(QStringLiteral("副本")), false);
        // Row 500,000 holds no cells but lies inside the merge, so this copies a row that only the
        // merge covers.
        copyRowInto(*target.sheetAt(0), 1, s, 500000, samePositionsRule());
        benchmark::DoNotOptimize(copy->mergedRanges().size());
    }
}
BENCHMARK(copyWholeSheetMerge)->Unit(benchmark::kMicrosecond);

} // namespace
