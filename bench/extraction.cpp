// The two extraction tools at scale: 200 generated application forms (.docx, each a table of
// eleven rows with a 40 KB photo merged over five rows, and a 300 KB styles part as word
// processors write them) read into table trees and extracted
// with three rules and the first picture into one workbook; and a workbook of 500 form sheets
// loaded and extracted with eight rules. Peak memory is reported as the counter peak_rss_mb.
#include "ExcelFileTools/DocxTableExtraction.h"
#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "core/docx/TableTreeReader.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tolvane;

namespace {

// Peak resident memory of the whole process since it started, in megabytes where ru_maxrss is in
// kilobytes, as on Linux. It covers every earlier benchmark as well.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Builds a 160 × 200 picture of random pixels from `seed` and encodes it as PNG. Each form gets
// its own seed, so the photos differ.
QByteArray photo(int seed)
{
    // Noise keeps the picture from compressing away, like a real photo.
    QImage image(160, 200, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        // Each pixel is written straight into the scan line; Format_RGB32 stores one 32-bit QRgb
        // per pixel, which is why the cast fits.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(100 + rng.bounded(40), 140 + rng.bounded(40), 200 + rng.bounded(40));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saves through a QBuffer so the PNG ends up in `bytes`, not in a file.
    image.save(&buffer, "PNG");
    return bytes;
}

QString cell(const QString &text, const QString &props = {})
{
    // A table cell holding one paragraph of `text`, with a tcPr only when `props` is given.
    return QStringLiteral("<w:tc>")
        + (props.isEmpty() ? QString() : QStringLiteral("<w:tcPr>") + props + QStringLiteral("</w:tcPr>"))
        + QStringLiteral("<w:p><w:r><w:t>") + text + QStringLiteral("</w:t></w:r></w:p></w:tc>");
}

// A styles part of the size word processors write: hundreds of styles, most of them unused.
const QByteArray &stylesPart()
{
    // Built once; every form embeds these same bytes as its styles part.
    static const QByteArray part = [] {
        QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
        // 900 custom styles, S0 to S899, each based on Normal, added after the default style.
        for (int i = 0; i < 900; ++i)
            xml += "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"S" + QByteArray::number(i)
                + "\"><w:name w:val=\"Style " + QByteArray::number(i)
                + "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/>"
                  "<w:pPr><w:spacing w:before=\"120\" w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/></w:pPr>"
                  "<w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"SimSun\"/><w:sz w:val=\"24\"/></w:rPr></w:style>";
        xml += "</w:styles>";
        return xml;
    }();
    return part;
}

QByteArray form(int n, const QByteArray &picture)
{
    // The picture cell starts a vertical merge, and the next four rows continue it, so the photo
    // spans five rows. rId9 must match the image relationship of the package.
    const QString picCell = QStringLiteral(
        "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"900000\" cy=\"1100000\"/>"
        "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId9\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r></w:p></w:tc>");
    const QString cont = QStringLiteral("<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>");
    const QStringList labels{QStringLiteral("姓名"), QStringLiteral("出生日期"), QStringLiteral("学历"),
                             QStringLiteral("专业"), QStringLiteral("联系电话")};
    const QStringList labels2{QStringLiteral("性别"), QStringLiteral("民族"), QStringLiteral("政治面貌"),
                              QStringLiteral("毕业学校"), QStringLiteral("邮箱")};
    QString rows;
    for (int r = 0; r < 5; ++r)
        rows += QStringLiteral("<w:tr>") + cell(labels[r]) + cell(QStringLiteral("值%1-%2").arg(n).arg(r))
            + cell(labels2[r]) + cell(QStringLiteral("数据%1-%2").arg(n).arg(r)) + (r == 0 ? picCell : cont)
            + QStringLiteral("</w:tr>");
    // Six more rows, each with a label and a value spanning 4 grid columns, match the five columns
    // of the rows above; with them the table has 5 + 6 = 11 rows.
    for (const QString &label : {QStringLiteral("联系地址"), QStringLiteral("地址"), QStringLiteral("工作经历"),
                                 QStringLiteral("个人特长"), QStringLiteral("获奖情况"), QStringLiteral("备注")})
        rows += QStringLiteral("<w:tr>") + cell(label)
            + cell(QStringLiteral("青州市某区某路 %1 号，这是一段较长的填写内容").arg(n),
                   QStringLiteral("<w:gridSpan w:val=\"4\"/>"))
            + QStringLiteral("</w:tr>");
    const QString document =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
            "<w:p><w:r><w:t>报名表</w:t></w:r></w:p><w:tbl><w:tblPr/><w:tblGrid/>")
        + rows + QStringLiteral("</w:tbl><w:sectPr/></w:body></w:document>");
    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), document.toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/>"
         "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("word/styles.xml"), stylesPart()},
        {QStringLiteral("word/media/image1.png"), picture, false},
    };
    return *ZipArchive::write(entries);
}

const QList<QByteArray> &forms()
{
    // The 200 forms are built once and kept; form i gets photo(i).
    static const QList<QByteArray> list = [] {
        QList<QByteArray> out;
        for (int i = 0; i < 200; ++i)
            out.append(form(i, photo(i)));
        return out;
    }();
    return list;
}

void BM_DocxExtraction200Forms(benchmark::State &state)
{
    const QList<QByteArray> &documents = forms();
    // Three label rules. 姓名 and 性别 are in the first row, 邮箱 in the fifth.
    const QList<LabelRule> rules{
        {QStringLiteral("姓名"), false}, {QStringLiteral("性别"), false}, {QStringLiteral("邮箱"), false}};
    DocxExtractionOptions options;
    options.extractFirstImage = true;
    qint64 bytes = 0;
    for (auto _ : state) {
        QList<ExtractedRecord> records;
        for (int i = 0; i < documents.size(); ++i) {
            // Each form is read into a table tree inside the timed loop. A form that fails to read
            // ends the benchmark with an error.
            auto tree = readTableTree(documents[i]);
            if (!tree) {
                state.SkipWithError("a form did not read");
                return;
            }
            records.append(extractDocxRecord(
                {i + 1, QStringLiteral("form.docx"), std::make_shared<const DocxNode>(std::move(*tree))}, rules,
                options));
        }
        auto result = extractedRecordsToWorkbook(records);
        // A failed workbook counts as 0 bytes; it does not stop the benchmark.
        bytes = result ? result->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    // The input size is summed after the loop, so it is not timed.
    qint64 input = 0;
    for (const QByteArray &d : documents)
        input += d.size();
    state.counters["input_mb"] = input / 1048576.0;
    state.counters["styles_kb"] = stylesPart().size() / 1024.0;
    state.counters["result_mb"] = bytes / 1048576.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}
// MeasureProcessCPUTime counts CPU time across all of the process's threads, while UseRealTime
// makes wall-clock time the reported time.
BENCHMARK(BM_DocxExtraction200Forms)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

QByteArray formWorkbook()
{
    // The blank workbook's first sheet is used for s = 0, and the other 499 are added, which gives
    // 500 sheets.
    Workbook workbook = makeBlankWorkbook();
    const QStringList labels{QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("出生日期"),
                             QStringLiteral("学历"), QStringLiteral("专业"), QStringLiteral("毕业学校")};
    for (int s = 0; s < 500; ++s) {
        Worksheet *sheet =
            s == 0 ? workbook.sheetAt(0) : *workbook.addSheet(CellValue::text(QStringLiteral("表%1").arg(s + 1)));
        sheet->setCellValue(1, 1, CellValue::text(QStringLiteral("表格模板")));
        (void)sheet->merge(*MergedRange::parse(u"A1:O1"));
        for (int r = 2; r <= 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                // c is 1, 6 and 11. Each label is merged over c to c+1 and each value over c+2 to
                // c+4, so values start in columns C, H and M, as the rules C2 to M3 expect.
                const int c = 1 + k * 5;
                // (r − 2) * 3 + k takes labels 0 to 2 for row 2 and 3 to 5 for row 3.
                sheet->setCellValue(r, c, CellValue::text(labels[(r - 2) * 3 + k]));
                (void)sheet->merge(MergedRange{{r, c}, {r, c + 1}});
                sheet->setCellValue(r, c + 2,
                                    k == 2 && r == 2 ? CellValue::date(35000 + s)
                                                     : CellValue::text(QStringLiteral("内容%1-%2").arg(s).arg(k)));
                (void)sheet->merge(MergedRange{{r, c + 2}, {r, c + 4}});
            }
        }
        for (int r = 4; r <= 5; ++r) {
            // Rows 4 and 5 merge the label over A to E and the value over F to O, matching rules
            // F4 and F5.
            sheet->setCellValue(r, 1, CellValue::text(r == 4 ? QStringLiteral("邮箱") : QStringLiteral("地址")));
            (void)sheet->merge(MergedRange{{r, 1}, {r, 5}});
            // arg() replaces both %1 markers with the sheet number.
            sheet->setCellValue(r, 6, CellValue::text(QStringLiteral("person%1@example.com 青州市某路 %1 号").arg(s)));
            (void)sheet->merge(MergedRange{{r, 6}, {r, 15}});
        }
    }
    return *saveWorkbook(workbook);
}

void BM_WorksheetExtraction500Sheets(benchmark::State &state)
{
    // Saved once and kept; loading happens inside the loop, so the xlsx parsing is timed along
    // with the extraction.
    static const QByteArray bytes = formWorkbook();
    const QList<CellRule> rules{
        {QStringLiteral("姓名"), QStringLiteral("C2")},     {QStringLiteral("性别"), QStringLiteral("H2")},
        {QStringLiteral("出生日期"), QStringLiteral("M2")}, {QStringLiteral("学历"), QStringLiteral("C3")},
        {QStringLiteral("专业"), QStringLiteral("H3")},     {QStringLiteral("毕业学校"), QStringLiteral("M3")},
        {QStringLiteral("邮箱"), QStringLiteral("F4")},     {QStringLiteral("地址"), QStringLiteral("F5")}};
    qint64 size = 0;
    for (auto _ : state) {
        auto workbook = loadWorkbook(bytes);
        if (!workbook) {
            state.SkipWithError("workbook did not load");
            return;
        }
        auto result = buildWorksheetExtraction(*workbook, rules, {});
        // A failed extraction counts as size 0; it does not skip the benchmark.
        size = result ? result->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["input_mb"] = bytes.size() / 1048576.0;
    state.counters["result_kb"] = size / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_WorksheetExtraction500Sheets)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
