/*
 * Reads IN.xlsx, stacks its sheets with mergeWorksheets and writes the result to OUT.xlsx, passing
 * --first-sheet-widths through as the widths flag. A read or write failure returns the Io exit
 * code at once. The merge's warnings go to standard error and do not change the exit code.
 */
#include "ExcelFileTools/WorksheetMerge.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// merge-sheets IN.xlsx OUT.xlsx [--first-sheet-widths]: all sheets stacked into one.
static int runMergeSheets(const CliArguments &args)
{
    const QStringList &files = args.positional();
    const bool widths = args.isSet(QStringLiteral("first-sheet-widths"));
    auto bytes = readArgumentFile(files[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto merged = mergeWorksheets(*bytes, widths);
    // The merge error's message is wrapped by unreadableWorkbookText and prefixed with the input
    // path, and its kind chooses the exit code.
    if (!merged)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(merged.error().message)),
                        merged.error().kind);
    for (const QString &w : merged->warnings)
        warn(w);
    return writeResultFile(files[1], merged->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("merge-sheets"),
    .summary = QStringLiteral("stack every sheet of a workbook into one sheet"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook")},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")}},
    .options = {{QStringLiteral("first-sheet-widths"),
                 {},
                 QStringLiteral("give the columns the widths of the first sheet's")}},
    .run = runMergeSheets,
});

} // namespace tolvane::cli
