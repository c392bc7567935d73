/*
 * Fills a workbook template: the first sheet is the template, and each data row, by its sheet-name
 * column, fills a sheet of that name, which is made as a copy of the template if the workbook
 * lacked it. The template's placeholder cells are read once, and for every filled sheet each one
 * is rewritten with that row's values at the same address. Rows that get no sheet are collected in
 * a ProblemList and returned with the saved bytes. Options can also hide sheets no row fills and
 * copy the template's print area and cell sizes onto every sheet but the template.
 */
#include "TemplateGenerators/WorkbookTemplate.h"

#include "TemplateGenerators/Placeholders.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "core/xlsx/records/TableRecords.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The name a sheet gets for a "表名": names longer than 31 characters are cut, as when the
// sheet is made, so that the row still finds its sheet.
QString nameAsUsed(QString name)
{
    if (name.size() > 31) {
        name.truncate(31);
        // Cutting between a surrogate pair would leave half a character, so the high surrogate
        // goes too and the name keeps 30 units.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

// Collects refused rows, one entry per name and reason, in order of first appearance.
class ProblemList {
public:
    void add(int row, const QString &name, const QString &reason)
    {
        // The NUL separator keeps pairs apart that would join to the same text, such as "ab"+"c"
        // and "a"+"bc".
        const QString key = name + QChar(0) + reason;
        auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            m_problems[*found].rows.append(row);
            return;
        }
        m_index.insert(key, m_problems.size());
        m_problems.append({{row}, name, reason});
    }
    // Moves the list out, so the object holds no problems afterwards.
    QList<SheetNameProblem> take() { return std::move(m_problems); }

private:
    QList<SheetNameProblem> m_problems;
    QHash<QString, qsizetype> m_index;
};

// Writes the row's values into the template cells' addresses of `sheet`.
void fillSheet(Worksheet &sheet, const QList<TemplateCell> &cells, const PastedTable &records, qsizetype row)
{
    const auto valueOf = [&](const QString &name) -> std::optional<QString> { return recordValue(records, row, name); };
    for (const TemplateCell &cell : cells) {
        // An array formula is listed by its range; its text lives in the range's first cell.
        const QStringView address = QStringView(cell.address).left(cell.address.indexOf(u':'));
        // filledCellValue makes a purely numeric result a number, so "007" is stored as 7 but a
        // 16-digit ID stays text.
        sheet.setCellValue(address, filledCellValue(fillPlaceholders(cell.content, valueOf)));
    }
}

// Gives the sheet the template's row heights and column widths.
void applySizes(Worksheet &sheet, const TemplateMeasurements &m)
{
    const QList<int> rows = sheet.rowsWithValues();
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // The k-th row with values takes the template's k-th row height; rows beyond the
        // template's get kFallbackRowHeight.
        const std::optional<double> height = k < m.rowHeights.size() ? m.rowHeights[k] : std::nullopt;
        sheet.setRowHeight(rows[k], height.value_or(kFallbackRowHeight));
    }
    // Widths the template lacked were measured as 0.0 and are set as such.
    for (qsizetype c = 0; c < m.columnWidths.size(); ++c)
        sheet.setColumnWidth(int(c + 1), m.columnWidths[c]);
}

} // namespace

QList<TemplateCell> templateCells(const QStringList &cellContents)
{
    QList<TemplateCell> cells;
    for (const QString &entry : cellContents) {
        // Entries read "address=content"; splitting at the first "=" lets the content hold "="
        // too.
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        QString content = entry.mid(eq + 1);
        // A leading apostrophe only marks the cell as text, so it is not part of the content.
        if (content.startsWith(u'\''))
            content.remove(0, 1);
        if (hasPlaceholder(content))
            cells.append({entry.left(eq), content});
    }
    return cells;
}

TemplateMeasurements measureTemplate(const Worksheet &sheet)
{
    TemplateMeasurements m;
    for (int row : sheet.rowsWithValues())
        m.rowHeights.append(sheet.rowHeight(row));
    m.columnWidths.reserve(kMeasuredColumns);
    for (int c = 1; c <= kMeasuredColumns; ++c)
        m.columnWidths.append(sheet.columnWidth(c).value_or(0.0));
    m.printArea = sheet.printArea().isEmpty() ? kDefaultPrintArea.toString() : sheet.printArea();
    return m;
}

std::optional<QString> recordValue(const PastedTable &table, qsizetype row, const QString &name)
{
    if (row < 0 || row >= qsizetype(table.rows.size()))
        return std::nullopt;
    // The key entry is tested before the columns and shadows a column of that name; the extra
    // entry is tested after and yields to one.
    if (name == kKeyEntry)
        return table.key(row).toString();
    if (table.columnIndex(name) >= 0)
        return table.value(row, name);
    if (name == kExtraEntry) {
        const QStringList extra = table.rows[size_t(row)].extra();
        // No extra values give no value, which fillPlaceholders prints as "".
        return extra.isEmpty() ? std::nullopt : std::optional<QString>(extra.join(u','));
    }
    return std::nullopt;
}

Result<WorkbookTemplateResult> fillWorkbookTemplate(const QByteArray &templateBytes, const PastedTable &records,
                                                    const WorkbookTemplateOptions &options)
{
    Result<Workbook> loaded = loadWorkbook(templateBytes);
    if (!loaded)
        return std::unexpected(loaded.error());
    Workbook &workbook = *loaded;
    // The list before copying, so only sheets present when loaded count as already named.
    const QList<Worksheet *> asLoaded = workbook.sheetsInOrder();
    if (asLoaded.isEmpty())
        return fail(u"工作簿中没有工作表"_s);
    Worksheet *const templateSheet = asLoaded.front();
    const QList<TemplateCell> cells = templateCells(listCellContents(*templateSheet));
    const TemplateMeasurements measured = measureTemplate(*templateSheet);

    QSet<QString> loadedNames;
    for (const Worksheet *sheet : asLoaded)
        loadedNames.insert(sheet->name());

    // Each row's sheet name; a table without the column names no sheet at all.
    const qsizetype rowCount = qsizetype(records.rows.size());
    const bool hasNameColumn = records.columnIndex(kSheetNameColumn) >= 0;
    QStringList names;
    names.reserve(rowCount);
    for (qsizetype r = 0; r < rowCount; ++r)
        names.append(records.value(r, kSheetNameColumn).value_or(QString()));

    // New sheets: one copy of the template per row whose name no sheet had when loaded.
    ProblemList problems;
    QHash<QString, qsizetype> madeBy; // name as used → the row whose copy carries it
    for (qsizetype r = 0; r < rowCount && hasNameColumn; ++r) {
        // Compared by the cut name, so two names that agree in their first 31 characters share one
        // sheet.
        const QString used = nameAsUsed(names[r]);
        if (loadedNames.contains(used))
            continue;
        if (auto earlier = madeBy.constFind(used); earlier != madeBy.constEnd()) {
            // A later row with the same name makes no second copy; the sheet is filled from the
            // earlier row only.
            problems.add(int(r + 1), names[r], u"与第 %1 行数据的表名相同，只按第 %1 行填写"_s.arg(*earlier + 1));
            continue;
        }
        auto copy = copySheet(workbook, *templateSheet, CellValue::text(names[r]), false);
        if (!copy) {
            problems.add(int(r + 1), names[r], copy.error().message);
            continue;
        }
        // Keyed by the name the copy actually got.
        madeBy.insert((*copy)->name(), r);
    }
    if (!hasNameColumn && rowCount > 0) {
        // Every row gets the same empty name and reason, so ProblemList merges them into one entry
        // listing all rows.
        for (qsizetype r = 0; r < rowCount; ++r)
            problems.add(int(r + 1), QString(), u"表格数据没有“表名”列"_s);
    }

    // The first row that names each sheet fills it.
    QHash<QString, qsizetype> firstRowFor;
    for (qsizetype r = 0; r < rowCount && hasNameColumn; ++r) {
        const QString used = nameAsUsed(names[r]);
        if (!firstRowFor.contains(used))
            firstRowFor.insert(used, r);
    }

    WorkbookTemplateResult result;
    // Read again so the new copies are included; the template sheet itself is never filled, hidden
    // or resized.
    for (Worksheet *sheet : workbook.sheetsInOrder()) {
        if (sheet == templateSheet)
            continue;
        auto row = firstRowFor.constFind(sheet->name());
        if (row != firstRowFor.constEnd()) {
            ++result.changedCount;
            fillSheet(*sheet, cells, records, *row);
            // A filled sheet is shown even if it was hidden; unfilled sheets are hidden only when
            // visible, so other states are left as they were.
            if (options.hideUnchanged)
                sheet->setState(SheetState::Visible);
        } else if (options.hideUnchanged && sheet->state() == SheetState::Visible) {
            sheet->setState(SheetState::Hidden);
        }
        if (options.samePrintArea)
            sheet->setPrintArea(measured.printArea);
        if (options.sameCellSize)
            applySizes(*sheet, measured);
    }

    Result<QByteArray> saved = saveWorkbook(workbook);
    if (!saved)
        return std::unexpected(saved.error());
    result.bytes = std::move(*saved);
    result.refusedNames = problems.take();
    return result;
}

QString describeProblem(const SheetNameProblem &problem)
{
    constexpr qsizetype shown = 10;
    QStringList rows;
    for (qsizetype i = 0; i < problem.rows.size() && i < shown; ++i)
        rows.append(QString::number(problem.rows[i]));
    // With 12 rows this reads "第 1、…、10 行等 12 行": ten rows shown, then the total.
    QString which = u"第 "_s + rows.join(u'、') + u" 行"_s;
    if (problem.rows.size() > shown)
        which += u"等 %1 行"_s.arg(problem.rows.size());
    if (problem.name.isEmpty())
        return u"%1数据未生成工作表：%2"_s.arg(which, problem.reason);
    return u"%1数据的表名“%2”未生成工作表：%3"_s.arg(which, problem.name, problem.reason);
}

} // namespace tolvane
