/*
 * Loads a workbook with loadWorkbook and writes it back with saveWorkbook, so the output is the
 * workbook as the model rebuilds it. A load error names the input path, and a save error names the
 * output path. The file is written through QSaveFile and committed only if every byte was written,
 * so a failed write leaves any existing OUT.xlsx in place.
 */
#include "cli/CliCommand.h"
#include "core/xlsx/model/Workbook.h"

#include <QFile>
#include <QSaveFile>

namespace tolvane::cli {

// resave IN.xlsx OUT.xlsx: loads a workbook and saves it again.
static int runResave(const CliArguments &args)
{
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()), ErrorKind::Io);
    const QByteArray bytes = in.readAll();
    auto workbook = loadWorkbook(bytes);
    if (!workbook)
        return failWith(QStringLiteral("%1: %2").arg(args[0], workbook.error().message), workbook.error().kind);
    auto saved = saveWorkbook(*workbook);
    if (!saved)
        return failWith(QStringLiteral("%1: %2").arg(args[1], saved.error().message), saved.error().kind);
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(*saved) != saved->size() || !out.commit())
        return failWith(QStringLiteral("cannot write %1: %2").arg(args[1], out.errorString()), ErrorKind::Io);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("resave"),
    .summary = QStringLiteral("load a workbook and save it again"),
    .arguments = {{QStringLiteral("IN.xlsx"), QStringLiteral("the workbook to load")},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")}},
    .run = runResave,
});

} // namespace tolvane::cli
