/*
 * Turns a worksheet into what a grid view needs: cell texts, per-cell looks (font, colours, fill,
 * alignment, borders), pixel row heights and column widths, merged spans and where text runs on
 * into blank neighbours. The constructor makes one pass to find the sheet's extent, the rows with
 * their own heights, the merged spans sorted by top row and the most common row height. Looks are
 * built once per style index and cached in m_looks. look() then adjusts the cached look for the
 * cell's value and its neighbours' borders. Text and overflow queries go through spanAt, so only a
 * span's top-left cell shows content.
 */
#include "core/xlsx/display/SheetDisplay.h"

#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"

#include <algorithm>
#include <climits>
#include <map>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Pixels per level of a cell format's indent.
constexpr int indentStep = 8;

// Font size used when neither the cell's font nor the workbook's default font gives one.
constexpr double fallbackFontSize = 11.0;

// An empty name leaves QFont's own family; a size of zero or less takes defaultSize. The pixel
// size is rounded and kept at least 1, e.g. 10.5 becomes 11. Any underline value other than empty
// or "none" gives a single underline.
QFont makeFont(const StyleFont &font, const QString &defaultName, double defaultSize)
{
    QFont f;
    const QString name = font.name.isEmpty() ? defaultName : font.name;
    if (!name.isEmpty())
        f.setFamilies({name});
    // The grid draws one pixel per point (row heights in points become pixels), so fonts are
    // scaled the same way to fit their rows as they do in a spreadsheet program.
    const double size = font.size > 0 ? font.size : defaultSize;
    f.setPixelSize(std::max(1, qRound(size)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setStrikeOut(font.strike);
    f.setUnderline(!font.underline.isEmpty() && font.underline != u"none");
    return f;
}

// Empty, "general" and unknown values fall back to left; look() later replaces general alignment
// by one chosen from the value's kind.
Qt::Alignment horizontalOf(const QString &h)
{
    if (h == u"left" || h == u"fill" || h == u"justify")
        return Qt::AlignLeft;
    if (h == u"center" || h == u"centerContinuous" || h == u"distributed")
        return Qt::AlignHCenter;
    if (h == u"right")
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Anything not top or centre-like, including an empty value, aligns to the bottom.
Qt::Alignment verticalOf(const QString &v)
{
    if (v == u"top")
        return Qt::AlignTop;
    if (v == u"center" || v == u"justify" || v == u"distributed")
        return Qt::AlignVCenter;
    return Qt::AlignBottom;
}

// The gray names are matched exactly first, then the rest by substring in this order, so e.g.
// "darkDown" gives FDiagPattern. Unknown names get Dense4Pattern.
Qt::BrushStyle patternOf(const QString &pattern)
{
    if (pattern == u"darkGray")
        return Qt::Dense3Pattern;
    if (pattern == u"mediumGray")
        return Qt::Dense4Pattern;
    if (pattern == u"lightGray")
        return Qt::Dense5Pattern;
    if (pattern == u"gray125")
        return Qt::Dense6Pattern;
    if (pattern == u"gray0625")
        return Qt::Dense7Pattern;
    if (pattern.contains(u"Horizontal"))
        return Qt::HorPattern;
    if (pattern.contains(u"Vertical"))
        return Qt::VerPattern;
    if (pattern.contains(u"Down"))
        return Qt::FDiagPattern;
    if (pattern.contains(u"Up"))
        return Qt::BDiagPattern;
    if (pattern.contains(u"Grid"))
        return Qt::CrossPattern;
    if (pattern.contains(u"Trellis"))
        return Qt::DiagCrossPattern;
    return Qt::Dense4Pattern;
}

// The stronger of two facing border sides: the wider one, a double line over a single one;
// on a tie the first.
const BorderLine &stronger(const BorderLine &a, const BorderLine &b)
{
    // Width decides first, e.g. a width-3 b beats a width-2 a.
    if (b.width != a.width)
        return b.width > a.width ? b : a;
    if (b.doubled != a.doubled)
        return b.doubled ? b : a;
    return a;
}

// The colour a number format section asks for with [Red], [Blue], ... or [ColorN].
QColor sectionColor(const QString &section, const WorkbookPalette &palette)
{
    // Names are compared against the lower-cased bracket content, so [Red] and [RED] both match.
    static const QList<std::pair<QString, QRgb>> named = {
        {u"black"_s, 0x000000},   {u"blue"_s, 0x0000FF}, {u"cyan"_s, 0x00FFFF},  {u"green"_s, 0x00FF00},
        {u"magenta"_s, 0xFF00FF}, {u"red"_s, 0xFF0000},  {u"white"_s, 0xFFFFFF}, {u"yellow"_s, 0xFFFF00},
    };
    bool quoted = false;
    // Quoted text is toggled on '"', so a bracket inside quotes is not read as a colour.
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\\' || c == u'_' || c == u'*')) {
            // An escape, padding or fill character consumes the next character as well.
            ++i;
        } else if (!quoted && c == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            // An unclosed bracket ends the scan with no colour.
            if (end < 0)
                break;
            const QString inner = section.mid(i + 1, end - i - 1).toLower();
            for (const auto &[name, rgb] : named) {
                if (inner == name)
                    return QColor(rgb);
            }
            if (inner.startsWith(u"color")) {
                bool ok = false;
                // E.g. "[Color3]" gives n = 3 and palette index 10; Color1 to Color56 map to
                // indexes 8 to 63.
                const int n = inner.mid(5).toInt(&ok);
                if (ok && n >= 1 && n <= 56)
                    return palette.indexedColor(n + 7);
            }
            // Other brackets, such as locale or elapsed-time tags, are jumped over; the loop's
            // increment then steps past the ']'.
            i = end;
        }
    }
    // An invalid QColor means the section asks for no colour.
    return {};
}

// The sections of a number format code, split at ';' outside quotes and escapes.
QStringList formatSections(const QString &code)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // The escape and its next character are copied as a pair, so an escaped ';' does not
        // split; a lone escape at the end falls through and is copied as is.
        if (!quoted && (c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        // The quote character itself is kept in the section.
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last section is always appended: an empty code gives one empty section, and "0;-0;"
    // gives three with an empty last one.
    sections.append(current);
    return sections;
}

} // namespace

QString SheetDisplay::pictureText()
{
    return u"暂不支持预览单元格图片"_s;
}

// Only formulas count; the DISPIMG call is looked for in the formula text or in the cached
// result's text.
bool SheetDisplay::showsCellPicture(const CellValue &value)
{
    if (value.kind() != CellValue::Kind::Formula)
        return false;
    return value.formulaText().contains(u"DISPIMG(", Qt::CaseInsensitive)
        || value.formulaResult().plainText().contains(u"=DISPIMG(", Qt::CaseInsensitive);
}

SheetDisplay::SheetDisplay(const Workbook &workbook, const Worksheet &sheet)
    : m_workbook(workbook), m_sheet(sheet), m_palette(workbook)
{
    const StyleTable &styles = workbook.styles();
    // The first font of the style table serves as the workbook's default font; an empty table
    // gives a default StyleFont.
    const StyleFont base = styles.fonts.isEmpty() ? StyleFont() : styles.fonts.first();
    m_defaultFont = makeFont(base, QString(), base.size > 0 ? base.size : fallbackFontSize);

    // One pass over the rows (a sheet may have a hundred thousand): the last row and column,
    // and the rows that have a height of their own.
    int lastRow = 0;
    int lastColumn = 0;
    // The last row visited is taken as the last row, so rows() must yield ascending numbers; that
    // order also keeps m_explicitHeights sorted for the binary search in rowHeight. Likewise the
    // last cell of a row is taken to have its highest column.
    for (const auto &[number, row] : sheet.rows()) {
        lastRow = number;
        if (!row.cells.empty())
            lastColumn = std::max(lastColumn, row.cells.back().column);
        if (row.height)
            m_explicitHeights.push_back({number, std::max(0, qRound(*row.height))});
    }
    for (const MergedRange &m : sheet.mergedRanges()) {
        // Ranges starting beyond maxColumns are dropped, the others clipped to it.
        if (m.first.column > maxColumns)
            continue;
        MergedRange span = m;
        span.last.column = std::min(span.last.column, maxColumns);
        // A merged range extends the sheet's extent even where no cells exist; single-cell ranges
        // do this too but are not kept as spans.
        lastRow = std::max(lastRow, span.last.row);
        lastColumn = std::max(lastColumn, span.last.column);
        if (span.cellCount() < 2)
            continue;
        // The tallest span's height bounds the backward search in spanAt.
        m_tallestSpan = std::max(m_tallestSpan, span.last.row - span.first.row + 1);
        m_spans.append(span);
    }
    m_rowCount = std::max(minRows, lastRow);
    m_columnCount = std::clamp(lastColumn, minColumns, maxColumns);

    // Indexes into m_spans, stably sorted by top row so ranges sharing a top row keep their file
    // order.
    m_spansByTop.resize(size_t(m_spans.size()));
    for (size_t i = 0; i < m_spansByTop.size(); ++i)
        m_spansByTop[i] = int(i);
    std::stable_sort(m_spansByTop.begin(), m_spansByTop.end(),
                     [this](int a, int b) { return m_spans[a].first.row < m_spans[b].first.row; });

    // The most frequent row height, counting rows without a height as the default one.
    std::map<int, int> heights;
    for (const auto &[number, height] : m_explicitHeights)
        ++heights[height];
    // Rows with no height of their own count as the default height, e.g. 100 rows with 30 explicit
    // heights adds 70 to the default height's count. Every explicit row is within m_rowCount, so
    // the added count is never negative.
    heights[defaultRowHeight] += m_rowCount - int(m_explicitHeights.size());
    int best = 0;
    // The map runs in ascending height and the comparison is strict, so on a tie the smallest
    // height wins.
    for (const auto &[height, count] : heights) {
        if (count > best) {
            best = count;
            m_commonRowHeight = height;
        }
    }
}

int SheetDisplay::columnWidth(int column) const
{
    const std::optional<double> width = m_sheet.columnWidth(column);
    // A stored width is scaled by pixelsPerWidthUnit, rounded and kept non-negative; columns
    // without one get defaultColumnWidth.
    return width ? std::max(0, qRound(*width * pixelsPerWidthUnit)) : defaultColumnWidth;
}

int SheetDisplay::rowHeight(int row) const
{
    // INT_MIN as the second member makes lower_bound land on the entry for this row if there is
    // one.
    auto it = std::lower_bound(m_explicitHeights.begin(), m_explicitHeights.end(), std::pair<int, int>{row, INT_MIN});
    return it != m_explicitHeights.end() && it->first == row ? it->second : defaultRowHeight;
}

QList<std::pair<int, int>> SheetDisplay::otherRowHeights() const
{
    QList<std::pair<int, int>> out;
    // When the common height is the default one, only explicit heights that differ from it need
    // listing.
    if (m_commonRowHeight == defaultRowHeight) {
        for (const auto &[row, height] : m_explicitHeights) {
            if (height != m_commonRowHeight)
                out.append({row, height});
        }
        return out;
    }
    // Rows without a height of their own have the default height, which is not the common one.
    auto next = m_explicitHeights.cbegin();
    // Walks every row with a cursor into the sorted explicit heights, e.g. explicit {(1,h),(3,h)},
    // three rows and common height h lists only row 2, with the default height.
    for (int r = 1; r <= m_rowCount; ++r) {
        if (next != m_explicitHeights.cend() && next->first == r) {
            if (next->second != m_commonRowHeight)
                out.append(*next);
            ++next;
        } else {
            out.append({r, defaultRowHeight});
        }
    }
    return out;
}

QList<std::pair<int, int>> SheetDisplay::otherColumnWidths() const
{
    QList<std::pair<int, int>> out;
    // Runs are clipped to m_columnCount and the loop stops at the first run that reaches it, which
    // relies on runs coming in ascending column order. Widths that round to the default are left
    // out.
    for (const auto &[first, run] : m_sheet.columnRuns()) {
        for (int number = first; number <= std::min(run.last, m_columnCount); ++number) {
            const int w = columnWidth(number);
            if (w != defaultColumnWidth)
                out.append({number, w});
        }
        if (run.last >= m_columnCount)
            break;
    }
    return out;
}

std::optional<MergedRange> SheetDisplay::spanAt(int row, int column) const
{
    // Spans sorted by their top row: only those starting at most m_tallestSpan rows above can
    // reach this row.
    auto end = std::upper_bound(m_spansByTop.begin(), m_spansByTop.end(), row,
                                [this](int r, int index) { return r < m_spans[index].first.row; });
    for (auto it = end; it != m_spansByTop.begin();) {
        --it;
        const MergedRange &span = m_spans[*it];
        // Once a span starts m_tallestSpan rows or more above, neither it nor any earlier one can
        // reach row, e.g. with tallest 3 and row 10, a span starting at row 7 covers at most row
        // 9.
        if (span.first.row <= row - m_tallestSpan)
            break;
        if (span.contains(row, column))
            return span;
    }
    return std::nullopt;
}

QString SheetDisplay::text(int row, int column) const
{
    // Covered cells of a merged range show nothing; the top-left one carries the text for the
    // whole range.
    if (auto span = spanAt(row, column); span && (span->first.row != row || span->first.column != column))
        return QString();
    const Cell *cell = m_sheet.findCell(row, column);
    if (!cell || cell->value.isEmpty())
        return QString();
    if (showsCellPicture(cell->value))
        return pictureText();
    // The number format comes from the cell's cached style look, dated in the workbook's date
    // system.
    return formatCellText(cell->value, formatLook(cell->style).numberFormat, m_workbook.date1904());
}

bool SheetDisplay::isBlank(int row, int column) const
{
    const Cell *cell = m_sheet.findCell(row, column);
    // A cell covered by a merged range is not blank, so overflowing text stops at merged cells.
    return (!cell || cell->value.isEmpty()) && !spanAt(row, column);
}

Qt::Alignment SheetDisplay::overflowAlignment(int row, int column) const
{
    // Only text that is not wrapped and not part of a merged range runs on.
    const Cell *cell = m_sheet.findCell(row, column);
    if (!cell || spanAt(row, column))
        return {};
    const CellValue::Kind kind = cell->value.resolved().kind();
    const bool text = kind == CellValue::Kind::Text || kind == CellValue::Kind::RichText
        || kind == CellValue::Kind::Link || showsCellPicture(cell->value);
    if (!text)
        return {};
    const FormatLook &look = formatLook(cell->style);
    if (look.look.wrap)
        return {};
    // Text with general alignment runs to the right, shown as left-aligned; other text keeps its
    // own horizontal alignment.
    return look.generalAlignment ? Qt::AlignLeft : look.look.alignment & Qt::AlignHorizontal_Mask;
}

SheetDisplay::Overflow SheetDisplay::overflowInto(int row, int column) const
{
    Overflow out;
    // Only blank cells receive text from neighbours.
    if (!isBlank(row, column))
        return out;
    // Looks left up to overflowReach columns; the first non-blank cell decides, and only
    // left-aligned or centred text reaches rightwards into this cell.
    for (int c = column - 1; c >= std::max(1, column - overflowReach); --c) {
        if (isBlank(row, c))
            continue;
        if (overflowAlignment(row, c) & (Qt::AlignLeft | Qt::AlignHCenter))
            out.fromLeft = c;
        break;
    }
    // The rightward search also stops at the sheet's last column; right-aligned or centred text
    // reaches leftwards.
    for (int c = column + 1; c <= std::min(m_columnCount, column + overflowReach); ++c) {
        if (isBlank(row, c))
            continue;
        if (overflowAlignment(row, c) & (Qt::AlignRight | Qt::AlignHCenter))
            out.fromRight = c;
        break;
    }
    return out;
}

const SheetDisplay::FormatLook &SheetDisplay::formatLookAt(int row, int column) const
{
    return formatLook(m_sheet.cellStyle(row, column));
}

BorderLine SheetDisplay::borderLine(const StyleBorderSide &side) const
{
    BorderLine line;
    const QString &s = side.style;
    // No style or "none" returns the default-constructed line.
    if (s.isEmpty() || s == u"none")
        return line;
    line.color = m_palette.resolve(side.color, Qt::black);
    // Thin-like styles are 1 pixel, the medium family and slantDashDot 2, thick and double 3; pen
    // styles not matched below keep the line's default pen.
    line.width = 1;
    if (s == u"medium" || s == u"mediumDashed" || s == u"mediumDashDot" || s == u"mediumDashDotDot"
        || s == u"slantDashDot")
        line.width = 2;
    else if (s == u"thick" || s == u"double")
        line.width = 3;
    line.doubled = s == u"double";
    if (s == u"dotted" || s == u"hair")
        line.pen = Qt::DotLine;
    else if (s == u"dashed" || s == u"mediumDashed")
        line.pen = Qt::DashLine;
    else if (s == u"dashDot" || s == u"mediumDashDot" || s == u"slantDashDot")
        line.pen = Qt::DashDotLine;
    else if (s == u"dashDotDot" || s == u"mediumDashDotDot")
        line.pen = Qt::DashDotDotLine;
    return line;
}

const SheetDisplay::FormatLook &SheetDisplay::formatLook(int formatIndex) const
{
    // Each style index is built once; later calls return the cached entry.
    auto found = m_looks.constFind(formatIndex);
    if (found != m_looks.constEnd())
        return *found;

    const StyleTable &styles = m_workbook.styles();
    const CellStyle style = styles.style(formatIndex);
    FormatLook out;
    out.numberFormat = style.numberFormat;
    // Colours of the sections for positive, negative and zero numbers; formats with
    // conditions ([>100]) choose sections otherwise and keep the font's colour.
    if (style.numberFormat.contains(u'[') && !style.numberFormat.contains(u"[<"_s)
        && !style.numberFormat.contains(u"[>"_s) && !style.numberFormat.contains(u"[="_s)) {
        const QStringList sections = formatSections(style.numberFormat);
        // With fewer than three sections the first one stands in, e.g. "[Red]0;[Blue]0" colours
        // positives red, negatives blue and zero red.
        for (int i = 0; i < 3; ++i)
            out.sectionColors[i] = sectionColor(sections.value(i < sections.size() ? i : 0), m_palette);
    }
    CellLook &look = out.look;
    // A font without name or size takes the sheet's default font family and pixel size.
    look.font = makeFont(style.font, m_defaultFont.families().value(0), m_defaultFont.pixelSize());
    look.textColor = m_palette.resolve(style.font.color, Qt::black);

    const StyleFill &fill = style.fill;
    // A solid fill uses the foreground colour when set, otherwise the background colour.
    if (fill.patternType == u"solid") {
        look.fill = fill.foreground.isSet() ? m_palette.resolve(fill.foreground, QColor())
                                            : m_palette.resolve(fill.background, QColor());
    } else if (!fill.patternType.isEmpty() && fill.patternType != u"none") {
        // Patterned fills draw the pattern in the foreground colour (black if unset) over the
        // background colour.
        look.fill = m_palette.resolve(fill.foreground, Qt::black);
        look.fillPattern = patternOf(fill.patternType);
        look.patternBackground = m_palette.resolve(fill.background, QColor());
    }

    const StyleAlignment &a = style.alignment;
    // Remembered so look() can pick the alignment from the value's kind.
    out.generalAlignment = a.horizontal.isEmpty() || a.horizontal == u"general";
    look.alignment = horizontalOf(a.horizontal) | verticalOf(a.vertical);
    look.wrap = a.wrapText;
    // Indent levels become pixels, e.g. level 2 gives 16.
    look.indent = a.indent * indentStep;

    look.left = borderLine(style.border.left);
    look.right = borderLine(style.border.right);
    look.top = borderLine(style.border.top);
    look.bottom = borderLine(style.border.bottom);
    return *m_looks.insert(formatIndex, out);
}

CellLook SheetDisplay::look(int row, int column) const
{
    int lastRow = row;
    int lastColumn = column;
    // A cell in a merged range takes the look of the range's top-left cell, with its extent used
    // for the borders below.
    if (auto span = spanAt(row, column)) {
        row = span->first.row;
        column = span->first.column;
        lastRow = span->last.row;
        lastColumn = span->last.column;
    }
    const FormatLook &own = formatLookAt(row, column);
    CellLook look = own.look;
    const Cell *cell = m_sheet.findCell(row, column);
    const CellValue value = cell ? cell->value.resolved() : CellValue();
    if (value.kind() == CellValue::Kind::Number || value.kind() == CellValue::Kind::Date) {
        const double number = value.numberValue();
        // Section 0 colours positive numbers, 1 negative and 2 zero.
        const QColor &colour = own.sectionColors[number > 0 ? 0 : number < 0 ? 1 : 2];
        if (colour.isValid())
            look.textColor = colour;
    }
    if (own.generalAlignment) {
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (cell && showsCellPicture(cell->value))
            horizontal = Qt::AlignLeft;
        else if (value.kind() == CellValue::Kind::Number || value.kind() == CellValue::Kind::Date)
            horizontal = Qt::AlignRight;
        else if (value.kind() == CellValue::Kind::Boolean || value.kind() == CellValue::Kind::Error)
            horizontal = Qt::AlignHCenter;
        look.alignment = horizontal | (look.alignment & Qt::AlignVertical_Mask);
    }
    // The right border comes from the span's top-right cell and the bottom border from its
    // bottom-left cell.
    if (lastColumn != column)
        look.right = formatLookAt(row, lastColumn).look.right;
    if (lastRow != row)
        look.bottom = formatLookAt(lastRow, column).look.bottom;
    // Facing sides of adjacent cells are drawn once: the neighbour's left or top side competes
    // with this cell's right or bottom side and the stronger one is kept.
    look.right = stronger(look.right, formatLookAt(row, lastColumn + 1).look.left);
    look.bottom = stronger(look.bottom, formatLookAt(lastRow + 1, column).look.top);
    return look;
}

} // namespace tolvane
