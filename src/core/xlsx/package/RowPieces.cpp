#include "core/xlsx/package/RowPieces.h"

#include "core/zip/ZipArchive.h"

#include <cstring>

namespace tolvane {

qsizetype RowPieces::lastRowEnd(qsizetype from) const
{
    // "</row>" or "</prefix:row>"; a match inside a comment or an attribute value cuts a token,
    // which the scanner reports as an error.
    const char *data = m_buffer.constData();
    for (qsizetype at = m_buffer.size() - 4; at >= from; --at) {
        if (std::memcmp(data + at, "row>", 4) != 0)
            continue;
        qsizetype p = at;
        if (p >= 1 && data[p - 1] == ':') {
            --p;
            while (p > 0 && data[p - 1] != '<' && data[p - 1] != '/' && data[p - 1] != '>' && data[p - 1] != ' ')
                --p;
        }
        if (p >= 2 && data[p - 1] == '/' && data[p - 2] == '<')
            return at + 4;
    }
    return -1;
}

Result<bool> RowPieces::next()
{
    if (m_started && !m_more)
        return false;
    m_started = true;
    // The rest of the buffer moves to its front, so that it keeps its one allocation (removing
    // from the front would leave the room there unused and make the buffer grow).
    if (m_cut > 0) {
        const qsizetype rest = m_buffer.size() - m_cut;
        std::memmove(m_buffer.data(), m_buffer.constData() + m_cut, size_t(rest));
        m_buffer.resize(rest);
    }
    m_cut = 0;
    qsizetype searched = 0;
    qsizetype want = m_pieceSize;
    for (;;) {
        while (!m_ended && m_buffer.size() < want) {
            auto got = m_stream.read(m_buffer, want - m_buffer.size());
            if (!got)
                return std::unexpected(got.error());
            if (*got == 0)
                m_ended = true;
        }
        if (m_ended) {
            m_cut = m_buffer.size();
            m_more = false;
            return true;
        }
        if (const qsizetype cut = lastRowEnd(searched); cut > 0) {
            m_cut = cut;
            return true;
        }
        // No row ends in the buffer: a longer piece.
        searched = std::max<qsizetype>(0, m_buffer.size() - 16);
        want = m_buffer.size() * 2;
    }
}

} // namespace tolvane
