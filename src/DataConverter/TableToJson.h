#pragma once

#include "core/table/PastedTable.h"
#include "core/text/Error.h"
#include "core/text/JsonWriter.h"
#include "core/xlsx/records/TableRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// The JSON text of a pasted table's rows: a list with one object per row, whose members are the
// row's cells in column order named by their titles (columns the line did not reach are left
// out), then "__parsed_extra" with the surplus cells when the line had any. `format` indents by
// two spaces per level; without it the text has no white space outside strings.
QString tableToJson(const PastedTable &table, bool format);
// The same text written as UTF-8 through `out`.
void writeTableJson(JsonWriter &out, const PastedTable &table, bool format);

// The rows as workbook records: each row's cells under their titles in column order, then
// "__parsed_extra" as an empty cell when the line had surplus cells. Every cell is a text.
QList<TableRecord> tableRecords(const PastedTable &table);

// The workbook of the rows: one sheet "Sheet1" of tableRecords, entries stored. Fails when a
// text is longer than a cell can hold (the error names the cell).
Result<QByteArray> tableToWorkbook(const PastedTable &table);

} // namespace tolvane
