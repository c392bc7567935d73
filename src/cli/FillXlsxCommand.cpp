/*
 * Reads a workbook template and a UTF-8 tab-separated table from the first two arguments, fills
 * the template once per parsed row through fillWorkbookTemplate, and writes the result to the
 * third argument. Each of the three --no-... flags turns off one field of WorkbookTemplateOptions,
 * so every option is on unless it is switched off. The output goes through QSaveFile, and the
 * warnings and the count are printed only after the commit succeeds.
 */
#include "TemplateGenerators/WorkbookTemplate.h"
#include "cli/CliCommand.h"
#include "core/table/ParsePastedTable.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane::cli {

// fill-xlsx TEMPLATE.xlsx DATA.tsv OUT.xlsx [--no-same-size] [--no-same-print-area]
// [--no-hide-unchanged]: fills the template's first sheet once per row of the tab-separated
// table and prints the number of sheets filled; rows whose "表名" gave no sheet are listed on
// standard error.
static int runFillXlsx(const CliArguments &args)
{
    WorkbookTemplateOptions options;
    options.sameCellSize = !args.isSet(u"no-same-size"_s);
    options.samePrintArea = !args.isSet(u"no-same-print-area"_s);
    options.hideUnchanged = !args.isSet(u"no-hide-unchanged"_s);
    const QStringList &paths = args.positional();

    QFile templateFile(paths[0]);
    if (!templateFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[0], templateFile.errorString()), ErrorKind::Io);
    const QByteArray templateBytes = templateFile.readAll();
    QFile dataFile(paths[1]);
    if (!dataFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[1], dataFile.errorString()), ErrorKind::Io);
    QByteArray data = dataFile.readAll();
    // A leading UTF-8 byte order mark is dropped before decoding, so the first column title does
    // not start with U+FEFF.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    // The third argument is true; paste-table passes its skip-empty-lines choice in this place, so
    // empty lines of the table are dropped here.
    const PastedTable records = parsePastedTable(QString::fromUtf8(data), kDefaultKeyColumn, true);
    auto filled = fillWorkbookTemplate(templateBytes, records, options);
    if (!filled)
        return failWith(u"%1: %2"_s.arg(paths[0], filled.error().message), filled.error().kind);
    QSaveFile out(paths[2]);
    // A short write fails just as a failed open or commit does; an uncommitted QSaveFile discards
    // its temporary file, so an existing OUT.xlsx is left as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(filled->bytes) != filled->bytes.size() || !out.commit())
        return failWith(u"cannot write %1: %2"_s.arg(paths[2], out.errorString()), ErrorKind::Io);
    // Refused sheet names are only warnings: once the workbook is written, the exit code is still
    // 0.
    for (const SheetNameProblem &problem : filled->refusedNames)
        std::fprintf(stderr, "tolvane-cli: warning: %s\n", describeProblem(problem).toUtf8().constData());
    // The printed number is the template's changedCount, not the number of input rows.
    writeStdout(QByteArray::number(filled->changedCount) + '\n');
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = u"fill-xlsx"_s,
    .summary = u"fill a workbook template once per row of a tab-separated table; prints the number of sheets filled"_s,
    .arguments = {{u"TEMPLATE.xlsx"_s, u"the workbook template (its first sheet)"_s},
                  {u"DATA.tsv"_s, u"the rows, tab-separated under a line of titles"_s},
                  {u"OUT.xlsx"_s, u"the workbook to write"_s}},
    .options = {{u"no-same-size"_s, {}, u"do not give every sheet the template's row heights and column widths"_s},
                {u"no-same-print-area"_s, {}, u"do not give every sheet the template's print area"_s},
                {u"no-hide-unchanged"_s, {}, u"do not hide the sheets no row fills"_s}},
    .run = runFillXlsx,
});

} // namespace tolvane::cli
