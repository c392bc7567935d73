/*
 * Turns a pasted table into JSON text, either gathered in a QString or written through a
 * JsonWriter, and into workbook records. writeRows and writeRowObject are templates over any
 * output that offers raw(text), raw(char) and string(text), so both JSON paths share one layout.
 * QStringJson is the QString output, and tableToJson reserves its size once before writing.
 * tableRecords picks the same columns per row as writeRowObject, so each record's titles match the
 * members of the row's JSON object.
 */
#include "DataConverter/TableToJson.h"

#include "DataConverter/JsonStringWriter.h"
#include "core/xlsx/records/TableRecords.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The text of tableToJson gathered in a QString.
struct QStringJson {
    // A reference: the QString must outlive this struct, which tableToJson keeps on its own stack.
    QString &out;
    // Latin-1 is enough here because raw pieces are only ASCII brackets, commas, colons, spaces
    // and newlines; cell texts and names go through string().
    void raw(std::string_view text) { out.append(QLatin1StringView(text.data(), qsizetype(text.size()))); }
    void raw(char c) { out.append(QLatin1Char(c)); }
    void string(QStringView text) { appendJsonString(out, text); }
};

// Writes one row object; `format` puts each member on its own line at depth 2.
template <class Out>
void writeRowObject(Out &out, const QStringList &columns, const PastedRow &row, bool format)
{
    // Decides two things below: whether a pasted column with the reserved name is skipped, and
    // whether the surplus list is written after the cells.
    const bool hasExtra = row.extraCount() > 0;
    bool first = true;
    // Writes '{' before the first member and ',' before each later one; `first` stays true when
    // the row wrote nothing, which the end of the function turns into "{}".
    auto beginMember = [&](QStringView name) {
        out.raw(first ? '{' : ',');
        first = false;
        if (format)
            out.raw("\n    ");
        out.string(name);
        out.raw(format ? ": " : ":");
    };
    // Stops at the shorter of cells and titles, so cells past the last title are not written here.
    // Example: titles a,b,c, cells x,y, unformatted, no surplus gives {"a":"x","b":"y"}.
    for (qsizetype c = 0; c < row.cellCount() && c < columns.size(); ++c) {
        // The surplus list takes the reserved name; a pasted column of that name yields to it.
        if (hasExtra && columns[c] == kExtraEntry)
            continue;
        beginMember(columns[c]);
        out.string(row.cell(c));
    }
    if (hasExtra) {
        beginMember(kExtraEntry);
        for (qsizetype i = 0; i < row.extraCount(); ++i) {
            out.raw(i == 0 ? '[' : ',');
            if (format)
                out.raw("\n      ");
            out.string(row.extraCell(i));
        }
        // When formatted, elements sit at six spaces and the closing bracket returns to the member
        // depth of four.
        out.raw(format ? "\n    ]" : "]");
    }
    if (first)
        out.raw("{}");
    else
        out.raw(format ? "\n  }" : "}");
}

template <class Out>
void writeRows(Out &out, const PastedTable &table, bool format)
{
    // An empty table gives "[]" in both modes, with no newline inside.
    if (table.rows.empty()) {
        out.raw("[]");
        return;
    }
    // Formatted rows start on their own line at two spaces; the closing "\n]" puts the list's end
    // at the margin.
    for (size_t r = 0; r < table.rows.size(); ++r) {
        out.raw(r == 0 ? '[' : ',');
        if (format)
            out.raw("\n  ");
        writeRowObject(out, table.columns, table.rows[r], format);
    }
    out.raw(format ? "\n]" : "]");
}

} // namespace

// The estimate only sizes the reservation; if escapes make the text longer, the QString still
// grows. Example: titles "id" and "name" with format on give perRow = 8 + (2+12) + (4+12) = 38, so
// two rows start at 38*2 + 4 = 80 before the cell lengths are added.
QString tableToJson(const PastedTable &table, bool format)
{
    // One allocation for the whole text: the cells, plus per member its name, quotes,
    // punctuation and indentation (escapes may still grow it a little).
    qsizetype perRow = 8;
    for (const QString &title : table.columns)
        perRow += title.size() + (format ? 12 : 6);
    qsizetype size = perRow * qsizetype(table.rows.size()) + 4;
    for (const PastedRow &row : table.rows) {
        for (qsizetype i = 0; i < row.cellCount(); ++i)
            size += row.cell(i).size();
        for (qsizetype i = 0; i < row.extraCount(); ++i)
            size += row.extraCell(i).size() + 10;
    }
    QString text;
    text.reserve(size);
    QStringJson out{text};
    writeRows(out, table, format);
    return text;
}

// Same writer path as tableToJson, so both give the same members and indentation.
void writeTableJson(JsonWriter &out, const PastedTable &table, bool format)
{
    writeRows(out, table, format);
}

QList<TableRecord> tableRecords(const PastedTable &table)
{
    QList<TableRecord> records;
    records.reserve(qsizetype(table.rows.size()));
    // Rows that fill every column share one title list.
    const QStringList &fullTitles = table.columns;
    for (const PastedRow &row : table.rows) {
        QList<CellValue> values;
        values.reserve(row.cellCount() + 1);
        const bool hasExtra = row.extraCount() > 0;
        // The shared-list path needs an exact match: a short row or a row with surplus cells
        // builds its own titles below.
        if (row.cellCount() == fullTitles.size() && !hasExtra) {
            for (qsizetype i = 0; i < row.cellCount(); ++i)
                values.append(CellValue::text(row.cell(i).toString()));
            records.append(TableRecord(fullTitles, std::move(values)));
            continue;
        }
        QStringList titles;
        titles.reserve(row.cellCount() + 1);
        // Mirrors the selection in writeRowObject, including the skip of a pasted column that has
        // the reserved name.
        for (qsizetype c = 0; c < row.cellCount() && c < fullTitles.size(); ++c) {
            if (hasExtra && fullTitles[c] == kExtraEntry)
                continue;
            titles.append(fullTitles[c]);
            values.append(CellValue::text(row.cell(c).toString()));
        }
        if (hasExtra) {
            // The surplus cells are not kept in the record; they become one empty cell under the
            // reserved name.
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
