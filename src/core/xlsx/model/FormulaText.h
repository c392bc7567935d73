#pragma once

#include <QString>

namespace tolvane {

// Moves the relative A1 references of a formula by (rows, columns), as a spreadsheet does
// when a formula is filled from one cell to another; $-anchored parts stay. Text in double
// quotes is left alone. References pushed off the sheet become #REF!.
QString translateFormula(const QString &formula, int rows, int columns);

} // namespace tolvane
