/*
 * Turns each sheet of a workbook into one record of cell values and builds a result workbook from
 * those records. buildWorksheetExtraction first counts the result's columns from the rules and
 * options alone. It then has extractWorksheetRecords walk the sheets in tab order, calling
 * extractCellValue once per rule for each sheet taken. standalone detaches shared formulas, so a
 * copied value does not depend on cells that are not copied with it.
 */
#include "ExcelFileTools/WorksheetDataExtraction.h"

#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "ExcelFileTools/WorkbookToolTexts.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The value as it can stand in another workbook: a formula keeps its text and cached result
// but no longer shares its text with cells it was copied beside.
CellValue standalone(const CellValue &value)
{
    // A value that is not a formula, or a formula outside any share, is already usable as it is.
    if (value.kind() != CellValue::Kind::Formula || value.formulaShare() == FormulaShare::None)
        return value;
    if (value.formulaText().isEmpty())
        return value.formulaResult(); // a cell that only follows a shared formula keeps its result
    // Only the text and cached result are carried over, so the share's own attributes are dropped.
    return CellValue::formula(value.formulaText(), value.formulaResult());
}

} // namespace

ExtractedValue extractCellValue(const Workbook &workbook, const Worksheet &sheet, const QString &address)
{
    const std::optional<CellAddress> at = CellAddress::parse(address);
    // An address that does not parse gives an empty value rather than a failure.
    if (!at)
        return ExtractedValue::of(CellValue());
    const CellValue value = sheet.cellValue(at->row, at->column);
    if (value.kind() == CellValue::Kind::Formula) {
        // When readCellImage finds a picture for the cached result's plain text, the picture's
        // bytes replace the formula.
        if (auto image = readCellImage(workbook, value.formulaResult().plainText()))
            return ExtractedValue::ofPicture(image->bytes);
    }
    return ExtractedValue::of(standalone(value));
}

QList<ExtractedRecord> extractWorksheetRecords(const Workbook &workbook, const QList<CellRule> &rules,
                                               const WorksheetExtractionOptions &options)
{
    QList<ExtractedRecord> records;
    // n counts only the sheets taken, so skipped sheets leave no gap: Visible, Hidden, Visible are
    // numbered 1 and 2.
    int n = 1;
    for (const Worksheet *sheet : workbook.sheetsInOrder()) {
        if (options.onlyVisible && sheet->state() != SheetState::Visible)
            continue;
        ExtractedRecord record;
        // Entries go in the order "序号", then one entry per rule in rule order, then "表名".
        if (options.showOrder)
            record.entries.append({u"序号"_s, ExtractedValue::of(CellValue::number(n))});
        for (const CellRule &rule : rules)
            record.entries.append({rule.title, extractCellValue(workbook, *sheet, rule.cell)});
        if (options.showSheetName)
            record.entries.append({u"表名"_s, ExtractedValue::of(CellValue::text(sheet->name()))});
        ++n;
        records.append(std::move(record));
    }
    return records;
}

QString noSheetTakenMessage()
{
    return u"没有可提取的工作表（所有工作表均已隐藏）"_s;
}

qsizetype worksheetExtractionColumns(const QList<CellRule> &rules, const WorksheetExtractionOptions &options)
{
    // The rule titles and the optional fixed columns are passed to extractionColumnCount
    // separately.
    QStringList titles, fixed;
    titles.reserve(rules.size());
    for (const CellRule &r : rules)
        titles << r.title;
    if (options.showOrder)
        fixed << u"序号"_s;
    if (options.showSheetName)
        fixed << u"表名"_s;
    return extractionColumnCount(titles, fixed);
}

Result<QByteArray> buildWorksheetExtraction(const Workbook &workbook, const QList<CellRule> &rules,
                                            const WorksheetExtractionOptions &options)
{
    // The width check runs first, so a rule set that is too wide fails before any cell is read.
    if (const qsizetype columns = worksheetExtractionColumns(rules, options); columns > maxResultColumns)
        return fail(tooManyColumnsText(columns, rules.size()));
    const QList<ExtractedRecord> records = extractWorksheetRecords(workbook, rules, options);
    // The list is empty when no sheet was taken, for example when every sheet is hidden and only
    // visible ones are wanted.
    if (records.isEmpty())
        return fail(noSheetTakenMessage());
    return extractedRecordsToWorkbook(records);
}

} // namespace tolvane
