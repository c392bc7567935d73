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
static int runFillXlsx(const QStringList &args)
{
    const QString usage = u"usage: fill-xlsx TEMPLATE.xlsx DATA.tsv OUT.xlsx [--no-same-size] "
                          u"[--no-same-print-area] [--no-hide-unchanged]"_s;
    WorkbookTemplateOptions options;
    QStringList paths;
    for (const QString &a : args) {
        if (a == u"--no-same-size")
            options.sameCellSize = false;
        else if (a == u"--no-same-print-area")
            options.samePrintArea = false;
        else if (a == u"--no-hide-unchanged")
            options.hideUnchanged = false;
        else if (a.startsWith(u"--"))
            return failWith(u"unknown option %1; %2"_s.arg(a, usage));
        else
            paths.append(a);
    }
    if (paths.size() != 3)
        return failWith(usage);

    QFile templateFile(paths[0]);
    if (!templateFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[0], templateFile.errorString()), ErrorKind::Io);
    const QByteArray templateBytes = templateFile.readAll();
    QFile dataFile(paths[1]);
    if (!dataFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[1], dataFile.errorString()), ErrorKind::Io);
    QByteArray data = dataFile.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    const PastedTable records = parsePastedTable(QString::fromUtf8(data), kDefaultKeyColumn, true);
    auto filled = fillWorkbookTemplate(templateBytes, records, options);
    if (!filled)
        return failWith(u"%1: %2"_s.arg(paths[0], filled.error().message), filled.error().kind);
    QSaveFile out(paths[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(filled->bytes) != filled->bytes.size() || !out.commit())
        return failWith(u"cannot write %1: %2"_s.arg(paths[2], out.errorString()), ErrorKind::Io);
    for (const SheetNameProblem &problem : filled->refusedNames)
        std::fprintf(stderr, "tolvane-cli: warning: %s\n", describeProblem(problem).toUtf8().constData());
    writeStdout(QByteArray::number(filled->changedCount) + '\n');
    return 0;
}

static CliRegistration registration({u"fill-xlsx"_s,
                                     u"fill-xlsx TEMPLATE.xlsx DATA.tsv OUT.xlsx [--no-same-size] [--no-same-print-area] [--no-hide-unchanged]"_s,
                                     u"fill a workbook template once per row of a tab-separated table; prints the number of sheets filled"_s,
                                     runFillXlsx});

} // namespace tolvane::cli
