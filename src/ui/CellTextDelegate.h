#pragma once

#include <QStyledItemDelegate>

namespace tolvane {

// Draws a table cell with its text `theme::cellPadding` pixels in from the cell's edges, as
// far in as the header's titles, with the cell's ground, selection and tick box as the style
// draws them.
class CellTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tolvane
