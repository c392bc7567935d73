// The five workbook tools over generated workbooks of office size and beyond. Run one at a
// time (--benchmark_filter) to read each one's peak memory: the counter peak_MB is the process's
// peak resident size after the benchmark.
#include "BenchWorkbooks.h"
#include "ExcelFileTools/WorkbookMerge.h"
#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/WorksheetMerge.h"
#include "ExcelFileTools/WorksheetRename.h"
#include "ExcelFileTools/WorksheetSplit.h"
#include "core/table/ParsePastedTable.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tolvane;
using namespace tolvane::bench;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A styled table: title row merged over the columns, header, then `rows` rows of 8 columns
// (names, departments, numbers, money, dates); the group column (C) cycles over `groups` values.
void fillTable(Workbook &wb, Worksheet &sheet, int rows, int groups)
{
    std::mt19937 rng(7);
    const int header = addStyle(wb, QStringLiteral("General"), true, true);
    const int text = addStyle(wb, QStringLiteral("General"), false, true);
    const int money = addStyle(wb, QStringLiteral("¥#,##0.00"), false, true);
    const int date = addStyle(wb, QStringLiteral("yyyy-mm-dd"), false, true);
    sheet.setCellValue(1, 1, CellValue::text(QStringLiteral("明细表")));
    (void)sheet.merge(MergedRange{{1, 1}, {1, 8}});
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("部门"),
                             QStringLiteral("工号"), QStringLiteral("金额"), QStringLiteral("数量"),
                             QStringLiteral("日期"), QStringLiteral("备注")};
    for (int c = 0; c < 8; ++c) {
        sheet.setCellValue(2, c + 1, CellValue::text(titles[c]));
        sheet.setCellStyle(2, c + 1, header);
    }
    sheet.setColumnWidth(2, 14.0);
    for (int r = 3; r < rows + 3; ++r) {
        auto put = [&](int c, const CellValue &v, int style) {
            sheet.setCellValue(r, c, v);
            sheet.setCellStyle(r, c, style);
        };
        QString name;
        name += pick(kSurnames, rng);
        name += pick(kGiven, rng);
        put(1, CellValue::number(r - 2), text);
        put(2, CellValue::text(name), text);
        put(3, CellValue::text(QStringLiteral("部门%1").arg(r % groups + 1)), text);
        put(4, CellValue::text(QStringLiteral("E%1").arg(100000 + r)), text);
        put(5, CellValue::number(std::uniform_real_distribution<double>(1, 50000)(rng)), money);
        put(6, CellValue::number(r % 97), text);
        put(7, CellValue::date(45292 + r % 700), date);
        put(8, CellValue::text(r % 5 == 0 ? QStringLiteral("已核对") : QString()), text);
    }
}

QByteArray bookOfSheets(int sheets, int rows, int groups = 10, const QString &prefix = QStringLiteral("表"))
{
    Workbook wb;
    for (int i = 1; i <= sheets; ++i)
        fillTable(wb, **wb.addSheet(CellValue::text(prefix + QString::number(i))), rows, groups);
    return *saveWorkbook(wb);
}

void finish(benchmark::State &state)
{
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

// Workbook split: 30 sheets of 2,000 rows, into the archive the tool exports.
static void BM_SplitWorkbook30x2000(benchmark::State &state)
{
    const QByteArray book = bookOfSheets(30, 2000);
    for (auto _ : state) {
        auto split = splitWorkbook(book);
        auto archive = splitArchive(split->entries);
        benchmark::DoNotOptimize(archive->size());
    }
    finish(state);
}
BENCHMARK(BM_SplitWorkbook30x2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Workbook merge: 20 files of 5,000 rows.
static void BM_MergeWorkbooks20x5000(benchmark::State &state)
{
    QList<QByteArray> files;
    for (int i = 0; i < 20; ++i)
        files.append(
            bookOfSheets(1, 5000, 10, QStringLiteral("文件%1表").arg(i + 1))); // no name clashes: every sheet is copied
    QByteArray last;
    for (auto _ : state) {
        auto merged = mergeWorkbooks(files);
        benchmark::DoNotOptimize(merged->bytes.size());
        last = merged->bytes;
    }
    state.counters["sheets"] = double(loadWorkbook(last)->sheetCount());
    finish(state);
}
BENCHMARK(BM_MergeWorkbooks20x5000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Worksheet split: 100,000 rows into 50 groups.
static void BM_SplitWorksheet100000Into50(benchmark::State &state)
{
    const QByteArray book = bookOfSheets(1, 100000, 50);
    for (auto _ : state) {
        auto split = splitWorksheet(book, {2, QStringLiteral("部门")});
        benchmark::DoNotOptimize(split->bytes.size());
    }
    finish(state);
}
BENCHMARK(BM_SplitWorksheet100000Into50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Worksheet merge: 30 sheets of 3,000 rows.
static void BM_MergeWorksheets30x3000(benchmark::State &state)
{
    const QByteArray book = bookOfSheets(30, 3000);
    for (auto _ : state) {
        auto merged = mergeWorksheets(book, true);
        benchmark::DoNotOptimize(merged->bytes.size());
    }
    finish(state);
}
BENCHMARK(BM_MergeWorksheets30x3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Batch rename: 200 sheets (of 20 rows), every one renamed.
static void BM_RenameSheets200(benchmark::State &state)
{
    const QByteArray book = bookOfSheets(200, 20);
    QString names = QStringLiteral("序号\t当前表名\t修改后表名\n");
    for (int i = 1; i <= 200; ++i)
        names += QStringLiteral("%1\t表%1\t新表%1\n").arg(i);
    const PastedTable table = parsePastedTable(names);
    for (auto _ : state) {
        auto outcome = renameSheets(book, table);
        benchmark::DoNotOptimize(outcome->bytes->size());
    }
    finish(state);
}
BENCHMARK(BM_RenameSheets200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
