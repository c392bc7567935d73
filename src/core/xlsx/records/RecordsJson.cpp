/*
 * Writes table records as a JSON array of objects, one object a line. writeRecordValueJson and
 * recordKeysJson make the values and the `"title":` keys, while beginRecordJson and endRecordsJson
 * write the brackets and commas from a record's index and the record count. The package overload
 * first tries the direct scan of the first sheet, and only when that declines does it load the
 * whole workbook and write the first sheet's records through the list overload.
 */
#include "core/xlsx/records/RecordsJson.h"

#include "core/text/JsNumber.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/package/WorkbookReader.h"
#include "core/xlsx/records/SheetRecordReader.h"
#include "core/xlsx/records/TableRecords.h"

#include <cmath>

namespace tolvane {

void writeRecordValueJson(JsonWriter &out, const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        // Infinity and NaN have no JSON form, so they are written as null.
        if (std::isfinite(value.numberValue())) {
            char text[jsNumberMaxLength];
            out.raw(std::string_view(text, size_t(writeJsNumber(value.numberValue(), text))));
        } else {
            out.raw("null");
        }
        return;
    case CellValue::Kind::Boolean: out.raw(value.booleanValue() ? "true" : "false"); return;
    case CellValue::Kind::Empty: out.raw("null"); return;
    default: out.string(value.plainText()); return;
    }
}

QList<QByteArray> recordKeysJson(const QStringList &titles)
{
    QList<QByteArray> keys;
    keys.reserve(titles.size());
    for (const QString &title : titles) {
        // A fresh writer for each title gives that key's bytes alone: the title Name becomes
        // "Name": with its colon.
        JsonWriter key;
        key.string(title);
        key.raw(':');
        keys.append(key.take());
    }
    return keys;
}

void beginRecordJson(JsonWriter &out, qsizetype index)
{
    // Three records give "[\n{…},\n{…},\n{…}\n]\n" once endRecordsJson closes them.
    out.raw(index == 0 ? "[\n{" : ",\n{");
}

void endRecordsJson(JsonWriter &out, qsizetype count)
{
    // With no record, no bracket was opened, so the whole empty array is written here.
    out.raw(count == 0 ? "[]\n" : "\n]\n");
}

void writeRecordsJson(const QList<TableRecord> &records, JsonWriter &out)
{
    // Records read from one sheet share their titles: their keys are made once.
    const QString *keysOf = nullptr;
    QList<QByteArray> keys;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const TableRecord &record = records[r];
        // Keys are remade only when the titles' storage or the record's size changes; the size
        // check keeps keys[i] in range.
        if (record.titles().constData() != keysOf || record.size() != keys.size()) {
            keysOf = record.titles().constData();
            keys = recordKeysJson(record.titles());
        }
        beginRecordJson(out, r);
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                out.raw(',');
            out.raw(std::string_view(keys[i].constData(), size_t(keys[i].size())));
            writeRecordValueJson(out, record.valueAt(i));
        }
        out.raw('}');
    }
    endRecordsJson(out, records.size());
}

Result<void> writeRecordsJson(const QByteArray &bytes, JsonWriter &out)
{
    auto archive = WorkbookReader::openPackage(bytes);
    if (!archive)
        return std::unexpected(archive.error());
    // On false the scan has written nothing, so the full reader's output does not follow partial
    // text.
    if (SheetRecordReader::writeJson(*archive, out))
        return {};
    // What the scan leaves is read as readRecords reads it: through the full reader.
    auto workbook = WorkbookReader::read(std::move(*archive), LoadOptions{true});
    if (!workbook)
        return std::unexpected(workbook.error());
    const QList<Worksheet *> sheets = workbook->sheetsInOrder();
    // A workbook without sheets is written as "[]\n".
    writeRecordsJson(sheets.isEmpty() ? QList<TableRecord>() : readRecords(*sheets.first()), out);
    return {};
}

} // namespace tolvane
