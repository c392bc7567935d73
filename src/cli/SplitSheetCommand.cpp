#include "ExcelFileTools/WorksheetSplit.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// split-sheet IN.xlsx --header-row N --match TITLE OUT.xlsx: the first sheet split by a column.
static int runSplitSheet(const QStringList &args)
{
    const QString usage = QStringLiteral("usage: split-sheet IN.xlsx --header-row N --match TITLE OUT.xlsx");
    QStringList files;
    WorksheetSplitOptions options;
    bool haveMatch = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--header-row" && i + 1 < args.size()) {
            bool ok = false;
            options.headerNumber = args[++i].toInt(&ok);
            if (!ok || options.headerNumber < 1 || options.headerNumber > 1048576)
                return failWith(QStringLiteral("--header-row must be a whole number from 1 to 1048576"));
        } else if (args[i] == u"--match" && i + 1 < args.size()) {
            options.matchValue = args[++i];
            haveMatch = true;
        } else if (args[i].startsWith(u"--")) {
            return failWith(usage);
        } else {
            files.append(args[i]);
        }
    }
    if (files.size() != 2 || !haveMatch)
        return failWith(usage);
    auto bytes = readArgumentFile(files[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto split = splitWorksheet(*bytes, options);
    if (!split)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(split.error().message)), split.error().kind);
    for (const QString &w : split->warnings)
        warn(w);
    return writeResultFile(files[1], split->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration({QStringLiteral("split-sheet"),
                                     QStringLiteral("split-sheet IN.xlsx --header-row N --match TITLE OUT.xlsx"),
                                     QStringLiteral("split the first sheet into one sheet per value of a column"),
                                     runSplitSheet});

} // namespace tolvane::cli
