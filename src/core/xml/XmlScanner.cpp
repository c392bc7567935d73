/*
 * Pulls XML tokens one at a time from a byte range without building a tree. Names, text and
 * attribute values are views into the input, with entities left undecoded; appendXmlText decodes a
 * raw value later. m_open is a stack of the open qualified names, used to check end tags.
 * m_pendingEnd splits a self-closing tag into a start token and an end token. m_more and resume
 * let the input arrive in pieces, with the open names copied before control returns. Once m_failed
 * is set, next keeps returning Error.
 */
#include "core/xml/XmlScanner.h"

#include <array>
#include <charconv>
#include <cstring>

namespace tolvane {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Builds, at compile time, a 256-entry table of the bytes that end a name: XML white space, '/',
// '>' and '='.
constexpr auto nameEndTable = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '/', '>', '='})
        t[c] = true;
    return t;
}();

inline bool isNameEnd(char c)
{
    // The unsigned cast maps bytes above 127 to indices 128–255 instead of negative ones.
    return nameEndTable[static_cast<unsigned char>(c)];
}

std::string_view localOf(std::string_view qualified)
{
    // Strips any prefix at the last colon: "x:row" gives "row", and a name without a colon is
    // returned whole.
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 becomes 0xC3 0xA9. Callers pass
// only values up to 0x10FFFF that are not surrogates.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

bool XmlScanner::skipPast(std::string_view marker)
{
    const std::string_view rest(m_pos, size_t(m_end - m_pos));
    const size_t at = rest.find(marker);
    // On failure the position is left where it was.
    if (at == std::string_view::npos)
        return false;
    m_pos += at + marker.size();
    return true;
}

XmlScanner::Token XmlScanner::next()
{
    if (m_failed)
        return Token::Error;
    // The end of a self-closing element is delivered on the call after its start.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_localName = localOf(m_open.back());
        m_open.pop_back();
        return Token::EndElement;
    }
    while (m_pos < m_end) {
        m_tokenBegin = m_pos;
        if (*m_pos != '<') {
            const char *start = m_pos;
            const void *lt = std::memchr(m_pos, '<', size_t(m_end - m_pos));
            // A text token runs up to the next '<' or the end of the current bytes, so text split
            // across pieces arrives as several tokens.
            m_pos = lt ? static_cast<const char *>(lt) : m_end;
            if (m_open.empty()) {
                // Only white space may stand outside the root element.
                for (const char *p = start; p < m_pos; ++p) {
                    if (!isSpace(*p))
                        return fail();
                }
                continue;
            }
            m_text = std::string_view(start, size_t(m_pos - start));
            m_cdata = false;
            return Token::Text;
        }
        const std::string_view rest(m_pos, size_t(m_end - m_pos));
        // '\0' stands in when '<' is the last byte, so none of the branches below match.
        const char second = rest.size() > 1 ? rest[1] : '\0';
        // Comments, CDATA, declarations, processing instructions and end tags; every branch
        // returns or goes on with the next token.
        if (second == '!' || second == '?' || second == '/') {
            if (rest.starts_with("<!--")) {
                m_pos += 4;
                if (!skipPast("-->"))
                    return fail();
                continue;
            }
            if (rest.starts_with("<![CDATA[")) {
                if (m_open.empty())
                    return fail();
                const char *start = m_pos + 9;
                m_pos = start;
                if (!skipPast("]]>"))
                    return fail();
                // The text excludes the closing "]]>", which skipPast has already passed.
                m_text = std::string_view(start, size_t(m_pos - 3 - start));
                m_cdata = true;
                return Token::Text;
            }
            if (rest.starts_with("<!"))
                return fail(); // document type declarations are never read
            if (rest.starts_with("<?")) {
                m_pos += 2;
                if (!skipPast("?>"))
                    return fail();
                continue;
            }
            if (rest.starts_with("</")) {
                const char *p = m_pos + 2;
                const char *nameStart = p;
                while (p < m_end && !isNameEnd(*p))
                    ++p;
                const std::string_view name(nameStart, size_t(p - nameStart));
                while (p < m_end && isSpace(*p))
                    ++p;
                // The end tag must match the innermost open qualified name exactly, prefix
                // included; white space is allowed before '>'.
                if (p >= m_end || *p != '>' || m_open.empty() || m_open.back() != name)
                    return fail();
                m_pos = p + 1;
                m_open.pop_back();
                m_localName = localOf(name);
                return Token::EndElement;
            }
        }
        // A start tag.
        const char *p = m_pos + 1;
        const char *nameStart = p;
        while (p < m_end && !isNameEnd(*p))
            ++p;
        // An empty name, or a tag that runs to the end of the bytes, fails.
        if (p == nameStart || p >= m_end)
            return fail();
        const std::string_view name(nameStart, size_t(p - nameStart));
        // In fragment mode several top-level elements are allowed; otherwise only one root.
        if (m_open.empty() && !m_fragment) {
            if (m_rootSeen)
                return fail(); // a second root element
            m_rootSeen = true;
        }
        m_attributes.clear();
        for (;;) {
            const char *before = p;
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end)
                return fail();
            if (*p == '>') {
                ++p;
                m_pendingEnd = false;
                break;
            }
            if (*p == '/') {
                if (p + 1 >= m_end || p[1] != '>')
                    return fail();
                p += 2;
                m_pendingEnd = true;
                break;
            }
            // Every attribute must follow white space, so `<a b="1"c="2">` fails.
            if (p == before)
                return fail(); // attributes are separated by white space
            const char *attrStart = p;
            while (p < m_end && !isNameEnd(*p))
                ++p;
            const std::string_view attrName(attrStart, size_t(p - attrStart));
            while (p < m_end && isSpace(*p))
                ++p;
            if (attrName.empty() || p >= m_end || *p != '=')
                return fail();
            ++p;
            while (p < m_end && isSpace(*p))
                ++p;
            if (p >= m_end || (*p != '"' && *p != '\''))
                return fail();
            const char quote = *p++;
            const char *valueStart = p;
            while (p < m_end && *p != quote) {
                if (*p == '<')
                    return fail();
                ++p;
            }
            if (p >= m_end)
                return fail();
            // Attribute names are kept as local names, and values are kept raw with their entities
            // undecoded.
            m_attributes.emplace_back(localOf(attrName), std::string_view(valueStart, size_t(p - valueStart)));
            ++p;
        }
        m_pos = p;
        m_open.push_back(name);
        m_localName = localOf(name);
        return Token::StartElement;
    }
    if (m_more) {
        // The existing comment gives the reason; keepOpenNames copies the names so they outlive
        // the caller's bytes.
        keepOpenNames(); // the caller may change or free the bytes before resume()
        return Token::More;
    }
    // Input ending with elements still open, or with no root outside fragment mode, fails.
    if (!m_open.empty() || (!m_rootSeen && !m_fragment))
        return fail();
    return Token::End;
}

void XmlScanner::keepOpenNames()
{
    std::deque<std::string> kept;
    for (std::string_view &name : m_open)
        name = kept.emplace_back(name);
    m_keptNames = std::move(kept); // moving a deque keeps its elements where they are
}

void XmlScanner::resume(const char *begin, const char *end, bool more)
{
    // Views into the old bytes are cleared; the open names survive through m_keptNames.
    m_pos = begin;
    m_end = end;
    m_more = more;
    m_tokenBegin = nullptr;
    m_localName = {};
    m_text = {};
    m_attributes.clear();
}

// A shortcut for an element holding plain text. If the next '<' begins exactly "</name>" for the
// innermost element, the text is returned and the end tag consumed. For example, with "v" open,
// "42</v>" gives "42". Anything else, such as a child element, a comment, CDATA or white space
// inside the end tag, returns false and consumes nothing.
bool XmlScanner::takeText(std::string_view &text)
{
    if (m_failed || m_pendingEnd || m_open.empty())
        return false;
    const void *lt = std::memchr(m_pos, '<', size_t(m_end - m_pos));
    if (!lt)
        return false;
    const char *close = static_cast<const char *>(lt);
    const std::string_view name = m_open.back();
    const size_t tagSize = name.size() + 3;
    if (size_t(m_end - close) < tagSize || close[1] != '/' || close[tagSize - 1] != '>'
        || std::memcmp(close + 2, name.data(), name.size()) != 0)
        return false;
    text = std::string_view(m_pos, size_t(close - m_pos));
    m_tokenBegin = close;
    m_pos = close + tagSize;
    m_open.pop_back();
    m_localName = localOf(name);
    return true;
}

// A linear search returning the first attribute with this local name. An absent attribute gives an
// empty view, told apart from an empty value only through `found`.
std::string_view XmlScanner::attribute(std::string_view localName, bool *found) const
{
    for (const auto &[name, value] : m_attributes) {
        if (name.size() == localName.size() && std::memcmp(name.data(), localName.data(), name.size()) == 0) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// Appends a raw text with its references decoded and "\r\n" or a lone "\r" turned into "\n". It
// returns false on an unknown entity, a missing ';' or a bad character reference; text decoded
// before the failure stays in `out`.
bool appendXmlText(QByteArray &out, std::string_view raw)
{
    const char *p = raw.data();
    const char *end = p + raw.size();
    while (p < end) {
        const char *special = p;
        while (special < end && *special != '&' && *special != '\r')
            ++special;
        out.append(p, special - p);
        p = special;
        if (p >= end)
            break;
        if (*p == '\r') {
            out.append('\n');
            ++p;
            if (p < end && *p == '\n')
                ++p;
            continue;
        }
        const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(end - p)));
        if (!semi)
            return false;
        const std::string_view ref(p + 1, size_t(semi - p - 1));
        if (ref == "lt")
            out.append('<');
        else if (ref == "gt")
            out.append('>');
        else if (ref == "amp")
            out.append('&');
        else if (ref == "quot")
            out.append('"');
        else if (ref == "apos")
            out.append('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            // Only a lowercase 'x' marks a hexadecimal reference.
            const bool hex = ref[1] == 'x';
            const char *digits = ref.data() + (hex ? 2 : 1);
            const char *digitsEnd = ref.data() + ref.size();
            unsigned long code = 0;
            auto res = std::from_chars(digits, digitsEnd, code, hex ? 16 : 10);
            // Refused cases: an empty digit string such as "&#x;", trailing non-digits, code 0,
            // values above 0x10FFFF and surrogate code points.
            if (res.ec != std::errc() || res.ptr != digitsEnd || digits == digitsEnd || code == 0 || code > 0x10FFFF
                || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            appendUtf8(out, char32_t(code));
        } else {
            return false;
        }
        p = semi + 1;
    }
    return true;
}

} // namespace tolvane
