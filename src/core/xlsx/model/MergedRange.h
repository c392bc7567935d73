#pragma once

#include "core/xlsx/model/CellAddress.h"

#include <QString>
#include <optional>

namespace tolvane {

// A rectangle of cells: top-left and bottom-right, inclusive. As a merged range its top-left
// cell is the master that keeps the value and every other cell is covered.
struct MergedRange {
    CellAddress first;
    CellAddress last;
    bool operator==(const MergedRange &) const = default;

    // Parses "A1:C2" (or a single "A1", giving a one-cell range); corners are put in order.
    static std::optional<MergedRange> parse(QStringView text);
    // The "A1:C2" form (a one-cell range is written "A1:A1").
    QString toString() const;
    // True when the cell lies inside.
    bool contains(int row, int column) const
    {
        return row >= first.row && row <= last.row && column >= first.column && column <= last.column;
    }
    // True when the two rectangles share a cell.
    bool overlaps(const MergedRange &o) const
    {
        return first.row <= o.last.row && o.first.row <= last.row && first.column <= o.last.column
            && o.first.column <= last.column;
    }
    // Number of cells.
    qint64 cellCount() const { return qint64(last.row - first.row + 1) * qint64(last.column - first.column + 1); }
};

} // namespace tolvane
