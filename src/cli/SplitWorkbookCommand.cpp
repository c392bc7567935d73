#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// split-workbook IN.xlsx OUT.zip: one workbook per sheet, in an archive as the tool exports it.
static int runSplitWorkbook(const QStringList &args)
{
    if (args.size() != 2)
        return failWith(QStringLiteral("usage: split-workbook IN.xlsx OUT.zip"));
    auto bytes = readArgumentFile(args[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto split = splitWorkbook(*bytes);
    if (!split)
        return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(split.error().message)), split.error().kind);
    for (const SplitFailure &f : split->failures)
        warn(splitFailureText(f));
    for (const QString &w : split->warnings)
        warn(w);
    if (split->entries.isEmpty())
        return failWith(QStringLiteral("%1: no sheet could be split").arg(args[0]));
    auto archive = splitArchive(split->entries);
    if (!archive)
        return failWith(QStringLiteral("%1: %2").arg(args[1], archive.error().message), archive.error().kind);
    if (!writeResultFile(args[1], *archive))
        return exitCodeFor(ErrorKind::Io);
    return split->failures.isEmpty() ? 0 : 1;
}

static CliRegistration registration({QStringLiteral("split-workbook"), QStringLiteral("split-workbook IN.xlsx OUT.zip"),
                                     QStringLiteral("one workbook per sheet, in a zip archive (exit 1 when a sheet failed)"),
                                     runSplitWorkbook});

} // namespace tolvane::cli
