// Document preview benchmarks: laying out a generated 50-page document (styles, a numbered
// list, tables, a header and a footer with the page number), and from its bytes to the first
// page painted at screen resolution, as the preview does when it opens; every document of the
// test corpus (none may take more than 2 s); and the largest documents the preview takes:
// text up to the character limit in one run, and breaks up to the page limit.
#include "core/docx/DocxPageLayout.h"
#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

// Declares the w and r prefixes. part() and packageOf put them on root elements; r is needed for
// the r:id references in sectPr.
const char *const ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Wraps `text` in one run, with an rPr only when `props` is given. xml:space="preserve" keeps edge
// spaces such as the one in "第 ". The text goes in unescaped, so it must already be valid XML
// content.
QString run(const QString &text, const QString &props = {})
{
    return QStringLiteral("<w:r>")
        + (props.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + props + QStringLiteral("</w:rPr>"))
        + QStringLiteral("<w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r>");
}

// About fifty A4 pages: per chapter a heading, body paragraphs of mixed Chinese and Latin
// text, a numbered list and a table of six rows.
QByteArray fiftyPageDocument()
{
    const QString sentence =
        QStringLiteral("本条款适用于所有在册人员的档案登记与变更，Record %1 applies to every registered person. ");
    QString body;
    // Each of the 29 chapters adds a heading, 6 body paragraphs, 4 list items and a 6-row table;
    // together that comes to about fifty A4 pages.
    for (int chapter = 1; chapter <= 29; ++chapter) {
        body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>")
            + run(QStringLiteral("第%1章 档案管理").arg(chapter)) + QStringLiteral("</w:p>");
        for (int p = 0; p < 6; ++p) {
            QString text;
            for (int s = 0; s < 4; ++s)
                text += sentence.arg(chapter * 100 + p * 10 + s);
            body += QStringLiteral("<w:p>") + run(text)
                + run(QStringLiteral("重点内容。"), QStringLiteral("<w:b/><w:color w:val=\"C00000\"/>"))
                + QStringLiteral("</w:p>");
        }
        for (int i = 0; i < 4; ++i)
            body += QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>")
                + run(QStringLiteral("列表项目 %1").arg(i)) + QStringLiteral("</w:p>");
        // The column widths add up to 2000 + 3000 + 3300 = 8300 twips. The text width is 11906 −
        // 1800 − 1800 = 8306, so the table nearly fills it.
        body += QStringLiteral(
            "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>"
            "<w:gridCol w:w=\"3300\"/></w:tblGrid>");
        for (int r = 0; r < 6; ++r)
            body += QStringLiteral(
                        "<w:tr><w:tc><w:p>%1</w:p></w:tc><w:tc><w:p>%2</w:p></w:tc><w:tc><w:p>%3</w:p></w:tc></w:tr>")
                        .arg(run(QString::number(r + 1)), run(QStringLiteral("姓名%1").arg(r)),
                             run(QStringLiteral("备注说明文字")));
        body += QStringLiteral("</w:tbl>");
    }
    // The page is 11906 × 16838 twips, with margins of 1440 at top and bottom and 1800 at the
    // sides. rId10 and rId11 must match the header and footer relationships in `rels`.
    body += QStringLiteral(
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId10\"/><w:footerReference w:type=\"default\" r:id=\"rId11\"/>"
        "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
        "w:header=\"851\" w:footer=\"992\"/></w:sectPr>");
    const QString styles = QStringLiteral(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\"/><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/><w:ind w:firstLineChars=\"200\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:pPr><w:spacing w:before=\"240\" w:after=\"240\"/><w:ind w:firstLineChars=\"0\"/></w:pPr><w:rPr><w:rFonts w:eastAsia=\"黑体\"/><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Table Grid\"/><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/>"
        "<w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style>");
    // This string never goes through arg(), so the %1 in lvlText stays literal as the list's level
    // placeholder. The indent is left 420 with a hanging indent of 420, so numbers sit in the
    // hanging space.
    const QString numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "<w:pPr><w:ind w:left=\"420\" w:hanging=\"420\"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    // The footer's PAGE field carries "1" as its cached result, between the runs "第 " and " 页".
    const QString footer = QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") + run(QStringLiteral("第 "))
        + QStringLiteral("<w:fldSimple w:instr=\" PAGE \">") + run(QStringLiteral("1"))
        + QStringLiteral("</w:fldSimple>") + run(QStringLiteral(" 页")) + QStringLiteral("</w:p>");
    // Wraps `content` in a w:-prefixed root element that carries the namespace declarations, and
    // encodes the result as UTF-8.
    auto part = [](const char *root, const QString &content) {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + QLatin1StringView(root) + u' '
                + QLatin1StringView(ns) + u'>' + content + QStringLiteral("</w:") + QLatin1StringView(root) + u'>')
            .toUtf8();
    };
    // A relationship template: %1 is the id, %2 the type suffix and %3 the target, all filled by
    // arg() below.
    const char *rel =
        "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"/>";
    const QString rels =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">")
        + QString::fromLatin1(rel).arg(u"rId1", u"styles", u"styles.xml")
        + QString::fromLatin1(rel).arg(u"rId2", u"numbering", u"numbering.xml")
        + QString::fromLatin1(rel).arg(u"rId10", u"header", u"header1.xml")
        + QString::fromLatin1(rel).arg(u"rId11", u"footer", u"footer1.xml") + QStringLiteral("</Relationships>");
    // The content types override only the document part; every other .xml part falls under the
    // application/xml default.
    QList<ZipEntry> entries;
    entries.append(
        {QStringLiteral("[Content_Types].xml"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "</Types>")});
    entries.append(
        {QStringLiteral("_rels/.rels"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
             "</Relationships>")});
    entries.append({QStringLiteral("word/document.xml"),
                    part("document", QStringLiteral("<w:body>") + body + QStringLiteral("</w:body>"))});
    entries.append({QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()});
    entries.append({QStringLiteral("word/styles.xml"), part("styles", styles)});
    entries.append({QStringLiteral("word/numbering.xml"), part("numbering", numbering)});
    entries.append(
        {QStringLiteral("word/header1.xml"),
         part("hdr",
              QStringLiteral("<w:p>") + run(QStringLiteral("档案管理办法（试行）")) + QStringLiteral("</w:p>"))});
    entries.append({QStringLiteral("word/footer1.xml"), part("ftr", footer)});
    return *ZipArchive::write(entries);
}

const QByteArray &documentBytes()
{
    // argc and argv are static because the QGuiApplication below must be able to use them for as
    // long as it lives, which is the rest of the program.
    static int argc = 1;
    static char name[] = "bench_docx_preview";
    static char *argv[] = {name, nullptr};
    // The offscreen platform is chosen unless the caller has already set one, so the benchmark
    // runs without a display. This must happen before the application is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created on the first call and kept. layoutEach calls documentBytes() only for this, so
    // layout and painting always run with a GUI application present.
    static QGuiApplication app(argc, argv);
    static const QByteArray bytes = [] {
        QByteArray made = fiftyPageDocument();
        // TOLVANE_BENCH_DOCX=path keeps a copy of the document to look at.
        if (const QString path = qEnvironmentVariable("TOLVANE_BENCH_DOCX"); !path.isEmpty()) {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(made);
        }
        return made;
    }();
    return bytes;
}

// The whole layout of the 50-page document.
void BM_LayoutFiftyPages(benchmark::State &state)
{
    const QByteArray &bytes = documentBytes();
    int pages = 0;
    for (auto _ : state) {
        // The whole document is parsed and laid out in each iteration. On failure the layout's
        // error message becomes the skip reason.
        auto layout = layoutDocxPages(bytes);
        if (!layout) {
            state.SkipWithError(layout.error().message.toUtf8().constData());
            return;
        }
        // Reports the page count from the last iteration.
        pages = layout->pageCount();
        benchmark::DoNotOptimize(layout);
    }
    state.counters["pages"] = pages;
}
// MinTime(2.0) keeps each benchmark running for at least two seconds, which evens out runs that
// take several hundred milliseconds each.
BENCHMARK(BM_LayoutFiftyPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From the document's bytes to the first page painted at 96 dpi.
void BM_OpenToFirstPagePainted(benchmark::State &state)
{
    const QByteArray &bytes = documentBytes();
    for (auto _ : state) {
        auto layout = layoutDocxPages(bytes);
        if (!layout) {
            state.SkipWithError(layout.error().message.toUtf8().constData());
            return;
        }
        // 96/72 turns points into pixels at 96 dpi. An A4 page is 595.3 pt wide (11906 twips /
        // 20), which gives about 794 pixels.
        const QImage first = layout->pageImage(0, 96.0 / 72.0);
        benchmark::DoNotOptimize(first.constBits());
    }
}
BENCHMARK(BM_OpenToFirstPagePainted)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Painting one page of a document already laid out (what scrolling costs per new page).
void BM_PaintOnePage(benchmark::State &state)
{
    // Laid out once, outside the loop, so only the painting is timed.
    auto layout = layoutDocxPages(documentBytes());
    if (!layout) {
        state.SkipWithError(layout.error().message.toUtf8().constData());
        return;
    }
    int page = 0;
    for (auto _ : state) {
        const QImage image = layout->pageImage(page, 96.0 / 72.0);
        benchmark::DoNotOptimize(image.constBits());
        // Steps 7 pages at a time, wrapping by the page count, so each iteration paints a
        // different page. With 50 pages the order is 0, 7, …, 49, 6, 13, ….
        page = (page + 7) % layout->pageCount();
    }
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMillisecond);

// A package of one document part holding `body`.
QByteArray packageOf(const QString &body)
{
    // A package of only three parts, with no styles or numbering, so the layout sees the bare
    // body.
    QList<ZipEntry> entries;
    entries.append(
        {QStringLiteral("[Content_Types].xml"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")});
    entries.append(
        {QStringLiteral("_rels/.rels"),
         QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
             "</Relationships>")});
    entries.append({QStringLiteral("word/document.xml"),
                    (QStringLiteral("<w:document ") + QLatin1StringView(ns) + QStringLiteral("><w:body>") + body
                     + QStringLiteral("</w:body></w:document>"))
                        .toUtf8()});
    return *ZipArchive::write(entries);
}

void layoutEach(benchmark::State &state, const QByteArray &bytes)
{
    // Called only for its side effect: it creates the QGuiApplication the layout needs, and it
    // builds the fifty-page document the first time.
    documentBytes(); // the application
    int pages = 0;
    for (auto _ : state) {
        auto layout = layoutDocxPages(bytes);
        // -1 marks a refused layout, so the pages counter shows whether the limit was kept.
        pages = layout ? layout->pageCount() : -1;
        benchmark::DoNotOptimize(layout);
    }
    state.counters["pages"] = pages;
}

// One run of text as long as the preview takes (laid out in pieces), and the same with one
// character more (refused before the layout).
void BM_LayoutLongestRun(benchmark::State &state)
{
    QString text;
    text.reserve(maxPreviewCharacters + 16);
    // With argument 0 the target length is exactly maxPreviewCharacters; with -1 it is one more.
    // Each piece adds 12 characters, so the last one overshoots by at most 11, which the reserve
    // of +16 covers.
    while (text.size() < maxPreviewCharacters - state.range(0))
        text += QStringLiteral("档案登记 record ");
    // Cuts the text to the exact target length.
    text.truncate(maxPreviewCharacters - state.range(0));
    // Caches the package for each argument, so a package is built only once for each argument
    // value.
    static QHash<qint64, QByteArray> made;
    if (!made.contains(state.range(0)))
        made.insert(state.range(0),
                    packageOf(QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text
                              + QStringLiteral("</w:t></w:r></w:p>")));
    layoutEach(state, made.value(state.range(0)));
}
// The two cases are the longest accepted run and the shortest refused one, each laid out once.
BENCHMARK(BM_LayoutLongestRun)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1);

// As many page breaks as the preview takes: a first page and one more per break.
void BM_LayoutMostPages(benchmark::State &state)
{
    // One first paragraph plus maxPreviewPages − 1 paragraphs, each opening with a page break,
    // gives exactly maxPreviewPages pages.
    static const QByteArray bytes = [] {
        QString body = QStringLiteral("<w:p><w:r><w:t>首</w:t></w:r></w:p>");
        for (int i = 1; i < maxPreviewPages; ++i)
            body += QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/><w:t>页</w:t></w:r></w:p>");
        return packageOf(body);
    }();
    layoutEach(state, bytes);
}
BENCHMARK(BM_LayoutMostPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every document of the test corpus, one benchmark each.
const bool corpusRegistered = [] {
    // Runs during static initialisation, so the corpus benchmarks are registered before the
    // benchmark main lists and runs them.
    const QDir docs(QStringLiteral(TOLVANE_SOURCE_DIR "/tests/data/corpus/docx"));
    // Lists files only, sorted by name, so the registration order is the same from run to run.
    for (const QString &name : docs.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name)) {
        QFile file(docs.filePath(name));
        // A file that cannot be opened is skipped and gets no benchmark.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const std::string title = ("BM_LayoutCorpus/" + name).toStdString();
        // The lambda holds the bytes by value, so each registered benchmark keeps its own copy
        // after this loop's local copy is gone.
        benchmark::RegisterBenchmark(title.c_str(), [bytes](benchmark::State &state) { layoutEach(state, bytes); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    // The value is used only to make the lambda run at start-up.
    return true;
}();

} // namespace
