#pragma once

#include <QByteArray>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// A pull scanner over UTF-8 XML held in memory, for reading large parts without building a
// tree. It checks that tags nest and close properly and reports anything else it does not
// handle (a document type declaration, a malformed tag, an unexpected end) as an error, so
// that a caller can hand such a part to a full parser instead.
class XmlScanner {
public:
    // What next() found. More: the bytes end between two tokens and more were promised
    // (see resume).
    enum class Token { StartElement, EndElement, Text, End, Error, More };

    // What the bytes hold: a whole document (one root element), or a fragment of content
    // (any number of elements, white space between them).
    enum class Kind { Document, Fragment };

    // Scans the bytes [begin, end); they must stay alive while the scanner is used.
    XmlScanner(const char *begin, const char *end, Kind kind = Kind::Document)
        : m_pos(begin), m_end(end), m_fragment(kind == Kind::Fragment)
    {}

    // The next token. A self-closing element gives a StartElement and then its EndElement.
    Token next();

    // Right after a start tag: when the element holds nothing but character data (no markup,
    // not even a comment) directly followed by its end tag "</name>", gives that raw text and
    // moves past the end tag as if its EndElement had been read; false, changing nothing,
    // otherwise (also for a self-closing element).
    bool takeText(std::string_view &text);

    // The local name (without prefix) of the current start or end element.
    std::string_view localName() const { return m_localName; }
    // Right after a start tag: the element's name as written, with its prefix.
    std::string_view qualifiedName() const { return m_open.empty() ? std::string_view() : m_open.back(); }
    // Right after a start tag: true for a self-closing element ("<name/>").
    bool isEmptyElement() const { return m_pendingEnd; }
    // The raw value of an attribute of the current start element, looked up by local name;
    // `found` tells whether it is there.
    std::string_view attribute(std::string_view localName, bool *found = nullptr) const;
    // All attributes of the current start element as (local name, raw value), in order.
    const std::vector<std::pair<std::string_view, std::string_view>> &attributes() const { return m_attributes; }
    // The raw text of the current Text token (character data or a CDATA section).
    std::string_view text() const { return m_text; }
    // True when the current Text token is a CDATA section (its text is literal).
    bool isCData() const { return m_cdata; }
    // Number of open elements; a start element counts itself.
    int depth() const { return int(m_open.size()); }
    // Where the current token starts in the scanned bytes (the '<' of a tag).
    const char *tokenBegin() const { return m_tokenBegin; }
    // Where scanning resumes: just past the current token (past "/>" for both tokens of a
    // self-closing element).
    const char *position() const { return m_pos; }
    // Resumes scanning at `at` (at or after position(), before the end), with the same
    // elements open: the bytes passed over must be well-formed content, as another scanner
    // (a fragment one) found them.
    void skipTo(const char *at) { m_pos = at; }
    // Scans the bytes in pieces: `more` tells that the bytes go on past the end given, so that
    // next() gives More, not End, when it gets there between two tokens. A token that the end
    // of a piece cuts is an Error: a piece should end just after a tag.
    void setMore(bool more) { m_more = more; }
    // After More: goes on with [begin, end), the bytes that follow those scanned so far, with
    // the same elements open (their names were copied out of the bytes when More was given,
    // so the bytes scanned so far may be changed or freed in between). What the scanner gave
    // before (names, attributes, text) must not be used any more.
    void resume(const char *begin, const char *end, bool more);

private:
    Token fail()
    {
        m_failed = true;
        return Token::Error;
    }
    // Copies the names of the open elements out of the scanned bytes.
    void keepOpenNames();
    bool skipPast(std::string_view marker);

    const char *m_pos;
    const char *m_end;
    bool m_fragment;
    bool m_more = false;
    std::deque<std::string> m_keptNames; // names of elements left open by earlier pieces
    const char *m_tokenBegin = nullptr;
    bool m_failed = false;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    bool m_cdata = false;
    std::string_view m_localName;
    std::string_view m_text;
    std::vector<std::string_view> m_open; // qualified names of the open elements
    std::vector<std::pair<std::string_view, std::string_view>> m_attributes;
};

// Appends raw XML character data to `out` as UTF-8: references to the predefined entities
// and numeric character references are replaced, line ends are normalised to LF. False on
// a malformed or unknown reference.
bool appendXmlText(QByteArray &out, std::string_view raw);

} // namespace tolvane
