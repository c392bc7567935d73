/*
 * Registers the table-to-json command, which reads all of standard input, drops a leading UTF-8
 * byte order mark, parses the text as a pasted table and writes the table as JSON to standard
 * output, followed by one line break.
 */
#include "DataConverter/TableToJson.h"
#include "cli/CliCommand.h"
#include "core/table/ParsePastedTable.h"

namespace tolvane::cli {

namespace {

// table-to-json: tab-separated text on standard input → the JSON text of its rows.
int run(const CliArguments &args)
{
    // Both flags are inverted: empty lines are skipped and the JSON is indented unless the user
    // asks otherwise.
    const bool skipEmptyLines = !args.isSet(QStringLiteral("keep-empty-lines"));
    const bool format = !args.isSet(QStringLiteral("compact"));
    QByteArray input = readAllStdin();
    // Without this, the three mark bytes would end up at the start of the first cell.
    if (input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    const PastedTable table = parsePastedTable(QString::fromUtf8(input), kDefaultKeyColumn, skipEmptyLines);
    JsonWriter out(stdoutSink());
    writeTableJson(out, table, format);
    out.raw('\n');
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("table-to-json"),
    .summary = QStringLiteral("turn tab-separated text (standard input) into a JSON list of row objects, "
                              "indented by two spaces unless --compact, followed by a line break"),
    .options = {{QStringLiteral("keep-empty-lines"), {}, QStringLiteral("keep empty lines as rows")},
                {QStringLiteral("compact"), {}, QStringLiteral("write the JSON on one line")}},
    .run = run,
});

} // namespace

} // namespace tolvane::cli
