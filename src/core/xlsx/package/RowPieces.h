#pragma once

#include "core/text/Error.h"

#include <QByteArray>

namespace tolvane {

class ZipEntryStream;

// The bytes of a sheet part, inflated as they are scanned: pieces of about `pieceSize` bytes
// that end just after a row's end tag, so that a scanner (XmlScanner::resume) goes on from one
// to the next with no cell left half read, and memory holds a piece rather than the part. A
// row longer than a piece makes its piece longer.
class RowPieces {
public:
    explicit RowPieces(ZipEntryStream &stream, qsizetype pieceSize = qsizetype(1) << 20)
        : m_stream(stream), m_pieceSize(pieceSize)
    {}

    // Moves on to the next piece (the first one at first): false after the last, an error
    // when the part's data is damaged. The bytes of the piece before are gone.
    Result<bool> next();
    // The current piece.
    const char *begin() const { return m_buffer.constData(); }
    const char *end() const { return m_buffer.constData() + m_cut; }
    // The current piece as an array (for a look at how the part begins).
    QByteArray bytes() const { return QByteArray::fromRawData(begin(), m_cut); }
    // True when more pieces follow the current one.
    bool more() const { return m_more; }

private:
    // Where the last row end tag of the buffer ends (from `from` on), or -1.
    qsizetype lastRowEnd(qsizetype from) const;

    ZipEntryStream &m_stream;
    const qsizetype m_pieceSize;
    QByteArray m_buffer;
    qsizetype m_cut = 0;
    bool m_more = true;
    bool m_started = false;
    bool m_ended = false;
};

} // namespace tolvane
