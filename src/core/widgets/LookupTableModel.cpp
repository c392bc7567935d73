/*
 * A flat Qt model over a table. Each view row maps through m_rows to a table row index, and each
 * column supplies a title and a function that turns a table row into its cell text. setContent
 * swaps both inside a model reset.
 */
#include "core/widgets/LookupTableModel.h"

namespace tolvane {

void LookupTableModel::setContent(QList<Column> columns, std::vector<qsizetype> rows)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    endResetModel();
}

qsizetype LookupTableModel::tableRow(int viewRow) const
{
    // A view row out of range gives -1.
    return viewRow >= 0 && size_t(viewRow) < m_rows.size() ? m_rows[size_t(viewRow)] : -1;
}

QStringList LookupTableModel::titles() const
{
    QStringList list;
    for (const Column &c : m_columns)
        list << c.title;
    return list;
}

void LookupTableModel::refreshCells()
{
    // Without a row and a column there is no cell, so no signal is sent.
    if (!m_rows.empty() && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int LookupTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: an item has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LookupTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LookupTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size() || size_t(index.row()) >= m_rows.size())
        return {};
    // The tooltip repeats the display text; a column without a text function shows the empty text.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const Column &column = m_columns[index.column()];
        return column.text ? column.text(m_rows[size_t(index.row())]) : QString();
    }
    return {};
}

QVariant LookupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal titles exist; the vertical header shows nothing.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    return {};
}

} // namespace tolvane
