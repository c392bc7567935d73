/*
 * Implements both storage modes of a record. A dense record keeps one value per title. A sparse
 * record keeps values only at ascending positions, and every other position reads as one shared
 * empty text. Reads go through valueAt, which searches the positions of a sparse record. insert
 * and remove first call makeDense, so their index arithmetic only ever touches m_values. Equality
 * compares values position by position, so a sparse record and a dense record with the same
 * content are equal.
 */
#include "core/xlsx/records/TableRecord.h"

#include <algorithm>

namespace tolvane {

TableRecord::TableRecord(std::initializer_list<std::pair<QString, CellValue>> entries)
{
    m_titles.reserve(qsizetype(entries.size()));
    m_values.reserve(qsizetype(entries.size()));
    // Going through insert makes a repeated title overwrite its earlier value instead of adding a
    // second entry.
    for (const auto &[title, value] : entries)
        insert(title, value);
}

TableRecord::TableRecord(QStringList titles, QList<CellValue> values)
    : m_titles(std::move(titles)), m_values(std::move(values))
{
    // Keep the two lists of one length whatever the caller gave.
    if (m_values.size() > m_titles.size())
        m_values.resize(m_titles.size());
    while (m_values.size() < m_titles.size())
        m_values.append(CellValue());
}

namespace {

// What a sparse record holds where it keeps no value.
const CellValue &emptyText()
{
    // A function-local static, so the reference returned by sparseValueAt stays valid for the
    // program's lifetime.
    static const CellValue empty = CellValue::text(QString());
    return empty;
}

} // namespace

TableRecord::TableRecord(QStringList titles, QList<int> positions, QList<CellValue> values)
    : m_titles(std::move(titles)), m_values(std::move(values)), m_positions(std::move(positions)), m_sparse(true)
{
    // Keep the lists paired and inside the titles whatever the caller gave.
    const qsizetype n = std::min(m_values.size(), m_positions.size());
    m_values.resize(n);
    m_positions.resize(n);
    // Only the tail is trimmed, which relies on positions being ascending: with 3 titles and
    // positions {0, 2, 5}, position 5 and its value are dropped.
    while (!m_positions.isEmpty() && m_positions.last() >= m_titles.size()) {
        m_positions.removeLast();
        m_values.removeLast();
    }
}

QList<CellValue> TableRecord::values() const
{
    if (!m_sparse)
        return m_values;
    QList<CellValue> all;
    all.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        all.append(valueAt(i));
    return all;
}

const CellValue &TableRecord::sparseValueAt(qsizetype index) const
{
    // A binary search that needs ascending positions: with positions {1, 4}, index 4 returns
    // m_values[1], while index 2 lands on 4, does not match, and reads as the empty text.
    const auto found = std::lower_bound(m_positions.cbegin(), m_positions.cend(), index);
    if (found != m_positions.cend() && *found == index)
        return m_values[found - m_positions.cbegin()];
    return emptyText();
}

void TableRecord::makeDense()
{
    if (!m_sparse)
        return;
    m_values = values();
    m_positions = {};
    m_sparse = false;
}

bool TableRecord::operator==(const TableRecord &other) const
{
    if (m_titles != other.m_titles)
        return false;
    // When both records are dense, the lists are compared whole, skipping the per-position lookup.
    if (!m_sparse && !other.m_sparse)
        return m_values == other.m_values;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!(valueAt(i) == other.valueAt(i)))
            return false;
    }
    return true;
}

CellValue TableRecord::value(const QString &title) const
{
    const qsizetype i = indexOf(title);
    return i < 0 ? CellValue() : valueAt(i);
}

void TableRecord::insert(const QString &title, const CellValue &value)
{
    // Made dense first, so that the found index addresses m_values directly.
    makeDense();
    const qsizetype i = indexOf(title);
    if (i >= 0) {
        m_values[i] = value;
        return;
    }
    m_titles.append(title);
    m_values.append(value);
}

bool TableRecord::remove(const QString &title)
{
    const qsizetype i = indexOf(title);
    if (i < 0)
        return false;
    // The absent-title case returns above, so a failed remove leaves a sparse record sparse.
    makeDense();
    m_titles.removeAt(i);
    m_values.removeAt(i);
    return true;
}

} // namespace tolvane
