/*
 * Splits the first sheet of IN.xlsx by the column titled by --match and writes the result to
 * OUT.xlsx. The optional header row number is checked here and passed, together with the match
 * title, in WorksheetSplitOptions to splitWorksheet. The split's warnings do not change the exit
 * code.
 */
#include "ExcelFileTools/WorksheetSplit.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// split-sheet IN.xlsx --header-row N --match TITLE OUT.xlsx: the first sheet split by a column.
static int runSplitSheet(const CliArguments &args)
{
    const QStringList &files = args.positional();
    WorksheetSplitOptions options;
    // When --header-row is absent, headerNumber keeps the default from WorksheetSplitOptions.
    if (args.isSet(QStringLiteral("header-row"))) {
        bool ok = false;
        options.headerNumber = args.value(QStringLiteral("header-row")).toInt(&ok);
        // 1048576 is the row limit of an xlsx sheet, so the header must lie on a row the format
        // can hold; "0" and "abc" are both refused.
        if (!ok || options.headerNumber < 1 || options.headerNumber > 1048576)
            return failWith(QStringLiteral("--header-row must be a whole number from 1 to 1048576"));
    }
    options.matchValue = args.value(QStringLiteral("match"));
    auto bytes = readArgumentFile(files[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto split = splitWorksheet(*bytes, options);
    // The split error is reported with the input path, the message is wrapped by
    // unreadableWorkbookText, and the error's kind chooses the exit code.
    if (!split)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(split.error().message)),
                        split.error().kind);
    for (const QString &w : split->warnings)
        warn(w);
    return writeResultFile(files[1], split->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("split-sheet"),
    .summary = QStringLiteral("split the first sheet into one sheet per value of a column"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook")},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")}},
    .options = {{QStringLiteral("match"), QStringLiteral("TITLE"),
                 QStringLiteral("the title of the column to split by"), true},
                {QStringLiteral("header-row"), QStringLiteral("N"),
                 QStringLiteral("the row of the titles, from 1 (default 1)")}},
    .run = runSplitSheet,
});

} // namespace tolvane::cli
