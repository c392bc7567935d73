#include "cli/CliFiles.h"
#include "core/xlsx/records/RecordsJson.h"

namespace tolvane::cli {

// records FILE.xlsx: prints the first sheet's records as a JSON array, one object a line.
static int runRecords(const QStringList &args)
{
    if (args.size() != 1)
        return failWith(QStringLiteral("usage: records FILE.xlsx"));
    const std::optional<ArgumentBytes> file = mapArgumentFile(args[0]);
    if (!file)
        return 2;
    JsonWriter out(stdoutSink());
    if (auto written = writeRecordsJson(file->bytes, out); !written)
        return failWith(QStringLiteral("%1: %2").arg(args[0], written.error().message));
    return 0;
}

static CliRegistration registration({QStringLiteral("records"), QStringLiteral("records FILE.xlsx"),
                                     QStringLiteral("print the first sheet's rows as JSON records keyed by its titles"),
                                     runRecords});

} // namespace tolvane::cli
