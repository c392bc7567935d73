#pragma once

#include "core/text/Error.h"
#include "core/xlsx/model/MergedRange.h"
#include "core/xlsx/records/TableRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace tolvane {

class Workbook;
class Worksheet;

// One sheet to write with recordsToWorkbook: its name and its records, one per row.
struct RecordSheet {
    QString name;
    QList<TableRecord> records;
};

// Reads the first sheet (in tab order) of an .xlsx package as records: the first row of the
// used range gives the titles (displayed text, "__EMPTY" for an empty cell, repeats made
// unique with "_1", "_2", ...), every later row with a value gives one record holding every
// title. Values are raw: numbers (dates as serial day numbers), texts, booleans, a formula's
// cached result; "" for a missing, empty or error cell, the empty value for #NULL!.
// Fails when the bytes are not a readable workbook.
Result<QList<TableRecord>> readRecords(const QByteArray &bytes);
// The same reading over a sheet of a workbook already loaded.
QList<TableRecord> readRecords(const Worksheet &sheet);

// The titles of records in order of first appearance: the first record's titles, then each
// title of a later record that is new, at the end.
QStringList recordTitles(const QList<TableRecord> &records);

// Writes records as an .xlsx package with one plain sheet per entry, in order: row 1 holds
// the titles as text, each record fills the next row (numbers, booleans and texts as such,
// dates as numbers with the built-in short date format; the empty value leaves the cell
// empty). Entries are deflated when `compressed`, else stored. Fails on an empty list, a
// sheet name the sheet-name rules refuse, a text longer than a cell can hold (the error
// names the sheet and the cell), or more titles than a sheet has columns.
Result<QByteArray> recordsToWorkbook(const QList<RecordSheet> &sheets, bool compressed);

// One text "<address>=<content>" for each non-empty cell of the first sheet's used range,
// row by row and left to right: a formula gives its text (an array formula once, with its
// range for address), a number its shortest decimal form, a boolean TRUE or FALSE, any
// other cell an apostrophe and its displayed text. Fails when the bytes are not a readable
// workbook.
Result<QStringList> listCellContents(const QByteArray &bytes);
// The same listing handed to `sink` entry by entry in UTF-8, so that a large sheet costs about
// the text of its entries, never a list of strings. `sink` receives the entries only once the
// whole sheet is read (nothing on failure).
Result<void> listCellContents(const QByteArray &bytes, const std::function<void(QByteArrayView entry)> &sink);
// The same listing over a sheet of a workbook already loaded.
QStringList listCellContents(const Worksheet &sheet);

// The used range of a sheet: the range of its dimension element as read, else (no
// dimension, or one that leaves out a cell holding a value) the span of its cells; none for
// a sheet without either.
std::optional<MergedRange> usedRange(const Worksheet &sheet);

} // namespace tolvane
