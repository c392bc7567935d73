/*
 * Presents a list of table row numbers as a Qt table model whose cells are computed by each
 * column's function objects, so the model stores no cell values itself. View row i stands for
 * table row m_rows[i], and every read or write passes that table row to the column's callbacks.
 * setContent swaps both lists inside one reset, and refreshCells makes views re-read every cell
 * after the callbacks' source has changed. A column with `checked` takes precedence over `editor`
 * and `text` in data, copyText and flags.
 */
#include "ui/LookupTableModel.h"

namespace tolvane {

void LookupTableModel::setContent(QList<Column> columns, std::vector<qsizetype> rows)
{
    // The reset begins before the lists move, so views drop their indexes into the old rows before
    // those rows change.
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    endResetModel();
}

qsizetype LookupTableModel::tableRow(int viewRow) const
{
    // Out-of-range rows on either side give -1: with 3 rows, both 3 and -1 return -1.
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
    // The signal is skipped when either list is empty, because rowCount() - 1 or columnCount() - 1
    // would then be -1 and give invalid corner indexes.
    if (!m_rows.empty() && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int LookupTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would mean the children of a cell, and a flat table has none.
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
    const Column &column = m_columns[index.column()];
    const qsizetype row = m_rows[size_t(index.row())];
    // Check columns answer only the check-state role, so no text is drawn beside the box.
    if (column.checked) {
        if (role == Qt::CheckStateRole)
            return column.checked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Editor columns give the view no text; their `text` is read only by copyText.
    if (column.editor)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return column.text ? column.text(row) : QString();
    return {};
}

QString LookupTableModel::copyText(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= m_columns.size() || size_t(index.row()) >= m_rows.size())
        return {};
    const Column &column = m_columns[index.column()];
    const qsizetype row = m_rows[size_t(index.row())];
    if (column.checked)
        return column.checked(row) ? QStringLiteral("是") : QStringLiteral("否");
    return column.text ? column.text(row) : QString();
}

Qt::ItemFlags LookupTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size() && m_columns[index.column()].checked)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool LookupTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() >= m_columns.size()
        || size_t(index.row()) >= m_rows.size())
        return false;
    const Column &column = m_columns[index.column()];
    if (!column.setChecked)
        return false;
    // Any state other than Qt::Checked, partial included, is passed on as unchecked.
    column.setChecked(m_rows[size_t(index.row())], value.toInt() == Qt::Checked);
    // The view re-reads the state through `checked`, so the box shows what the callback actually
    // stored.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant LookupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headings and other roles get an empty value.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    return {};
}

} // namespace tolvane
