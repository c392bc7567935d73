#include "cli/CliCommand.h"
#include "cli/CliFiles.h"
#include "core/xlsx/records/TableRecords.h"

namespace tolvane::cli {

// cells FILE.xlsx: prints "<address>=<content>" for every non-empty cell of the first sheet.
static int runCells(const CliArguments &args)
{
    const std::optional<ArgumentBytes> file = mapArgumentFile(args[0]);
    if (!file)
        return exitCodeFor(ErrorKind::Io);
    const QByteArray &bytes = file->bytes;
    // The entries reach standard output in chunks as they are handed over; nothing is written
    // for a workbook that cannot be read.
    JsonWriter out(stdoutSink());
    auto listed = listCellContents(bytes, [&out](QByteArrayView entry) {
        out.raw(std::string_view(entry.data(), size_t(entry.size())));
        out.raw('\n');
    });
    if (!listed)
        return failWith(QStringLiteral("%1: %2").arg(args[0], listed.error().message), listed.error().kind);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("cells"),
    .summary = QStringLiteral("list the non-empty cells of the first sheet, one per line"),
    .arguments = {{QStringLiteral("FILE.xlsx"), QStringLiteral("the workbook")}},
    .run = runCells,
});

} // namespace tolvane::cli
