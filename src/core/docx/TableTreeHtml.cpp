/*
 * Serialises a DocxNode tree to HTML text in one recursive pass. Text nodes are escaped, the body
 * node adds no element of its own, and line breaks and images become empty elements. Every other
 * node becomes an element named by DocxNode::elementName that wraps its children.
 */
#include "core/docx/TableTreeHtml.h"

namespace tolvane {

namespace {

// Escapes &, <, > and the double quote, which covers text content and double-quoted attribute
// values; the single quote is left as it is. The result is appended as UTF-8.
void appendEscaped(QByteArray &out, const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QStringLiteral("&amp;"); break;
        case '<': escaped += QStringLiteral("&lt;"); break;
        case '>': escaped += QStringLiteral("&gt;"); break;
        case '"': escaped += QStringLiteral("&quot;"); break;
        default: escaped += c;
        }
    }
    out += escaped.toUtf8();
}

void print(const DocxNode &node, QByteArray &out)
{
    if (node.tag == DocxTag::Text) {
        appendEscaped(out, node.text);
        return;
    }
    if (node.tag == DocxTag::Body) {
        for (const DocxNode &child : node.children)
            print(child, out);
        return;
    }
    const char *name = DocxNode::elementName(node.tag);
    out += '<';
    out += name;
    // Spans of 1 are left out, so ordinary cells carry no attributes.
    if (node.isCell()) {
        if (node.colSpan > 1)
            out += " colspan=\"" + QByteArray::number(node.colSpan) + '"';
        if (node.rowSpan > 1)
            out += " rowspan=\"" + QByteArray::number(node.rowSpan) + '"';
    }
    // Br and Img nodes are written as empty elements, so any children they hold are not printed.
    if (node.tag == DocxTag::Br) {
        out += " />";
        return;
    }
    if (node.tag == DocxTag::Img) {
        out += " src=\"";
        appendEscaped(out, node.imageSource());
        out += "\" />";
        return;
    }
    out += '>';
    for (const DocxNode &child : node.children)
        print(child, out);
    out += "</";
    out += name;
    out += '>';
}

} // namespace

QByteArray tableTreeToHtml(const DocxNode &tree)
{
    QByteArray out;
    print(tree, out);
    return out;
}

} // namespace tolvane
