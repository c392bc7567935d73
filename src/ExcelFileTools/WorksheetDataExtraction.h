#pragma once

#include "ExcelFileTools/CellRule.h"
#include "ExcelFileTools/ExtractedRecord.h"
#include "core/text/Error.h"
#include "core/xlsx/model/Workbook.h"

namespace tolvane {

// The check boxes of the worksheet data extraction, all on at first.
struct WorksheetExtractionOptions {
    bool showOrder = true;     // the column "序号"
    bool showSheetName = true; // the column "表名"
    bool onlyVisible = true;   // skip hidden and very hidden sheets
};

// The value of the cell at `address` of a sheet: the bytes of the in-cell picture that a
// formula's cached result names, else the cell's value (a covered cell gives its master's).
// An address outside the grid gives the empty value.
ExtractedValue extractCellValue(const Workbook &workbook, const Worksheet &sheet, const QString &address);

// One record per sheet taken, in tab order: "序号" (1, 2, … over the sheets taken), one entry
// per rule, "表名".
QList<ExtractedRecord> extractWorksheetRecords(const Workbook &workbook, const QList<CellRule> &rules,
                                               const WorksheetExtractionOptions &options);

// The number of columns of the result: "序号", the rule titles, "表名" (a title met twice is one
// column).
qsizetype worksheetExtractionColumns(const QList<CellRule> &rules, const WorksheetExtractionOptions &options);

// The result workbook of the records; fails when no sheet is taken, or, before anything is
// read, when the result would have more columns than a sheet holds (tooManyColumnsText).
Result<QByteArray> buildWorksheetExtraction(const Workbook &workbook, const QList<CellRule> &rules,
                                            const WorksheetExtractionOptions &options);

// The message of a build that found no sheet to take.
QString noSheetTakenMessage();

} // namespace tolvane
