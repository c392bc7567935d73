/*
 * Converts between sheets and records, and lists a sheet's cell contents. Each byte-level entry
 * point opens the archive once and tries a streaming reader (SheetRecordReader or
 * SheetCellReader). If that reader declines, the full workbook is loaded and its first sheet is
 * read through the sheet-level functions. Those functions limit their work to usedRange and render
 * displayed text with formatCellText, using the style's number format code and the workbook's 1904
 * flag. recordsToWorkbook goes the other way: it builds a Workbook with one sheet per entry,
 * titles in row 1 and records from row 2, then saves it.
 */
#include "core/xlsx/records/TableRecords.h"

#include "core/xlsx/model/FormulaText.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/display/NumberText.h"
#include "core/xlsx/records/CellListing.h"
#include "core/xlsx/records/RecordBuilder.h"
#include "core/xlsx/records/SheetCellReader.h"
#include "core/xlsx/records/SheetRecordReader.h"
#include "core/xlsx/package/SheetDataWriter.h"
#include "core/xlsx/package/WorkbookReader.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xml/XmlUtil.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The number format code that a cell's own format gives.
QString formatCodeOf(const Workbook &workbook, int style)
{
    const StyleTable &styles = workbook.styles();
    return styles.numberFormatCode(styles.cellFormats.value(style).numberFormatId);
}

// The text shown for a stored cell under its number format.
QString displayedText(const Workbook &workbook, const Cell &cell)
{
    return formatCellText(cell.value, formatCodeOf(workbook, cell.style), workbook.date1904());
}

const Worksheet *firstSheet(const Workbook &workbook)
{
    const QList<Worksheet *> sheets = workbook.sheetsInOrder();
    return sheets.isEmpty() ? nullptr : sheets.first();
}

} // namespace

std::optional<MergedRange> usedRange(const Worksheet &sheet)
{
    // Any dimension that fails to parse falls through to the cell span.
    if (!sheet.dimensionAsRead().isEmpty()) {
        if (auto range = MergedRange::parse(sheet.dimensionAsRead())) {
            // Some producers record a dimension that misses their data (a bare "A1" for a
            // whole table): a value outside it means the dimension is wrong, and the cells
            // themselves give the range.
            bool missesValues = false;
            // Every row is scanned, not only those inside the range; empty cells outside the
            // dimension do not count. For example, a dimension of "A1" with a value at B3 gives
            // the cell span instead.
            for (const auto &[number, row] : sheet.rows()) {
                for (const Cell &cell : row.cells) {
                    if (!cell.value.isEmpty() && !range->contains(number, cell.column)) {
                        missesValues = true;
                        break;
                    }
                }
                if (missesValues)
                    break;
            }
            if (!missesValues)
                return range;
        }
    }
    return sheet.cellSpan();
}

QList<TableRecord> readRecords(const Worksheet &sheet)
{
    const Workbook *workbook = sheet.workbook();
    const std::optional<MergedRange> range = usedRange(sheet);
    // No records when the sheet has no workbook, otherSheetPart() is set, or there is no used
    // range.
    if (!workbook || sheet.otherSheetPart() || !range)
        return {};
    RecordBuilder builder(range->first.row, range->last.row, range->first.column, range->last.column);
    const auto &rows = sheet.rows();
    // The row map is ordered by row number, so lower_bound starts at the range's top row and the
    // loop stops past its bottom row.
    for (auto it = rows.lower_bound(range->first.row); it != rows.end() && it->first <= range->last.row; ++it) {
        builder.beginRow(it->first);
        for (const Cell &cell : it->second.cells)
            builder.cell(cell.column, cell.style, cell.value.resolved(), cell.value.kind() == CellValue::Kind::Formula);
        builder.endRow();
    }
    // The callback lets RecordBuilder turn a value into text under a style's number format, with
    // the workbook's date system.
    return builder.finish([workbook](const CellValue &value, int style) {
        return formatCellText(value, formatCodeOf(*workbook, style), workbook->date1904());
    });
}

Result<QList<TableRecord>> readRecords(const QByteArray &bytes)
{
    // The archive is read once. Most packages are read straight from their parts; the full
    // reader takes the rest and gives the error for packages that cannot be read.
    auto archive = WorkbookReader::openPackage(bytes);
    if (!archive)
        return std::unexpected(archive.error());
    // An empty optional means the streaming reader left this package to the full reader below.
    if (auto records = SheetRecordReader::read(*archive))
        return std::move(*records);
    auto workbook = WorkbookReader::read(std::move(*archive), LoadOptions{true});
    if (!workbook)
        return std::unexpected(workbook.error());
    const Worksheet *sheet = firstSheet(*workbook);
    // A workbook without sheets gives an empty list, not an error.
    return sheet ? readRecords(*sheet) : QList<TableRecord>();
}

// Merges the titles of all records in order of first appearance. For example, {a, b} followed by
// {b, c} gives a, b, c.
QStringList recordTitles(const QList<TableRecord> &records)
{
    QStringList titles;
    QSet<QString> seen;
    const QString *lastTitles = nullptr; // records read from one sheet share their titles
    qsizetype lastSize = 0;
    for (const TableRecord &record : records) {
        // Consecutive records sharing one titles buffer of the same size have already been merged,
        // so the set lookups are skipped for them.
        if (lastTitles && record.titles().constData() == lastTitles && record.size() == lastSize)
            continue;
        lastTitles = record.titles().constData();
        lastSize = record.size();
        for (const QString &title : record.titles()) {
            if (!seen.contains(title)) {
                seen.insert(title);
                titles.append(title);
            }
        }
    }
    return titles;
}

Result<QByteArray> recordsToWorkbook(const QList<RecordSheet> &sheets, bool compressed)
{
    // An empty list fails before any workbook is built.
    if (sheets.isEmpty())
        return fail(QStringLiteral("没有可写入工作簿的工作表"));
    Workbook workbook;
    // Plain sheets: the default font does not depend on a theme the package does not have.
    workbook.styles().fonts[0].scheme.clear();
    // The date format is added lazily, at most once. It is a copy of format 0 with the number
    // format switched, and its index is cached in dateStyle so later dates reuse it.
    int dateStyle = -1;
    auto dateStyleIndex = [&] {
        if (dateStyle < 0) {
            CellFormatRecord record = workbook.styles().cellFormats.first();
            record.numberFormatId = 14; // built-in short date
            record.applyGiven |= CellFormatRecord::ApplyNumberFormat;
            record.applyValues |= CellFormatRecord::ApplyNumberFormat;
            workbook.styles().cellFormats.append(record);
            workbook.styles().invalidate();
            dateStyle = int(workbook.styles().cellFormats.size() - 1);
        }
        return dateStyle;
    };

    for (const RecordSheet &entry : sheets) {
        auto added = workbook.addSheet(CellValue::text(entry.name));
        if (!added)
            return fail(QStringLiteral("工作表名称“%1”不可用：%2").arg(entry.name, added.error().message));
        Worksheet &sheet = **added;
        // Builds the error for an over-long text, naming the sheet and the cell address.
        auto tooLong = [&](int row, int column) {
            return fail(QStringLiteral("工作表“%1”的单元格 %2 的文本超过 %3 个字符，无法写入工作簿")
                            .arg(sheet.name(), CellAddress{row, column}.toString())
                            .arg(SheetDataWriter::maxTextLength));
        };

        QStringList titles;
        QHash<QString, int> columnOf; // title → column
        QList<int> columns;           // columns of the last record's titles, by position
        const QString *lastTitles = nullptr;
        qsizetype lastSize = 0;
        // Incremented before each record, so the first record lands in row 2, below the titles. A
        // record with no cells still uses up its row, leaving it blank.
        int rowNumber = 1;
        for (const TableRecord &record : entry.records) {
            ++rowNumber;
            // The title-to-column mapping is rebuilt only when the titles buffer or its size
            // changes, so records sharing titles pay for it once.
            if (!lastTitles || record.titles().constData() != lastTitles || record.size() != lastSize) {
                lastTitles = record.titles().constData();
                lastSize = record.size();
                columns.clear();
                for (const QString &title : record.titles()) {
                    auto found = columnOf.constFind(title);
                    if (found == columnOf.constEnd()) {
                        if (titles.size() >= CellAddress::maxColumn)
                            return fail(QStringLiteral("工作表“%1”的列数超过 %2 列，无法写入工作簿")
                                            .arg(sheet.name())
                                            .arg(CellAddress::maxColumn));
                        titles.append(title);
                        // Columns are 1-based in order of first appearance. For example, {a, b}
                        // maps a→1 and b→2; a later {b, c} gives columns {2, 3}.
                        found = columnOf.insert(title, int(titles.size()));
                    }
                    columns.append(*found);
                }
            }
            std::vector<Cell> cells;
            cells.reserve(size_t(record.size()));
            bool sorted = true;
            for (qsizetype i = 0; i < record.size(); ++i) {
                const CellValue &value = record.valueAt(i);
                const int column = columns[i];
                Cell cell{column};
                switch (value.kind()) {
                // The empty value writes no cell at all.
                case CellValue::Kind::Empty: continue;
                case CellValue::Kind::Number:
                    if (!std::isfinite(value.numberValue()))
                        return fail(QStringLiteral("工作表“%1”的单元格 %2 的数值无法写入工作簿")
                                        .arg(sheet.name(), CellAddress{rowNumber, column}.toString()));
                    cell.value = value;
                    break;
                case CellValue::Kind::Date:
                    if (!std::isfinite(value.numberValue()))
                        return fail(QStringLiteral("工作表“%1”的单元格 %2 的日期无法写入工作簿")
                                        .arg(sheet.name(), CellAddress{rowNumber, column}.toString()));
                    // A date is stored as its serial number and gets the short-date style.
                    cell.value = CellValue::number(value.numberValue());
                    cell.style = dateStyleIndex();
                    break;
                case CellValue::Kind::Text:
                case CellValue::Kind::RichText:
                case CellValue::Kind::Link:
                    if (value.plainText().size() > SheetDataWriter::maxTextLength)
                        return tooLong(rowNumber, column);
                    // Rich text and links are written as plain text; the length limit was checked
                    // on that plain text.
                    cell.value = value.kind() == CellValue::Kind::Text ? value : CellValue::text(value.plainText());
                    break;
                default: cell.value = value; break;
                }
                // A record whose titles do not map to rising columns, such as {b, a} after a→1 and
                // b→2, or a repeated title, needs the sort below.
                if (!cells.empty() && cells.back().column >= column)
                    sorted = false;
                cells.push_back(std::move(cell));
            }
            // A row with no cells is never created.
            if (cells.empty())
                continue;
            if (!sorted) {
                // A title given twice in one record keeps its last value.
                std::stable_sort(cells.begin(), cells.end(),
                                 [](const Cell &a, const Cell &b) { return a.column < b.column; });
                // stable_sort keeps record order among cells of equal column, so keeping the last
                // of each run keeps the later value.
                std::vector<Cell> distinct;
                distinct.reserve(cells.size());
                for (Cell &cell : cells) {
                    if (!distinct.empty() && distinct.back().column == cell.column)
                        distinct.back() = std::move(cell);
                    else
                        distinct.push_back(std::move(cell));
                }
                cells = std::move(distinct);
            }
            // Assigning replaces the row's cells, which are by now strictly ascending by column.
            sheet.rowAt(rowNumber).cells = std::move(cells);
        }
        // The title row is written after all records because the list of titles grows while the
        // records are read.
        if (!titles.isEmpty()) {
            Row &titleRow = sheet.rowAt(1);
            titleRow.cells.reserve(size_t(titles.size()));
            for (qsizetype i = 0; i < titles.size(); ++i) {
                if (titles[i].size() > SheetDataWriter::maxTextLength)
                    return tooLong(1, int(i + 1));
                Cell cell{int(i + 1)};
                cell.value = CellValue::text(titles[i]);
                titleRow.cells.push_back(std::move(cell));
            }
        }
    }
    SaveOptions options;
    options.compressed = compressed;
    return saveWorkbook(workbook, options);
}

QStringList listCellContents(const Worksheet &sheet)
{
    const Workbook *workbook = sheet.workbook();
    const std::optional<MergedRange> range = usedRange(sheet);
    if (!workbook || sheet.otherSheetPart() || !range)
        return {};
    const int top = range->first.row, bottom = range->last.row;
    const int left = range->first.column, right = range->last.column;

    QStringList entries;
    // Each entry is collected into the list. The second callback renders displayed text under the
    // cell's number format.
    CellListing listing([&entries](const QString &entry) { entries.append(entry); },
                        [workbook](const CellValue &value, int style) {
                            return formatCellText(value, formatCodeOf(*workbook, style), workbook->date1904());
                        });
    // Shared formulas keep their text on the first cell of the group only.
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            const CellValue &v = cell.value;
            if (v.kind() == CellValue::Kind::Formula && v.formulaShare() == FormulaShare::Shared
                && !v.formulaText().isEmpty())
                listing.addSharedMaster(v.formulaSharedIndex(), v.formulaText(), number, cell.column);
        }
    }
    const auto &rows = sheet.rows();
    for (auto it = rows.lower_bound(top); it != rows.end() && it->first <= bottom; ++it) {
        for (const Cell &cell : it->second.cells) {
            if (cell.column < left)
                continue;
            // The break relies on a row's cells being in ascending column order.
            if (cell.column > right)
                break;
            listing.cell(it->first, cell.column, cell.style, cell.value);
        }
    }
    return entries;
}

Result<QStringList> listCellContents(const QByteArray &bytes)
{
    QStringList entries;
    // The sink's UTF-8 entries are decoded back into QStrings.
    auto listed =
        listCellContents(bytes, [&entries](QByteArrayView entry) { entries.append(QString::fromUtf8(entry)); });
    if (!listed)
        return std::unexpected(listed.error());
    return entries;
}

Result<void> listCellContents(const QByteArray &bytes, const std::function<void(QByteArrayView entry)> &sink)
{
    // The archive is read once. Most sheets are listed straight from their part, cell by cell,
    // without the model; the full reader takes the rest and gives the error for packages that
    // cannot be read.
    auto archive = WorkbookReader::openPackage(bytes);
    if (!archive)
        return std::unexpected(archive.error());
    // A false result hands the package to the full reader below.
    if (SheetCellReader::read(*archive, sink))
        return {};
    auto workbook = WorkbookReader::read(std::move(*archive), LoadOptions{true});
    if (!workbook)
        return std::unexpected(workbook.error());
    // A workbook without sheets succeeds and sends nothing.
    if (const Worksheet *sheet = firstSheet(*workbook)) {
        for (const QString &entry : listCellContents(*sheet))
            sink(entry.toUtf8());
    }
    return {};
}

} // namespace tolvane
