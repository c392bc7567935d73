/*
 * Parses tab-separated text from standard input with parsePastedTable and streams it to standard
 * output as {"columns":[...],"rows":[...]}, writing each piece straight into a JsonWriter.
 * MemberNames encodes each quoted member name once, and writeRow reuses those bytes for every row.
 * Each row object also carries its surplus cells and its key, either under a header column of that
 * title or appended after the regular columns.
 */
#include "cli/CliCommand.h"
#include "core/table/ParsePastedTable.h"

namespace tolvane::cli {

namespace {

// Writes the row's surplus cells as a JSON array of strings; with no surplus it writes [].
void writeExtra(JsonWriter &out, const PastedRow &row)
{
    out.raw('[');
    for (qsizetype i = 0; i < row.extraCount(); ++i) {
        if (i > 0)
            out.raw(',');
        out.string(row.extraCell(i));
    }
    out.raw(']');
}

void writeStringArray(JsonWriter &out, const QStringList &list)
{
    out.raw('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.raw(',');
        out.string(list[i]);
    }
    out.raw(']');
}

// The member names of the rows as JSON, `"name":`, each made once for all rows.
struct MemberNames {
    explicit MemberNames(const QStringList &columns)
    {
        for (const QString &title : columns)
            ofColumn.append(of(title));
    }
    // Goes through JsonWriter::string, so a title containing quotes or backslashes is escaped and
    // still makes a valid member name.
    static QByteArray of(QStringView name)
    {
        JsonWriter text;
        text.string(name);
        text.raw(':');
        return text.take();
    }
    QList<QByteArray> ofColumn;
    QByteArray extra = of(kExtraEntry);
    QByteArray key = of(kKeyEntry);
};

// A row as an object: its entries in column order, then "__parsed_extra" when it has surplus
// cells, then "关键词" unless the header has that column.
void writeRow(JsonWriter &out, const PastedTable &table, const MemberNames &names, qsizetype row)
{
    // rows is indexed by size_t while the rest of the code counts in qsizetype, hence the cast.
    const PastedRow &r = table.rows[size_t(row)];
    bool extraWritten = false;
    bool keyWritten = false;
    bool first = true;
    auto member = [&](const QByteArray &name) {
        out.raw(first ? '{' : ',');
        first = false;
        out.raw(std::string_view(name.constData(), size_t(name.size())));
    };
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const QString &title = table.columns[c];
        // A column titled like the extra entry holds the surplus array only when the row has
        // surplus; otherwise it falls through to the ordinary cell branch below.
        if (title == kExtraEntry && r.extraCount() > 0) {
            member(names.ofColumn[c]);
            writeExtra(out, r);
            extraWritten = true;
        } else if (title == kKeyEntry) {
            member(names.ofColumn[c]);
            out.string(table.key(row));
            keyWritten = true;
        } else if (c < r.cellCount()) {
            member(names.ofColumn[c]);
            out.string(r.cell(c));
        }
    }
    // Surplus that no header column took goes after the regular columns.
    if (r.extraCount() > 0 && !extraWritten) {
        member(names.extra);
        writeExtra(out, r);
    }
    // Every row object ends up with a key member, either in its column's place or last.
    if (!keyWritten) {
        member(names.key);
        out.string(table.key(row));
    }
    out.raw('}');
}

int run(const CliArguments &args)
{
    // An empty --key-column value falls back to the default, just as leaving the option out does.
    QString keyColumn = args.value(QStringLiteral("key-column"), kDefaultKeyColumn.toString());
    const bool skipEmptyLines = !args.isSet(QStringLiteral("keep-empty-lines"));
    if (keyColumn.isEmpty())
        keyColumn = kDefaultKeyColumn.toString();

    QByteArray input = readAllStdin();
    // A UTF-8 byte order mark is stripped as bytes before decoding, so it does not end up in the
    // first title.
    if (input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    const PastedTable table = parsePastedTable(QString::fromUtf8(input), keyColumn, skipEmptyLines);

    JsonWriter out(stdoutSink());
    out.raw("{\"columns\":");
    writeStringArray(out, table.columns);
    out.raw(",\"rows\":[");
    const MemberNames names(table.columns);
    // Commas go between rows, not after them, so the array stays valid JSON even for zero rows.
    for (qsizetype i = 0; i < qsizetype(table.rows.size()); ++i) {
        if (i > 0)
            out.raw(',');
        writeRow(out, table, names, i);
    }
    out.raw("]}\n");
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("paste-table"),
    .summary = QStringLiteral("parse tab-separated text pasted from a spreadsheet (standard input) into JSON"),
    .options = {{QStringLiteral("key-column"), QStringLiteral("T"),
                 QStringLiteral("the column whose cells make each row's key (default 关键词)")},
                {QStringLiteral("keep-empty-lines"), {}, QStringLiteral("keep empty lines as rows")}},
    .run = run,
});

} // namespace

} // namespace tolvane::cli
