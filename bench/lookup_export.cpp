// Exporting a large marked table: building the rows and writing the compressed workbook,
// as the mark tool's "导出" does for 100,000 rows.
#include "ExcelSearchTools/LookupExport.h"
#include "core/table/ParsePastedTable.h"

#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

const PastedTable &markedTable()
{
    static const PastedTable table = [] {
        QString text = QStringLiteral("姓名\t部门\t电话\t地址\t备注\n");
        for (int i = 0; i < 100000; ++i)
            text += QStringLiteral("张%1\t第%2科\t138%3\t某市某路%4号\t第%5行\n")
                        .arg(i)
                        .arg(i % 37)
                        .arg(i, 8, 10, QLatin1Char('0'))
                        .arg(i % 997)
                        .arg(i);
        return parsePastedTable(text);
    }();
    return table;
}

void exportMarked(benchmark::State &state)
{
    const PastedTable &table = markedTable();
    // One flag per table row, with every third one set (rows 0, 3, 6, …), so 100,000 rows give
    // 33,334 marked rows for markExport to write.
    std::vector<bool> marks(table.rows.size());
    for (size_t i = 0; i < marks.size(); i += 3)
        marks[i] = true;
    qsizetype bytes = 0;
    // The table and marks are built before this loop, so only the export is timed.
    for (auto _ : state) {
        Result<QByteArray> workbook = markExport(table, marks);
        // A failed export stops the benchmark with its error message instead of timing the failure
        // path.
        if (!workbook) {
            state.SkipWithError(workbook.error().message.toStdString().c_str());
            return;
        }
        bytes = workbook->size();
        benchmark::DoNotOptimize(bytes);
    }
    // Reports the size of the last workbook built. Every run uses the same input.
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(exportMarked)->Unit(benchmark::kMillisecond);

} // namespace
