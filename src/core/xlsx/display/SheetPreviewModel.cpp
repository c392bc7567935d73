/*
 * Serves a SheetDisplay to Qt item views: each data() call turns the 0-based model index into the
 * display's 1-based row and column and asks the display for that cell's text or look, so the model
 * holds no cell data of its own. Without a display it reports a grid of SheetDisplay's minimum
 * size with empty cells and default header sizes.
 */
#include "core/xlsx/display/SheetPreviewModel.h"

#include "core/xlsx/model/CellAddress.h"

#include <QBrush>
#include <QSize>

namespace tolvane {

SheetPreviewModel::SheetPreviewModel(std::shared_ptr<const SheetDisplay> display, QObject *parent)
    : QAbstractTableModel(parent), m_display(std::move(display))
{}

int SheetPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent has none, as Qt expects
    // of table models.
    if (parent.isValid())
        return 0;
    return m_display ? m_display->rowCount() : SheetDisplay::minRows;
}

int SheetPreviewModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_display ? m_display->columnCount() : SheetDisplay::minColumns;
}

QVariant SheetPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!m_display || !index.isValid())
        return {};
    // Model indices are 0-based and the display's cells are 1-based, so index (0, 0) is cell A1.
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return m_display->text(row, column);
    case LookRole: return QVariant::fromValue(m_display->look(row, column));
    case Qt::FontRole: return m_display->look(row, column).font;
    case Qt::ForegroundRole: return QBrush(m_display->look(row, column).textColor);
    case Qt::BackgroundRole: {
        const CellLook look = m_display->look(row, column);
        // A cell with no fill gives an empty variant, so the view keeps its own background there.
        return look.fill.isValid() ? QVariant(QBrush(look.fill, look.fillPattern)) : QVariant();
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(m_display->look(row, column).alignment);
    default: return {};
    }
}

QVariant SheetPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? CellAddress::columnName(section + 1) : QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role == Qt::SizeHintRole) {
        if (orientation == Qt::Horizontal)
            return QSize(m_display ? m_display->columnWidth(section + 1) : SheetDisplay::defaultColumnWidth, 24);
        return QSize(SheetDisplay::rowHeaderWidth,
                     m_display ? m_display->rowHeight(section + 1) : SheetDisplay::defaultRowHeight);
    }
    return {};
}

Qt::ItemFlags SheetPreviewModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tolvane
