#include "ExcelFileTools/WorkbookToolTexts.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "cli/CliCommand.h"
#include "core/fs/ReplaceFile.h"

#include <QFile>

namespace tolvane::cli {

namespace {
const char *usage = "extract-cells IN.xlsx RULES.json OUT.xlsx [--no-order] [--no-sheet-name] [--all-sheets]";
}

// extract-cells: the worksheet data extraction, one row per sheet and one column per rule.
static int runExtractCells(const QStringList &args)
{
    WorksheetExtractionOptions options;
    QStringList files;
    for (const QString &a : args) {
        if (a == u"--no-order")
            options.showOrder = false;
        else if (a == u"--no-sheet-name")
            options.showSheetName = false;
        else if (a == u"--all-sheets")
            options.onlyVisible = false;
        else if (a.startsWith(u"--"))
            return failWith(QStringLiteral("unknown option %1; usage: %2").arg(a, QString::fromLatin1(usage)));
        else
            files << a;
    }
    if (files.size() != 3)
        return failWith(QStringLiteral("usage: %1").arg(QString::fromLatin1(usage)));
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
    auto workbook = loadWorkbook(in.readAll());
    if (!workbook)
        return failWith(QStringLiteral("%1: %2").arg(files[0], unreadableWorkbookText(workbook.error().message)), workbook.error().kind);
    auto result = buildWorksheetExtraction(*workbook, *rules, options);
    if (!result)
        return failWith(QStringLiteral("%1: %2").arg(files[0], result.error().message), result.error().kind);
    if (auto written = replaceFileContents(files[2], *result); !written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(files[2], written.error().message), written.error().kind);
    return 0;
}

static CliRegistration registration({QStringLiteral("extract-cells"), QString::fromLatin1(usage),
                                     QStringLiteral("collect the same cells of every sheet into one table"),
                                     runExtractCells});

} // namespace tolvane::cli
