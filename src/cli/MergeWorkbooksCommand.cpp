#include "ExcelFileTools/WorkbookMerge.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliFiles.h"
#include "core/xlsx/model/Workbook.h"

#include <QFileInfo>
#include <QSet>

namespace tolvane::cli {

// merge-workbooks OUT.xlsx IN1.xlsx IN2.xlsx ...: the sheets of several workbooks in one.
static int runMergeWorkbooks(const CliArguments &args)
{
    QList<QByteArray> files;
    QStringList paths;
    QSet<QString> names;
    for (const QString &path : args.positional().mid(1)) {
        // As on the screen, a file whose name (folders aside) is already listed is left out.
        const QString name = QFileInfo(path).fileName();
        if (names.contains(name)) {
            warn(duplicateFileNameText(name));
            continue;
        }
        names.insert(name);
        auto bytes = readArgumentFile(path);
        if (!bytes)
            return exitCodeFor(ErrorKind::Io);
        files.append(*bytes);
        paths.append(path);
    }
    auto merged = mergeWorkbooks(files);
    if (!merged) {
        // Name the file that is not a workbook, with the screen's words.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (auto loaded = loadWorkbook(files[i]); !loaded)
                return failWith(QStringLiteral("%1: %2").arg(paths[i], unreadableWorkbookText(loaded.error().message)),
                                loaded.error().kind);
        }
        return failWith(merged.error());
    }
    for (const QString &w : merged->warnings)
        warn(w);
    return writeResultFile(args[0], merged->bytes) ? 0 : exitCodeFor(ErrorKind::Io);
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("merge-workbooks"),
    .summary = QStringLiteral("the sheets of several workbooks in one, in the order given "
                              "(a file whose name is already listed is left out)"),
    .arguments = {{QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")},
                  {QStringLiteral("IN.xlsx"), QStringLiteral("the workbooks to merge, in order"),
                   CliArgument::Count::OneOrMore}},
    .run = runMergeWorkbooks,
});

} // namespace tolvane::cli
