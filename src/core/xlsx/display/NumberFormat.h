#pragma once

#include "core/xlsx/model/CellValue.h"

#include <QDateTime>
#include <QString>

namespace tolvane {

// Number format helpers: built-in codes, date detection, serial day numbers and the text a
// spreadsheet program displays for a value under a format code.
namespace NumberFormat {

// The code of a built-in number format id (0-58, the Chinese locale's codes for the
// locale-dependent ids), or an empty text when `id` is no built-in.
QString builtinCode(int id);
// The built-in id whose code is exactly `code`, or -1.
int builtinId(const QString &code);
// True when the code formats numbers as dates or times.
bool isDateCode(const QString &code);
// The serial day number of a date-time (1900 system from 1899-12-30, 1904 system from 1904-01-01).
double toSerial(const QDateTime &dateTime, bool date1904 = false);
// The date-time of a serial day number, to the millisecond.
QDateTime fromSerial(double serial, bool date1904 = false);

} // namespace NumberFormat

// The text a spreadsheet program shows for `value` under the number format `code`: numbers,
// percentages, fractions, scientific, currency and literal sections, conditions, dates and
// times; texts through the text section; booleans as TRUE/FALSE; errors as their code;
// formulas by their cached result.
QString formatCellText(const CellValue &value, const QString &code, bool date1904 = false);

} // namespace tolvane
