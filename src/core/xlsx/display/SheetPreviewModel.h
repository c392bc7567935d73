#pragma once

#include "core/xlsx/display/SheetDisplay.h"

#include <QAbstractTableModel>
#include <memory>

namespace tolvane {

// A read-only table model over one sheet's display: it reads each cell from the sheet only
// when a view asks for it. Without a display it is an empty grid of the minimum size.
class SheetPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra data roles.
    enum Role {
        // The cell's CellLook (font, colours, alignment, wrapping, borders).
        LookRole = Qt::UserRole + 1,
    };

    // A model of `display` (null = empty grid).
    explicit SheetPreviewModel(std::shared_ptr<const SheetDisplay> display, QObject *parent = nullptr);

    // The display shown (null for the empty grid).
    const SheetDisplay *display() const { return m_display.get(); }

    // Rows of the grid.
    int rowCount(const QModelIndex &parent = {}) const override;
    // Columns of the grid.
    int columnCount(const QModelIndex &parent = {}) const override;
    // Text, font, colours, alignment and look of a cell.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Column letters and row numbers, with their sizes.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Cells can be selected but never edited.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::shared_ptr<const SheetDisplay> m_display;
};

} // namespace tolvane
