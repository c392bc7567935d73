#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tolvane {

// The kinds of element of a document's table tree, named after the HTML elements they print as.
enum class DocxTag : quint8 { Body, Table, Row, Td, Th, P, H1, H2, H3, H4, H5, H6, Ul, Ol, Li, Img, Text, Br };

// One element of the table tree of a .docx document: the body holds paragraphs (p, h1-h6),
// lists (ul/ol of li) and tables (table, tr, td/th); paragraphs hold text, line breaks (br) and
// pictures.
struct DocxNode {
    DocxTag tag = DocxTag::Body;
    // Text: the characters of a text node.
    QString text;
    // Td/Th: the grid columns and rows the cell covers.
    int colSpan = 1;
    int rowSpan = 1;
    // Img: the picture's bytes and content type (e.g. "image/png").
    QByteArray imageBytes;
    QString contentType;
    // The element's content in document order.
    std::vector<DocxNode> children;

    // All text inside the element, joined with nothing between its parts; a line break is "\n".
    QString allText() const;
    // Img: the data URI "data:" + type + ";base64," + the bytes in base64.
    QString imageSource() const;
    // True for td and th.
    bool isCell() const { return tag == DocxTag::Td || tag == DocxTag::Th; }
    // True for h1 to h6.
    bool isHeading() const { return tag >= DocxTag::H1 && tag <= DocxTag::H6; }
    // The tag of a heading level 1-6.
    static DocxTag heading(int level) { return DocxTag(int(DocxTag::H1) + level - 1); }
    // The HTML element name of a tag ("" for text).
    static const char *elementName(DocxTag tag);
};

} // namespace tolvane
