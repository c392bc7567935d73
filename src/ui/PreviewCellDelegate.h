#pragma once

#include <QStyledItemDelegate>

namespace tolvane {

struct BorderLine;

// Draws a cell of the workbook preview like a spreadsheet program: its fill (or light grid
// lines when it has none), its text in its font, colour, alignment and wrapping, clipped to
// the cell, its borders, and the selection. It never opens an editor.
class PreviewCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Colour of the grid lines between cells without a fill.
    static QColor gridColor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // No editor: the preview is read-only.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tolvane
