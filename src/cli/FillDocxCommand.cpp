#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "cli/CliCommand.h"
#include "cli/CliFiles.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tolvane::cli {

// fill-docx TEMPLATE.docx DATA.xlsx OUT [--one-per-record [--name-column T]] [--dates-as-shown]:
// fills the document template with the records of the spreadsheet's first sheet, into one
// document, or into one document per record packed in a zip archive named by column T
// (default 序号); with --dates-as-shown a date cell prints as the sheet shows it rather than as
// its serial day number. Prints the number of records filled, or of documents written into the
// archive; records renamed so that no two share a name are told on standard error.
static int runFillDocx(const QString &usageText, const QStringList &args)
{
    bool onePerRecord = false;
    bool datesAsShown = false;
    QString namingColumn = kDefaultNamingColumn.toString();
    bool namingGiven = false;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--one-per-record") {
            onePerRecord = true;
        } else if (a == u"--dates-as-shown") {
            datesAsShown = true;
        } else if (a == u"--name-column") {
            if (i + 1 >= args.size())
                return failWith(u"--name-column needs a column title; %1"_s.arg(usageText));
            namingColumn = args[++i];
            namingGiven = true;
        } else if (a.startsWith(u"--")) {
            return failWith(u"unknown option %1; %2"_s.arg(a, usageText));
        } else {
            paths.append(a);
        }
    }
    if (paths.size() != 3)
        return failWith(usageText);
    if (namingGiven && !onePerRecord)
        return failWith(u"--name-column goes with --one-per-record; %1"_s.arg(usageText));
    if (namingColumn.isEmpty())
        namingColumn = kDefaultNamingColumn.toString();

    QFile templateFile(paths[0]);
    if (!templateFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[0], templateFile.errorString()), ErrorKind::Io);
    const QByteArray templateBytes = templateFile.readAll();
    QFile dataFile(paths[1]);
    if (!dataFile.open(QIODevice::ReadOnly))
        return failWith(u"cannot read %1: %2"_s.arg(paths[1], dataFile.errorString()), ErrorKind::Io);
    auto records = readTemplateRecords(dataFile.readAll(), datesAsShown);
    if (!records)
        return failWith(u"表格数据上传失败，请检查表格文件是否正确：%1"_s.arg(records.error().message), records.error().kind);
    if (records->isEmpty())
        return failWith(u"表格内无数据"_s);

    // A file that is no .docx package gets the screen's words; a template that breaks the tag
    // rules gets the filler's message, which names the tag and its paragraph.
    auto prepared = DocumentTemplate::prepare(templateBytes);
    if (!prepared)
        return failWith(u"%1 %2（%3）"_s.arg(paths[0], kTemplateFailedMessage, prepared.error().message), prepared.error().kind);
    qsizetype count = records->size();
    Result<QByteArray> result;
    if (onePerRecord) {
        auto documents = renderRecordDocuments(*prepared, *records, namingColumn);
        if (!documents)
            return failWith(u"%1: %2"_s.arg(paths[0], documents.error().message), documents.error().kind);
        for (const QString &notice : std::as_const(documents->notices))
            warn(notice);
        count = documents->count;
        result = std::move(documents->archive);
    } else {
        result = prepared->render(*records);
    }
    if (!result)
        return failWith(u"%1: %2"_s.arg(paths[0], result.error().message), result.error().kind);
    if (!writeResultFile(paths[2], *result))
        return exitCodeFor(ErrorKind::Io);
    writeStdout(QByteArray::number(count) + '\n');
    return 0;
}

static const QString fillDocxUsage = u"fill-docx TEMPLATE.docx DATA.xlsx OUT [--one-per-record [--name-column 序号]] [--dates-as-shown]"_s;

static CliRegistration registration({u"fill-docx"_s, fillDocxUsage,
                                     u"fill a document template with the records of a spreadsheet: one OUT.docx, or one "
                                     u"document per record in OUT.zip; prints the number of records filled or of documents made"_s,
                                     [](const QStringList &args) { return runFillDocx(u"usage: "_s + fillDocxUsage, args); }});

} // namespace tolvane::cli
