/*
 * Answers lookups into a pasted table by row and column or by column title, and keeps a search key
 * for every row. The keys sit back to back in one string with their end positions, and rebuildKeys
 * fills them from a chosen column. entry serves the column titled kKeyEntry from those keys and
 * every other column from the row's cells. A row, column or short row that has no such entry
 * yields nullopt.
 */
#include "core/table/PastedTable.h"

#include "core/table/SearchKey.h"

namespace tolvane {

qsizetype PastedTable::columnIndex(QStringView title) const
{
    // The first column with a matching title wins.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i] == title)
            return i;
    }
    return -1;
}

std::optional<QString> PastedTable::entry(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= qsizetype(rows.size()) || column < 0 || column >= columns.size())
        return std::nullopt;
    // The key column shows the row's search key, not a cell.
    if (columns[column] == kKeyEntry)
        return key(row).toString();
    const PastedRow &r = rows[size_t(row)];
    if (column >= r.cellCount())
        return std::nullopt;
    return r.cell(column).toString();
}

QString PastedTable::cellText(qsizetype row, qsizetype column) const
{
    return entry(row, column).value_or(QString());
}

std::optional<QString> PastedTable::value(qsizetype row, QStringView title) const
{
    const qsizetype column = columnIndex(title);
    if (column < 0 || row < 0 || row >= qsizetype(rows.size()))
        return std::nullopt;
    const PastedRow &r = rows[size_t(row)];
    if (column >= r.cellCount())
        return std::nullopt;
    return r.cell(column).toString();
}

QStringView PastedTable::key(qsizetype row) const
{
    // A row past keyedRowCount() has no stored key and gets an empty one.
    if (row < 0 || row >= keyedRowCount())
        return {};
    return QStringView(m_keyText).mid(keyStart(row), keyEnd(row) - keyStart(row));
}

void PastedTable::rebuildKeys(QStringView keyColumn)
{
    m_keyText.resize(0);
    m_keyEnds.clear();
    m_keyEnds.reserve(rows.size());
    // An unknown key column gives -1, so every row gets an empty key, yet each still gets an end
    // entry to keep keys and rows aligned.
    const qsizetype column = columnIndex(keyColumn);
    QString full, initials;
    for (const PastedRow &row : rows) {
        if (column >= 0 && column < row.cellCount())
            appendSearchKey(row.cell(column), m_keyText, full, initials);
        m_keyEnds.push_back(m_keyText.size());
    }
    // Drops the spare room of the key text once all keys are in.
    m_keyText.squeeze();
}

} // namespace tolvane
