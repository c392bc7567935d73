#include "DataConverter/JsonData.h"
#include "DataConverter/JsonToTable.h"
#include "cli/CliCommand.h"
#include "core/fs/ReplaceFile.h"

namespace tolvane::cli {

namespace {

// json-to-table: a JSON list on standard input → tab-separated text on standard output and
// the workbook in OUT.xlsx. Nothing is written when either cannot be made.
int run(const QStringList &args)
{
    int sheetLimit = 0;
    QString outPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        QString limitText;
        if (a == u"--sheet-limit" && i + 1 < args.size())
            limitText = args[++i];
        else if (a.startsWith(u"--sheet-limit="))
            limitText = a.mid(14);
        else if (a.startsWith(u"--") || !outPath.isEmpty())
            return failWith(QStringLiteral("json-to-table: unexpected argument '%1'").arg(a));
        else
            outPath = a;
        if (!limitText.isNull()) {
            bool ok = false;
            sheetLimit = limitText.toInt(&ok);
            if (!ok || sheetLimit < 1)
                return failWith(QStringLiteral("json-to-table: --sheet-limit needs a whole number of at least 1, not '%1'")
                                    .arg(limitText));
        }
    }
    if (outPath.isEmpty())
        return failWith(QStringLiteral("usage: json-to-table [--sheet-limit N] OUT.xlsx"));

    const Result<JsonData> data = parseJsonData(QString::fromUtf8(readAllStdin()));
    if (!data)
        return failWith(QStringLiteral("json-to-table: %1").arg(data.error().message), data.error().kind);
    const QString text = jsonToTableText(*data);
    const Result<QByteArray> workbook = jsonToWorkbook(*data, sheetLimit);
    if (!workbook)
        return failWith(QStringLiteral("json-to-table: %1").arg(workbook.error().message), workbook.error().kind);
    const Result<void> written = replaceFileContents(outPath, *workbook);
    if (!written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(outPath, written.error().message), written.error().kind);
    writeStdout(text.toUtf8());
    return 0;
}

const CliRegistration registration({
    QStringLiteral("json-to-table"),
    QStringLiteral("json-to-table [--sheet-limit N] OUT.xlsx"),
    QStringLiteral("turn a JSON list (standard input) into tab-separated text (standard output, CR LF) "
                   "and a workbook, cut into sheets of N rows with --sheet-limit"),
    run,
});

} // namespace

} // namespace tolvane::cli
