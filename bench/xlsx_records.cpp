// readRecords, listCellContents and recordsToWorkbook on a 110,000-row workbook (3 sheets of
// 100,000 + 5,000 + 5,000 rows, 10 columns) with a merged title, a styled header, dates,
// numbers, Chinese text and column widths; the first sheet holds the 100,000 rows.
#include "core/xlsx/records/RecordsJson.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/model/Workbook.h"

#include <QRandomGenerator>
#include <sys/resource.h>
#include <benchmark/benchmark.h>

using namespace tolvane;

// The header and date styles start as copies of style 0 with changes; indexOf yields the index
// that setCellStyle takes. The rows are written straight into Row and Cell rather than through
// setCellValue.
static QByteArray makeWorkbook()
{
    Workbook workbook;
    CellStyle header = workbook.styles().style(0);
    header.font.bold = true;
    header.fill.patternType = QStringLiteral("solid");
    header.fill.foreground = StyleColor{StyleColor::Kind::Rgb, 0xFFDDEBF7};
    header.alignment.horizontal = QStringLiteral("center");
    const int headerStyle = workbook.styles().indexOf(header);
    CellStyle date = workbook.styles().style(0);
    date.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int dateStyle = workbook.styles().indexOf(date);

    static const char16_t *const family[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴"};
    static const char16_t *const given[] = {u"伟", u"芳", u"娜", u"秀英", u"敏", u"静", u"丽", u"强", u"磊", u"军"};
    static const char16_t *const towns[] = {u"东城区", u"西城区", u"朝阳区", u"海淀区", u"丰台区", u"石景山区"};
    static const char16_t *const titles[] = {u"序号", u"姓名", u"身份证号", u"出生日期", u"所属街道",
                                             u"金额", u"数量", u"备注",     u"电话",     u"登记日期"};
    // The fixed seed makes every run generate the same workbook, so timings compare across runs.
    QRandomGenerator rng(7);
    // 110,000 data rows in all; readRecords and the JSON writers go through all three sheets.
    const int rowsPerSheet[] = {100000, 5000, 5000};
    for (int s = 0; s < 3; ++s) {
        Worksheet *sheet = *workbook.addSheet(CellValue::text(QStringLiteral("数据%1").arg(s + 1)));
        sheet->setCellValue(1, 1, CellValue::text(QStringLiteral("人员登记表")));
        (void)sheet->merge(MergedRange{{1, 1}, {1, 10}});
        for (int c = 1; c <= 10; ++c) {
            sheet->setCellValue(2, c, CellValue::text(QString::fromUtf16(titles[c - 1])));
            sheet->setCellStyle(2, c, headerStyle);
            // Widths grow with the column: column 1 gets 9.5 and column 10 gets 23.0.
            sheet->setColumnWidth(c, 8.0 + c * 1.5);
        }
        for (int r = 0; r < rowsPerSheet[s]; ++r) {
            // Data starts on row 3, below the title on row 1 and the header on row 2. r = 0 lands
            // on row 3, and the first sheet ends on row 100,002.
            Row &row = sheet->rowAt(r + 3);
            // At most ten cells go into a row; column 8 is filled only on some rows.
            row.cells.reserve(10);
            // Style defaults to 0, so only the dated columns carry a style of their own.
            auto put = [&](int c, CellValue v, int style = 0) {
                Cell &cell = row.at(c);
                cell.value = std::move(v);
                cell.style = style;
            };
            put(1, CellValue::number(r + 1));
            // A name is one family character plus two given entries, so it is three or four
            // characters long, since 秀英 has two.
            put(2,
                CellValue::text(QString::fromUtf16(family[rng.bounded(10)]) + QString::fromUtf16(given[rng.bounded(10)])
                                + QString::fromUtf16(given[rng.bounded(10)])));
            // 1101 is followed by eight and then six zero-padded digits, for 18 characters. For
            // example, draws of 42 and 7 give 110100000042000007.
            put(3,
                CellValue::text(QStringLiteral("1101%1%2")
                                    .arg(rng.bounded(100000000), 8, 10, QChar(u'0'))
                                    .arg(rng.bounded(1000000), 6, 10, QChar(u'0'))));
            // A whole-day serial from 20,000 to 39,999, shown with the yyyy-mm-dd style.
            put(4, CellValue::date(20000 + rng.bounded(20000)), dateStyle);
            put(5, CellValue::text(QString::fromUtf16(towns[rng.bounded(6)])));
            // bounded(10000000) / 100.0 gives amounts from 0.00 to 99,999.99 with two decimals.
            put(6, CellValue::number(rng.bounded(10000000) / 100.0));
            put(7, CellValue::number(rng.bounded(1000)));
            // Only rows where r is 0, 7, 14, … get a remark, so column 8 is sparse and those
            // records lack that value.
            if (r % 7 == 0)
                put(8, CellValue::text(QStringLiteral("备注%1").arg(rng.bounded(500))));
            // 13 followed by nine zero-padded digits makes an 11-character text.
            put(9, CellValue::text(QStringLiteral("13%1").arg(rng.bounded(1000000000), 9, 10, QChar(u'0'))));
            // The whole part is 44,000 to 45,499 and the fraction bounded(86400) / 86400 is a time
            // of day to the second, in [0, 1).
            put(10, CellValue::date(44000 + rng.bounded(1500) + rng.bounded(86400) / 86400.0), dateStyle);
        }
    }
    // SaveOptions{true, 6} saves the entries deflated at level 6; BM_Parts in xlsx_roundtrip.cpp
    // uses the same two fields.
    return *saveWorkbook(workbook, SaveOptions{true, 6});
}

static const QByteArray &input()
{
    // A function-local static, so the workbook is generated once, on the first benchmark that
    // asks. That happens before its timed loop, so generation is never timed.
    static const QByteArray bytes = makeWorkbook();
    return bytes;
}

static void BM_ReadRecords(benchmark::State &state)
{
    const QByteArray &bytes = input();
    qsizetype count = 0;
    for (auto _ : state) {
        auto records = readRecords(bytes);
        if (!records) {
            state.SkipWithError(records.error().message.toUtf8().constData());
            return;
        }
        // count keeps the last iteration's size for the records counter.
        count = records->size();
        benchmark::DoNotOptimize(records);
    }
    // input_MB is the size of the saved archive, counted in millions of bytes.
    state.counters["input_MB"] = double(bytes.size()) / 1e6;
    state.counters["records"] = double(count);
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// The records as `tolvane-cli records` prints them, handed to a sink that only counts them:
// written straight from the sheet scan, and (for comparison) read as records and then written.
static void BM_WriteRecordsJson(benchmark::State &state)
{
    const QByteArray &bytes = input();
    // Arg 0 passes the bytes to writeRecordsJson directly; Arg 1 first builds the full record list
    // with readRecords.
    const bool fromRecords = state.range(0) != 0;
    qsizetype written = 0;
    for (auto _ : state) {
        // Reset on every iteration so output_MB reports one pass, not the sum over all iterations.
        written = 0;
        JsonWriter out([&written](QByteArrayView chunk) { written += chunk.size(); });
        if (fromRecords) {
            auto records = readRecords(bytes);
            if (!records) {
                state.SkipWithError(records.error().message.toUtf8().constData());
                return;
            }
            writeRecordsJson(*records, out);
        } else if (auto ok = writeRecordsJson(bytes, out); !ok) {
            state.SkipWithError(ok.error().message.toUtf8().constData());
            return;
        }
        // Flushing inside the loop lets the sink count what the writer hands over at flush before
        // the next iteration resets written.
        out.flush();
    }
    state.counters["output_MB"] = double(written) / 1e6;
}
BENCHMARK(BM_WriteRecordsJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ListCellContents(benchmark::State &state)
{
    const QByteArray &bytes = input();
    for (auto _ : state) {
        // This overload takes no sink and returns the whole listing, unlike the streamed variant
        // further down.
        auto list = listCellContents(bytes);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ListCellContents)->Unit(benchmark::kMillisecond)->UseRealTime();

// Large sheets that hold little: values in columns A and XFD on 3,000 rows (records once held
// 16,384 values a row: 3.6 GB), and 65,536 rows of 16 numbers listed entry by entry as the
// command line prints them. `held_MB` is the peak resident size of the process so far.
static QByteArray farApartColumns()
{
    Workbook workbook;
    Worksheet *sheet = *workbook.addSheet(CellValue::text(QStringLiteral("宽")));
    sheet->setCellValue(1, 1, CellValue::text(QStringLiteral("左")));
    // Column 1 and CellAddress::maxColumn are the two ends of a row, with nothing written in
    // between.
    sheet->setCellValue(1, CellAddress::maxColumn, CellValue::text(QStringLiteral("右")));
    // Rows 2 to 3,001 make 3,000 data rows under the labels on row 1; the far column holds -r.
    for (int r = 2; r <= 3001; ++r) {
        sheet->setCellValue(r, 1, CellValue::number(r));
        sheet->setCellValue(r, CellAddress::maxColumn, CellValue::number(-r));
    }
    return *saveWorkbook(workbook, SaveOptions{true, 6});
}

static QByteArray tallSheet()
{
    Workbook workbook;
    Worksheet *sheet = *workbook.addSheet(CellValue::text(QStringLiteral("高")));
    // 65,536 rows × 16 columns is 1,048,576 numbers, each (r + c) % 1000, so from 0 to 999.
    for (int r = 1; r <= 65536; ++r) {
        Row &row = sheet->rowAt(r);
        row.cells.reserve(16);
        for (int c = 1; c <= 16; ++c)
            row.at(c).value = CellValue::number((r + c) % 1000);
    }
    return *saveWorkbook(workbook, SaveOptions{true, 6});
}

static double peakResidentMB()
{
    // ru_maxrss is the high-water mark of the process, in kilobytes on Linux, so dividing by 1024
    // gives megabytes.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

static void BM_ReadRecordsFarApartColumns(benchmark::State &state)
{
    // Static so the workbook is built once even when the benchmark is repeated.
    static const QByteArray bytes = farApartColumns();
    for (auto _ : state) {
        auto records = readRecords(bytes);
        benchmark::DoNotOptimize(records);
    }
    state.counters["held_MB"] = peakResidentMB();
}
BENCHMARK(BM_ReadRecordsFarApartColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ListCellContentsTallStreamed(benchmark::State &state)
{
    static const QByteArray bytes = tallSheet();
    qsizetype written = 0;
    for (auto _ : state) {
        written = 0;
        // The extra byte per entry counts one separator, so an entry "12" adds 3 to written.
        auto listed = listCellContents(bytes, [&written](QByteArrayView entry) { written += entry.size() + 1; });
        benchmark::DoNotOptimize(listed);
    }
    state.counters["output_MB"] = double(written) / 1e6;
    state.counters["held_MB"] = peakResidentMB();
}
BENCHMARK(BM_ListCellContentsTallStreamed)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RecordsToWorkbook(benchmark::State &state)
{
    // Read once from the shared input and reused for both Args.
    static const QList<TableRecord> records = *readRecords(input());
    const bool compressed = state.range(0) != 0;
    for (auto _ : state) {
        // All the records go into one sheet named Sheet1; Arg 1 asks for compression and Arg 0
        // does not.
        auto bytes = recordsToWorkbook({{QStringLiteral("Sheet1"), records}}, compressed);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RecordsToWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
