#include "core/xlsx/records/TableRecord.h"

namespace tolvane {

TableRecord::TableRecord(std::initializer_list<std::pair<QString, CellValue>> entries)
{
    m_titles.reserve(qsizetype(entries.size()));
    m_values.reserve(qsizetype(entries.size()));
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

CellValue TableRecord::value(const QString &title) const
{
    const qsizetype i = indexOf(title);
    return i < 0 ? CellValue() : m_values[i];
}

void TableRecord::insert(const QString &title, const CellValue &value)
{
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
    m_titles.removeAt(i);
    m_values.removeAt(i);
    return true;
}

} // namespace tolvane
