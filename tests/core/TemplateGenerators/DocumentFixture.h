#pragma once

// Small .docx templates written in the test, and a reader that turns a filled document back
// into a short text that shows its structure, so that cases can be listed in tables.

#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <pugixml.hpp>
#include <cstring>

namespace tolvane::test {

inline const QString kWordNamespaces =
    QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                   "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                   "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                   "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
                   "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                   "xmlns:v=\"urn:schemas-microsoft-com:vml\"");

// A template package: the body, headers and footers (each with its relationship id, referred
// to by the body's own section properties if it writes them), and media parts.
struct TemplateDocx {
    QString body; // children of w:body
    struct Part {
        QString name; // e.g. "header1.xml" under word/
        QString kind; // "header" or "footer"
        QString xml;  // children of w:hdr / w:ftr
        QString id;   // relationship id from the document
    };
    QList<Part> parts;
    QList<std::pair<QString, QByteArray>> media; // (name under word/media, bytes), ids rId100…
    QList<std::pair<QString, QByteArray>> extra; // further entries, as given

    QByteArray bytes() const
    {
        const QString relsHead = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        QString rels = relsHead;
        QString overrides;
        QList<ZipEntry> entries;
        for (const Part &p : parts) {
            rels +=
                QStringLiteral(
                    "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"/>")
                    .arg(p.id, p.kind, p.name);
            overrides +=
                QStringLiteral(
                    "<Override PartName=\"/word/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.%2+xml\"/>")
                    .arg(p.name, p.kind);
            const QString root = p.kind == u"header" ? QStringLiteral("w:hdr") : QStringLiteral("w:ftr");
            entries.append({QStringLiteral("word/") + p.name,
                            (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 %2>%3</%1>")
                                 .arg(root, kWordNamespaces, p.xml))
                                .toUtf8()});
        }
        for (qsizetype i = 0; i < media.size(); ++i)
            rels +=
                QStringLiteral(
                    "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/%2\"/>")
                    .arg(100 + i)
                    .arg(media[i].first);
        rels += QStringLiteral("</Relationships>");
        entries.prepend({QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()});
        entries.prepend({QStringLiteral("word/document.xml"),
                         (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document ") + kWordNamespaces
                          + QStringLiteral("><w:body>") + body + QStringLiteral("</w:body></w:document>"))
                             .toUtf8()});
        entries.prepend(
            {QStringLiteral("_rels/.rels"),
             QByteArrayLiteral(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                 "</Relationships>")});
        entries.prepend(
            {QStringLiteral("[Content_Types].xml"),
             (QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                  "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")
              + overrides + QStringLiteral("</Types>"))
                 .toUtf8()});
        for (const auto &[name, data] : media)
            entries.append({QStringLiteral("word/media/") + name, data});
        for (const auto &[name, data] : extra)
            entries.append({name, data});
        return *ZipArchive::write(entries);
    }
};

// A paragraph of one run with this text.
inline QString p(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// A run with this text.
inline QString r(const QString &text, const QString &properties = {})
{
    return QStringLiteral("<w:r>")
        + (properties.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + properties + QStringLiteral("</w:rPr>"))
        + QStringLiteral("<w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r>");
}

// A table of rows, each a list of cell texts (one paragraph per cell).
inline QString tbl(const QList<QStringList> &rows)
{
    QString out = QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid/>");
    for (const QStringList &row : rows) {
        out += QStringLiteral("<w:tr>");
        for (const QString &c : row)
            out += QStringLiteral("<w:tc>") + p(c) + QStringLiteral("</w:tc>");
        out += QStringLiteral("</w:tr>");
    }
    return out + QStringLiteral("</w:tbl>");
}

// A PNG of one colour.
inline QByteArray pngBytes(QColor colour, int size = 4)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace shape {

inline bool is(const pugi::xml_node &n, const char *name)
{
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

inline QString inlineText(const pugi::xml_node &node);

// The text of a paragraph: text elements, "⏎" for a line break, "⇟" for a page break, "\t"
// for a tab, "🖼" for a drawing; deleted text and field codes are left out.
inline QString paragraphText(const pugi::xml_node &paragraph)
{
    return inlineText(paragraph);
}

inline QString inlineText(const pugi::xml_node &node)
{
    QString out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (is(c, "w:t"))
            out += QString::fromUtf8(c.text().get());
        else if (is(c, "w:br"))
            out += std::strcmp(c.attribute("w:type").value(), "page") == 0 ? QStringLiteral("⇟") : QStringLiteral("⏎");
        else if (is(c, "w:tab"))
            out += u'\t';
        else if (is(c, "w:drawing"))
            out += QStringLiteral("🖼");
        else if (is(c, "w:pPr") || is(c, "w:rPr") || is(c, "w:del") || is(c, "w:instrText"))
            continue;
        else if (c.type() == pugi::node_element)
            out += inlineText(c);
    }
    return out;
}

// Block content as text: paragraphs separated by "¶", a table as "[" rows "/" cells "|" "]".
inline QString blocks(const pugi::xml_node &container)
{
    QStringList parts;
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (is(c, "w:p")) {
            parts << paragraphText(c);
        } else if (is(c, "w:tbl")) {
            QStringList rows;
            for (pugi::xml_node row = c.child("w:tr"); row; row = row.next_sibling("w:tr")) {
                QStringList cells;
                for (pugi::xml_node cell = row.child("w:tc"); cell; cell = cell.next_sibling("w:tc"))
                    cells << blocks(cell);
                rows << cells.join(u'|');
            }
            parts << u'[' + rows.join(u'/') + u']';
        }
    }
    return parts.join(QStringLiteral("¶"));
}

} // namespace shape

// The body (or a header's or footer's content) of a part of a filled package as text; a
// message starting with "!" when the package or part cannot be read.
inline QString bodyShape(const QByteArray &package, const QString &part = QStringLiteral("word/document.xml"))
{
    auto zip = ZipArchive::read(package);
    if (!zip)
        return QStringLiteral("!zip: ") + zip.error().message;
    const ZipEntry *e = zip->find(part);
    if (!e)
        return QStringLiteral("!missing ") + part;
    pugi::xml_document doc;
    if (!doc.load_buffer(e->data.constData(), size_t(e->data.size())))
        return QStringLiteral("!not well-formed ") + part;
    pugi::xml_node root = doc.document_element();
    pugi::xml_node body = root.child("w:body");
    return shape::blocks(body ? body : root);
}

} // namespace tolvane::test
