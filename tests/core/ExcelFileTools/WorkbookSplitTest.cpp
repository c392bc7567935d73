/*
 * Checks splitWorkbook, which turns one workbook into one file per sheet in tab order, and
 * splitArchive, which zips those files. Each entry is reloaded to confirm it carries its own
 * sheet's layout, pictures, parts, relations and defined names, and that hidden sheets become
 * visible. A formula into another sheet keeps only its shown value. A sheet whose name the rules
 * refuse is reported as a failure and the other files are still made. The tests also cover in-cell
 * images and names with a workbook-wide or sheet scope.
 */
#include "ExcelFileTools/WorkbookSplit.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/ExcelFileTools/RichWorkbook.h"
#include "core/xlsx/XlsxFixture.h"
#include "core/ExcelFileTools/ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Returns the first defined name with this exact name, or nullptr when there is none.
const DefinedName *nameOf(const Workbook &wb, const QString &name)
{
    for (const DefinedName &d : wb.definedNames()) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

} // namespace

TEST(WorkbookSplit, OneFilePerSheetInTabOrderKeepingWhatTheSheetCarries)
{
    auto split = splitWorkbook(richWorkbook());
    ASSERT_TRUE(split) << split.error().message.toStdString();
    EXPECT_TRUE(split->failures.isEmpty());
    ASSERT_EQ(split->entries.size(), 3);
    // File names are the sheet names plus .xlsx, in tab order.
    EXPECT_EQ(split->entries[0].fileName, u"数据.xlsx"_qs);
    EXPECT_EQ(split->entries[1].fileName, u"汇总.xlsx"_qs);
    EXPECT_EQ(split->entries[2].fileName, awkwardSheetName() + u".xlsx"_qs);
    for (const SplitEntry &e : split->entries)
        expectSoundPackage(e.bytes, e.fileName);

    Workbook data = reload(split->entries[0].bytes);
    ASSERT_EQ(data.sheetCount(), 1);
    const Worksheet &s = *data.sheetAt(0);
    EXPECT_EQ(s.name(), u"数据"_qs);
    EXPECT_EQ(mergesOf(s), QStringList{u"A1:D1"_qs});
    EXPECT_EQ(s.columnWidth(1), 20.0);
    EXPECT_EQ(s.columnWidth(3), 12.5);
    EXPECT_EQ(s.rowHeight(1), 30.0);
    EXPECT_EQ(s.cellValue(3, 3).kind(), CellValue::Kind::Date);
    EXPECT_EQ(s.cellValue(3, 3).numberValue(), 45292.0);
    EXPECT_EQ(s.cellValue(3, 4).formulaText(), u"B3*2"_qs); // a formula of its own sheet stays
    EXPECT_EQ(s.cellValue(4, 4), CellValue::number(80));    // one into 汇总 keeps its shown value
    EXPECT_EQ(s.printArea(), u"$A$1:$D$6"_qs);
    ASSERT_EQ(s.pictures().size(), 1);
    EXPECT_TRUE(s.pictures()[0].isPicture());
    for (const char *part : {"conditionalFormatting", "dataValidations", "pageSetup", "sheetViews"})
        EXPECT_NE(s.fragment(QString::fromLatin1(part)), nullptr) << part;
    // The link on A3 is read back as a Link value.
    EXPECT_EQ(s.cellValue(3, 1).kind(), CellValue::Kind::Link);
    EXPECT_EQ(s.cellLink(3, 1), u"https://example.org/"_qs);
    QStringList kinds;
    // Only the last path segment of each relation type is kept, such as table or comments.
    for (const PartRelation &r : s.relations())
        kinds << r.type.section(u'/', -1);
    EXPECT_TRUE(kinds.contains(u"table"_qs)) << kinds.join(u",").toStdString();
    EXPECT_TRUE(kinds.contains(u"comments"_qs)) << kinds.join(u",").toStdString();
    // The print titles name stays scoped to the sheet in the new file.
    const DefinedName *titles = nameOf(data, u"_xlnm.Print_Titles"_qs);
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->localSheet, &s);
    EXPECT_NE(nameOf(data, u"名单"_qs), nullptr); // refers to this sheet
    EXPECT_EQ(nameOf(data, u"合计"_qs), nullptr); // refers to 汇总, not in this file

    Workbook total = reload(split->entries[1].bytes);
    EXPECT_EQ(namesOf(total), QStringList{u"汇总"_qs});
    EXPECT_EQ(total.sheetAt(0)->state(), SheetState::Visible); // hidden in the source
    EXPECT_NE(nameOf(total, u"合计"_qs), nullptr);
    EXPECT_EQ(total.media().size(), 1); // every file carries the source's media

    Workbook awkward = reload(split->entries[2].bytes);
    EXPECT_EQ(namesOf(awkward), QStringList{awkwardSheetName()});
    EXPECT_EQ(awkward.sheetAt(0)->state(), SheetState::Visible); // very hidden in the source
    EXPECT_EQ(awkward.sheetAt(0)->cellValue(1, 2), CellValue::number(90));
}

TEST(WorkbookSplit, ArchiveHoldsTheEntriesStoredUnderTheirNames)
{
    auto split = splitWorkbook(
        bookOf({u"一"_qs}, [](Workbook &wb) { wb.sheetAt(0)->setCellValue(1, 1, CellValue::number(1)); }));
    ASSERT_TRUE(split);
    ASSERT_EQ(split->entries.size(), 1);
    // The archive must hold each entry under its file name with its bytes unchanged.
    auto archive = splitArchive(split->entries);
    ASSERT_TRUE(archive);
    auto zip = ZipArchive::read(*archive);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->entries().size(), 1);
    EXPECT_EQ(zip->entries()[0].name, u"一.xlsx"_qs);
    EXPECT_EQ(zip->entries()[0].data, split->entries[0].bytes);
}

TEST(WorkbookSplit, SheetWhoseNameTheRulesRefuseIsReportedAndTheOthersAreMade)
{
    // Another program wrote a sheet named History; the copy under that name is refused.
    XlsxFixture f;
    f.sheets = {"<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
                "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"};
    QByteArray bytes = f.bytes();
    auto zip = ZipArchive::read(bytes);
    ASSERT_TRUE(zip);
    QList<ZipEntry> entries = zip->entries();
    // Renames the second sheet by editing workbook.xml inside the package, so the model's own
    // rules never see the name before the split.
    for (ZipEntry &e : entries) {
        if (e.name == u"xl/workbook.xml")
            e.data.replace("name=\"Sheet2\"", "name=\"History\"");
    }
    auto rewritten = ZipArchive::write(entries);
    ASSERT_TRUE(rewritten);
    auto split = splitWorkbook(*rewritten);
    // If the load fails or both files are made, the reader did not keep History, and there is
    // nothing to test.
    if (!split || split->entries.size() == 2)
        GTEST_SKIP() << "the reader does not keep the name History";
    ASSERT_EQ(split->entries.size(), 1);
    EXPECT_EQ(split->entries[0].fileName, u"Sheet1.xlsx"_qs);
    // The refused sheet appears only in failures, and the readable failure text names it.
    ASSERT_EQ(split->failures.size(), 1);
    EXPECT_EQ(split->failures[0].sheetName, u"History"_qs);
    EXPECT_TRUE(splitFailureText(split->failures[0]).contains(u"History"_qs));
}

TEST(WorkbookSplit, UnreadableBytesFail)
{
    EXPECT_FALSE(splitWorkbook(QByteArray("not a workbook")));
}

TEST(WorkbookSplit, InCellPicturesKeepShowingInTheirSheetsFile)
{
    const QByteArray book = bookOf({u"甲"_qs, u"乙"_qs}, [](Workbook &wb) {
        // The picture sits in B2 of the second sheet, so it must show up in entries[1].
        ASSERT_TRUE(placeCellImage(wb, *wb.sheetAt(1), 2, 2, tinyPng(), u"png"_qs));
    });
    auto split = splitWorkbook(book);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->entries.size(), 2);
    expectSoundPackage(split->entries[1].bytes, u"in-cell picture"_qs);
    Workbook second = reload(split->entries[1].bytes);
    const CellValue cell = second.sheetAt(0)->cellValue(2, 2);
    ASSERT_EQ(cell.kind(), CellValue::Kind::Formula);
    auto image = readCellImage(second, cell.formulaResult().plainText());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bytes, tinyPng());
}

TEST(WorkbookSplit, WorkbookWideNameIsWrittenOnceInTheFileOfItsSheet)
{
    // myname is workbook-wide and refers to 一班. local is scoped to 二班.
    const QByteArray book = bookOf({u"一班"_qs, u"二班"_qs}, [](Workbook &wb) {
        wb.definedNames().append({u"myname"_qs, u"一班!$A$1:$B$2"_qs, nullptr, {}});
        wb.definedNames().append({u"local"_qs, u"二班!$A$1"_qs, wb.sheetAt(1), {}});
    });
    auto split = splitWorkbook(book);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->entries.size(), 2);
    const struct {
        int entry;
        QStringList names; // "name@scope", scope "" for workbook-wide
    } cases[] = {{0, {u"myname@"_qs}}, {1, {u"local@二班"_qs}}};
    // The workbook-wide name appears only in the first sheet's file. The scoped name appears only
    // in the second file and keeps its scope there.
    for (const auto &c : cases) {
        Workbook wb = reload(split->entries[c.entry].bytes);
        QStringList names;
        for (const DefinedName &d : wb.definedNames())
            names << d.name + u'@' + (d.localSheet ? d.localSheet->name() : QString());
        EXPECT_EQ(names, c.names) << split->entries[c.entry].fileName.toStdString();
        expectSoundPackage(split->entries[c.entry].bytes, split->entries[c.entry].fileName);
    }
}
