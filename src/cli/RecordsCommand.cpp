#include "cli/CliFiles.h"
#include "core/xlsx/records/RecordsJson.h"

namespace tolvane::cli {

// records FILE.xlsx: prints the first sheet's records as a JSON array, one object a line.
static int runRecords(const CliArguments &args)
{
    const std::optional<ArgumentBytes> file = mapArgumentFile(args[0]);
    if (!file)
        return exitCodeFor(ErrorKind::Io);
    JsonWriter out(stdoutSink());
    if (auto written = writeRecordsJson(file->bytes, out); !written)
        return failWith(QStringLiteral("%1: %2").arg(args[0], written.error().message), written.error().kind);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("records"),
    .summary = QStringLiteral("print the first sheet's rows as JSON records keyed by its titles"),
    .arguments = {{QStringLiteral("FILE.xlsx"), QStringLiteral("the workbook")}},
    .run = runRecords,
});

} // namespace tolvane::cli
