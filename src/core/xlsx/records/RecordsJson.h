#pragma once

#include "core/text/Error.h"
#include "core/text/JsonWriter.h"
#include "core/xlsx/records/TableRecord.h"

#include <QByteArray>
#include <QList>

namespace tolvane {

// Writes a record's value as JSON: a number or date in its shortest form (null when it is not
// finite), a boolean, null for the empty value, any other value as the string of its text.
void writeRecordValueJson(JsonWriter &out, const CellValue &value);

// The key of each title as JSON, `"title":`, in order.
QList<QByteArray> recordKeysJson(const QStringList &titles);

// Writes the bracket or comma and line break before the record at `index` and its opening brace.
void beginRecordJson(JsonWriter &out, qsizetype index);

// Closes the array after `count` records.
void endRecordsJson(JsonWriter &out, qsizetype count);

// Writes records as a JSON array with one object a line, entries in title order:
// "[\n{...},\n{...}\n]\n", or "[]\n" without records.
void writeRecordsJson(const QList<TableRecord> &records, JsonWriter &out);

// Writes the records that readRecords gives for an .xlsx package, as writeRecordsJson writes
// them. Most sheets are written straight from their part without building the records, so a
// large sheet costs about the text of its values. Fails as readRecords does; nothing is
// written then.
Result<void> writeRecordsJson(const QByteArray &bytes, JsonWriter &out);

} // namespace tolvane
