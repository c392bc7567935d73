#include "cli/CliCommand.h"
#include "core/xlsx/records/TableRecords.h"

#include <QFile>

namespace tolvane::cli {

// cells FILE.xlsx: prints "<address>=<content>" for every non-empty cell of the first sheet.
static int runCells(const QStringList &args)
{
    if (args.size() != 1)
        return failWith(QStringLiteral("usage: cells FILE.xlsx"));
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()));
    auto entries = listCellContents(in.readAll());
    if (!entries)
        return failWith(QStringLiteral("%1: %2").arg(args[0], entries.error().message));
    QByteArray out;
    for (const QString &entry : *entries) {
        out += entry.toUtf8();
        out += '\n';
    }
    writeStdout(out);
    return 0;
}

static CliRegistration registration({QStringLiteral("cells"), QStringLiteral("cells FILE.xlsx"),
                                     QStringLiteral("list the non-empty cells of the first sheet, one per line"), runCells});

} // namespace tolvane::cli
