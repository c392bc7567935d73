#include "core/table/PastedRow.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace tolvane {

namespace {

// Words (of 32 bits) of a block for `count` texts of `chars` UTF-16 units in all.
qsizetype wordsFor(qsizetype count, qsizetype chars)
{
    return 2 + count + (chars + 1) / 2;
}

} // namespace

PastedRow::PastedRow(const QStringList &cells, const QStringList &extra)
{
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

PastedRow::PastedRow(QStringView text, const qsizetype *ends, qsizetype count, qsizetype cellCount)
{
    if (count == 0)
        return;
    const qsizetype chars = ends[count - 1];
    if (chars > qsizetype(std::numeric_limits<quint32>::max()) || count > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::bad_alloc();
    m_block.reset(new quint32[size_t(wordsFor(count, chars))]);
    m_block[0] = quint32(cellCount);
    m_block[1] = quint32(count - cellCount);
    for (qsizetype i = 0; i < count; ++i)
        m_block[2 + i] = quint32(ends[i]);
    if (chars > 0)
        std::memcpy(m_block.get() + 2 + count, text.utf16(), size_t(chars) * sizeof(char16_t));
}

qsizetype PastedRow::blockWords() const
{
    const qsizetype count = cellCount() + extraCount();
    return count == 0 ? 2 : wordsFor(count, qsizetype(m_block[2 + count - 1]));
}

PastedRow::PastedRow(const PastedRow &other)
{
    if (other.m_block) {
        const qsizetype words = other.blockWords();
        m_block.reset(new quint32[size_t(words)]);
        std::memcpy(m_block.get(), other.m_block.get(), size_t(words) * sizeof(quint32));
    }
}

PastedRow &PastedRow::operator=(const PastedRow &other)
{
    if (this != &other)
        *this = PastedRow(other);
    return *this;
}

QStringView PastedRow::piece(qsizetype index) const
{
    const qsizetype count = cellCount() + extraCount();
    const char16_t *text = reinterpret_cast<const char16_t *>(m_block.get() + 2 + count);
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
    QStringList all = cells();
    all[index] = text.toString();
    *this = PastedRow(all, extra());
}

bool PastedRow::operator==(const PastedRow &other) const
{
    if (cellCount() != other.cellCount() || extraCount() != other.extraCount())
        return false;
    for (qsizetype i = 0; i < cellCount() + extraCount(); ++i) {
        if (piece(i) != other.piece(i))
            return false;
    }
    return true;
}

} // namespace tolvane
