#pragma once

#include "core/table/PastedTable.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvane {

class Worksheet;

// The column of the pasted table that names the sheet a row fills.
inline constexpr QStringView kSheetNameColumn = u"表名";
// The print area every sheet gets when the template has none.
inline constexpr QStringView kDefaultPrintArea = u"$A$1:$G$20";
// The height given to a row for which the template has no height.
inline constexpr double kFallbackRowHeight = 9.0;
// The columns whose widths the template passes on (1 to this).
inline constexpr int kMeasuredColumns = 255;

// A cell of the template sheet that holds at least one placeholder.
struct TemplateCell {
    QString address; // A1 form (an array formula's range as written)
    QString content; // the displayed text, or a formula's text without "="
};

// What the template sheet passes on to the other sheets.
struct TemplateMeasurements {
    // Heights of the rows that have values, in row order; none for a row without its own.
    QList<std::optional<double>> rowHeights;
    // Widths of columns 1 to 255; 0 for a column without its own.
    QList<double> columnWidths;
    // The print area without sheet name, or $A$1:$G$20 when the template has none.
    QString printArea;
};

// Options of fillWorkbookTemplate.
struct WorkbookTemplateOptions {
    bool sameCellSize = true;  // every sheet gets the template's row heights and column widths
    bool samePrintArea = true; // every sheet gets the template's print area
    bool hideUnchanged = true; // hide sheets no row fills, show the ones a row fills
};

// Rows whose "表名" gave no sheet, with the reason.
struct SheetNameProblem {
    QList<int> rows; // data rows of the pasted table, counted from 1
    QString name;    // the "表名" as pasted
    QString reason;  // the sheet-name rule that refused it
};

// What fillWorkbookTemplate made.
struct WorkbookTemplateResult {
    QByteArray bytes;                     // the result workbook
    int changedCount = 0;                 // sheets filled from a row
    QList<SheetNameProblem> refusedNames; // rows that got no sheet of their own
};

// The template cells among `listCellContents` entries ("<address>=<content>"): the address
// before the first "=", the content after it with one leading apostrophe dropped, kept when
// the content holds a placeholder; in the order given.
QList<TemplateCell> templateCells(const QStringList &cellContents);

// The row heights, column widths and print area of the template sheet.
TemplateMeasurements measureTemplate(const Worksheet &sheet);

// A row's value under a placeholder name: its cell under that title, its search key under
// "关键词", its surplus cells (joined by ",") under "__parsed_extra"; none when absent.
std::optional<QString> recordValue(const PastedTable &table, qsizetype row, const QString &name);

// Fills the first sheet of the template workbook once per row of `records`: each row fills
// the sheet named by its "表名" (a copy of the template, without anchored pictures, when no
// sheet has that name), with every placeholder replaced by the row's values. Rows whose
// "表名" the sheet-name rules refuse get no sheet and are listed; the others are still made.
// Fails when the template does not load or the result cannot be saved.
Result<WorkbookTemplateResult> fillWorkbookTemplate(const QByteArray &templateBytes, const PastedTable &records,
                                                    const WorkbookTemplateOptions &options = {});

// One line for the user: which rows, which name and which rule.
QString describeProblem(const SheetNameProblem &problem);

} // namespace tolvane
