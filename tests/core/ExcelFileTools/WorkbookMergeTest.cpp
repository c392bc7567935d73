/*
 * Checks mergeWorkbooks, which joins several saved workbooks into one by appending each later
 * file's sheets after the first file's. The helper named builds small books whose A1 cells show
 * which file each sheet came from. The tests cover name clashes, sheet states, pictures, in-cell
 * images and failure on unreadable input. Every output is reloaded, and most are also passed to
 * expectSoundPackage with a label.
 */
#include "ExcelFileTools/WorkbookMerge.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/ExcelFileTools/RichWorkbook.h"
#include "core/ExcelFileTools/ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A workbook whose sheets each hold their own name in A1.
QByteArray named(const QStringList &names, int hiddenPosition = -1)
{
    // Each A1 holds its sheet's name so the merged result shows which file a sheet came from. A
    // negative hiddenPosition hides no sheet.
    return bookOf(names, [&](Workbook &wb) {
        for (Worksheet *s : wb.sheetsInOrder())
            s->setCellValue(1, 1, CellValue::text(s->name()));
        if (hiddenPosition >= 0)
            wb.sheetAt(hiddenPosition)->setState(SheetState::Hidden);
    });
}

} // namespace

// A later sheet whose name is already taken, compared ignoring case, is dropped without a warning.
// In the third case C clashes with the first file's c. A single file is simply saved again.
TEST(WorkbookMerge, SheetsOfLaterFilesAreAppendedUnlessTheirNameIsTaken)
{
    const struct {
        const char *what;
        QList<QByteArray> files;
        QStringList sheets;
        QStringList a1;
    } cases[] = {
        {"later file's clash dropped",
         {named({u"一班"_qs, u"二班"_qs}), named({u"二班"_qs, u"三班"_qs})},
         {u"一班"_qs, u"二班"_qs, u"三班"_qs},
         {u"一班"_qs, u"二班"_qs, u"三班"_qs}},
        {"names compared ignoring case",
         {named({u"SHEET1"_qs}), named({u"Sheet1"_qs, u"b"_qs})},
         {u"SHEET1"_qs, u"b"_qs},
         {u"SHEET1"_qs, u"b"_qs}},
        {"three files in order",
         {named({u"c"_qs}), named({u"a"_qs}), named({u"b"_qs, u"C"_qs})},
         {u"c"_qs, u"a"_qs, u"b"_qs},
         {u"c"_qs, u"a"_qs, u"b"_qs}},
        {"one file re-saved", {named({u"x"_qs, u"y"_qs})}, {u"x"_qs, u"y"_qs}, {u"x"_qs, u"y"_qs}},
    };
    for (const auto &c : cases) {
        auto merged = mergeWorkbooks(c.files);
        ASSERT_TRUE(merged) << c.what;
        EXPECT_TRUE(merged->warnings.isEmpty()) << c.what;
        Workbook wb = reload(merged->bytes);
        EXPECT_EQ(namesOf(wb), c.sheets) << c.what;
        QStringList a1;
        for (const Worksheet *s : wb.sheetsInOrder())
            a1 << s->cellValue(1, 1).plainText();
        EXPECT_EQ(a1, c.a1) << c.what;
    }
}

TEST(WorkbookMerge, FirstFileKeepsStatesAndPicturesLaterFilesComeVisibleWithout)
{
    // The first file's hidden 乙 stays hidden. The rich workbook's sheets come in visible, and its
    // pictures are dropped while its merges stay.
    auto merged = mergeWorkbooks({named({u"甲"_qs, u"乙"_qs}, 1), richWorkbook()});
    ASSERT_TRUE(merged) << merged.error().message.toStdString();
    expectSoundPackage(merged->bytes, u"merge"_qs);
    Workbook wb = reload(merged->bytes);
    EXPECT_EQ(namesOf(wb), (QStringList{u"甲"_qs, u"乙"_qs, u"数据"_qs, u"汇总"_qs, awkwardSheetName()}));
    EXPECT_EQ(wb.sheetAt(1)->state(), SheetState::Hidden);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(wb.sheetAt(i)->state(), SheetState::Visible) << i;
    const Worksheet &data = *wb.sheetAt(2);
    EXPECT_TRUE(data.pictures().isEmpty());
    EXPECT_EQ(mergesOf(data), QStringList{u"A1:D1"_qs});
    // The formula into 汇总 stays because 汇总 is merged in as well.
    EXPECT_EQ(data.cellValue(4, 4).formulaText(), u"汇总!A1+B4"_qs); // 汇总 came along

    // With the rich workbook first, its picture and its Hidden and VeryHidden states are kept.
    auto withPicture = mergeWorkbooks({richWorkbook(), named({u"丙"_qs})});
    ASSERT_TRUE(withPicture);
    expectSoundPackage(withPicture->bytes, u"merge with the picture's file first"_qs);
    Workbook first = reload(withPicture->bytes);
    EXPECT_EQ(first.sheetAt(0)->pictures().size(), 1);
    EXPECT_EQ(first.sheetAt(1)->state(), SheetState::Hidden);
    EXPECT_EQ(first.sheetAt(2)->state(), SheetState::VeryHidden);
}

TEST(WorkbookMerge, NoFileOrAnUnreadableFileFailsNamingIt)
{
    EXPECT_FALSE(mergeWorkbooks({}));
    auto bad = mergeWorkbooks({named({u"a"_qs}), QByteArray("garbage")});
    ASSERT_FALSE(bad);
    // The unreadable file is named by its 1-based place in the list.
    EXPECT_TRUE(bad.error().message.contains(u"第2个文件"_qs)) << bad.error().message.toStdString();
}

TEST(WorkbookMerge, InCellPicturesOfLaterFilesKeepOnlyTheirFormula)
{
    const QByteArray withPicture = bookOf(
        {u"图"_qs}, [](Workbook &wb) { ASSERT_TRUE(placeCellImage(wb, *wb.sheetAt(0), 1, 1, tinyPng(), u"png"_qs)); });
    auto merged = mergeWorkbooks({named({u"首"_qs}), withPicture});
    ASSERT_TRUE(merged);
    expectSoundPackage(merged->bytes, u"merge with an in-cell picture"_qs);
    Workbook wb = reload(merged->bytes);
    // The later file's cell keeps its DISPIMG formula, but the image is not carried over. Looking
    // up the id held in the cached result therefore fails.
    const CellValue cell = wb.sheetAt(1)->cellValue(1, 1);
    ASSERT_EQ(cell.kind(), CellValue::Kind::Formula);
    EXPECT_TRUE(cell.formulaText().startsWith(u"_xlfn.DISPIMG("_qs));
    EXPECT_TRUE(wb.cellImages().isEmpty());
    EXPECT_FALSE(readCellImage(wb, cell.formulaResult().plainText()));

    // The first file's in-cell pictures stay.
    auto first = mergeWorkbooks({withPicture, named({u"次"_qs})});
    ASSERT_TRUE(first);
    Workbook kept = reload(first->bytes);
    EXPECT_TRUE(readCellImage(kept, kept.sheetAt(0)->cellValue(1, 1).formulaResult().plainText()));
}
