#include "DataConverter/TableToJson.h"
#include "cli/CliCommand.h"
#include "core/table/ParsePastedTable.h"

namespace tolvane::cli {

namespace {

// table-to-json: tab-separated text on standard input → the JSON text of its rows.
int run(const QStringList &args)
{
    bool skipEmptyLines = true;
    bool format = true;
    for (const QString &a : args) {
        if (a == u"--keep-empty-lines")
            skipEmptyLines = false;
        else if (a == u"--compact")
            format = false;
        else
            return failWith(QStringLiteral("table-to-json: unexpected argument '%1'").arg(a));
    }
    QByteArray input = readAllStdin();
    if (input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    const PastedTable table = parsePastedTable(QString::fromUtf8(input), kDefaultKeyColumn, skipEmptyLines);
    JsonWriter out(stdoutSink());
    writeTableJson(out, table, format);
    out.raw('\n');
    return 0;
}

const CliRegistration registration({
    QStringLiteral("table-to-json"),
    QStringLiteral("table-to-json [--keep-empty-lines] [--compact]"),
    QStringLiteral("turn tab-separated text (standard input) into a JSON list of row objects, "
                   "indented by two spaces unless --compact, followed by a line break"),
    run,
});

} // namespace

} // namespace tolvane::cli
