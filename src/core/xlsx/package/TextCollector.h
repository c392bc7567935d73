#pragma once

#include "core/xml/XmlScanner.h"

#include <QByteArray>
#include <string_view>

namespace tolvane {

// Character data of one element, gathered from the text pieces a scan gives: a single piece
// without references is kept as a view into the part, anything else decoded into a buffer.
class TextCollector {
public:
    // Forgets the text and that the element was met.
    void clear()
    {
        m_single = {};
        m_pieces = 0;
        if (!m_buffer.isEmpty())
            m_buffer.clear();
        m_cdata = false;
        m_present = false;
    }
    // The element was met.
    void open() { m_present = true; }
    // Forgets that the element was met, keeping what is gathered until the next clear() (for
    // a reader that looks at the text only when present()).
    void forget() { m_present = false; }
    // Adds a piece (character data or a CDATA section); false on a malformed reference.
    bool add(std::string_view raw, bool cdata)
    {
        if (cdata) {
            m_cdata = true;
            flush();
            m_buffer.append(raw.data(), qsizetype(raw.size()));
            ++m_pieces;
            return true;
        }
        if (m_pieces == 0 && raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
            m_single = raw;
            m_pieces = 1;
            return true;
        }
        flush();
        ++m_pieces;
        return appendXmlText(m_buffer, raw);
    }
    // True when the element was met (even empty).
    bool present() const { return m_present; }
    // The text, white space kept (a cell of spaces holds those spaces), as in the model's reader.
    std::string_view view()
    {
        return m_pieces == 1 && m_buffer.isEmpty() ? m_single
                                                   : std::string_view(m_buffer.constData(), size_t(m_buffer.size()));
    }
    // True when a CDATA section was among the pieces.
    bool hadCData() const { return m_cdata; }
    // The text as bytes.
    QByteArray bytes()
    {
        const std::string_view v = view();
        return QByteArray(v.data(), qsizetype(v.size()));
    }

private:
    void flush()
    {
        if (m_pieces == 1 && m_buffer.isEmpty() && !m_single.empty()) {
            m_buffer.append(m_single.data(), qsizetype(m_single.size()));
            m_single = {};
        }
    }
    std::string_view m_single;
    int m_pieces = 0;
    QByteArray m_buffer;
    bool m_cdata = false;
    bool m_present = false;
};

} // namespace tolvane
