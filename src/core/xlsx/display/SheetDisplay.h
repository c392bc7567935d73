#pragma once

#include "core/xlsx/display/CellLook.h"
#include "core/xlsx/model/MergedRange.h"
#include "core/xlsx/display/WorkbookPalette.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tolvane {

class CellValue;
class Workbook;
class Worksheet;

// What a read-only grid shows of one worksheet: the grid's size, the pixel sizes of columns
// and rows, the merged ranges as spans, and per cell its displayed text and its look. Cells
// are read from the sheet when asked; looks are cached per cell format.
class SheetDisplay {
public:
    // The grid shows at least this many rows.
    static constexpr int minRows = 100;
    // The grid shows at least this many columns.
    static constexpr int minColumns = 20;
    // The grid shows at most this many columns.
    static constexpr int maxColumns = 999;
    // Width of the row numbers in pixels.
    static constexpr int rowHeaderWidth = 60;
    // Pixels per unit of a column's width.
    static constexpr int pixelsPerWidthUnit = 6;
    // Width of a column without a width of its own.
    static constexpr int defaultColumnWidth = 80;
    // Height of a row without a height of its own.
    static constexpr int defaultRowHeight = 24;

    // The text shown in place of an in-cell picture.
    static QString pictureText();
    // True when the value shows an in-cell picture (a DISPIMG formula or its cached text).
    static bool showsCellPicture(const CellValue &value);

    // A display of `sheet`, a sheet of `workbook`; both must outlive it.
    SheetDisplay(const Workbook &workbook, const Worksheet &sheet);

    // The sheet shown.
    const Worksheet &sheet() const { return m_sheet; }
    // Rows of the grid: the sheet's last row or its merged ranges' last row, at least minRows.
    int rowCount() const { return m_rowCount; }
    // Columns of the grid: the sheet's last cell column, at least minColumns, at most maxColumns.
    int columnCount() const { return m_columnCount; }
    // Width in pixels of a 1-based column.
    int columnWidth(int column) const;
    // Height in pixels of a 1-based row.
    int rowHeight(int row) const;
    // The height that most rows of the grid have.
    int commonRowHeight() const { return m_commonRowHeight; }
    // Rows whose height differs from commonRowHeight(), as (row, pixels), in row order.
    QList<std::pair<int, int>> otherRowHeights() const;
    // Columns of the grid whose width differs from defaultColumnWidth, as (column, pixels).
    QList<std::pair<int, int>> otherColumnWidths() const;

    // The merged ranges inside the grid (cut at the last column shown), in the sheet's order.
    const QList<MergedRange> &spans() const { return m_spans; }
    // The span that contains the cell, if any.
    std::optional<MergedRange> spanAt(int row, int column) const;

    // The displayed text of a cell: its value under its number format; pictureText() for an
    // in-cell picture; empty for cells covered by a span other than its top-left one.
    QString text(int row, int column) const;
    // The cells whose text runs on into a cell, as in a spreadsheet program: text that does not
    // fit its cell continues over empty neighbours, to the right when aligned left, to the left
    // when aligned right, both ways when centred. Numbers, wrapped text and merged ranges never
    // run on.
    struct Overflow {
        int fromLeft = 0;  // column of the text on the left that may run into the cell (0 = none)
        int fromRight = 0; // column of the text on the right that may run into the cell (0 = none)
        bool operator==(const Overflow &) const = default;
    };
    // Which texts may run into an empty cell (none for a cell that is not empty).
    Overflow overflowInto(int row, int column) const;
    // How far, in columns, a text may run on.
    static constexpr int overflowReach = 16;

    // How a cell (or the span it starts) is drawn. Its right and bottom sides are the
    // stronger of its own and its neighbour's facing side, so that each shared edge is drawn
    // once, by the cell on its left or above.
    CellLook look(int row, int column) const;

private:
    struct FormatLook {
        CellLook look;
        bool generalAlignment = true; // horizontal alignment follows the value
        QString numberFormat;
        // Text colours that the number format gives its positive, negative and zero sections
        // (invalid = the font's colour).
        QColor sectionColors[3];
    };
    const FormatLook &formatLook(int formatIndex) const;
    const FormatLook &formatLookAt(int row, int column) const;
    BorderLine borderLine(const StyleBorderSide &side) const;
    bool isBlank(int row, int column) const;
    Qt::Alignment overflowAlignment(int row, int column) const;

    const Workbook &m_workbook;
    const Worksheet &m_sheet;
    WorkbookPalette m_palette;
    QFont m_defaultFont;
    int m_rowCount = minRows;
    int m_columnCount = minColumns;
    int m_commonRowHeight = defaultRowHeight;
    QList<MergedRange> m_spans;
    std::vector<std::pair<int, int>> m_explicitHeights; // (row, pixels) of rows with a height, in order
    std::vector<int> m_spansByTop;                      // indices into m_spans sorted by first row
    int m_tallestSpan = 1;
    mutable QHash<int, FormatLook> m_looks;
};

} // namespace tolvane
