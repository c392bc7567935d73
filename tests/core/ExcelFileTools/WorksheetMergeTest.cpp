/*
 * Checks that mergeWorksheets stacks the rows of every sheet, in sheet order, into one sheet named
 * Sheet1. Merged ranges move down by the rows placed above them. The output bytes are reloaded and
 * compared cell by cell, along with merges, row heights and column widths. The bool argument asks
 * for the first sheet's column widths to be copied. Bytes that cannot be read give an empty result
 * instead of a workbook.
 */
#include "ExcelFileTools/WorksheetMerge.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/ExcelFileTools/RichWorkbook.h"
#include "core/ExcelFileTools/ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Sheets of 3, 5 and 2 rows ("s<sheet>r<row>" in A), the second with A1:C1 merged and hidden,
// the first with column B 30 wide and row 2 25 high.
QByteArray threeSheets()
{
    return bookOf({u"一"_qs, u"二"_qs, u"三"_qs}, [](Workbook &wb) {
        const int rows[] = {3, 5, 2};
        for (int i = 0; i < 3; ++i) {
            for (int r = 1; r <= rows[i]; ++r)
                wb.sheetAt(i)->setCellValue(r, 1, CellValue::text(QStringLiteral("s%1r%2").arg(i + 1).arg(r)));
        }
        wb.sheetAt(0)->setColumnWidth(2, 30.0);
        wb.sheetAt(0)->setRowHeight(2, 25.0);
        (void)wb.sheetAt(1)->merge(MergedRange{{1, 1}, {1, 3}});
        // Hiding this sheet does not drop it: the merge test still expects its five rows in the
        // middle of the output.
        wb.sheetAt(1)->setState(SheetState::Hidden);
    });
}

} // namespace

TEST(WorksheetMerge, BlocksFollowEachOtherWithMergesMovedDown)
{
    auto merged = mergeWorksheets(threeSheets(), false);
    ASSERT_TRUE(merged);
    expectSoundPackage(merged->bytes, u"merge-sheets"_qs);
    Workbook wb = reload(merged->bytes);
    EXPECT_EQ(namesOf(wb), QStringList{u"Sheet1"_qs});
    const Worksheet &s = *wb.sheetAt(0);
    // The three blocks hold 3 + 5 + 2 rows, so the merged sheet ends at row 10.
    EXPECT_EQ(s.lastRow(), 10);
    const QStringList expected{u"s1r1"_qs, u"s1r2"_qs, u"s1r3"_qs, u"s2r1"_qs, u"s2r2"_qs,
                               u"s2r3"_qs, u"s2r4"_qs, u"s2r5"_qs, u"s3r1"_qs, u"s3r2"_qs};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(s.cellValue(r, 1).plainText(), expected[r - 1]) << r;
    // The second sheet's A1:C1 moves down by the 3 rows of the first sheet and lands at row 4.
    EXPECT_EQ(mergesOf(s), QStringList{u"A4:C4"_qs});
    // Row heights are carried over even when the bool argument is false; only column widths depend
    // on it.
    EXPECT_EQ(s.rowHeight(2), 25.0);
    EXPECT_FALSE(s.columnWidth(2).has_value()); // widths only when asked
}

TEST(WorksheetMerge, FirstSheetWidthsOnRequestAndEmptySheetGivesOneBlankRow)
{
    // The middle sheet stays empty so the test can check the block it produces.
    const QByteArray book = bookOf({u"a"_qs, u"空"_qs, u"b"_qs}, [](Workbook &wb) {
        wb.sheetAt(0)->setCellValue(1, 1, CellValue::text(u"x"_qs));
        wb.sheetAt(0)->setCellValue(1, 3, CellValue::text(u"z"_qs));
        wb.sheetAt(0)->setColumnWidth(2, 30.0);
        wb.sheetAt(2)->setCellValue(1, 1, CellValue::text(u"y"_qs));
        wb.sheetAt(2)->setColumnWidth(1, 50.0);
    });
    // Passing true asks for the first sheet's column widths.
    auto merged = mergeWorksheets(book, true);
    ASSERT_TRUE(merged);
    Workbook wb = reload(merged->bytes);
    const Worksheet &s = *wb.sheetAt(0);
    EXPECT_EQ(s.columnWidth(2), 30.0);
    EXPECT_FALSE(s.columnWidth(1).has_value()); // the later sheet's widths are not taken
    EXPECT_EQ(s.cellValue(1, 1).plainText(), u"x"_qs);
    // The empty middle sheet still takes one row, so the third sheet's "y" starts at row 3 instead
    // of row 2.
    EXPECT_TRUE(s.cellValue(2, 1).isEmpty());
    EXPECT_EQ(s.cellValue(3, 1).plainText(), u"y"_qs);
}

TEST(WorksheetMerge, RichWorkbookMergesSoundAndFormulasIntoGoneSheetsKeepTheirValue)
{
    auto merged = mergeWorksheets(richWorkbook(), true);
    ASSERT_TRUE(merged);
    expectSoundPackage(merged->bytes, u"merge-sheets of the rich workbook"_qs);
    Workbook wb = reload(merged->bytes);
    const Worksheet &s = *wb.sheetAt(0);
    EXPECT_EQ(mergesOf(s), QStringList{u"A1:D1"_qs});
    EXPECT_EQ(s.columnWidth(1), 20.0);
    EXPECT_EQ(s.cellValue(4, 4), CellValue::number(80));
    // The formula text that stays on the merged sheet is kept as written, not replaced by its
    // value.
    EXPECT_EQ(s.cellValue(3, 4).formulaText(), u"B3*2"_qs);
    // Pictures of the source sheets are not carried into the merged sheet.
    EXPECT_TRUE(s.pictures().isEmpty());
    EXPECT_EQ(s.cellValue(7, 1), CellValue::number(5));  // 汇总 right below 数据's 6 rows
    EXPECT_EQ(s.cellValue(8, 2), CellValue::number(90)); // 数据!B3 frozen
}

TEST(WorksheetMerge, UnreadableBytesFail)
{
    // Bytes that begin like a zip package but cannot be read make mergeWorksheets return an empty
    // result.
    EXPECT_FALSE(mergeWorksheets(QByteArray("PK nope"), false));
}
