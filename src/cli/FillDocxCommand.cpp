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
static int runFillDocx(const CliArguments &args)
{
    const bool onePerRecord = args.isSet(u"one-per-record"_s);
    const bool datesAsShown = args.isSet(u"dates-as-shown"_s);
    QString namingColumn = args.value(u"name-column"_s, kDefaultNamingColumn.toString());
    const QStringList &paths = args.positional();
    if (args.isSet(u"name-column"_s) && !onePerRecord)
        return failWith(u"--name-column goes with --one-per-record; %1"_s.arg(args.usageText()));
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
        return failWith(u"表格数据上传失败，请检查表格文件是否正确：%1"_s.arg(records.error().message),
                        records.error().kind);
    if (records->isEmpty())
        return failWith(u"表格内无数据"_s);

    // A file that is no .docx package gets the screen's words; a template that breaks the tag
    // rules gets the filler's message, which names the tag and its paragraph.
    auto prepared = DocumentTemplate::prepare(templateBytes);
    if (!prepared)
        return failWith(u"%1 %2（%3）"_s.arg(paths[0], kTemplateFailedMessage, prepared.error().message),
                        prepared.error().kind);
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

static CliRegistration registration(CliCommand{
    .name = u"fill-docx"_s,
    .summary = u"fill a document template with the records of a spreadsheet: one OUT.docx, or one "
               u"document per record in OUT.zip; prints the number of records filled or of documents made"_s,
    .arguments = {{u"TEMPLATE.docx"_s, u"the document template"_s},
                  {u"DATA.xlsx"_s, u"the records: the rows of the first sheet under its titles"_s},
                  {u"OUT"_s, u"the document to write, or with --one-per-record the zip archive"_s}},
    .options = {{u"one-per-record"_s, {}, u"one document per record, packed in a zip archive"_s},
                {u"name-column"_s, u"T"_s,
                 u"with --one-per-record: the column that names the documents (default 序号)"_s},
                {u"dates-as-shown"_s, {}, u"print a date cell as the sheet shows it, not as its serial day number"_s}},
    .run = runFillDocx,
});

} // namespace tolvane::cli
