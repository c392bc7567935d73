/*
 * Builds a small .docx package in memory for the layout tests. Tests fill the public fields, add
 * pictures through addMedia, and call bytes() last, which wraps each field in its root element
 * with the namespace declarations from namespaces(). bytes() then writes the relationships and
 * content types and zips every entry. Relationship ids depend on the order in which media are
 * added, so ids returned by addMedia match the ones bytes() writes. The free helpers return XML
 * fragments or PNG bytes that tests put together into body, parts and media.
 */
#pragma once

#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace tolvane::test {

// A small .docx package built in the test: a body, optional styles and numbering, and media
// parts with relationships rId100, rId101, … in the order added.
struct DocxFixture {
    QString body;                                // the children of w:body
    QString styles;                              // the children of w:styles ("" = no styles part)
    QString numbering;                           // the children of w:numbering ("" = no numbering part)
    QList<std::pair<QString, QByteArray>> media; // (file name under word/media, bytes)
    // Further parts under word/ with a relationship from the document: (id, kind, file name,
    // whole XML), e.g. ("rIdH1", "header", "header1.xml", "<w:hdr …>…</w:hdr>").
    struct Part {
        QString id;
        QString kind;
        QString fileName;
        QString xml;
    };
    // Part ids are written as given, so they must not repeat rId1, rId2 or the rId100-and-up ids
    // that bytes() gives styles, numbering and media.
    QList<Part> parts;

    // Adds a picture part; returns its relationship id.
    QString addMedia(const QString &fileName, const QByteArray &bytes)
    {
        // The returned id is 99 plus the new count, so the first picture is rId100, the second
        // rId101. This matches the 100 + i that bytes() writes, as long as media is only appended,
        // never reordered or removed.
        media.append({fileName, bytes});
        return QStringLiteral("rId%1").arg(99 + media.size());
    }

    // The namespace declarations of the document's root element.
    static QString namespaces()
    {
        // The same declarations open the document, styles and numbering roots, so fragments in any
        // of them can use the w, r, wp, a, pic, wps, mc, v and o prefixes without declaring them.
        return QStringLiteral(
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
            "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
            "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
            "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"");
    }

    QByteArray bytes() const
    {
        const QString ns = namespaces();
        // Relationships from word/document.xml. Styles get rId1 and numbering rId2, and each is
        // written only when its field is non-empty, so an empty field leaves out both the part and
        // its relationship.
        QString rels = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        if (!styles.isEmpty())
            rels += QStringLiteral(
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
        if (!numbering.isEmpty())
            rels += QStringLiteral(
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>");
        for (qsizetype i = 0; i < media.size(); ++i)
            rels +=
                QStringLiteral(
                    "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/%2\"/>")
                    .arg(100 + i)
                    .arg(media[i].first);
        // The relationship type is the officeDocument relationships namespace followed by the
        // part's kind, so kind must be a relationship type name such as header, footer or
        // footnotes.
        for (const Part &part : parts)
            rels +=
                QStringLiteral(
                    "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"/>")
                    .arg(part.id, part.kind, part.fileName);
        rels += QStringLiteral("</Relationships>");

        QList<ZipEntry> entries;
        // Only document.xml has an override. Styles, numbering and extra parts fall under the
        // generic xml default, and media get the png or jpeg default by their extension.
        entries.append(
            {QStringLiteral("[Content_Types].xml"),
             QByteArrayLiteral(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                 "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                 "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>")});
        // The package-level relationship that points a reader at word/document.xml as the main
        // document.
        entries.append(
            {QStringLiteral("_rels/.rels"),
             QByteArrayLiteral(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                 "</Relationships>")});
        // The body is inserted without escaping, so it must already be well-formed
        // WordprocessingML children of w:body.
        entries.append({QStringLiteral("word/document.xml"),
                        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") + ns
                         + QStringLiteral("><w:body>") + body + QStringLiteral("</w:body></w:document>"))
                            .toUtf8()});
        entries.append({QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()});
        if (!styles.isEmpty())
            entries.append({QStringLiteral("word/styles.xml"),
                            (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles ") + ns + u'>' + styles
                             + QStringLiteral("</w:styles>"))
                                .toUtf8()});
        if (!numbering.isEmpty())
            entries.append({QStringLiteral("word/numbering.xml"),
                            (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering ") + ns + u'>'
                             + numbering + QStringLiteral("</w:numbering>"))
                                .toUtf8()});
        // Each part is stored under word/ with the same file name its relationship targets, so
        // Target and entry name agree.
        for (const Part &part : parts)
            entries.append({QStringLiteral("word/") + part.fileName, part.xml.toUtf8()});
        for (const auto &[name, data] : media)
            entries.append({QStringLiteral("word/media/") + name, data, false});
        return *ZipArchive::write(entries);
    }
};

// A paragraph of one run with this text.
inline QString para(const QString &text)
{
    // xml:space="preserve" keeps leading and trailing spaces of the run. The text is inserted
    // without escaping, so characters such as < and & must be escaped by the caller.
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// A table cell holding the given block content.
inline QString cell(const QString &content, const QString &properties = {})
{
    // Properties are wrapped in w:tcPr only when given. Empty content becomes an empty paragraph,
    // because a table cell must hold at least one block.
    return QStringLiteral("<w:tc>")
        + (properties.isEmpty() ? QString() : QStringLiteral("<w:tcPr>") + properties + QStringLiteral("</w:tcPr>"))
        + (content.isEmpty() ? QStringLiteral("<w:p/>") : content) + QStringLiteral("</w:tc>");
}

// A row of cells; `header` marks it as repeated header row.
inline QString row(const QString &cells, bool header = false)
{
    // With header set, w:tblHeader in the row properties marks the row to be repeated at the top
    // of each page the table continues on.
    return QStringLiteral("<w:tr>") + (header ? QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>") : QString()) + cells
        + QStringLiteral("</w:tr>");
}

// A table of rows.
inline QString table(const QString &rows)
{
    // The table has empty properties and an empty grid, so column widths are left to the layout.
    // Tests that need widths build their own w:tblGrid.
    return QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid/>") + rows + QStringLiteral("</w:tbl>");
}

// An inline DrawingML picture of relationship `rid`.
inline QString inlinePicture(const QString &rid)
{
    // The extent 952500 × 952500 EMU is 75 × 75 pt at 12700 EMU per point, whatever size the
    // embedded image has. The layout tests check this size. The docPr id is always 1.
    return QStringLiteral(
               "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"p\"/>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
               "<pic:blipFill><a:blip r:embed=\"")
        + rid
        + QStringLiteral("\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
                         "</wp:inline></w:drawing></w:r>");
}

// A PNG of one colour.
inline QByteArray pngOf(int width, int height, QColor colour = Qt::darkCyan)
{
    // RGB32 has no alpha, so the filled image is fully opaque.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The QBuffer writes straight into bytes, which holds the PNG encoding once save returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tolvane::test
