/*
 * Implements the worksheet's cell store: rows sit in a map keyed by row number, each holding its
 * cells sorted by column, and merged ranges are looked up through the merge index so that reads
 * and writes on a covered cell go to the range's top-left master. A cell's style falls back from
 * its own, to the master's (large ranges only), to the row's, to the column's. Column formats are
 * kept as non-overlapping runs keyed by first column, which setColumns cuts and joins. Notes
 * combine those set in memory with those the file held, with a removed set hiding file notes;
 * links fall back to the carried file data.
 */
#include "core/xlsx/model/Worksheet.h"

#include "core/xlsx/package/SheetAnnotations.h"

#include <algorithm>
#include <set>

namespace tolvane {

// Binary search by column; this relies on the cells staying sorted by column, which at() keeps.
const Cell *Row::find(int column) const
{
    auto it =
        std::lower_bound(cells.begin(), cells.end(), column, [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

Cell &Row::at(int column)
{
    // Fast path for filling a row left to right: a column past the last cell is appended with no
    // search.
    if (cells.empty() || cells.back().column < column) {
        cells.push_back(Cell{column});
        return cells.back();
    }
    auto it =
        std::lower_bound(cells.begin(), cells.end(), column, [](const Cell &c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    // Inserting at the lower-bound position keeps the vector sorted; as with any vector insert,
    // references to other cells of this row may no longer be valid afterwards.
    return *cells.insert(it, Cell{column});
}

const Cell *Worksheet::findCell(int row, int column) const
{
    auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : it->second.find(column);
}

// A cell inside a merged range resolves to the range's top-left corner; outside any range the cell
// stands for itself. Either out-pointer may be null, and the result is null when the master is not
// stored.
const Cell *Worksheet::masterCellFor(int row, int column, int *masterRow, int *masterColumn) const
{
    int r = row, c = column;
    if (auto range = mergedRangeAt(row, column)) {
        r = range->first.row;
        c = range->first.column;
    }
    if (masterRow)
        *masterRow = r;
    if (masterColumn)
        *masterColumn = c;
    return findCell(r, c);
}

CellValue Worksheet::cellValue(int row, int column) const
{
    const Cell *cell = masterCellFor(row, column, nullptr, nullptr);
    return cell ? cell->value : CellValue();
}

CellValue Worksheet::cellValue(QStringView address) const
{
    auto a = CellAddress::parse(address);
    return a ? cellValue(a->row, a->column) : CellValue();
}

void Worksheet::setCellValue(int row, int column, const CellValue &value)
{
    // Addresses outside the sheet are ignored without any report.
    if (row < 1 || row > CellAddress::maxRow || column < 1 || column > CellAddress::maxColumn)
        return;
    int r = row, c = column;
    if (auto range = mergedRangeAt(row, column)) {
        r = range->first.row;
        c = range->first.column;
    }
    Row &target = rowAt(r);
    bool existed = target.find(c) != nullptr;
    Cell &cell = target.at(c);
    if (!existed)
        cell.style = cellStyle(r, c);
    cell.value = value;
    // The value-metadata index belonged to the old value, so it is reset with every write.
    cell.valueMetadata = 0;
}

bool Worksheet::setCellValue(QStringView address, const CellValue &value)
{
    auto a = CellAddress::parse(address);
    if (!a)
        return false;
    setCellValue(a->row, a->column, value);
    return true;
}

int Worksheet::cellStyle(int row, int column) const
{
    auto it = m_rows.find(row);
    if (it != m_rows.end()) {
        if (const Cell *cell = it->second.find(column))
            return cell->style;
    }
    // Only ranges larger than coveredCellsStored leave covered cells unstored, so only there does
    // a missing covered cell take the master's style; the master itself is excluded so the call
    // cannot recurse onto itself. Example: A1:Z100 holds 2,600 cells, more than 1,024, so an
    // unstored C5 returns A1's style.
    if (!m_merges.isEmpty()) {
        auto range = m_merges.at(row, column);
        if (range && range->cellCount() > coveredCellsStored
            && (range->first.row != row || range->first.column != column))
            return cellStyle(range->first.row, range->first.column);
    }
    // A row style takes precedence over a column style; with neither, the result is 0.
    if (it != m_rows.end() && it->second.style)
        return *it->second.style;
    const Column *col = findColumn(column);
    return col && col->style ? *col->style : 0;
}

void Worksheet::setCellStyle(int row, int column, int style)
{
    if (row < 1 || row > CellAddress::maxRow || column < 1 || column > CellAddress::maxColumn)
        return;
    rowAt(row).at(column).style = style;
}

QList<CellValue> Worksheet::rowValues(int row) const
{
    QList<CellValue> values;
    int last = lastCellColumn(row);
    // A row with no cells and no merged range gives last = 0 and so an empty list.
    values.reserve(last);
    for (int c = 1; c <= last; ++c)
        values.append(cellValue(row, c));
    return values;
}

bool Worksheet::rowHasValues(int row) const
{
    if (const Row *r = findRow(row)) {
        for (const Cell &cell : r->cells) {
            if (!cell.value.isEmpty())
                return true;
        }
    }
    bool covered = false;
    // A multi-column range counts on every row it crosses; a one-column range counts only below
    // its master row, because the master's own value was already checked above.
    m_merges.forRows(row, row, [&](const MergedRange &m) {
        if (row != m.first.row || m.first.column != m.last.column)
            covered = true;
    });
    return covered;
}

QList<int> Worksheet::rowsWithValues() const
{
    // Rows covered by merged ranges as sorted, joined intervals (a range counts from the row
    // after its master when it is one column wide), then the rows whose cells hold values.
    std::vector<std::pair<int, int>> spans;
    spans.reserve(size_t(m_merges.size()));
    for (const MergedRange &m : m_merges.list()) {
        // Uses the same rule as rowHasValues: B2:B5 (one column) gives rows 3..5, while A2:C3
        // gives rows 2..3.
        const int from = m.first.column == m.last.column ? m.first.row + 1 : m.first.row;
        if (from <= m.last.row)
            spans.emplace_back(from, m.last.row);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto &span : spans) {
        // Joins overlapping or adjacent spans, so 3..5 and 6..8 become 3..8, which keeps every row
        // listed once.
        if (!joined.empty() && span.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, span.second);
        else
            joined.push_back(span);
    }
    QList<int> rows;
    auto span = joined.begin();
    // Emits the rows of spans that start before `row`, up to row - 1; a span that reaches `row` or
    // beyond has its start moved to `row` and stops the loop, so its remaining rows are emitted
    // later without repeats. This edits `joined` in place.
    auto flushSpansBefore = [&](int row) {
        for (; span != joined.end() && span->first < row; ++span) {
            for (int r = span->first; r <= span->second && r < row; ++r)
                rows.append(r);
            if (span->second >= row) {
                span->first = row; // the rest of this span comes after `row`
                break;
            }
        }
    };
    for (const auto &[number, row] : m_rows) {
        if (!std::any_of(row.cells.begin(), row.cells.end(), [](const Cell &c) { return !c.value.isEmpty(); }))
            continue;
        flushSpansBefore(number);
        // Because rows come in ascending order and spans are sorted, the result stays sorted with
        // no duplicates.
        if (span != joined.end() && span->first == number)
            continue; // the span adds it
        rows.append(number);
    }
    // maxRow + 1 lies past the end of every span, so this emits all rows of the spans that remain.
    flushSpansBefore(CellAddress::maxRow + 1);
    return rows;
}

int Worksheet::lastRow() const
{
    // Any stored row counts, even one without cells, as does the bottom of any merged range.
    int last = m_rows.empty() ? 0 : m_rows.rbegin()->first;
    return std::max(last, m_merges.lastRow());
}

int Worksheet::lastColumn() const
{
    int last = 0;
    for (const auto &[number, row] : m_rows) {
        // Rows whose last cell cannot raise the maximum are skipped before the costlier
        // rowHasValues check.
        if (row.cells.empty() || row.cells.back().column <= last)
            continue;
        if (rowHasValues(number))
            last = row.cells.back().column;
    }
    // Merged ranges raise the result whether or not they hold values.
    for (const MergedRange &m : m_merges.list())
        last = std::max(last, m.last.column);
    return last;
}

int Worksheet::lastCellColumn(int row) const
{
    const Row *r = findRow(row);
    int last = r && !r->cells.empty() ? r->cells.back().column : 0;
    // Merged ranges crossing the row extend it to their last column.
    m_merges.forRows(row, row, [&](const MergedRange &m) { last = std::max(last, m.last.column); });
    return last;
}

std::optional<MergedRange> Worksheet::cellSpan() const
{
    std::optional<MergedRange> span;
    // The bounding box of stored cells, empty ones included; rows come in ascending order, so the
    // last row with cells sets last.row, and rows without cells are ignored.
    for (const auto &[number, row] : m_rows) {
        if (row.cells.empty())
            continue;
        if (!span) {
            span = MergedRange{{number, row.cells.front().column}, {number, row.cells.back().column}};
            continue;
        }
        span->first.column = std::min(span->first.column, row.cells.front().column);
        span->last.column = std::max(span->last.column, row.cells.back().column);
        span->last.row = number;
    }
    return span;
}

const Row *Worksheet::findRow(int row) const
{
    auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : &it->second;
}

Row &Worksheet::rowAt(int row)
{
    // Appending past the last row uses the end hint, so loading rows in order needs no tree
    // search.
    if (!m_rows.empty() && m_rows.rbegin()->first < row)
        return m_rows.emplace_hint(m_rows.end(), row, Row())->second;
    return m_rows[row];
}

const Column *Worksheet::findColumn(int column) const
{
    // Finds the run with the greatest first column not above `column`, then checks that it reaches
    // `column`.
    auto it = m_columns.upper_bound(column);
    if (it == m_columns.begin())
        return nullptr;
    --it;
    return column <= it->second.last ? &it->second.column : nullptr;
}

void Worksheet::setColumns(int first, int last, const Column &column)
{
    // Runs never overlap; the range is clamped to valid columns, and an empty range changes
    // nothing.
    first = std::max(first, 1);
    last = std::min(last, CellAddress::maxColumn);
    if (first > last)
        return;
    // Cut the runs that cross either end, then drop the runs inside.
    auto cutBefore = [this](int at) {
        // Splits a run that starts before `at` and covers it. Example: run 1..10 with
        // setColumns(4, 6): the cut at 4 gives 1..3 and 4..10, the cut at 7 gives 4..6 and 7..10,
        // and the erase drops 4..6.
        auto it = m_columns.upper_bound(at);
        if (it == m_columns.begin())
            return;
        --it;
        if (it->first < at && it->second.last >= at) {
            m_columns.emplace(at, ColumnRun{it->second.last, it->second.column});
            it->second.last = at - 1;
        }
    };
    cutBefore(first);
    // No run extends past maxColumn, so nothing needs cutting there.
    if (last < CellAddress::maxColumn)
        cutBefore(last + 1);
    m_columns.erase(m_columns.lower_bound(first), m_columns.upper_bound(last));
    // A default Column means no format, so the cleared columns are left as a gap with no run.
    if (column == Column())
        return;
    // Join equal neighbours.
    auto next = m_columns.find(last + 1);
    // A following run with the same format is absorbed, and a preceding one ending at first - 1 is
    // extended, so equal neighbours always form one run.
    if (next != m_columns.end() && next->second.column == column) {
        last = next->second.last;
        m_columns.erase(next);
    }
    auto it = m_columns.lower_bound(first);
    if (it != m_columns.begin()) {
        auto previous = std::prev(it);
        if (previous->second.last == first - 1 && previous->second.column == column) {
            previous->second.last = last;
            return;
        }
    }
    m_columns.emplace_hint(it, first, ColumnRun{last, column});
}

std::optional<double> Worksheet::columnWidth(int column) const
{
    const Column *col = findColumn(column);
    return col ? col->width : std::nullopt;
}

void Worksheet::setColumnWidth(int column, std::optional<double> width)
{
    if (column < 1 || column > CellAddress::maxColumn)
        return;
    const Column *found = findColumn(column);
    // Starting from the current format keeps the column's other attributes when only its width
    // changes.
    Column col = found ? *found : Column();
    col.width = width;
    col.customWidth = width.has_value();
    setColumns(column, column, col);
}

std::optional<double> Worksheet::rowHeight(int row) const
{
    const Row *r = findRow(row);
    // A stored height is reported only when it is marked custom.
    return r && r->customHeight ? r->height : std::nullopt;
}

void Worksheet::setRowHeight(int row, std::optional<double> height)
{
    if (row < 1 || row > CellAddress::maxRow)
        return;
    Row &r = rowAt(row);
    r.height = height;
    r.customHeight = height.has_value();
}

std::optional<int> Worksheet::rowStyle(int row) const
{
    const Row *r = findRow(row);
    return r ? r->style : std::nullopt;
}

void Worksheet::setRowStyle(int row, std::optional<int> style)
{
    if (row < 1 || row > CellAddress::maxRow)
        return;
    rowAt(row).style = style;
}

namespace {

// Calls `visit` for every stored cell of `rows` inside the rectangle (the master included).
template <typename Visit>
void forStoredCells(std::map<int, Row> &rows, const MergedRange &range, Visit visit)
{
    for (auto it = rows.lower_bound(range.first.row); it != rows.end() && it->first <= range.last.row; ++it) {
        auto &cells = it->second.cells;
        auto from = std::lower_bound(cells.begin(), cells.end(), range.first.column,
                                     [](const Cell &c, int col) { return c.column < col; });
        for (; from != cells.end() && from->column <= range.last.column; ++from)
            visit(it->first, *from);
    }
}

} // namespace

Result<void> Worksheet::merge(const MergedRange &range)
{
    // Each failure returns before any cell is touched, leaving the sheet unchanged.
    if (range.first.row < 1 || range.first.column < 1 || range.last.row > CellAddress::maxRow
        || range.last.column > CellAddress::maxColumn || range.first.row > range.last.row
        || range.first.column > range.last.column)
        return fail(QStringLiteral("合并区域超出工作表范围：%1").arg(range.toString()));
    if (range.cellCount() < 2)
        return fail(QStringLiteral("合并区域至少要有两个单元格：%1").arg(range.toString()));
    if (auto m = m_merges.firstOverlap(range))
        return fail(QStringLiteral("合并区域 %1 与已合并的 %2 重叠").arg(range.toString(), m->toString()));
    // Read before any covered cell is restyled, so every covered cell gets the master's own style.
    const int masterStyle = cellStyle(range.first.row, range.first.column);
    // Small ranges store every covered cell, creating missing ones; large ranges touch only cells
    // already stored, so that a range across many thousands of cells does not allocate one cell
    // per position.
    if (range.cellCount() <= coveredCellsStored) {
        for (int r = range.first.row; r <= range.last.row; ++r) {
            Row &row = rowAt(r);
            for (int c = range.first.column; c <= range.last.column; ++c) {
                if (r == range.first.row && c == range.first.column)
                    continue;
                Cell &cell = row.at(c);
                cell.value = CellValue();
                cell.valueMetadata = 0;
                cell.cellMetadata = 0;
                cell.style = masterStyle;
            }
        }
    } else {
        forStoredCells(m_rows, range, [&](int r, Cell &cell) {
            if (r == range.first.row && cell.column == range.first.column)
                return;
            cell.value = CellValue();
            cell.valueMetadata = 0;
            cell.cellMetadata = 0;
            cell.style = masterStyle;
        });
    }
    // The range is recorded only after its cells are updated, so the cellStyle call above still
    // saw the sheet without it.
    m_merges.insert(range);
    return {};
}

bool Worksheet::unmerge(int row, int column)
{
    auto found = m_merges.at(row, column);
    if (!found)
        return false;
    const MergedRange m = *found;
    m_merges.erase(m);
    // Erasing the stored covered cells lets them fall back to their row or column style; the
    // master alone is kept.
    for (auto it = m_rows.lower_bound(m.first.row); it != m_rows.end() && it->first <= m.last.row; ++it) {
        auto &cells = it->second.cells;
        auto from = std::lower_bound(cells.begin(), cells.end(), m.first.column,
                                     [](const Cell &c, int col) { return c.column < col; });
        if (it->first == m.first.row && from != cells.end() && from->column == m.first.column)
            ++from; // the master stays
        // Searching from `from` finds the first cell past the range's last column in this row.
        auto to =
            std::upper_bound(from, cells.end(), m.last.column, [](int col, const Cell &c) { return col < c.column; });
        cells.erase(from, to);
    }
    return true;
}

void Worksheet::setMergedRanges(QList<MergedRange> ranges)
{
    m_merges = std::move(ranges);
}

std::optional<CellNote> Worksheet::note(int row, int column) const
{
    // Notes set in memory win; a cell in the removed set hides the file's note; otherwise the
    // file's note is returned.
    auto it = m_notes.find({row, column});
    if (it != m_notes.end())
        return it->second;
    if (m_removedNotes.count({row, column}))
        return std::nullopt;
    return package::carriedNote(*this, row, column);
}

std::map<std::pair<int, int>, CellNote> Worksheet::allNotes() const
{
    // Starts from the file's notes, drops the removed ones, then lets in-memory notes replace them
    // cell by cell.
    std::map<std::pair<int, int>, CellNote> notes = package::carriedNotes(*this);
    for (const auto &cell : m_removedNotes)
        notes.erase(cell);
    for (const auto &[cell, note] : m_notes)
        notes[cell] = note;
    return notes;
}

void Worksheet::setNote(int row, int column, const CellNote &note)
{
    if (row < 1 || row > CellAddress::maxRow || column < 1 || column > CellAddress::maxColumn)
        return;
    // An empty text means removal, so no empty note is ever stored.
    if (note.text.isEmpty()) {
        (void)removeNote(row, column);
        return;
    }
    m_notes[{row, column}] = note;
    // Setting a note again lifts a removal of the file's note at that cell.
    m_removedNotes.erase({row, column});
}

bool Worksheet::removeNote(int row, int column)
{
    const bool set = m_notes.erase({row, column}) > 0;
    // When the file's note is already hidden, only the in-memory erase decides the result.
    if (m_removedNotes.count({row, column}))
        return set;
    // A note from the file is left out when the sheet is written.
    if (package::carriedNote(*this, row, column)) {
        m_removedNotes.insert({row, column});
        return true;
    }
    return set;
}

std::optional<QString> Worksheet::cellLink(int row, int column) const
{
    // A Link value on the stored cell wins over any link the file held.
    if (const Cell *cell = findCell(row, column); cell && cell->value.kind() == CellValue::Kind::Link)
        return cell->value.linkTarget();
    return package::carriedLink(*this, row, column);
}

const SheetFragment *Worksheet::fragment(const QString &name) const
{
    // A linear search that returns the first fragment of that name in read order.
    for (const SheetFragment &f : m_fragments) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

} // namespace tolvane
