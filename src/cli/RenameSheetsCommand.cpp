#include "ExcelFileTools/WorksheetRename.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/Workbook.h"

namespace tolvane::cli {

// rename-sheets IN.xlsx NAMES.tsv OUT.xlsx, or rename-sheets IN.xlsx --list.
static int runRenameSheets(const QStringList &args)
{
    const QString usage = QStringLiteral("usage: rename-sheets IN.xlsx NAMES.tsv OUT.xlsx | rename-sheets IN.xlsx --list");
    const bool list = args.size() == 2 && args[1] == u"--list";
    if (!list && (args.size() != 3 || args.contains(QStringLiteral("--list"))))
        return failWith(usage);
    auto bytes = readArgumentFile(args[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    if (list) {
        auto workbook = loadWorkbook(*bytes);
        if (!workbook)
            return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(workbook.error().message)), workbook.error().kind);
        writeStdout((sheetNameRowsText(sheetNameRows(*workbook)) + QStringLiteral("\r\n")).toUtf8());
        return 0;
    }
    auto text = readArgumentFile(args[1]);
    if (!text)
        return exitCodeFor(ErrorKind::Io);
    QString names = QString::fromUtf8(*text);
    if (names.startsWith(QChar(0xFEFF)))
        names.remove(0, 1);
    auto outcome = renameSheets(*bytes, parsePastedTable(names));
    if (!outcome)
        return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(outcome.error().message)), outcome.error().kind);
    for (const QString &e : outcome->errors)
        failWith(e);
    if (!outcome->bytes)
        return exitCodeFor(ErrorKind::Input);
    return writeResultFile(args[2], *outcome->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration({QStringLiteral("rename-sheets"),
                                     QStringLiteral("rename-sheets IN.xlsx NAMES.tsv OUT.xlsx | rename-sheets IN.xlsx --list"),
                                     QStringLiteral("rename sheets from the tool's three-column list (--list prints it)"),
                                     runRenameSheets});

} // namespace tolvane::cli
