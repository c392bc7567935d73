#include "ExcelFileTools/WorkbookMerge.h"
#include "cli/CliFiles.h"

namespace tolvane::cli {

// merge-workbooks OUT.xlsx IN1.xlsx IN2.xlsx ...: the sheets of several workbooks in one.
static int runMergeWorkbooks(const QStringList &args)
{
    if (args.size() < 2)
        return failWith(QStringLiteral("usage: merge-workbooks OUT.xlsx IN1.xlsx [IN2.xlsx ...]"));
    QList<QByteArray> files;
    for (const QString &path : args.mid(1)) {
        auto bytes = readArgumentFile(path);
        if (!bytes)
            return 2;
        files.append(*bytes);
    }
    auto merged = mergeWorkbooks(files);
    if (!merged)
        return failWith(merged.error().message);
    for (const QString &w : merged->warnings)
        warn(w);
    return writeResultFile(args[0], merged->bytes) ? 0 : 2;
}

static CliRegistration registration({QStringLiteral("merge-workbooks"),
                                     QStringLiteral("merge-workbooks OUT.xlsx IN1.xlsx [IN2.xlsx ...]"),
                                     QStringLiteral("the sheets of several workbooks in one, in the order given"),
                                     runMergeWorkbooks});

} // namespace tolvane::cli
