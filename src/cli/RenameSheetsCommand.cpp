/*
 * Either prints the workbook's sheet list in the tool's three-column form (--list), or reads such
 * a list from NAMES.tsv and writes the renamed workbook. Both trailing arguments are optional in
 * the registration, so the positional count is checked here against the mode. Every error found in
 * the list is printed before the exit code is chosen.
 */
#include "ExcelFileTools/WorksheetRename.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/Workbook.h"

namespace tolvane::cli {

// rename-sheets IN.xlsx NAMES.tsv OUT.xlsx, or rename-sheets IN.xlsx --list.
static int runRenameSheets(const CliArguments &args)
{
    const bool list = args.isSet(QStringLiteral("list"));
    // --list takes only IN.xlsx and the rename form takes all three arguments; any other count
    // prints the usage text.
    if (args.size() != (list ? 1 : 3))
        return failWith(args.usageText());
    auto bytes = readArgumentFile(args[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    if (list) {
        auto workbook = loadWorkbook(*bytes);
        if (!workbook)
            return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(workbook.error().message)),
                            workbook.error().kind);
        // The list ends with CR LF, the line ending the list text itself is expected to use.
        writeStdout((sheetNameRowsText(sheetNameRows(*workbook)) + QStringLiteral("\r\n")).toUtf8());
        return 0;
    }
    auto text = readArgumentFile(args[1]);
    if (!text)
        return exitCodeFor(ErrorKind::Io);
    QString names = QString::fromUtf8(*text);
    // Here the byte order mark is removed after decoding, as the single character U+FEFF.
    if (names.startsWith(QChar(0xFEFF)))
        names.remove(0, 1);
    auto outcome = renameSheets(*bytes, parsePastedTable(names));
    if (!outcome)
        return failWith(QStringLiteral("%1: %2").arg(args[0], unreadableWorkbookText(outcome.error().message)),
                        outcome.error().kind);
    // failWith is called only to print each message; its return value is dropped so that all
    // errors are shown before the exit code is decided.
    for (const QString &e : outcome->errors)
        failWith(e);
    // No bytes means the rename did not go ahead; the Input exit code is returned and OUT.xlsx is
    // not written.
    if (!outcome->bytes)
        return exitCodeFor(ErrorKind::Input);
    return writeResultFile(args[2], *outcome->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("rename-sheets"),
    .summary = QStringLiteral("rename sheets from the tool's three-column list (--list prints it)"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook")},
                  {QStringLiteral("NAMES.tsv"), QStringLiteral("the list with the new names (not with --list)"),
                   CliArgument::Count::Optional},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write (not with --list)"),
                   CliArgument::Count::Optional}},
    .options = {{QStringLiteral("list"), {}, QStringLiteral("print the list of the workbook's sheets instead")}},
    .run = runRenameSheets,
});

} // namespace tolvane::cli
