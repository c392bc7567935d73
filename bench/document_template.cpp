// Document template generation: the sample's template filled with its nine records repeated
// to 500 and 1,000 (photos included, each person's photo shared by their copies), into one
// document and into one document per record packed in an archive, as the screen's exports run
// them. Peak memory of the process is reported as the counter peak_rss_mb.
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/zip/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <sys/resource.h>

using namespace tolvane;

namespace {

// Reads the sample archive from the source tree once. qFatal ends the whole program if the file is
// missing or unreadable, instead of skipping one benchmark.
const ZipArchive &sample()
{
    static const ZipArchive zip = [] {
        QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/assets/files/文档模板生成_示例文件.zip"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("sample archive missing");
        auto read = ZipArchive::read(file.readAll());
        if (!read)
            qFatal("sample archive unreadable");
        return std::move(*read);
    }();
    return zip;
}

// The sample's records repeated to `count`, numbered 1 to count under 序号.
QList<TemplateRecord> records(int count)
{
    // The spreadsheet entry found in the sample is read into records, and exactly nine must come
    // back; any other count, or a read failure, ends the program.
    auto nine = readTemplateRecords(sample().find(QStringLiteral("表格数据.xlsx"))->data);
    if (!nine || nine->size() != 9)
        qFatal("sample records unreadable");
    QList<TemplateRecord> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Cycles through the nine records with i % 9. For count 500 = 9 × 55 + 5, the first five
        // records appear 56 times and the other four 55 times.
        TemplateRecord record = (*nine)[i % 9];
        // Overwrites 序号 with i + 1 so every copy carries a distinct number; BM_OnePerRecord passes
        // this field name to renderDocumentsPerRecord.
        record.insert(QStringLiteral("序号"), double(i + 1));
        list.append(std::move(record));
    }
    // Called once the list is complete, as named() does.
    setNextFlags(list);
    return list;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak for the whole process since it started, so a counter also covers
    // earlier benchmarks and setup. Dividing by 1024 gives megabytes where ru_maxrss is in
    // kilobytes, as on Linux.
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_WholeTable(benchmark::State &state)
{
    // The template bytes are copied out of the sample before the timed loop starts.
    const QByteArray tpl = sample().find(QStringLiteral("文档模板.docx"))->data;
    const QList<TemplateRecord> list = records(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        auto filled = renderDocumentTemplate(tpl, list);
        if (!filled) {
            // A failed fill marks the benchmark as errored and leaves the loop, so no counters are
            // set for that run.
            state.SkipWithError("filling failed");
            return;
        }
        // Keeps the size from the last iteration; it is reported as result_kb.
        bytes = filled->size();
        benchmark::DoNotOptimize(filled);
    }
    state.counters["result_kb"] = double(bytes) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_OnePerRecord(benchmark::State &state)
{
    const QByteArray tpl = sample().find(QStringLiteral("文档模板.docx"))->data;
    const QList<TemplateRecord> list = records(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        // 序号 is the field records() numbered uniquely, so each record yields a separate document.
        auto archive = renderDocumentsPerRecord(tpl, list, QStringLiteral("序号"));
        if (!archive) {
            state.SkipWithError("filling failed");
            return;
        }
        bytes = archive->size();
        benchmark::DoNotOptimize(archive);
    }
    state.counters["result_kb"] = double(bytes) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

// A template of our own whose body is `body`.
QByteArray smallTemplate(const QString &body)
{
    // A minimal package of three parts: content types, the root relationships, and a document part
    // whose body is `body`, which is inserted as is.
    const QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")},
        {QStringLiteral("_rels/.rels"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")},
        {QStringLiteral("word/document.xml"),
         (QStringLiteral(
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>")
          + body + QStringLiteral("</w:body></w:document>"))
             .toUtf8()}};
    return *ZipArchive::write(entries);
}

QString paragraph(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t>") + text + QStringLiteral("</w:t></w:r></w:p>");
}

QList<TemplateRecord> named(int count)
{
    QList<TemplateRecord> list;
    for (int i = 0; i < count; ++i)
        list.append(TemplateRecord{{QStringLiteral("名"), QStringLiteral("人%1").arg(i)}});
    setNextFlags(list);
    return list;
}

// Templates whose filling passes the budget of repeated content: the time and memory until
// they are refused. The lists nested 20 deep with 3 records (3^20 repetitions); a table of
// 10,000 rows × 20 cells of value tags repeated for 5,000 records.
void BM_RefusedTooLarge(benchmark::State &state)
{
    QString body;
    QList<TemplateRecord> list;
    if (state.range(0) == 0) {
        // Twenty nested {#loop} paragraphs around one {名}. With 3 records each level repeats its
        // content 3 times, giving 3^20 = 3,486,784,401 copies, far past any budget.
        body = paragraph(QStringLiteral("{#loop}")).repeated(20) + paragraph(QStringLiteral("{名}"))
            + paragraph(QStringLiteral("{/loop}")).repeated(20);
        list = named(3);
        state.SetLabel("lists nested 20 deep");
    } else {
        body = QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid/>");
        // 10,000 rows × 20 cells = 200,000 value tags. The loop opens in the first cell and closes
        // in the last, so the whole table repeats for each of the 5,000 records: 1,000,000,000
        // tags.
        for (int r = 0; r < 10'000; ++r) {
            body += QStringLiteral("<w:tr>");
            for (int c = 0; c < 20; ++c) {
                QString text = QStringLiteral("{名}");
                if (r == 0 && c == 0)
                    text.prepend(QStringLiteral("{#loop}"));
                if (r == 9'999 && c == 19)
                    text.append(QStringLiteral("{/loop}"));
                body += QStringLiteral("<w:tc>") + paragraph(text) + QStringLiteral("</w:tc>");
            }
            body += QStringLiteral("</w:tr>");
        }
        body += QStringLiteral("</w:tbl>");
        list = named(5'000);
        state.SetLabel("200,000 template cells x 5,000 records");
    }
    const QByteArray tpl = smallTemplate(body);
    for (auto _ : state) {
        auto filled = renderDocumentTemplate(tpl, list);
        // Here success is the failure: a filled result means the template was not refused.
        if (filled) {
            state.SkipWithError("a template past the budget was filled");
            return;
        }
        benchmark::DoNotOptimize(filled);
    }
    // The peak shows how much memory was reached before the refusal.
    state.counters["peak_rss_mb"] = peakRssMb();
}

} // namespace

// Registered first, so its peak-memory counters are not raised by the larger runs below.
// Iterations(1) runs each case once, and Iterations(3) fixes three fills for the runs that follow.
BENCHMARK(BM_RefusedTooLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeTable)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OnePerRecord)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
