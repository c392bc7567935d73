#include "DataConverter/TableToJson.h"

#include "DataConverter/JsonStringWriter.h"
#include "core/xlsx/records/TableRecords.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Writes one row object; `format` puts each member on its own line at depth 2.
void appendRowObject(QString &out, const QStringList &columns, const PastedRow &row, bool format)
{
    const bool hasExtra = !row.extra.isEmpty();
    bool first = true;
    auto beginMember = [&](QStringView name) {
        out.append(first ? u"{" : u",");
        first = false;
        if (format)
            out.append(u"\n    ");
        appendJsonString(out, name);
        out.append(format ? u": " : u":");
    };
    for (qsizetype c = 0; c < row.cells.size() && c < columns.size(); ++c) {
        // The surplus list takes the reserved name; a pasted column of that name yields to it.
        if (hasExtra && columns[c] == kExtraEntry)
            continue;
        beginMember(columns[c]);
        appendJsonString(out, row.cells[c]);
    }
    if (hasExtra) {
        beginMember(kExtraEntry);
        for (qsizetype i = 0; i < row.extra.size(); ++i) {
            out.append(i == 0 ? u"[" : u",");
            if (format)
                out.append(u"\n      ");
            appendJsonString(out, row.extra[i]);
        }
        out.append(format ? u"\n    ]" : u"]");
    }
    if (first)
        out.append(u"{}");
    else
        out.append(format ? u"\n  }" : u"}");
}

} // namespace

QString tableToJson(const PastedTable &table, bool format)
{
    if (table.rows.empty())
        return u"[]"_s;
    // One allocation for the whole text: the cells, plus per member its name, quotes,
    // punctuation and indentation (escapes may still grow it a little).
    qsizetype perRow = 8;
    for (const QString &title : table.columns)
        perRow += title.size() + (format ? 12 : 6);
    qsizetype size = perRow * qsizetype(table.rows.size()) + 4;
    for (const PastedRow &row : table.rows) {
        for (const QString &cell : row.cells)
            size += cell.size();
        for (const QString &cell : row.extra)
            size += cell.size() + 10;
    }
    QString out;
    out.reserve(size);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        out.append(r == 0 ? u"[" : u",");
        if (format)
            out.append(u"\n  ");
        appendRowObject(out, table.columns, table.rows[r], format);
    }
    out.append(format ? u"\n]" : u"]");
    return out;
}

QList<TableRecord> tableRecords(const PastedTable &table)
{
    QList<TableRecord> records;
    records.reserve(qsizetype(table.rows.size()));
    // Rows that fill every column share one title list.
    const QStringList &fullTitles = table.columns;
    for (const PastedRow &row : table.rows) {
        QList<CellValue> values;
        values.reserve(row.cells.size() + 1);
        const bool hasExtra = !row.extra.isEmpty();
        if (row.cells.size() == fullTitles.size() && !hasExtra) {
            for (const QString &cell : row.cells)
                values.append(CellValue::text(cell));
            records.append(TableRecord(fullTitles, std::move(values)));
            continue;
        }
        QStringList titles;
        titles.reserve(row.cells.size() + 1);
        for (qsizetype c = 0; c < row.cells.size() && c < fullTitles.size(); ++c) {
            if (hasExtra && fullTitles[c] == kExtraEntry)
                continue;
            titles.append(fullTitles[c]);
            values.append(CellValue::text(row.cells[c]));
        }
        if (hasExtra) {
            titles.append(kExtraEntry.toString());
            values.append(CellValue());
        }
        records.append(TableRecord(std::move(titles), std::move(values)));
    }
    return records;
}

Result<QByteArray> tableToWorkbook(const PastedTable &table)
{
    return recordsToWorkbook({RecordSheet{u"Sheet1"_s, tableRecords(table)}}, false);
}

} // namespace tolvane
