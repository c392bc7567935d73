// Workbooks of thousands of sheets, and extraction rules by the hundred thousand: what each
// added sheet and each rule costs must not grow with how many there already are.
//
// - BM_AddSheets/N: N named sheets added to a fresh workbook (the counter per_sheet_us stays flat
//   from 1,000 to 20,000 when adding is constant).
// - BM_FillXlsx10000Rows: the workbook template filled from 10,000 rows, one sheet each.
// - BM_MergeWorkbooks2x5000Sheets: two files of 5,000 small sheets merged.
// - BM_SplitSheetInto10000Groups: a 10,000-row sheet split into one sheet per row.
// - BM_CheckCellRules/N, BM_CheckLabelRules/N: the rule check of the extraction tools.
// - BM_RefuseWideRules400000: a rules file of 400,000 rules read and refused as too wide.
#include "ExcelFileTools/CellRule.h"
#include "ExcelFileTools/LabelRule.h"
#include "ExcelFileTools/WorkbookMerge.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "ExcelFileTools/WorksheetSplit.h"
#include "TemplateGenerators/WorkbookTemplate.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/BlankWorkbook.h"

#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

// A workbook of `sheets` sheets named prefix + number, each with a title and two numbers.
QByteArray bookOfSmallSheets(int sheets, const QString &prefix)
{
    Workbook wb;
    for (int i = 1; i <= sheets; ++i) {
        Worksheet &s = **wb.addSheet(CellValue::text(prefix + QString::number(i)));
        s.setCellValue(1, 1, CellValue::text(s.name()));
        s.setCellValue(2, 1, CellValue::number(i));
        s.setCellValue(2, 2, CellValue::number(i * 2));
    }
    return *saveWorkbook(wb);
}

void perItem(benchmark::State &state, qint64 items, const char *name)
{
    state.SetItemsProcessed(state.iterations() * items);
    state.counters[name] = benchmark::Counter(double(items) * double(state.iterations()),
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

static void BM_AddSheets(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        Workbook wb;
        for (int i = 1; i <= n; ++i)
            benchmark::DoNotOptimize(wb.addSheet(CellValue::text(QStringLiteral("班级%1").arg(i))));
        for (int i = 1; i <= n; ++i) // and as many under the default name
            benchmark::DoNotOptimize(wb.addSheet());
    }
    perItem(state, 2LL * n, "per_sheet");
}
BENCHMARK(BM_AddSheets)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

static void BM_FillXlsx10000Rows(benchmark::State &state)
{
    Workbook form = makeBlankWorkbook();
    Worksheet &sheet = *form.sheetAt(0);
    sheet.setCellValue(1, 1, CellValue::text(QStringLiteral("姓名")));
    sheet.setCellValue(1, 2, CellValue::text(QStringLiteral("{姓名}")));
    sheet.setCellValue(2, 1, CellValue::text(QStringLiteral("金额")));
    sheet.setCellValue(2, 2, CellValue::text(QStringLiteral("{金额}")));
    const QByteArray bytes = *saveWorkbook(form);
    QString text = QStringLiteral("表名\t姓名\t金额\n");
    for (int i = 1; i <= 10000; ++i)
        text += QStringLiteral("表%1\t人%1\t%2\n").arg(i).arg(i * 3);
    const PastedTable table = parsePastedTable(text);
    for (auto _ : state) {
        auto result = fillWorkbookTemplate(bytes, table, {});
        if (!result || result->changedCount != 10000) {
            state.SkipWithError("generation failed");
            return;
        }
        benchmark::DoNotOptimize(result->bytes.size());
    }
}
BENCHMARK(BM_FillXlsx10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MergeWorkbooks2x5000Sheets(benchmark::State &state)
{
    const QList<QByteArray> files{bookOfSmallSheets(5000, QStringLiteral("甲")),
                                  bookOfSmallSheets(5000, QStringLiteral("乙"))};
    for (auto _ : state) {
        auto merged = mergeWorkbooks(files);
        if (!merged) {
            state.SkipWithError("merge failed");
            return;
        }
        benchmark::DoNotOptimize(merged->bytes.size());
    }
}
BENCHMARK(BM_MergeWorkbooks2x5000Sheets)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SplitSheetInto10000Groups(benchmark::State &state)
{
    Workbook wb;
    Worksheet &s = **wb.addSheet(CellValue::text(QStringLiteral("名单")));
    s.setCellValue(1, 1, CellValue::text(QStringLiteral("班级")));
    s.setCellValue(1, 2, CellValue::text(QStringLiteral("人数")));
    for (int r = 2; r <= 10001; ++r) {
        s.setCellValue(r, 1, CellValue::text(QStringLiteral("班%1").arg(r - 1)));
        s.setCellValue(r, 2, CellValue::number(r));
    }
    const QByteArray bytes = *saveWorkbook(wb);
    for (auto _ : state) {
        auto split = splitWorksheet(bytes, {1, QStringLiteral("班级")});
        if (!split || !split->generated) {
            state.SkipWithError("split failed");
            return;
        }
        benchmark::DoNotOptimize(split->bytes.size());
    }
}
BENCHMARK(BM_SplitSheetInto10000Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CheckCellRules(benchmark::State &state)
{
    QList<CellRule> rules;
    for (int i = 1; i <= state.range(0); ++i)
        rules.append({QStringLiteral("列%1").arg(i), QStringLiteral("A%1").arg(i)});
    for (auto _ : state)
        benchmark::DoNotOptimize(cellRulesValid(rules));
    perItem(state, state.range(0), "per_rule");
}
BENCHMARK(BM_CheckCellRules)->Arg(20000)->Arg(400000)->Unit(benchmark::kMillisecond);

static void BM_CheckLabelRules(benchmark::State &state)
{
    QList<LabelRule> rules;
    for (int i = 1; i <= state.range(0); ++i)
        rules.append({QStringLiteral("标签%1").arg(i), false});
    for (auto _ : state)
        benchmark::DoNotOptimize(labelRulesValid(rules));
    perItem(state, state.range(0), "per_rule");
}
BENCHMARK(BM_CheckLabelRules)->Arg(20000)->Arg(400000)->Unit(benchmark::kMillisecond);

// What extract-cells does with such a file before it is refused: read it, count the columns.
static void BM_RefuseWideRules400000(benchmark::State &state)
{
    QList<CellRule> many;
    for (int i = 1; i <= 400000; ++i)
        many.append({QStringLiteral("列%1").arg(i), QStringLiteral("A1")});
    const QByteArray json = cellRulesToJson(many);
    for (auto _ : state) {
        auto rules = cellRulesFromJson(json);
        const bool refused = worksheetExtractionColumns(*rules, {}) > maxResultColumns;
        if (!refused) {
            state.SkipWithError("not refused");
            return;
        }
        benchmark::DoNotOptimize(rules);
    }
}
BENCHMARK(BM_RefuseWideRules400000)->Unit(benchmark::kMillisecond)->UseRealTime();
