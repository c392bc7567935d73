/*
 * Command-line form of document table data extraction, taking RULES.json, OUT.xlsx and one or more
 * .docx files in that order. It parses the label rules and refuses them if they make too many
 * columns or cellRulesProblem's counterpart labelRulesProblem finds a fault. Each document is then
 * read into a table tree and turned into one record, numbered in the order given. The records
 * become a workbook written to OUT. The first document that cannot be opened or read ends the
 * command, and OUT is never written then.
 */
#include "ExcelFileTools/DocxTableExtraction.h"
#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliCommand.h"
#include "core/docx/TableTreeReader.h"
#include "core/fs/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

namespace tolvane::cli {

// extract-docx: the document table data extraction, one row per document.
static int runExtractDocx(const CliArguments &args)
{
    DocxExtractionOptions options;
    options.showOrder = !args.isSet(QStringLiteral("no-order"));
    options.showFileName = !args.isSet(QStringLiteral("no-file-name"));
    // Unlike the other two switches, which remove a default column, this one adds a column that is
    // off by default.
    options.extractFirstImage = args.isSet(QStringLiteral("first-image"));
    const QStringList &files = args.positional();
    QFile rulesFile(files[0]);
    if (!rulesFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(files[0], rulesFile.errorString()), ErrorKind::Io);
    auto rules = labelRulesFromJson(rulesFile.readAll());
    if (!rules)
        return failWith(QStringLiteral("%1: %2").arg(files[0], rules.error().message), rules.error().kind);
    // Rules that cannot fit are refused before any document is read.
    if (const qsizetype columns = docxExtractionColumns(*rules, options); columns > maxResultColumns)
        return failWith(QStringLiteral("%1: %2").arg(files[0], tooManyColumnsText(columns, rules->size())));
    if (const QString problem = labelRulesProblem(*rules); !problem.isEmpty())
        return failWith(QStringLiteral("%1: %2").arg(files[0], problem));
    // One document at a time: its tree is let go once its record is taken, so memory holds the
    // largest document and the records, not every document at once.
    QList<ExtractedRecord> records;
    // Everything after RULES and OUT is a document. The OneOrMore declaration makes runCommand
    // refuse a line without at least one.
    for (const QString &path : files.mid(2)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()), ErrorKind::Io);
        // The tree is built from the whole file read into memory. An unreadable document stops the
        // run with unreadableDocxMessage and the reason in full-width parentheses.
        auto tree = readTableTree(in.readAll());
        if (!tree)
            return failWith(QStringLiteral("%1（%2）").arg(unreadableDocxMessage(path), tree.error().message),
                            tree.error().kind);
        // Order numbers run 1, 2, 3, … in the order the files were given. Only the file name is
        // kept, so same-named files from different folders get the same name.
        const DocumentEntry document{int(records.size()) + 1, QFileInfo(path).fileName(),
                                     std::make_shared<const DocxNode>(std::move(*tree))};
        records.append(extractDocxRecord(document, *rules, options));
    }
    // The workbook is built only after every document has given its record. Its failure is
    // reported with the error's own message and kind.
    auto result = extractedRecordsToWorkbook(records);
    if (!result)
        return failWith(result.error());
    // OUT is written last, so no output appears when any document or the workbook fails.
    if (auto written = replaceFileContents(files[1], *result); !written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(files[1], written.error().message),
                        written.error().kind);
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("extract-docx"),
    .summary = QStringLiteral("collect the values right of labelled cells in documents' tables into one table"),
    .arguments = {{QStringLiteral("RULES.json"), QStringLiteral("the labels to look for, as the tool exports them")},
                  {QStringLiteral("OUT.xlsx"), QStringLiteral("the table to write")},
                  {QStringLiteral("IN.docx"), QStringLiteral("the documents, one row each"),
                   CliArgument::Count::OneOrMore}},
    .options = {{QStringLiteral("no-order"), {}, QStringLiteral("leave out the column 序号")},
                {QStringLiteral("no-file-name"), {}, QStringLiteral("leave out the column 文件名")},
                {QStringLiteral("first-image"), {}, QStringLiteral("add the column 表格内第一张图片")}},
    .run = runExtractDocx,
});

} // namespace tolvane::cli
