/*
 * Command-line form of worksheet data extraction, taking IN.xlsx, RULES.json and OUT.xlsx by
 * position. It first turns the switches into extraction options and opens both input files. It
 * then parses the rules, checks the number of result columns against maxResultColumns and asks
 * cellRulesProblem about the rules. Only after the rules pass is the workbook's content read and
 * loaded. The extraction is built from the workbook, rules and options, and OUT is written last,
 * so any earlier failure leaves it untouched. Each failure names the file it concerns.
 */
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "cli/CliCommand.h"
#include "core/fs/ReplaceFile.h"

#include <QFile>

namespace tolvane::cli {

// extract-cells: the worksheet data extraction, one row per sheet and one column per rule.
static int runExtractCells(const CliArguments &args)
{
    WorksheetExtractionOptions options;
    // Each switch turns off a setting that is on by default. A bare run therefore shows the order
    // and sheet-name columns and reads only visible sheets.
    options.showOrder = !args.isSet(QStringLiteral("no-order"));
    options.showSheetName = !args.isSet(QStringLiteral("no-sheet-name"));
    options.onlyVisible = !args.isSet(QStringLiteral("all-sheets"));
    const QStringList &files = args.positional();
    // Both inputs are opened before the rules are parsed, so a workbook that cannot be opened is
    // reported ahead of any fault in the rules. Its bytes are read only at loadWorkbook.
    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(files[0], in.errorString()), ErrorKind::Io);
    QFile rulesFile(files[1]);
    if (!rulesFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(files[1], rulesFile.errorString()), ErrorKind::Io);
    auto rules = cellRulesFromJson(rulesFile.readAll());
    if (!rules)
        return failWith(QStringLiteral("%1: %2").arg(files[1], rules.error().message), rules.error().kind);
    // Rules that cannot fit are refused before anything else is looked at.
    if (const qsizetype columns = worksheetExtractionColumns(*rules, options); columns > maxResultColumns)
        return failWith(QStringLiteral("%1: %2").arg(files[1], tooManyColumnsText(columns, rules->size())));
    if (const QString problem = cellRulesProblem(*rules); !problem.isEmpty())
        return failWith(QStringLiteral("%1: %2").arg(files[1], problem));
    // The whole workbook is read into memory. A load error keeps its kind, and its message is
    // wrapped by unreadableWorkbookText.
    auto workbook = loadWorkbook(in.readAll());
    if (!workbook)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(workbook.error().message)),
                        workbook.error().kind);
    auto result = buildWorksheetExtraction(*workbook, *rules, options);
    if (!result)
        return failWith(QStringLiteral("%1: %2").arg(files[0], result.error().message), result.error().kind);
    // OUT is written only once the result is complete; a write failure is reported with the
    // error's own kind.
    if (auto written = replaceFileContents(files[2], *result); !written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(files[2], written.error().message),
                        written.error().kind);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("extract-cells"),
    .summary = QStringLiteral("collect the same cells of every sheet into one table"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook")},
                  {QStringLiteral("RULES.json"), QStringLiteral("the cells to collect, as the tool exports them")},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the table to write")}},
    .options = {{QStringLiteral("no-order"), {}, QStringLiteral("leave out the column 序号")},
                {QStringLiteral("no-sheet-name"), {}, QStringLiteral("leave out the column 表名")},
                {QStringLiteral("all-sheets"), {}, QStringLiteral("read hidden sheets too")}},
    .run = runExtractCells,
});

} // namespace tolvane::cli
