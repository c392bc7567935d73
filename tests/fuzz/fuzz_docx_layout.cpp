// The preview's page layout over arbitrary input: bytes that start like a zip archive are laid
// out as a .docx package; any other bytes are cut at form feeds (\f) into the main document,
// the styles and the numbering of a small package with a header, footnotes and
// a picture, so that mutations reach the layout rather than the archive's checksums. Every
// layout must give at least one page whose facts can be read and which paints; a failure must
// say why.
#include "FuzzMain.h"

#include "core/docx/DocxPageLayout.h"
#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>

namespace {

QByteArray png()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray packageAround(const QByteArray &input)
{
    using namespace tolvane;
    const QList<QByteArray> pieces = input.split('\f');
    const QByteArray document = pieces.value(0);
    static const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // A piece left out gives an empty part of its kind.
    const QByteArray styles = pieces.size() > 1 ? pieces[1] : "<w:styles " + ns + "/>";
    const QByteArray numbering = pieces.size() > 2 ? pieces[2] : "<w:numbering " + ns + "/>";
    static const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    static const QByteArray documentRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" Target=\"footnotes.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/>"
        "</Relationships>";
    static const QByteArray footnotes = "<w:footnotes " + ns
        + "><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/><w:t>注</w:t></w:r></w:p></w:footnote></w:footnotes>";
    static const QByteArray header = "<w:hdr " + ns
        + "><w:p><w:r><w:t>第</w:t></w:r><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:hdr>";
    static const QByteArray picture = png();
    return ZipArchive::write({{QStringLiteral("[Content_Types].xml"), types, false},
                              {QStringLiteral("_rels/.rels"), rels, false},
                              {QStringLiteral("word/document.xml"), document, false},
                              {QStringLiteral("word/_rels/document.xml.rels"), documentRels, false},
                              {QStringLiteral("word/styles.xml"), styles, false},
                              {QStringLiteral("word/numbering.xml"), numbering, false},
                              {QStringLiteral("word/footnotes.xml"), footnotes, false},
                              {QStringLiteral("word/header1.xml"), header, false},
                              {QStringLiteral("word/media/image1.png"), picture, false}},
                             1)
        .value_or(QByteArray());
}

} // namespace

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    // Text layout needs fonts, which come with a GUI application (offscreen: no display).
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_docx_layout";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    const QByteArray package = input.startsWith("PK") ? input : packageAround(input);
    auto layout = layoutDocxPages(package);
    if (!layout) {
        if (layout.error().message.isEmpty())
            std::abort(); // a failure says why
        return;
    }
    if (layout->pageCount() < 1 || layout->pageCount() > maxPreviewPages)
        std::abort();
    for (int i = 0; i < layout->pageCount(); ++i) {
        const DocxPageFacts facts = layout->facts(i);
        if (facts.size.isEmpty())
            std::abort();
    }
    if (layout->pageImage(0, 0.1).isNull() || layout->pageImage(layout->pageCount() - 1, 0.1).isNull())
        std::abort();
}
