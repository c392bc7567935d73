// Tables: the grid of rows and cells, merges, and each cell's format.
#include "core/docx/DocxLayoutWriter.h"

#include "core/docx/DocxTableProperties.h"
#include "core/xml/XmlUtil.h"

#include <QTextTable>
#include <algorithm>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::docxlayout {

namespace {

// A cell of a table row as the document gives it, with its place in the grid.
struct GridCell {
    // The tc element itself; its properties and content are read from it later.
    pugi::xml_node node;
    // The first grid column the cell covers, counting gridBefore and the spans of the cells before
    // it.
    int column = 0;
    // Grid columns covered, from gridSpan and clamped to 1 … 64; it is trimmed again to the grid's
    // width before use.
    int span = 1;
    // Rows covered once vertical merges are joined. A value of 0 marks a cell that the merge's
    // first cell draws.
    int rowSpan = 1;
    // From vMerge: Restart only when its val is "restart", and Continue for any other val or none.
    enum { None, Restart, Continue } merge = None;
};

// The rows of a table (wrappers such as content controls and insertions looked through,
// deleted rows left out) and the widths of its grid columns.
struct TableGrid {
    // In points, one entry per gridCol in document order.
    QList<qreal> widths;
    std::vector<std::vector<GridCell>> rows;
    // Parallel to rows: true where the row's tblHeader is on.
    std::vector<bool> headerRows;
    // The larger of the gridCol count and the furthest cell end, capped at 256.
    int columns = 0;
};

// Gives each tc of a row its starting column as a running sum of spans. For example, gridBefore 1
// followed by cells spanning 2 and 1 places them at columns 1 and 3.
std::vector<GridCell> readRowCells(const pugi::xml_node &tr, const pugi::xml_node &trPr)
{
    std::vector<GridCell> cells;
    // Clamped to 0 … 63, so a damaged value cannot push the first cell arbitrarily far right.
    int column = std::clamp(xml::attr(xml::child(trPr, "gridBefore"), "val").as_int(), 0, 63);
    // A std::function lets the lambda call itself. dd counts the wrappers entered and bounds the
    // recursion at 8 levels.
    std::function<void(const pugi::xml_node &, int)> collectCells = [&](const pugi::xml_node &row, int dd) {
        if (dd > 8)
            return;
        for (pugi::xml_node tc = row.first_child(); tc; tc = tc.next_sibling()) {
            if (named(tc, "sdt")) {
                collectCells(xml::child(tc, "sdtContent"), dd + 1);
                continue;
            }
            if (named(tc, "customXml") || named(tc, "ins") || named(tc, "moveTo")) {
                collectCells(tc, dd + 1);
                continue;
            }
            // Any other child, row properties included, adds no cell and does not advance the
            // column.
            if (!named(tc, "tc"))
                continue;
            const pugi::xml_node tcPr = xml::child(tc, "tcPr");
            GridCell cell;
            cell.node = tc;
            cell.column = column;
            // as_int(1) gives a span of 1 when gridSpan or its val is missing.
            cell.span = std::clamp(xml::attr(xml::child(tcPr, "gridSpan"), "val").as_int(1), 1, 64);
            if (pugi::xml_node v = xml::child(tcPr, "vMerge"))
                cell.merge =
                    std::strcmp(xml::attr(v, "val").value(), "restart") == 0 ? GridCell::Restart : GridCell::Continue;
            // The column advances before the check, so the cell that would pass 256 is dropped.
            // Because the column only grows, every later tc at any wrapper level returns here too.
            column += cell.span;
            if (column > 256)
                return;
            cells.push_back(cell);
        }
    };
    collectCells(tr, 0);
    return cells;
}

TableGrid readGrid(const pugi::xml_node &tbl)
{
    TableGrid grid;
    // Only gridCol children count; other children of tblGrid are skipped.
    for (pugi::xml_node c = xml::child(tbl, "tblGrid").first_child(); c; c = c.next_sibling()) {
        if (named(c, "gridCol"))
            grid.widths.append(std::clamp(xml::attr(c, "w").as_double() / 20.0, 0.0, 2000.0));
    }
    // Looks through the same wrapper kinds as the cells do, with the same depth limit of 8.
    std::function<void(const pugi::xml_node &, int)> collectRows = [&](const pugi::xml_node &parent, int d) {
        if (d > 8)
            return;
        for (pugi::xml_node tr = parent.first_child(); tr; tr = tr.next_sibling()) {
            if (named(tr, "sdt")) {
                collectRows(xml::child(tr, "sdtContent"), d + 1);
                continue;
            }
            if (named(tr, "customXml") || named(tr, "ins") || named(tr, "moveTo")) {
                collectRows(tr, d + 1);
                continue;
            }
            if (!named(tr, "tr"))
                continue;
            const pugi::xml_node trPr = xml::child(tr, "trPr");
            // A deleted row adds neither a row nor a header flag, which keeps rows and headerRows
            // the same length.
            if (xml::child(trPr, "del"))
                continue; // a deleted row
            grid.rows.push_back(readRowCells(tr, trPr));
            grid.headerRows.push_back(isOn(xml::child(trPr, "tblHeader")));
        }
    };
    collectRows(tbl, 0);
    // For example, 3 gridCol entries with a row whose cell starts at column 2 with span 3 give 5
    // columns.
    grid.columns = int(grid.widths.size());
    for (const auto &row : grid.rows) {
        for (const GridCell &c : row)
            grid.columns = std::max(grid.columns, c.column + c.span);
    }
    grid.columns = std::min(grid.columns, 256);
    return grid;
}

// Vertical merges: a continuing cell joins the cell above it that starts at its column.
void joinVerticalMerges(TableGrid &grid)
{
    auto &rows = grid.rows;
    const int columns = grid.columns;
    // owner[r][k] is the index within row r of the cell covering column k, or −1. It is filled row
    // by row, so each lookup into row r − 1 sees that row complete.
    std::vector<std::vector<int>> owner(rows.size(), std::vector<int>(size_t(columns), -1));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t i = 0; i < rows[r].size(); ++i) {
            GridCell &c = rows[r][i];
            // A cell starting at or past the last column is skipped and claims no column.
            if (c.column >= columns)
                continue;
            c.span = std::min(c.span, columns - c.column);
            // A continuation in the first row has nothing above it and stays an ordinary cell.
            if (c.merge == GridCell::Continue && r > 0) {
                const int above = owner[r - 1][size_t(c.column)];
                if (above >= 0) {
                    // Find the cell where the merge started.
                    size_t top = r - 1;
                    int index = above;
                    while (rows[top][size_t(index)].merge == GridCell::Continue && rows[top][size_t(index)].rowSpan == 0
                           && top > 0) {
                        const int up = owner[top - 1][size_t(c.column)];
                        if (up < 0)
                            break;
                        --top;
                        index = up;
                    }
                    GridCell &start = rows[top][size_t(index)];
                    // The cell reached takes the merge only if it starts at the same column and is
                    // drawn itself. Otherwise the continuation stays a cell of its own.
                    if (start.column == c.column && start.rowSpan > 0) {
                        start.rowSpan = int(r - top) + 1;
                        c.rowSpan = 0; // drawn by the cell above
                    }
                }
            }
            // Absorbed cells are recorded too, so a continuation below them can find them and
            // climb on.
            for (int k = c.column; k < c.column + c.span; ++k)
                owner[r][size_t(k)] = int(i);
        }
    }
}

QTextTableFormat tableFormat(const DocxTableProperties &props, const TableGrid &grid)
{
    QTextTableFormat format;
    // The table draws no border, spacing, padding or margin of its own; cellFormat sets every
    // border and padding per cell.
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setMargin(0);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    // "end" is treated like "right"; any other value keeps the default alignment.
    if (props.alignment == u"center")
        format.setAlignment(Qt::AlignHCenter);
    else if (props.alignment == u"right" || props.alignment == u"end")
        format.setAlignment(Qt::AlignRight);
    // Only a positive indent becomes a left margin.
    if (props.indent && *props.indent > 0)
        format.setLeftMargin(*props.indent);
    QList<QTextLength> widths;
    qreal total = 0;
    // A known width becomes a fixed column and an unknown one a variable column; only fixed widths
    // add to the total. For example, 72, 0 and 144 give fixed, variable, fixed with a total of
    // 216.
    for (int c = 0; c < grid.columns; ++c) {
        const qreal w = c < grid.widths.size() && grid.widths[c] > 0 ? grid.widths[c] : 0;
        widths.append(w > 0 ? QTextLength(QTextLength::FixedLength, w) : QTextLength(QTextLength::VariableLength, 0));
        total += w;
    }
    format.setColumnWidthConstraints(widths);
    if (total > 0)
        format.setWidth(QTextLength(QTextLength::FixedLength, total));
    // Header rows are the leading run of flagged rows; a flag after an unflagged row does not
    // count.
    int headers = 0;
    while (headers < int(grid.headerRows.size()) && grid.headerRows[size_t(headers)])
        ++headers;
    // When every row is flagged, no header count is set.
    if (headers < int(grid.rows.size()))
        format.setHeaderRowCount(headers);
    return format;
}

// The format of a cell: paddings, shading, vertical alignment and the borders of its sides,
// its own over the table's (outer sides at the table's edge, inner ones elsewhere).
QTextTableCellFormat cellFormat(const DocxTableProperties &props, const GridCell &c, int r, int rowCount, int columns)
{
    // Left and right padding fall back to this when neither the cell nor the table gives one; top
    // and bottom fall back to 0.
    const qreal defaultSide = 5.4;
    const pugi::xml_node tcPr = xml::child(c.node, "tcPr");
    // Read with the same reader as the table's properties; each value the cell sets wins over the
    // table's.
    const DocxTableProperties own = DocxTableProperties::read(tcPr);
    QTextTableCellFormat cf;
    cf.setLeftPadding(own.cellLeft.value_or(props.cellLeft.value_or(defaultSide)));
    cf.setRightPadding(own.cellRight.value_or(props.cellRight.value_or(defaultSide)));
    cf.setTopPadding(own.cellTop.value_or(props.cellTop.value_or(0)));
    cf.setBottomPadding(own.cellBottom.value_or(props.cellBottom.value_or(0)));
    // The cell's shading wins even when its colour is invalid, and then no background is drawn.
    const std::optional<QColor> shade = own.shading ? own.shading : props.shading;
    if (shade && shade->isValid())
        cf.setBackground(*shade);
    // Any vAlign other than center or bottom keeps the default alignment.
    const QByteArray vAlign = xml::attr(xml::child(tcPr, "vAlign"), "val").value();
    if (vAlign == "center")
        cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (vAlign == "bottom")
        cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
    // The row span is clipped to the rows left. For example, r = 3, rowSpan 4 and rowCount 5 give
    // lastRow 4, so a merged cell reaching the last row counts as at the bottom edge.
    const int lastRow = r + std::min(c.rowSpan, rowCount - r) - 1;
    const int lastColumn = c.column + c.span - 1;
    // The cell's own border wins. Otherwise the table's outer border applies at the edge and its
    // inside border elsewhere; with neither, a default DocxBorder is used.
    auto side = [](const std::optional<DocxBorder> &mine, const std::optional<DocxBorder> &outer,
                   const std::optional<DocxBorder> &inner, bool edge) {
        if (mine)
            return *mine;
        const std::optional<DocxBorder> &b = edge ? outer : inner;
        return b ? *b : DocxBorder{};
    };
    // Member-function pointers let one body set any side. An invisible border gets width 0 and no
    // style, and a missing colour falls back to black.
    auto apply = [&](const DocxBorder &b, auto setWidth, auto setBrush, auto setStyle) {
        (cf.*setWidth)(b.visible ? b.width : 0);
        (cf.*setBrush)(QBrush(b.colour.isValid() ? b.colour : QColor(Qt::black)));
        (cf.*setStyle)(b.visible ? borderStyle(b) : QTextFrameFormat::BorderStyle_None);
    };
    // Top and left test the cell's first row and column; bottom and right use its last, so spans
    // that reach an edge take the outer borders.
    apply(side(own.top, props.top, props.insideH, r == 0), &QTextTableCellFormat::setTopBorder,
          &QTextTableCellFormat::setTopBorderBrush, &QTextTableCellFormat::setTopBorderStyle);
    apply(side(own.bottom, props.bottom, props.insideH, lastRow == rowCount - 1),
          &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderBrush,
          &QTextTableCellFormat::setBottomBorderStyle);
    apply(side(own.left, props.left, props.insideV, c.column == 0), &QTextTableCellFormat::setLeftBorder,
          &QTextTableCellFormat::setLeftBorderBrush, &QTextTableCellFormat::setLeftBorderStyle);
    apply(side(own.right, props.right, props.insideV, lastColumn == columns - 1), &QTextTableCellFormat::setRightBorder,
          &QTextTableCellFormat::setRightBorderBrush, &QTextTableCellFormat::setRightBorderStyle);
    return cf;
}

} // namespace

// Steps in order: depth check, properties, grid, cell budget, merges, and then either the cells'
// content written flat or a QTextTable filled cell by cell.
void Writer::table(QTextCursor &cursor, const pugi::xml_node &tbl, bool &fresh, int depth)
{
    if (!enter(depth))
        return;
    const pugi::xml_node tblPr = xml::child(tbl, "tblPr");
    const DocxTableProperties direct = DocxTableProperties::read(tblPr);
    // The direct style id wins; with none, the document's default table style is used.
    QString styleId = direct.style.value_or(QString());
    if (styleId.isEmpty())
        styleId = m_state.styles.defaultTableStyle();
    // Direct table properties are laid over the style's.
    DocxTableProperties props = m_state.styles.tableProperties(styleId);
    props.overlay(direct);

    TableGrid grid = readGrid(tbl);
    const auto &rows = grid.rows;
    const int columns = grid.columns;
    // An empty grid writes nothing and adds nothing to the cell count.
    if (rows.empty() || columns == 0)
        return;
    // Counted before anything is made for the grid: a damaged table can claim millions of cells.
    m_state.tableCells += qint64(rows.size()) * columns;
    if (m_state.tableCells > maxTableCells) {
        m_state.tooLarge = true;
        return;
    }
    // Joined before either branch, so both skip the absorbed cells.
    joinVerticalMerges(grid);

    // At the nesting limit, each drawn cell's content is written flat in row order with no table
    // around it.
    if (m_tableNesting >= maxTableNesting) {
        for (const auto &row : rows) {
            for (const GridCell &cell : row) {
                if (cell.rowSpan > 0)
                    blocks(cursor, cell.node, fresh, depth + 1);
            }
        }
        return;
    }
    makeSpacer(cursor, fresh);
    const int rowCount = int(rows.size());
    QTextTable *table = cursor.insertTable(rowCount, columns, tableFormat(props, grid));
    // The index of this table among all the tables the shared state has counted; it keys the
    // pending cells.
    const int tableNumber = m_state.tables++;
    // Every merge is applied in a first pass, so cellAt in the second pass finds each merged cell
    // by its top-left position.
    for (int r = 0; r < rowCount; ++r) {
        for (const GridCell &c : rows[size_t(r)]) {
            if (c.rowSpan == 0 || c.column >= columns)
                continue;
            if (c.rowSpan > 1 || c.span > 1)
                table->mergeCells(r, c.column, std::min(c.rowSpan, rowCount - r), c.span);
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        for (const GridCell &c : rows[size_t(r)]) {
            if (c.rowSpan == 0 || c.column >= columns)
                continue;
            QTextTableCell cell = table->cellAt(r, c.column);
            if (!cell.isValid())
                continue;
            QTextCursor inside = cell.firstCursorPosition();
            // A fresh cell lets its first paragraph take the empty block the new cell starts with.
            bool cellFresh = true;
            // Raised while writing the cell, so tables inside it count toward maxTableNesting.
            ++m_tableNesting;
            blocks(inside, c.node, cellFresh, depth + 1);
            --m_tableNesting;
            // Stops at once when a limit trips; the table stays partly filled.
            if (m_state.tooDeep || m_state.tooLarge)
                return;
            // The cell's format (which keeps the spans of its merge) lives on the character
            // that starts its first block.
            cell.setFormat(cellFormat(props, c, r, rowCount, columns));
            // Only the body story records cells. The block range spans the cell's content: a cell
            // of three paragraphs starting at block 40 gives 40 … 42.
            if (m_story == Story::Body) {
                PendingCell pending;
                pending.document = m_doc;
                pending.cell.table = tableNumber;
                pending.cell.row = r;
                pending.cell.column = c.column;
                pending.cell.rowSpan = std::min(c.rowSpan, rowCount - r);
                pending.cell.columnSpan = c.span;
                pending.firstBlock = cell.firstCursorPosition().block().blockNumber();
                pending.lastBlock = cell.lastCursorPosition().block().blockNumber();
                m_state.cells.push_back(std::move(pending));
            }
        }
    }
    // Moves the cursor to the block after the table and marks it fresh, so the next block takes it
    // instead of adding an empty line.
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    fresh = true;
}

} // namespace tolvane::docxlayout
