#include "ExcelFileTools/DocxTableExtraction.h"
#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "cli/CliCommand.h"
#include "core/docx/TableTreeReader.h"
#include "core/fs/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

namespace tolvane::cli {

namespace {
const char *usage = "extract-docx RULES.json OUT.xlsx IN1.docx [IN2.docx ...] [--no-order] [--no-file-name] [--first-image]";
}

// extract-docx: the document table data extraction, one row per document.
static int runExtractDocx(const QStringList &args)
{
    DocxExtractionOptions options;
    QStringList files;
    for (const QString &a : args) {
        if (a == u"--no-order")
            options.showOrder = false;
        else if (a == u"--no-file-name")
            options.showFileName = false;
        else if (a == u"--first-image")
            options.extractFirstImage = true;
        else if (a.startsWith(u"--"))
            return failWith(QStringLiteral("unknown option %1; usage: %2").arg(a, QString::fromLatin1(usage)));
        else
            files << a;
    }
    if (files.size() < 3)
        return failWith(QStringLiteral("usage: %1").arg(QString::fromLatin1(usage)));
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
    for (const QString &path : files.mid(2)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()), ErrorKind::Io);
        auto tree = readTableTree(in.readAll());
        if (!tree)
            return failWith(QStringLiteral("%1（%2）").arg(unreadableDocxMessage(path), tree.error().message), tree.error().kind);
        const DocumentEntry document{int(records.size()) + 1, QFileInfo(path).fileName(),
                                     std::make_shared<const DocxNode>(std::move(*tree))};
        records.append(extractDocxRecord(document, *rules, options));
    }
    auto result = extractedRecordsToWorkbook(records);
    if (!result)
        return failWith(result.error());
    if (auto written = replaceFileContents(files[1], *result); !written)
        return failWith(QStringLiteral("cannot write %1: %2").arg(files[1], written.error().message), written.error().kind);
    return 0;
}

static CliRegistration registration({QStringLiteral("extract-docx"), QString::fromLatin1(usage),
                                     QStringLiteral("collect the values right of labelled cells in documents' tables into one table"),
                                     runExtractDocx});

} // namespace tolvane::cli
