#include "cli/CliCommand.h"
#include "core/xlsx/model/BlankWorkbook.h"

#include <QSaveFile>
#include <QTimeZone>

namespace tolvane::cli {

// blank-workbook OUT.xlsx: writes the blank workbook that ships as the asset excel/default.xlsx.
static int runBlankWorkbook(const CliArguments &args)
{
    Workbook workbook = makeBlankWorkbook();
    // The package has no theme part: the default font is named, not taken from a theme.
    workbook.styles().fonts[0].scheme.clear();
    const QDateTime fixed(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    workbook.properties().creator = QStringLiteral("Tolvane");
    workbook.properties().created = fixed;
    workbook.properties().modified = fixed;
    auto bytes = saveWorkbook(workbook);
    if (!bytes)
        return failWith(bytes.error());
    QSaveFile out(args[0]);
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit())
        return failWith(QStringLiteral("cannot write %1: %2").arg(args[0], out.errorString()), ErrorKind::Io);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("blank-workbook"),
    .summary = QStringLiteral("write the blank workbook shipped as excel/default.xlsx"),
    .arguments = {{QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")}},
    .run = runBlankWorkbook,
});

} // namespace tolvane::cli
