// Load and save of a 110,000-row workbook (3 sheets of 100,000 + 5,000 + 5,000 rows, 10
// columns) with a merged title, a styled header, dates, numbers, Chinese text and column widths.
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/Workbook.h"

#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tolvane;

// Like makeWorkbook in xlsx_records.cpp, with these differences: the header also has a thin bottom
// border, column 6 uses a money style, given names come from 20 entries, and the seed is 42. The
// generated bytes therefore differ between the two files.
static QByteArray makeWorkbook()
{
    Workbook workbook;
    CellStyle header = workbook.styles().style(0);
    header.font.bold = true;
    header.fill.patternType = QStringLiteral("solid");
    header.fill.foreground = StyleColor{StyleColor::Kind::Rgb, 0xFFDDEBF7};
    header.border.bottom = StyleBorderSide{QStringLiteral("thin"), {}, true};
    header.alignment.horizontal = QStringLiteral("center");
    const int headerStyle = workbook.styles().indexOf(header);
    CellStyle date = workbook.styles().style(0);
    date.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int dateStyle = workbook.styles().indexOf(date);
    CellStyle money = workbook.styles().style(0);
    money.numberFormat = QStringLiteral("#,##0.00");
    // Each variant style is a copy of style 0 with one change, and its index is taken before the
    // rows are written.
    const int moneyStyle = workbook.styles().indexOf(money);

    static const char16_t *const family[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴"};
    // Twenty entries, matching bounded(20) below. Two of them have two characters, so names run
    // three or four characters.
    static const char16_t *const given[] = {u"伟", u"芳", u"娜", u"秀英", u"敏", u"静", u"丽", u"强", u"磊",   u"军",
                                            u"洋", u"勇", u"艳", u"杰",   u"娟", u"涛", u"明", u"超", u"秀兰", u"霞"};
    static const char16_t *const towns[] = {u"东城区", u"西城区", u"朝阳区", u"海淀区", u"丰台区", u"石景山区"};
    static const char16_t *const titles[] = {u"序号", u"姓名", u"身份证号", u"出生日期", u"所属街道",
                                             u"金额", u"数量", u"备注",     u"电话",     u"登记日期"};
    // The fixed seed gives the same workbook on every run, so load and save timings compare across
    // runs.
    QRandomGenerator rng(42);
    const int rowsPerSheet[] = {100000, 5000, 5000};
    for (int s = 0; s < 3; ++s) {
        Worksheet *sheet = *workbook.addSheet(CellValue::text(QStringLiteral("数据%1").arg(s + 1)));
        sheet->setCellValue(1, 1, CellValue::text(QStringLiteral("人员登记表")));
        (void)sheet->merge(MergedRange{{1, 1}, {1, 10}});
        for (int c = 1; c <= 10; ++c) {
            sheet->setCellValue(2, c, CellValue::text(QString::fromUtf16(titles[c - 1])));
            sheet->setCellStyle(2, c, headerStyle);
            // Widths run from 9.5 for column 1 to 23.0 for column 10, so the column widths are
            // part of what gets loaded and saved.
            sheet->setColumnWidth(c, 8.0 + c * 1.5);
        }
        // Data rows start at row 3; the first sheet ends on row 100,002.
        for (int r = 0; r < rowsPerSheet[s]; ++r) {
            const int row = r + 3;
            Row &rw = sheet->rowAt(row);
            rw.cells.reserve(10);
            auto put = [&](int c, CellValue v, int style = 0) {
                Cell &cell = rw.at(c);
                cell.value = std::move(v);
                cell.style = style;
            };
            put(1, CellValue::number(r + 1));
            put(2,
                CellValue::text(QString::fromUtf16(family[rng.bounded(10)]) + QString::fromUtf16(given[rng.bounded(20)])
                                + QString::fromUtf16(given[rng.bounded(20)])));
            put(3,
                CellValue::text(QStringLiteral("1101%1%2")
                                    .arg(rng.bounded(100000000), 8, 10, QChar(u'0'))
                                    .arg(rng.bounded(1000000), 6, 10, QChar(u'0'))));
            put(4, CellValue::date(20000 + rng.bounded(20000)), dateStyle);
            put(5, CellValue::text(QString::fromUtf16(towns[rng.bounded(6)])));
            // Amounts run from 0.00 to 99,999.99 and carry the money style, unlike
            // xlsx_records.cpp where column 6 keeps style 0.
            put(6, CellValue::number(rng.bounded(10000000) / 100.0), moneyStyle);
            put(7, CellValue::number(rng.bounded(1000)));
            if (r % 7 == 0)
                put(8, CellValue::text(QStringLiteral("备注%1").arg(rng.bounded(500))));
            put(9, CellValue::text(QStringLiteral("13%1").arg(rng.bounded(1000000000), 9, 10, QChar(u'0'))));
            // The serial's whole part is 44,000 to 45,499, plus a fraction of a day to the second.
            put(10, CellValue::date(44000 + rng.bounded(1500) + rng.bounded(86400) / 86400.0), dateStyle);
        }
    }
    // Deflated at level 6, as in xlsx_records.cpp.
    return *saveWorkbook(workbook, SaveOptions{true, 6});
}

// The generated input; with TOLVANE_BENCH_DUMP=path it is also written to that file, so that
// `/usr/bin/time -v tolvane-cli resave path out.xlsx` measures the peak memory of load + save alone.
static const QByteArray &input()
{
    // The lambda runs once, so the dump is written once, before any timing. If the file cannot be
    // opened, nothing is written and the benchmarks still run.
    static const QByteArray bytes = [] {
        QByteArray b = makeWorkbook();
        if (qEnvironmentVariableIsSet("TOLVANE_BENCH_DUMP")) {
            QFile f(qEnvironmentVariable("TOLVANE_BENCH_DUMP"));
            if (f.open(QIODevice::WriteOnly))
                f.write(b);
        }
        return b;
    }();
    return bytes;
}

// Each iteration does a full load and then a save with default options. A failed load stops the
// benchmark and reports the loader's message.
static void BM_LoadAndSave(benchmark::State &state)
{
    const QByteArray &bytes = input();
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes);
        if (!workbook) {
            state.SkipWithError(workbook.error().message.toUtf8().constData());
            return;
        }
        auto saved = saveWorkbook(*workbook);
        benchmark::DoNotOptimize(saved);
    }
    // input_MB is the size of the compressed input, in millions of bytes.
    state.counters["input_MB"] = double(bytes.size()) / 1e6;
}
// CPU is that of the whole process: compression and the second half of a large sheet run on the pool.
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Load alone; the difference from BM_LoadAndSave gives the cost of saving.
static void BM_Load(benchmark::State &state)
{
    const QByteArray &bytes = input();
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes);
        benchmark::DoNotOptimize(workbook);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// It is the same as BM_Load except for LoadOptions{true}, and it reports wall time without
// MeasureProcessCPUTime.
static void BM_LoadFirstSheet(benchmark::State &state)
{
    const QByteArray &bytes = input();
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes, LoadOptions{true});
        benchmark::DoNotOptimize(workbook);
    }
}
BENCHMARK(BM_LoadFirstSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

#include "core/zip/ZipArchive.h"
// Breakdown: 0 = unzip only, 1 = save with entries stored, 2 = save deflated (level 1).
static void BM_Parts(benchmark::State &state)
{
    const QByteArray &bytes = input();
    // Loaded once outside the loop, so in arguments 1 and 2 only the save is timed.
    auto wb = loadWorkbook(bytes);
    for (auto _ : state) {
        // Arg 0 reads the archive's entries and builds no workbook model.
        if (state.range(0) == 0) {
            auto z = ZipArchive::read(bytes);
            benchmark::DoNotOptimize(z);
        } else if (state.range(0) == 1) {
            // Stored versus deflated at the same level separates the cost of compression from the
            // rest of saving.
            auto s = saveWorkbook(*wb, SaveOptions{false, 1});
            benchmark::DoNotOptimize(s);
        } else {
            auto s = saveWorkbook(*wb, SaveOptions{true, 1});
            benchmark::DoNotOptimize(s);
        }
    }
}
// The three arguments map to the three branches above: 0, 1 and 2.
BENCHMARK(BM_Parts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
