/*
 * Builds and reads the one memory block a PastedRow keeps: the cell count, the surplus count, the
 * end of each text, then all texts as UTF-16. A row is made either from string lists, which are
 * first joined into one text with their ends, or straight from texts already laid back to back, as
 * the paste parser hands them, with its memory then taken from a shared Store piece. Readers reach
 * a text through piece, which bounds it by its own end and the end before it. setCell builds a
 * whole new row rather than writing into the block.
 */
#include "core/table/PastedRow.h"

#include "core/fs/Prefault.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace tolvane {

namespace {

// Words (of 32 bits) of a block for `count` texts of `chars` UTF-16 units in all.
qsizetype wordsFor(qsizetype count, qsizetype chars)
{
    // Two count words, one end per text, then the text rounded up to whole words: 3 texts of 5
    // UTF-16 units in all take 2 + 3 + 3 = 8 words.
    return 2 + count + (chars + 1) / 2;
}

} // namespace

PastedRow::PastedRow(const QStringList &cells, const QStringList &extra)
{
    // The lists are joined into one text with running ends and handed to the block constructor
    // without a store, so the row owns its block alone.
    QString text;
    std::vector<qsizetype> ends;
    ends.reserve(size_t(cells.size() + extra.size()));
    for (const QString &c : cells) {
        text += c;
        ends.push_back(text.size());
    }
    for (const QString &c : extra) {
        text += c;
        ends.push_back(text.size());
    }
    *this = PastedRow(text, ends.data(), qsizetype(ends.size()), cells.size());
}

quint32 *PastedRow::Store::allocate(qsizetype words, std::shared_ptr<const quint32[]> &owner)
{
    constexpr qsizetype pieceWords = qsizetype(1) << 18; // a megabyte
    // A row over an eighth of a piece (32,768 words) gets memory of its own; smaller rows share
    // the current piece.
    if (words > pieceWords / 8) {
        // A large row has a piece of its own.
        std::shared_ptr<quint32[]> own(new quint32[size_t(words)]);
        owner = own;
        return own.get();
    }
    // When the current piece lacks room, a fresh one replaces it and the rest of the old one stays
    // unused.
    if (!m_piece || m_size - m_used < words) {
        m_piece.reset(new quint32[size_t(pieceWords)]);
        prefaultForWriting(m_piece.get(), pieceWords * qsizetype(sizeof(quint32))); // filled row by row
        m_used = 0;
        m_size = pieceWords;
    }
    // Each row shares ownership of its piece, so the piece lives as long as any row laid in it.
    owner = m_piece;
    quint32 *at = m_piece.get() + m_used;
    m_used += words;
    return at;
}

PastedRow::PastedRow(QStringView text, const qsizetype *ends, qsizetype count, qsizetype cellCount, Store *store)
{
    // With no texts the block stays null, and both counts then read 0.
    if (count == 0)
        return;
    // The last end is the length of all texts together.
    const qsizetype chars = ends[count - 1];
    // Ends and counts are kept as 32-bit words, so larger values are refused rather than cut
    // short.
    if (chars > qsizetype(std::numeric_limits<quint32>::max())
        || count > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::bad_alloc();
    const qsizetype words = wordsFor(count, chars);
    quint32 *block;
    if (store) {
        block = store->allocate(words, m_owner);
    } else {
        std::shared_ptr<quint32[]> own(new quint32[size_t(words)]);
        block = own.get();
        m_owner = std::move(own);
    }
    block[0] = quint32(cellCount);
    block[1] = quint32(count - cellCount);
    for (qsizetype i = 0; i < count; ++i)
        block[2 + i] = quint32(ends[i]);
    if (chars > 0)
        std::memcpy(block + 2 + count, text.utf16(), size_t(chars) * sizeof(char16_t));
    m_block = block;
}

QStringView PastedRow::piece(qsizetype index) const
{
    const qsizetype count = cellCount() + extraCount();
    const char16_t *text = reinterpret_cast<const char16_t *>(m_block + 2 + count);
    // A text starts where the one before it ends: with ends 3 and 5, piece 1 spans units 3 to 5.
    const qsizetype start = index == 0 ? 0 : qsizetype(m_block[2 + index - 1]);
    return QStringView(text + start, qsizetype(m_block[2 + index]) - start);
}

QStringList PastedRow::cells() const
{
    QStringList out;
    out.reserve(cellCount());
    for (qsizetype i = 0; i < cellCount(); ++i)
        out.append(cell(i).toString());
    return out;
}

QStringList PastedRow::extra() const
{
    QStringList out;
    out.reserve(extraCount());
    for (qsizetype i = 0; i < extraCount(); ++i)
        out.append(extraCell(i).toString());
    return out;
}

void PastedRow::setCell(qsizetype index, QStringView text)
{
    // The row is rebuilt from lists, so copies that share the old block keep their old texts.
    QStringList all = cells();
    all[index] = text.toString();
    *this = PastedRow(all, extra());
}

bool PastedRow::operator==(const PastedRow &other) const
{
    // Rows compare by their texts, never by which block holds them.
    if (cellCount() != other.cellCount() || extraCount() != other.extraCount())
        return false;
    for (qsizetype i = 0; i < cellCount() + extraCount(); ++i) {
        if (piece(i) != other.piece(i))
            return false;
    }
    return true;
}

} // namespace tolvane
