/*
 * Builds a workbook's shared strings part and the XML text of cells and runs. indexOf gives
 * indexes in first-seen order and appends each new item to one byte buffer, so an item's index is
 * its place there. It also counts every call for the count attribute, and writeXml emits the
 * header, that buffer and the closing tag. lookAt checks each text once: plain texts are encoded
 * straight into a buffer resized once to their exact length. The others take the slower path
 * through escapedXstring and xml::appendEscaped.
 */
#include "core/xlsx/package/SharedStringTable.h"

#include "core/xml/XmlUtil.h"

#include <cstring>

namespace tolvane {

namespace {

bool needsEscape(char16_t c)
{
    // Control characters other than tab and line feed (carriage return included), and U+FFFE and
    // U+FFFF, become _xHHHH_ escapes.
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

void appendColor(QByteArray &out, const char *element, const StyleColor &c)
{
    if (!c.isSet())
        return;
    out += '<';
    out += element;
    switch (c.kind) {
    case StyleColor::Kind::Auto: out += " auto=\"1\""; break;
    case StyleColor::Kind::Rgb:
        // Eight upper-case hex digits with leading zeros: argb 0xFF0000 gives "00FF0000".
        out += " rgb=\"" + QByteArray::number(c.argb, 16).rightJustified(8, '0').toUpper() + '"';
        break;
    case StyleColor::Kind::Theme: out += " theme=\"" + QByteArray::number(c.index) + '"'; break;
    case StyleColor::Kind::Indexed: out += " indexed=\"" + QByteArray::number(c.index) + '"'; break;
    default: break;
    }
    if (c.tint != 0.0) {
        out += " tint=\"";
        xml::appendNumber(out, c.tint);
        out += '"';
    }
    out += "/>";
}

} // namespace

// The text with the characters XML cannot hold written as _xHHHH_ escapes, and literal
// "_xHHHH_" sequences protected so that readers do not decode them.
static QString escapedXstring(const QString &text)
{
    bool special = false;
    for (QChar c : text) {
        if (needsEscape(c.unicode()) || c == u'_') {
            special = true;
            break;
        }
    }
    // Texts with no escapable character and no underscore come back as they are.
    if (!special)
        return text;
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (needsEscape(c)) {
            // The hex digits are upper-case but the x stays lower-case: toUpper also turns "_x"
            // into "_X", and the replace undoes that. Example: a carriage return becomes
            // "_x000D_".
            escaped += QStringLiteral("_x%1_")
                           .arg(uint(c), 4, 16, QChar(u'0'))
                           .toUpper()
                           .replace(QStringLiteral("_X"), QStringLiteral("_x"));
        } else if (c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            // An underscore that opens a literal _xHHHH_ is written as _x005F_, the escape of '_'
            // itself, so readers decode it back to '_' and keep the rest as text: "_x0041_" is
            // written "_x005F_x0041_".
            bool hex = true;
            for (int k = 2; k < 6; ++k)
                hex = hex && isxdigit(text[i + k].toLatin1());
            escaped += hex ? u"_x005F_"_qs : u"_"_qs;
        } else {
            escaped += QChar(c);
        }
    }
    return escaped;
}

namespace {

// What one look at a text tells before it is written the quick way.
struct PlainText {
    bool plain = true;        // no _xHHHH_ escape, no protected "_xHHHH_", no surrogate
    bool lineFeed = false;    // holds a line feed
    qsizetype utf8Length = 0; // bytes once encoded and XML-escaped
};

PlainText lookAt(QStringView text)
{
    PlainText t;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // Surrogates go the slow way because writePlain encodes each UTF-16 unit alone in at
            // most three bytes; U+FFFE and U+FFFF need escapes.
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
                t.plain = false;
                return t;
            }
            t.utf8Length += c < 0x800 ? 2 : 3;
            continue;
        }
        switch (c) {
        // These counts match the entities writePlain writes: "&amp;" is 5 bytes, "&lt;" and "&gt;"
        // 4, "&quot;" 6.
        case u'&': t.utf8Length += 5; break;
        case u'<':
        case u'>': t.utf8Length += 4; break;
        case u'"': t.utf8Length += 6; break;
        case u'\n':
            t.lineFeed = true;
            t.utf8Length += 1;
            break;
        case u'_':
            // This test is looser than escapedXstring's, which also wants four hex digits. A text
            // it sends the slow way still goes through escapedXstring, which keeps a lone '_' as
            // it is.
            if (i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
                t.plain = false;
                return t;
            }
            t.utf8Length += 1;
            break;
        default:
            if (needsEscape(c)) {
                t.plain = false;
                return t;
            }
            t.utf8Length += 1;
            break;
        }
    }
    return t;
}

// Writes a plain text (see lookAt) as XML-escaped UTF-8 at `p`; returns the end.
char *writePlain(char *p, QStringView text)
{
    auto put = [&p](const char *s, int n) {
        std::memcpy(p, s, size_t(n));
        p += n;
    };
    // This must write exactly the bytes lookAt counted, because callers size the buffer from that
    // count first. Example: "é" (U+00E9) counts 2 and is written as C3 A9.
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            switch (c) {
            case u'&': put("&amp;", 5); break;
            case u'<': put("&lt;", 4); break;
            case u'>': put("&gt;", 4); break;
            case u'"': put("&quot;", 6); break;
            default: *p++ = char(c); break;
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    return p;
}

// Appends a plain text (see lookAt) as XML-escaped UTF-8 of the given length, in one pass.
void appendPlain(QByteArray &out, QStringView text, qsizetype utf8Length)
{
    const qsizetype at = out.size();
    // The buffer grows once, then writePlain fills the new room in place.
    out.resize(at + utf8Length);
    writePlain(out.data() + at, text);
}

} // namespace

void appendXstring(QByteArray &out, const QString &text)
{
    if (const PlainText look = lookAt(text); look.plain) {
        appendPlain(out, text, look.utf8Length);
        return;
    }
    xml::appendEscaped(out, escapedXstring(text));
}

namespace {

// Appends `before`, the <t> element of a plain text (see lookAt) and `after`, with one resize.
void appendPlainElement(QByteArray &out, const QString &text, const PlainText &look, std::string_view before,
                        std::string_view after)
{
    // xml:space="preserve" is written when the text starts or ends with white space or holds a
    // line feed, so readers keep them; an empty text never gets it.
    const bool preserve = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || look.lineFeed);
    const std::string_view open = preserve ? std::string_view("<t xml:space=\"preserve\">") : std::string_view("<t>");
    const std::string_view close = "</t>";
    const qsizetype at = out.size();
    // One resize covers every piece, so a whole item costs a single growth of the buffer.
    out.resize(at + qsizetype(before.size() + open.size() + close.size() + after.size()) + look.utf8Length);
    char *p = out.data() + at;
    auto put = [&p](std::string_view piece) {
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    };
    put(before);
    put(open);
    p = writePlain(p, text);
    put(close);
    put(after);
}

} // namespace

void appendStringElement(QByteArray &out, const QString &input)
{
    if (const PlainText look = lookAt(input); look.plain) {
        appendPlainElement(out, input, look, {}, {});
        return;
    }
    const QString text = escapedXstring(input);
    // On this path preserve is decided on the escaped text, which is what the element holds.
    bool preserve = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'));
    out += preserve ? "<t xml:space=\"preserve\">" : "<t>";
    xml::appendEscaped(out, text);
    out += "</t>";
}

void appendFontChildren(QByteArray &out, const StyleFont &f, const char *nameElement)
{
    if (f.bold)
        out += "<b/>";
    if (f.italic)
        out += "<i/>";
    if (f.strike)
        out += "<strike/>";
    if (f.condense)
        out += "<condense/>";
    if (f.extend)
        out += "<extend/>";
    if (f.outline)
        out += "<outline/>";
    if (f.shadow)
        out += "<shadow/>";
    if (!f.underline.isEmpty()) {
        // "single" is written as a bare <u/>, which readers take as a single underline.
        if (f.underline == u"single")
            out += "<u/>";
        else
            out += "<u val=\"" + f.underline.toUtf8() + "\"/>";
    }
    if (!f.vertAlign.isEmpty())
        out += "<vertAlign val=\"" + f.vertAlign.toUtf8() + "\"/>";
    // A size of zero or less, and a family or charset below zero, count as unset and are left out.
    if (f.size > 0) {
        out += "<sz val=\"";
        xml::appendNumber(out, f.size);
        out += "\"/>";
    }
    appendColor(out, "color", f.color);
    // The name goes in `nameElement`, so a caller can choose the element; run properties pass
    // "rFont".
    if (!f.name.isEmpty()) {
        out += '<';
        out += nameElement;
        out += " val=\"";
        xml::appendEscaped(out, f.name);
        out += "\"/>";
    }
    if (f.family >= 0)
        out += "<family val=\"" + QByteArray::number(f.family) + "\"/>";
    if (f.charset >= 0)
        out += "<charset val=\"" + QByteArray::number(f.charset) + "\"/>";
    if (!f.scheme.isEmpty())
        out += "<scheme val=\"" + f.scheme.toUtf8() + "\"/>";
}

int SharedStringTable::indexOf(const QString &text)
{
    // Every call counts toward the count attribute, repeats too; only new texts add an item.
    // Example: indexOf("a"), indexOf("b"), indexOf("a") return 0, 1, 0 and leave count 3 and
    // uniqueCount 2.
    ++m_references;
    auto it = m_plain.constFind(text);
    if (it != m_plain.constEnd())
        return *it;
    // Plain and rich items share one counter, so an index is the item's place in m_items whichever
    // map holds it. A plain text and a rich item with the same letters get different indexes.
    int index = m_count++;
    m_plain.insert(text, index);
    if (const PlainText look = lookAt(text); look.plain) {
        appendPlainElement(m_items, text, look, "<si>", "</si>");
        return index;
    }
    m_items += "<si>";
    appendStringElement(m_items, text);
    m_items += "</si>";
    return index;
}

int SharedStringTable::indexOf(const QList<RichTextRun> &runs)
{
    ++m_references;
    // The item's XML is built first and serves as the key, so run lists that give the same bytes
    // share one index.
    QByteArray item = "<si>";
    for (const RichTextRun &run : runs) {
        item += "<r>";
        if (run.font) {
            item += "<rPr>";
            appendFontChildren(item, *run.font, "rFont");
            item += "</rPr>";
        }
        appendStringElement(item, run.text);
        item += "</r>";
    }
    item += "</si>";
    auto it = m_rich.constFind(item);
    if (it != m_rich.constEnd())
        return *it;
    int index = m_count++;
    m_rich.insert(item, index);
    m_items += item;
    return index;
}

QByteArray SharedStringTable::toXml() const
{
    QByteArray out;
    out.reserve(m_items.size() + 200);
    writeXml([&out](QByteArrayView piece) { out += piece; });
    return out;
}

void SharedStringTable::writeXml(const std::function<void(QByteArrayView)> &write) const
{
    // count is the number of indexOf calls and uniqueCount the number of distinct items.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\""
        + QByteArray::number(m_references) + "\" uniqueCount=\"" + QByteArray::number(m_count) + "\">";
    // The pieces go out in order, so a caller can stream the part without first joining it into
    // one array.
    write(head);
    write(m_items);
    write("</sst>");
}

} // namespace tolvane
