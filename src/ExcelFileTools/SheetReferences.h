#pragma once

#include "core/xlsx/model/Workbook.h"

#include <QStringList>

namespace tolvane {

// The sheet names a formula refers to (Sheet2!A1, 'My Sheet'!A1, both ends of Sheet1:Sheet3!A1),
// in order of appearance, quotes removed. Text in double quotes, structured references and
// references into other workbooks ([1]Sheet1!A1) give none.
QStringList sheetReferences(QStringView formula);

// The formula with every reference to the sheet `oldName` (ignoring letter case) turned into
// one to `newName`, quoted; the rest of the text unchanged.
QString renameSheetInFormula(const QString &formula, const QString &oldName, const QString &newName);

// Makes the defined names and cell formulas of a workbook that refer to `oldName` refer to
// `newName`, as a spreadsheet program does when a sheet is renamed.
void renameSheetReferences(Workbook &workbook, const QString &oldName, const QString &newName);

// True when a formula refers to a sheet that `workbook` does not hold (names compared ignoring
// letter case).
bool refersToMissingSheet(QStringView formula, const Workbook &workbook);

// A formula that refers to a sheet that is not in its workbook and that has no cached result
// to show instead (files written by scripts often hold none): it is kept as written.
struct KeptFormula {
    int row = 0;
    int column = 0;
    CellValue value;     // the formula as it stood
    QStringList missing; // the sheets it names that are not there, as written
};

// What freezing the formulas of one sheet did.
struct FrozenSheet {
    QString sheetName;
    int frozen = 0;          // formulas replaced by their shown value
    QList<KeptFormula> kept; // formulas kept as written, in row order
};

// Replaces every formula that refers to a sheet the workbook does not hold by its cached result,
// so that a workbook cut out of a larger one shows what its sheets showed and points nowhere.
// Whole shared-formula groups are replaced together. A formula with no cached result keeps its
// text (a follower of a shared group gets the group's text moved to its own cell), so that
// nothing the file held is lost. Gives, per sheet where anything was kept, what was done.
QList<FrozenSheet> freezeFormulasOfMissingSheets(Workbook &workbook);

// Replaces by its cached result every formula of `sheet` that refers to a sheet whose name is
// not in `kept` (ignoring letter case); used before the other sheets are removed, so that what
// the sheet showed survives whatever removal does to such references. Formulas without a cached
// result are kept as freezeFormulasOfMissingSheets keeps them; the caller puts them back after
// the removal (restoreKeptFormulas).
FrozenSheet freezeFormulasOutside(Worksheet &sheet, const QStringList &kept);

// Writes the kept formulas back into `sheet` as they stood.
void restoreKeptFormulas(Worksheet &sheet, const QList<KeptFormula> &kept);

// The warning for formulas kept as written: which cells of which sheet refer to sheets that are
// not in the file. Empty when nothing was kept.
QString keptFormulasWarning(const FrozenSheet &sheet);
// The warnings of several sheets, one per sheet where formulas were kept.
QStringList keptFormulasWarnings(const QList<FrozenSheet> &sheets);

// Removes the defined names whose formula refers to a sheet the workbook does not hold.
void dropNamesOfMissingSheets(Workbook &workbook);

// Gives `copy` the sheet-local defined names (print titles, filter ranges, ...) that `source`
// has in its workbook, unless `copy` already has a local name of that name. Both sheets carry
// the same name, so the names' formulas stay right.
void carryLocalNames(Worksheet &copy, const Worksheet &source);

} // namespace tolvane
