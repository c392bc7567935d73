/*
 * Splits IN.xlsx into one workbook per sheet with splitWorkbook, packs the resulting entries with
 * splitArchive and writes the archive to OUT.zip. Sheets that fail are reported on standard error
 * and left out, and the run continues.
 */
#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// split-workbook IN.xlsx OUT.zip: one workbook per sheet, in an archive as the tool exports it.
static int runSplitWorkbook(const CliArguments &args)
{
    auto bytes = readArgumentFile(args[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto split = splitWorkbook(*bytes);
    if (!split)
        return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(split.error().message)),
                        split.error().kind);
    for (const SplitFailure &f : split->failures)
        warn(splitFailureText(f));
    for (const QString &w : split->warnings)
        warn(w);
    // Only a split that produced no entry at all is an error; a partial split still writes the
    // archive.
    if (split->entries.isEmpty())
        return failWith(QStringLiteral("%1: no sheet could be split").arg(args[0]));
    auto archive = splitArchive(split->entries);
    if (!archive)
        return failWith(QStringLiteral("%1: %2").arg(args[1], archive.error().message), archive.error().kind);
    if (!writeResultFile(args[1], *archive))
        return exitCodeFor(ErrorKind::Io);
    // Exit code 1 means the archive was written but at least one sheet failed and is missing from
    // it.
    return split->failures.isEmpty() ? 0 : 1;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("split-workbook"),
    .summary = QStringLiteral("one workbook per sheet, in a zip archive (exit 1 when a sheet failed)"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook to split")},
                  {QStringLiteral("OUT.zip"), QStringLiteral("the archive to write")}},
    .run = runSplitWorkbook,
});

} // namespace tolvane::cli
