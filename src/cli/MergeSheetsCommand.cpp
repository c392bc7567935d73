#include "ExcelFileTools/WorksheetMerge.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// merge-sheets IN.xlsx OUT.xlsx [--first-sheet-widths]: all sheets stacked into one.
static int runMergeSheets(const QStringList &args)
{
    QStringList files;
    bool widths = false;
    for (const QString &a : args) {
        if (a == u"--first-sheet-widths")
            widths = true;
        else if (a.startsWith(u"--"))
            return failWith(QStringLiteral("usage: merge-sheets IN.xlsx OUT.xlsx [--first-sheet-widths]"));
        else
            files.append(a);
    }
    if (files.size() != 2)
        return failWith(QStringLiteral("usage: merge-sheets IN.xlsx OUT.xlsx [--first-sheet-widths]"));
    auto bytes = readArgumentFile(files[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto merged = mergeWorksheets(*bytes, widths);
    if (!merged)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(merged.error().message)), merged.error().kind);
    for (const QString &w : merged->warnings)
        warn(w);
    return writeResultFile(files[1], merged->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration({QStringLiteral("merge-sheets"),
                                     QStringLiteral("merge-sheets IN.xlsx OUT.xlsx [--first-sheet-widths]"),
                                     QStringLiteral("stack every sheet of a workbook into one sheet"), runMergeSheets});

} // namespace tolvane::cli
