/*
 * Parses XML with pugixml, looks up children and attributes by local name, writes nodes and
 * escaped text back out, formats numbers and reads cell references. parse and parseInPlace differ
 * only in whether pugixml copies the buffer. Both hand the result to checkParsed, which refuses
 * what the loose parse flags let through. The lookup helpers compare names without their prefix,
 * so any namespace prefix matches.
 */
#include "core/xml/XmlUtil.h"

#include "core/xlsx/model/CellAddress.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tolvane::xml {

namespace {
// parse_doctype keeps a DOCTYPE as a node so checkParsed can refuse it. parse_fragment lets
// loading succeed with stray top-level text or several roots, which checkParsed then rejects with
// its own messages.
constexpr unsigned parseFlags =
    pugi::parse_default | pugi::parse_doctype | pugi::parse_fragment | pugi::parse_ws_pcdata_single;
Result<void> checkParsed(pugi::xml_document &doc, const pugi::xml_parse_result &result, const QString &partName);
} // namespace

Result<void> parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &partName)
{
    return checkParsed(doc, doc.load_buffer(bytes.constData(), size_t(bytes.size()), parseFlags, pugi::encoding_auto),
                       partName);
}

Result<void> parseInPlace(pugi::xml_document &doc, QByteArray &bytes, const QString &partName)
{
    // An empty array goes through the copying path; with the fragment flag it loads, and
    // checkParsed fails it for having no root element.
    if (bytes.isEmpty())
        return parse(doc, bytes, partName);
    return checkParsed(
        doc, doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), parseFlags, pugi::encoding_auto), partName);
}

namespace {
Result<void> checkParsed(pugi::xml_document &doc, const pugi::xml_parse_result &result, const QString &partName)
{
    if (!result)
        return fail(QStringLiteral("%1 不是有效的 XML（%2，位置 %3）")
                        .arg(partName, QString::fromUtf8(result.description()))
                        .arg(qint64(result.offset)));
    int elements = 0;
    // Only the document's top-level nodes are walked. Comments and processing instructions there
    // are allowed. The first element is counted, and a second one fails.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            return fail(QStringLiteral("%1 含有文档类型定义（DTD），已拒绝读取").arg(partName));
        // Text or a second element outside the root element is not well-formed XML.
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata
            || (n.type() == pugi::node_element && ++elements > 1))
            return fail(QStringLiteral("%1 不是有效的 XML（根元素之外有内容）").arg(partName));
    }
    if (!doc.document_element())
        return fail(QStringLiteral("%1 不是有效的 XML（没有根元素）").arg(partName));
    return {};
}
} // namespace

pugi::xml_node child(const pugi::xml_node &node, const char *name)
{
    // Non-element children such as text are skipped. The first match by local name wins, so
    // "x:row" and "row" both match "row".
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && is(c, name))
            return c;
    }
    return {};
}

pugi::xml_attribute attr(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(localName(a.name()), name) == 0)
            return a;
    }
    return {};
}

namespace {
struct ByteWriter : pugi::xml_writer {
    QByteArray *out;
    // pugixml may call this several times per print, once for each chunk it produces.
    void write(const void *data, size_t size) override
    {
        out->append(static_cast<const char *>(data), qsizetype(size));
    }
};
} // namespace

QByteArray print(const pugi::xml_node &node)
{
    QByteArray out;
    ByteWriter w;
    w.out = &out;
    // format_raw adds no indentation or line breaks, so the output is the node's markup only.
    node.print(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

QList<std::pair<QString, QString>> namespaceAttributes(const pugi::xml_node &node)
{
    QList<std::pair<QString, QString>> list;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *n = a.name();
        // The prefix test covers both the default declaration "xmlns" and prefixed ones like
        // "xmlns:r". Ignorable is matched by local name, so any prefix counts.
        if (std::strncmp(n, "xmlns", 5) == 0 || std::strcmp(localName(n), "Ignorable") == 0)
            list.append({QString::fromUtf8(n), QString::fromUtf8(a.value())});
    }
    return list;
}

static inline void appendEscapedBytes(QByteArray &out, const char *p, qsizetype n)
{
    qsizetype start = 0;
    // Runs of ordinary bytes are copied in one append each, up to the next special byte. Bytes
    // from 0x80 upward pass unchanged, so UTF-8 sequences stay whole.
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        const char *rep = nullptr;
        switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        // A carriage return is written as a character reference because a literal one would be
        // normalised away when the XML is read back.
        case '\r': rep = "&#13;"; break;
        case '\t':
        case '\n': break;
        default:
            if (c < 0x20)
                rep = ""; // control characters are not allowed in XML 1.0
            break;
        }
        if (rep) {
            out.append(p + start, i - start);
            out.append(rep);
            start = i + 1;
        }
    }
    out.append(p + start, n - start);
}

void appendEscaped(QByteArray &out, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    appendEscapedBytes(out, utf8.constData(), utf8.size());
}

void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    appendEscapedBytes(out, utf8.constData(), utf8.size());
}

char *writeNumber(char *out, double value)
{
    if (!std::isfinite(value)) {
        *out = '0';
        return out + 1;
    }
    // Whole numbers are written without exponent ("1000000", not "1e+06").
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_chars(out, out + 32, static_cast<long long>(value)).ptr;
    return std::to_chars(out, out + 32, value).ptr;
}

void appendNumber(QByteArray &out, double value)
{
    char buf[32];
    out.append(buf, writeNumber(buf, value) - buf);
}

bool parseCellRef(std::string_view s, int &row, int &column)
{
    size_t i = 0;
    int c = 0, r = 0, letters = 0, digits = 0;
    if (i < s.size() && s[i] == '$')
        ++i;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
        // OR with 0x20 lowercases the letter, so the column is base 26 with A=1. For "AB", A gives
        // 1, then B gives 1*26+2=28.
        c = c * 26 + ((s[i] | 0x20) - 'a' + 1);
        ++i;
        // Capping letters at 3 and digits at 7 keeps c and r from overflowing before the range
        // checks.
        if (++letters > 3)
            return false;
    }
    if (i < s.size() && s[i] == '$')
        ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        r = r * 10 + (s[i] - '0');
        ++i;
        if (++digits > 7)
            return false;
    }
    // Anything left over fails, such as letters after the digits ("12B"). An input of "" or "$"
    // fails at the final return.
    if (i != s.size())
        return false;
    if (letters > 0) {
        if (c > CellAddress::maxColumn)
            return false;
        column = c;
    }
    if (digits > 0) {
        if (r < 1 || r > CellAddress::maxRow)
            return false;
        row = r;
    }
    return letters > 0 || digits > 0;
}

} // namespace tolvane::xml
