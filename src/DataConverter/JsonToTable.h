#pragma once

#include "DataConverter/JsonData.h"
#include "core/text/Error.h"
#include "core/xlsx/records/TableRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// The tab-separated text of JSON data, ready to paste into a spreadsheet. A list of objects
// gives a title line with the first object's member names, then one line per element with its
// values for those names; a list of lists gives one line per element with its elements in
// order and no title line; an empty list and a single object give the empty text. Lines end in
// CR LF, with none after the last. Fields: null or absent empty, strings as they are, numbers
// in their shortest round-trip form, true/false, lists as their elements' fields joined by
// commas, objects as [object Object]; a field holding a tab, CR, LF, double quote or U+FEFF, or
// beginning or ending with a space, is quoted with its double quotes doubled.
QString jsonToTableText(const JsonData &data);

// The sheets of the workbook of JSON data: every element of the list as a record (an object's
// members in the order of the JSON text, a list's elements under "0", "1", ...; numbers,
// booleans and strings as such, a number beyond the range of a double as the error #NUM!,
// null and nested objects and lists as empty cells). With
// `sheetLimit` 0 one sheet "Sheet1" holds them all; otherwise they are cut, in order, into
// sheets "Sheet1", "Sheet2", ... of `sheetLimit` records each. A single object, or an empty
// list cut into sheets, gives no sheet.
QList<RecordSheet> jsonRecordSheets(const JsonData &data, int sheetLimit);

// The workbook of jsonRecordSheets, entries stored. Fails when there is no sheet or a text is
// longer than a cell can hold (the error names the cell).
Result<QByteArray> jsonToWorkbook(const JsonData &data, int sheetLimit);

} // namespace tolvane
