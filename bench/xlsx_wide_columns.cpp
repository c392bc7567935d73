// Reading and resaving a small sheet whose <cols> repeats whole-sheet column ranges: 15,000
// elements <col min="1" max="16384" .../> (a 6 KB file once compressed). Column ranges stay
// ranges, so the work follows the number of elements, not the 16,384 columns each one spans.
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipArchive.h"

#include <benchmark/benchmark.h>

using namespace tolvane;

static QByteArray makeWorkbook()
{
    QByteArray cols = "<cols>";
    for (int i = 0; i < 15000; ++i)
        cols += "<col min=\"1\" max=\"16384\" width=\"" + QByteArray::number(8 + i % 3) + "\" customWidth=\"1\"/>";
    cols += "</cols>";
    const QByteArray sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + cols + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    const QList<ZipEntry> entries = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
         true},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
         true},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         true},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>",
         true},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet, true},
    };
    return *ZipArchive::write(entries, 9);
}

static void BM_LoadWideColumns(benchmark::State &state)
{
    const QByteArray bytes = makeWorkbook();
    state.counters["file_bytes"] = double(bytes.size());
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes);
        if (!workbook)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(workbook);
    }
}
BENCHMARK(BM_LoadWideColumns)->Unit(benchmark::kMillisecond);

static void BM_ResaveWideColumns(benchmark::State &state)
{
    const QByteArray bytes = makeWorkbook();
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes);
        auto saved = workbook ? saveWorkbook(*workbook) : Result<QByteArray>(fail(QStringLiteral("load failed")));
        if (!saved)
            state.SkipWithError("resave failed");
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_ResaveWideColumns)->Unit(benchmark::kMillisecond);

static void BM_ListCellsWideColumns(benchmark::State &state)
{
    const QByteArray bytes = makeWorkbook();
    for (auto _ : state) {
        auto cells = listCellContents(bytes);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_ListCellsWideColumns)->Unit(benchmark::kMillisecond);
