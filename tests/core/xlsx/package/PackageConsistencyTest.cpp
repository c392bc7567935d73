#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/PackageCheck.h"
#include "core/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Reports the faults of `saved` that `source` does not have itself.
void expectConsistent(const QByteArray &saved, const QStringList &sourceFaults, const char *operation)
{
    for (const QString &fault : test::packageProblems(saved)) {
        if (!sourceFaults.contains(fault))
            ADD_FAILURE() << operation << ": " << fault.toStdString();
    }
}

} // namespace

// The sequences the workbook tools are built from leave packages that hold together: keeping
// one sheet (a split), copying every sheet into a new workbook, and copying every sheet within
// its own workbook with its pictures.
TEST(PackageConsistency, SplitAndCopySequencesOverTheCorpus)
{
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx"));
    const QStringList files = dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QStringList sourceFaults = test::packageProblems(bytes);

        // Remove all sheets but the last.
        auto split = loadWorkbook(bytes);
        ASSERT_TRUE(split.has_value());
        const QList<Worksheet *> sheets = split->sheetsInOrder();
        for (qsizetype i = 0; i + 1 < sheets.size(); ++i)
            split->removeSheet(sheets[i]);
        auto saved = saveWorkbook(*split);
        ASSERT_TRUE(saved.has_value());
        expectConsistent(*saved, sourceFaults, "split");

        // Copy every sheet into a new workbook, and within its own workbook with pictures.
        auto source = loadWorkbook(bytes);
        ASSERT_TRUE(source.has_value());
        Workbook merged = makeBlankWorkbook();
        int n = 0;
        for (const Worksheet *sheet : source->sheetsInOrder()) {
            ++n;
            (void)merged.copySheet(*sheet, CellValue::text(QStringLiteral("副本%1").arg(n)), false);
            (void)source->copySheet(*sheet, CellValue::text(QStringLiteral("复制%1").arg(n)), true);
        }
        saved = saveWorkbook(merged);
        ASSERT_TRUE(saved.has_value());
        expectConsistent(*saved, {}, "copy into a new workbook");
        saved = saveWorkbook(*source);
        ASSERT_TRUE(saved.has_value());
        expectConsistent(*saved, sourceFaults, "copy within the workbook");
    }
}
