#pragma once

#include "core/text/Error.h"
#include "core/xlsx/model/AnchoredPicture.h"
#include "core/xlsx/model/CarriedPart.h"
#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/model/CellNote.h"
#include "core/xlsx/model/CellValue.h"
#include "core/xlsx/model/MergeIndex.h"
#include "core/xlsx/model/MergedRange.h"

#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tolvane {

class Workbook;

// Whether a sheet's tab is shown.
enum class SheetState : quint8 { Visible, Hidden, VeryHidden };

// A cell as stored: column, style index (into the workbook's cell formats), value, and the
// value/cell metadata indices some producers attach (0 = none).
struct Cell {
    int column = 0;
    int style = 0;
    quint32 valueMetadata = 0;
    quint32 cellMetadata = 0;
    CellValue value;
};

// A row as stored: its size and format, and its cells sorted by column.
struct Row {
    std::optional<double> height; // points; none = default height
    bool customHeight = false;
    std::optional<int> style; // row style (cell format index); none = no row style
    bool hidden = false;
    int outlineLevel = 0;
    bool collapsed = false;
    bool thickTop = false;
    bool thickBottom = false;
    std::vector<Cell> cells;

    // The cell at `column`, or null.
    const Cell *find(int column) const;
    // The cell at `column`, created (empty, style 0) when missing.
    Cell &at(int column);
};

// A column's size and format.
struct Column {
    std::optional<double> width; // character widths; none = default width
    bool customWidth = false;
    bool bestFit = false;
    std::optional<int> style; // column style (cell format index)
    bool hidden = false;
    int outlineLevel = 0;
    bool collapsed = false;
    bool operator==(const Column &) const = default;
};

// A run of neighbouring columns with the same size and format, up to column `last`; keyed by
// its first column. A <col min max> element of 16,384 columns is one run.
struct ColumnRun {
    int last = 0;
    Column column;
    bool operator==(const ColumnRun &) const = default;
};

// The sheet's default sizes and outline summary (sheetFormatPr).
struct SheetFormat {
    double defaultRowHeight = 15.0;
    std::optional<double> defaultColumnWidth;
    std::optional<int> baseColumnWidth;
    bool customHeight = false;
    bool zeroHeight = false;
    bool thickTop = false;
    bool thickBottom = false;
    int outlineLevelRow = 0;
    int outlineLevelColumn = 0;
    bool present = false; // the element was read or set
};

// A sheet setting element that the model carries as written (views, page setup, header and
// footer, validations, conditional formats, protection, auto filter, extLst, ...).
struct SheetFragment {
    QString name;   // local element name, e.g. "pageSetup"
    QByteArray xml; // the element as written, with its prefix
};

// A worksheet: cells with values and styles, rows, columns, merged ranges, pictures and
// settings. It belongs to one Workbook.
class Worksheet {
public:
    // The workbook that holds the sheet.
    Workbook *workbook() const { return m_workbook; }
    // The sheet's name.
    const QString &name() const { return m_name; }
    // The sheet number: positive, unique in the workbook, names the sheet's part.
    int sheetNumber() const { return m_sheetNumber; }
    // Visible, hidden or very hidden.
    SheetState state() const { return m_state; }
    // Sets the state.
    void setState(SheetState state) { m_state = state; }

    // ---- cells
    // The stored cell at (row, column), or null. A covered cell is whatever the file holds.
    const Cell *findCell(int row, int column) const;
    // The value at (row, column); a covered cell reads its master's value.
    CellValue cellValue(int row, int column) const;
    // The value at an A1 address; empty for an address that does not parse.
    CellValue cellValue(QStringView address) const;
    // Writes a value at (row, column); writing to a covered cell writes its master.
    void setCellValue(int row, int column, const CellValue &value);
    // Writes a value at an A1 address; false when the address does not parse.
    bool setCellValue(QStringView address, const CellValue &value);
    // The style index of the cell at (row, column): its own, else (a covered cell of a large
    // merged range) its master's, else its row's, else its column's, else 0.
    int cellStyle(int row, int column) const;
    // Sets the style index of the cell at (row, column), creating the cell when needed.
    void setCellStyle(int row, int column, int style);
    // The values of a row, from column 1 to the row's last cell (covered cells read their master).
    QList<CellValue> rowValues(int row) const;
    // True when a cell of the row is not empty (a covered cell counts as not empty).
    bool rowHasValues(int row) const;
    // The numbers of the rows that have values, in order.
    QList<int> rowsWithValues() const;
    // The highest row that exists (0 when none).
    int lastRow() const;
    // The highest column at which a row that has values holds a cell (0 when none).
    int lastColumn() const;
    // The row's last cell column (0 when the row has no cells).
    int lastCellColumn(int row) const;
    // The range that the sheet's dimension element gave when it was read ("" when none, or
    // when the file held values outside it).
    const QString &dimensionAsRead() const { return m_dimension; }
    // The span of the stored cells (none for a sheet without cells).
    std::optional<MergedRange> cellSpan() const;

    // ---- rows and columns (direct access for bulk work; rows are keyed by row number)
    std::map<int, Row> &rows() { return m_rows; }
    const std::map<int, Row> &rows() const { return m_rows; }
    // The row, or null.
    const Row *findRow(int row) const;
    // The row, created when missing.
    Row &rowAt(int row);
    // The formatted columns as runs: first column → run (equal neighbours form one run).
    const std::map<int, ColumnRun> &columnRuns() const { return m_columns; }
    // The size and format of a column, or null when it has none.
    const Column *findColumn(int column) const;
    // Gives columns first..last the size and format `column` (a default Column clears them).
    void setColumns(int first, int last, const Column &column);
    // The width of a column in character widths (none = default width).
    std::optional<double> columnWidth(int column) const;
    // Sets or clears (none) the width of a column.
    void setColumnWidth(int column, std::optional<double> width);
    // The height of a row in points (none = default height).
    std::optional<double> rowHeight(int row) const;
    // Sets or clears (none) the height of a row.
    void setRowHeight(int row, std::optional<double> height);
    // The row style index (none = no row style).
    std::optional<int> rowStyle(int row) const;
    // Sets or clears the row style.
    void setRowStyle(int row, std::optional<int> style);
    // The sheet's default sizes.
    SheetFormat &format() { return m_format; }
    const SheetFormat &format() const { return m_format; }

    // ---- merged ranges
    // The merged ranges in the order they were read or made.
    const QList<MergedRange> &mergedRanges() const { return m_merges.list(); }
    // The index of the merged ranges (lookups by cell, area or rows).
    const MergeIndex &mergeIndex() const { return m_merges; }
    // The merged range that contains the cell, if any.
    std::optional<MergedRange> mergedRangeAt(int row, int column) const { return m_merges.at(row, column); }
    // Merges a rectangle of at least two cells: covered cells are emptied and take the
    // master's style. Fails when it overlaps a merged range. Only the range's corners are
    // recorded: stored cells inside it are emptied and restyled, and for a range of more
    // than `coveredCellsStored` cells the covered cells that are not stored stay absent
    // (cellStyle gives them the master's style).
    Result<void> merge(const MergedRange &range);
    // Ranges up to this many cells store every covered cell with the master's style, as
    // spreadsheet programs write them.
    static constexpr qint64 coveredCellsStored = 1024;
    // Removes the merged range that contains or is anchored at the cell; its covered cells
    // become empty and take their row's or column's style. False when none is there.
    bool unmerge(int row, int column);
    // Replaces the merged ranges without touching cells (for loading and copying).
    void setMergedRanges(QList<MergedRange> ranges);

    // ---- notes and links
    // The note on a cell: one set through setNote, else one the file held; none when neither.
    std::optional<CellNote> note(int row, int column) const;
    // Puts a note on a cell (replacing the note it had); an empty text removes the cell's note,
    // whether set through setNote or held by the file. Written with the sheet's comments part
    // and its VML drawing.
    void setNote(int row, int column, const CellNote &note);
    // Removes the cell's note (set through setNote or held by the file); false when it had none.
    bool removeNote(int row, int column);
    // The notes set through setNote, by (row, column).
    const std::map<std::pair<int, int>, CellNote> &notes() const { return m_notes; }
    // The cells whose note from the file was removed (and not set again).
    const std::set<std::pair<int, int>> &removedNotes() const { return m_removedNotes; }
    // Every note of the sheet, by (row, column): those the file held and those set through
    // setNote (which win). One read for tools that carry notes cell by cell.
    std::map<std::pair<int, int>, CellNote> allNotes() const;
    // The target of the hyperlink on a cell: a Link value's target, else the link the file
    // held (an address, or "#" and a place in the workbook); none when the cell has no link.
    std::optional<QString> cellLink(int row, int column) const;

    // ---- pictures and settings
    QList<AnchoredPicture> &pictures() { return m_pictures; }
    const QList<AnchoredPicture> &pictures() const { return m_pictures; }
    // The print area without the sheet name, e.g. "$A$1:$G$20" (several ranges comma-separated).
    const QString &printArea() const { return m_printArea; }
    // Sets the print area ("" removes it); the text is written after the quoted sheet name.
    void setPrintArea(const QString &area) { m_printArea = area; }
    // Settings carried as written, in the order read.
    QList<SheetFragment> &fragments() { return m_fragments; }
    const QList<SheetFragment> &fragments() const { return m_fragments; }
    // The first carried setting of that element name, or null.
    const SheetFragment *fragment(const QString &name) const;
    // Relationships of the sheet that carried settings refer to (comments, VML, tables, ...).
    QList<PartRelation> &relations() { return m_relations; }
    const QList<PartRelation> &relations() const { return m_relations; }
    // Namespace declarations of the sheet's root element (needed by carried fragments).
    QList<std::pair<QString, QString>> &namespaces() { return m_namespaces; }
    const QList<std::pair<QString, QString>> &namespaces() const { return m_namespaces; }
    // Namespace declarations of the drawing part's root.
    QList<std::pair<QString, QString>> &drawingNamespaces() { return m_drawingNamespaces; }
    const QList<std::pair<QString, QString>> &drawingNamespaces() const { return m_drawingNamespaces; }
    // The relationship id under which the sheet's drawing was read ("" when none).
    const QString &drawingRelationId() const { return m_drawingRelationId; }
    // A chart sheet or other non-worksheet sheet carried as written (null for worksheets).
    const std::shared_ptr<CarriedPart> &otherSheetPart() const { return m_otherSheetPart; }
    void setOtherSheetPart(std::shared_ptr<CarriedPart> part) { m_otherSheetPart = std::move(part); }

private:
    friend class Workbook;
    friend class WorkbookReader;
    Worksheet(Workbook *workbook, QString name, int number)
        : m_workbook(workbook), m_name(std::move(name)), m_sheetNumber(number)
    {}
    const Cell *masterCellFor(int row, int column, int *masterRow, int *masterColumn) const;

    Workbook *m_workbook;
    QString m_name;
    int m_sheetNumber;
    SheetState m_state = SheetState::Visible;
    std::map<int, Row> m_rows;
    std::map<int, ColumnRun> m_columns;
    SheetFormat m_format;
    MergeIndex m_merges;
    std::map<std::pair<int, int>, CellNote> m_notes;
    std::set<std::pair<int, int>> m_removedNotes;
    QList<AnchoredPicture> m_pictures;
    QString m_printArea;
    QString m_dimension;
    QList<SheetFragment> m_fragments;
    QList<PartRelation> m_relations;
    QList<std::pair<QString, QString>> m_namespaces;
    QList<std::pair<QString, QString>> m_drawingNamespaces;
    QString m_drawingRelationId;
    std::shared_ptr<CarriedPart> m_otherSheetPart;
    QString m_otherSheetType;
};

} // namespace tolvane
