/*
 * Reads a DocxNode tree back out in three ways. allText gathers its plain text depth-first,
 * imageSource wraps a node's image bytes as a data URI, and elementName gives each tag its
 * HTML-like element name.
 */
#include "core/docx/DocxNode.h"

namespace tolvane {

namespace {
void appendText(const DocxNode &node, QString &out)
{
    // A Text node gives its text and a Br node gives a newline, and neither visits children. Every
    // other tag contributes only what its children give, in order.
    if (node.tag == DocxTag::Text) {
        out += node.text;
        return;
    }
    if (node.tag == DocxTag::Br) {
        out += u'\n';
        return;
    }
    for (const DocxNode &child : node.children)
        appendText(child, out);
}
} // namespace

QString DocxNode::allText() const
{
    QString out;
    appendText(*this, out);
    return out;
}

QString DocxNode::imageSource() const
{
    // The result has the form data:<contentType>;base64,<encoded bytes>, built from the node's own
    // content type.
    return QStringLiteral("data:") + contentType + QStringLiteral(";base64,")
        + QString::fromLatin1(imageBytes.toBase64());
}

const char *DocxNode::elementName(DocxTag tag)
{
    switch (tag) {
    case DocxTag::Body: return "body";
    case DocxTag::Table: return "table";
    case DocxTag::Row: return "tr";
    case DocxTag::Td: return "td";
    case DocxTag::Th: return "th";
    case DocxTag::P: return "p";
    case DocxTag::H1: return "h1";
    case DocxTag::H2: return "h2";
    case DocxTag::H3: return "h3";
    case DocxTag::H4: return "h4";
    case DocxTag::H5: return "h5";
    case DocxTag::H6: return "h6";
    case DocxTag::Ul: return "ul";
    case DocxTag::Ol: return "ol";
    case DocxTag::Li: return "li";
    case DocxTag::Img: return "img";
    // Text maps to an empty name. Any tag value outside the listed cases also gets an empty name.
    case DocxTag::Text: return "";
    case DocxTag::Br: return "br";
    }
    return "";
}

} // namespace tolvane
