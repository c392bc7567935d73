// Every corpus workbook through the five tools: split, merged with the next corpus workbook,
// split by its first header cell, sheet-merged and renamed. Every output must be a consistent
// package that loads again; with TOLVANE_CORPUS_SCHEMA=1 in the environment each output is
// also validated against the schemas (slow: minutes).
#include "ExcelFileTools/WorkbookMerge.h"
#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/WorksheetMerge.h"
#include "ExcelFileTools/WorksheetRename.h"
#include "ExcelFileTools/WorksheetSplit.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/TestEnvironment.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/Workbook.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Faults that a plain load and save of the file already shows, so they come from the workbook
// reader and writer, not from the tools: drop an entry once the package code keeps it right.
const struct {
    const char *file;
    const char *fault;
} knownPackageFaults[] = {
    // the source itself holds _xlnm._FilterDatabase twice for one sheet
    {"closedxml_LO_pivot_table_first_header_row.xlsx", "name _xlnm._FilterDatabase twice"},
};

void check(const QByteArray &bytes, const QString &what, bool schema)
{
    QStringList faults = packageFaults(bytes);
    for (const auto &known : knownPackageFaults) {
        if (what.startsWith(QString::fromUtf8(known.file)))
            faults.removeIf([&](const QString &f) { return f.contains(QString::fromUtf8(known.fault)); });
    }
    EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << ": " << faults.join(u"; ").left(1500).toStdString();
    EXPECT_TRUE(loadWorkbook(bytes).has_value()) << what.toStdString() << " does not load again";
    if (schema) {
        if (auto errors = schemaErrors(bytes))
            EXPECT_TRUE(errors->isEmpty())
                << what.toStdString() << ": " << errors->join(u"\n").left(1500).toStdString();
    }
}

} // namespace

TEST(CorpusTools, EveryCorpusWorkbookThroughEveryTool)
{
    QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx"));
    const QStringList files = dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not found at " << dir.path().toStdString());
    const bool schema = qEnvironmentVariableIntValue("TOLVANE_CORPUS_SCHEMA") == 1;
    QList<QByteArray> books;
    for (const QString &f : files) {
        QFile in(dir.filePath(f));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        books.append(in.readAll());
    }
    int checked = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &name = files[i];
        auto workbook = loadWorkbook(books[i]);
        if (!workbook)
            continue; // beyond the model: the resave tests speak for these
        SCOPED_TRACE(name.toStdString());

        auto split = splitWorkbook(books[i]);
        ASSERT_TRUE(split);
        EXPECT_TRUE(split->failures.isEmpty())
            << (split->failures.isEmpty() ? "" : splitFailureText(split->failures[0]).toStdString());
        EXPECT_EQ(split->entries.size() + split->failures.size(), workbook->sheetCount());
        for (const SplitEntry &e : split->entries)
            check(e.bytes, name + QStringLiteral(" split ") + e.fileName, schema);

        auto merged = mergeWorkbooks({books[i], books[(i + 1) % books.size()]});
        if (merged) // the next file may be beyond the model
            check(merged->bytes, name + QStringLiteral(" merged"), schema);

        const Worksheet &first = *workbook->sheetAt(0);
        QString title;
        int header = 1;
        for (int r : first.rowsWithValues()) {
            for (const CellValue &v : first.rowValues(r)) {
                if (v.kind() == CellValue::Kind::Text && !v.plainText().isEmpty()) {
                    title = v.plainText();
                    break;
                }
            }
            if (!title.isEmpty()) {
                header = r;
                break;
            }
        }
        auto sheetSplit = splitWorksheet(books[i], {header, title});
        ASSERT_TRUE(sheetSplit);
        check(sheetSplit->bytes, name + QStringLiteral(" split-sheet"), schema);

        auto stacked = mergeWorksheets(books[i], true);
        if (stacked)
            check(stacked->bytes, name + QStringLiteral(" merge-sheets"), schema);
        else
            EXPECT_TRUE(stacked.error().message.contains(u"超过")) << stacked.error().message.toStdString();

        QList<SheetNameRow> rows = sheetNameRows(*workbook);
        for (SheetNameRow &r : rows)
            r.renamed = QStringLiteral("表%1").arg(r.number);
        auto renamed = renameSheets(books[i], parsePastedTable(sheetNameRowsText(rows)));
        ASSERT_TRUE(renamed);
        EXPECT_TRUE(renamed->errors.isEmpty()) << renamed->errors.join(u"; ").toStdString();
        if (renamed->bytes)
            check(*renamed->bytes, name + QStringLiteral(" renamed"), schema);
        ++checked;
    }
    EXPECT_GT(checked, 40);
}
