/*
 * Reads a JSON list from standard input and converts it twice, into tab-separated text and into a
 * workbook. It writes the workbook with replaceFileContents and only then prints the text. Both
 * conversions finish before anything is written, so a failure in either one leaves OUT.xlsx
 * untouched and standard output empty.
 */
#include "DataConverter/JsonData.h"
#include "DataConverter/JsonToTable.h"
#include "cli/CliCommand.h"
#include "core/fs/ReplaceFile.h"

namespace tolvane::cli {

namespace {

// json-to-table: a JSON list on standard input → tab-separated text on standard output and
// the workbook in OUT.xlsx. Nothing is written when either cannot be made.
int run(const CliArguments &args)
{
    // Stays 0 when --sheet-limit is absent; the check below refuses any given value under 1, so 0
    // never comes from the option itself.
    int sheetLimit = 0;
    const QString outPath = args[0];
    if (args.isSet(QStringLiteral("sheet-limit"))) {
        const QString limitText = args.value(QStringLiteral("sheet-limit"));
        bool ok = false;
        sheetLimit = limitText.toInt(&ok);
        // toInt fails on text such as "10x" or an empty value; "0" and "-3" parse but are refused
        // by the range check.
        if (!ok || sheetLimit < 1)
            return failWith(QStringLiteral("json-to-table: --sheet-limit needs a whole number of at least 1, not '%1'")
                                .arg(limitText));
    }

    const Result<JsonData> data = parseJsonData(QString::fromUtf8(readAllStdin()));
    if (!data)
        return failWith(QStringLiteral("json-to-table: %1").arg(data.error().message), data.error().kind);
    const QString text = jsonToTableText(*data);
    const Result<QByteArray> workbook = jsonToWorkbook(*data, sheetLimit);
    if (!workbook)
        return failWith(QStringLiteral("json-to-table: %1").arg(workbook.error().message), workbook.error().kind);
    // The workbook is written before the text is printed, so a failed write leaves standard output
    // empty.
    const Result<void> written = replaceFileContents(outPath, *workbook);
    if (!written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(outPath, written.error().message),
                        written.error().kind);
    writeStdout(text.toUtf8());
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("json-to-table"),
    .summary = QStringLiteral("turn a JSON list (standard input) into tab-separated text (standard output, CR LF) "
                              "and a workbook, cut into sheets of N rows with --sheet-limit"),
    .arguments = {{QStringLiteral("OUT.xlsx"), QStringLiteral("the workbook to write")}},
    .options = {{QStringLiteral("sheet-limit"), QStringLiteral("N"), QStringLiteral("at most N rows a sheet, from 1")}},
    .run = run,
});

} // namespace

} // namespace tolvane::cli
