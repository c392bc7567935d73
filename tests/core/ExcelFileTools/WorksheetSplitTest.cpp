/*
 * Checks splitWorksheet. It finds the column whose header cell, in the given row, equals the match
 * text. It then adds one sheet per distinct value in that column after the source sheet, which is
 * renamed 原表, and drops the book's other sheets. Each new sheet repeats the rows down to the
 * header row and then the rows of its group, keeping merges, widths, heights, styles and formulas.
 * Values that cannot be sheet names get a default name with a warning. A missing match gives a
 * warning and no new sheets.
 */
#include "ExcelFileTools/WorksheetSplit.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/ExcelFileTools/RichWorkbook.h"
#include "core/ExcelFileTools/ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Title in row 1 (A1:F1 merged), header in row 2 with 班级 in B, classes in rows 3-5, and two
// more sheets that the split ignores.
QByteArray classBook(const std::function<void(Worksheet &)> &more = {})
{
    // The two extra sheets are there to show that the output holds only 原表 and the split sheets.
    return bookOf({u"名单"_qs, u"其他"_qs, u"再一张"_qs}, [&](Workbook &wb) {
        Worksheet &s = *wb.sheetAt(0);
        putRows(s, 1,
                {{u"学生名单"_qs},
                 {u"姓名"_qs, u"班级"_qs, u"成绩"_qs},
                 {u"甲"_qs, u"一班"_qs, u"90"_qs},
                 {u"乙"_qs, u"二班"_qs, u"80"_qs},
                 {u"丙"_qs, u"一班"_qs, u"70"_qs}});
        (void)s.merge(MergedRange{{1, 1}, {1, 6}});
        s.setColumnWidth(2, 18.0);
        if (more)
            more(s);
    });
}

} // namespace

TEST(WorksheetSplit, OneSheetPerClassAfterTheSourceSheet)
{
    // The options name header row 2 and the header text 班级 to look for in that row.
    auto split = splitWorksheet(classBook(), {2, u"班级"_qs});
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->warnings.isEmpty());
    // generated is true only when at least one new sheet was added.
    EXPECT_TRUE(split->generated);
    expectSoundPackage(split->bytes, u"split-sheet"_qs);
    Workbook wb = reload(split->bytes);
    // 其他 and 再一张 are gone: the output keeps the source sheet under its new name plus one sheet per
    // class, in order of first appearance.
    EXPECT_EQ(namesOf(wb), (QStringList{u"原表"_qs, u"一班"_qs, u"二班"_qs}));
    const Worksheet &one = *wb.sheetAt(1);
    EXPECT_EQ(rowTexts(one, 1).value(0), u"学生名单"_qs);
    EXPECT_EQ(rowTexts(one, 2), (QStringList{u"姓名"_qs, u"班级"_qs, u"成绩"_qs}));
    EXPECT_EQ(rowTexts(one, 3), (QStringList{u"甲"_qs, u"一班"_qs, u"90"_qs}));
    EXPECT_EQ(rowTexts(one, 4), (QStringList{u"丙"_qs, u"一班"_qs, u"70"_qs}));
    // 一班 gathers source rows 3 and 5, placed as rows 3 and 4 under the copied title and header.
    EXPECT_EQ(one.lastRow(), 4);
    // The title's A1:F1 merge lies above the header row, so every split sheet repeats it
    // unchanged.
    EXPECT_EQ(mergesOf(one), QStringList{u"A1:F1"_qs});
    EXPECT_EQ(one.columnWidth(2), 18.0);
    const Worksheet &two = *wb.sheetAt(2);
    EXPECT_EQ(rowTexts(two, 3), (QStringList{u"乙"_qs, u"二班"_qs, u"80"_qs}));
    EXPECT_EQ(two.lastRow(), 3);
    EXPECT_EQ(mergesOf(two), QStringList{u"A1:F1"_qs});
    EXPECT_EQ(wb.sheetAt(0)->lastRow(), 5); // 原表 as it was
}

TEST(WorksheetSplit, WarningsAndNamesForAwkwardSplitValues)
{
    const struct {
        const char *what;
        std::function<void(Worksheet &)> more;
        WorksheetSplitOptions options;
        QStringList sheets;
        QStringList warnings;
    } cases[] = {
        {"empty match item", {}, {2, QString()}, {u"原表"_qs}, {u"匹配项无内容"_qs}},
        {"no such title",
         {},
         {2, u"年级"_qs},
         {u"原表"_qs},
         {u"未匹配到相关数据，请检查表头对应的行以及匹配项是否填写正确"_qs}},
        {"header in the wrong row",
         {},
         {1, u"班级"_qs},
         {u"原表"_qs},
         {u"未匹配到相关数据，请检查表头对应的行以及匹配项是否填写正确"_qs}},
        {"numbers keep default names",
         [](Worksheet &s) {
             // Numbers 1, 2, 1 replace the class texts, so the groups are number 1 and number 2.
             s.setCellValue(3, 2, CellValue::number(1));
             s.setCellValue(4, 2, CellValue::number(2));
             s.setCellValue(5, 2, CellValue::number(1));
         },
         {2, u"班级"_qs},
         {u"原表"_qs, u"sheet2"_qs, u"sheet3"_qs},
         {u"'1' 不符合表名命名规范，将使用默认表名：'sheet2'"_qs,
          u"'2' 不符合表名命名规范，将使用默认表名：'sheet3'"_qs}},
        {"text 1 and number 1 differ, A and a clash",
         [](Worksheet &s) {
             // A gets its own sheet, a clashes with A regardless of letter case, and x/y breaks
             // the naming rules.
             s.setCellValue(3, 2, CellValue::text(u"A"_qs));
             s.setCellValue(4, 2, CellValue::text(u"a"_qs));
             s.setCellValue(5, 2, CellValue::text(u"x/y"_qs));
         },
         {2, u"班级"_qs},
         {u"原表"_qs, u"A"_qs, u"sheet3"_qs, u"sheet4"_qs},
         {u"'a' 不符合表名命名规范，将使用默认表名：'sheet3'"_qs,
          u"'x/y' 不符合表名命名规范，将使用默认表名：'sheet4'"_qs}},
        {"the last matching header column is the split column",
         [](Worksheet &s) {
             // A second 班级 header in column E makes E the split column; row 5 has no value in E
             // and gives no sheet.
             s.setCellValue(2, 5, CellValue::text(u"班级"_qs));
             s.setCellValue(3, 5, CellValue::text(u"东"_qs));
             s.setCellValue(4, 5, CellValue::text(u"东"_qs));
         },
         {2, u"班级"_qs},
         {u"原表"_qs, u"东"_qs},
         {}},
        {"a number in the header never matches",
         [](Worksheet &s) { s.setCellValue(2, 2, CellValue::number(5)); },
         {2, u"5"_qs},
         {u"原表"_qs},
         {u"未匹配到相关数据，请检查表头对应的行以及匹配项是否填写正确"_qs}},
    };
    for (const auto &c : cases) {
        // Each case rebuilds the class book with its own changes, so the cases do not affect each
        // other.
        auto split = splitWorksheet(classBook(c.more), c.options);
        ASSERT_TRUE(split) << c.what;
        EXPECT_EQ(split->warnings, c.warnings) << c.what;
        // generated follows the output: it is true exactly when sheets beyond 原表 were made.
        EXPECT_EQ(split->generated, c.sheets.size() > 1) << c.what;
        EXPECT_EQ(namesOf(reload(split->bytes)), c.sheets) << c.what;
    }
}

TEST(WorksheetSplit, ClassCellMergedOverItsRowsStaysMergedInItsSheet)
{
    // 一班 merged over rows 3-4, 二班 over 5-6.
    const QByteArray book = bookOf({u"s"_qs}, [](Workbook &wb) {
        Worksheet &s = *wb.sheetAt(0);
        putRows(s, 1,
                {{u"班级"_qs, u"姓名"_qs},
                 {u"一班"_qs, u"甲"_qs},
                 {QString(), u"乙"_qs},
                 {u"二班"_qs, u"丙"_qs},
                 {QString(), u"丁"_qs}});
        (void)s.merge(MergedRange{{2, 1}, {3, 1}});
        (void)s.merge(MergedRange{{4, 1}, {5, 1}});
    });
    auto split = splitWorksheet(book, {1, u"班级"_qs});
    ASSERT_TRUE(split);
    expectSoundPackage(split->bytes, u"vertical merges"_qs);
    Workbook wb = reload(split->bytes);
    ASSERT_EQ(namesOf(wb), (QStringList{u"原表"_qs, u"一班"_qs, u"二班"_qs}));
    for (int i : {1, 2}) {
        // Rows under a merged class cell join that class, and the merge is rebuilt over their new
        // rows 2–3 in each sheet.
        EXPECT_EQ(mergesOf(*wb.sheetAt(i)), QStringList{u"A2:A3"_qs}) << i;
        EXPECT_EQ(wb.sheetAt(i)->lastRow(), 3);
    }
    // 丁's empty class cell still puts it in 二班 through the A5:A6 merge, as the second data row.
    EXPECT_EQ(wb.sheetAt(2)->cellValue(3, 2).plainText(), u"丁"_qs);
}

TEST(WorksheetSplit, SourceSheetKeepsEverythingAndFormulasIntoRemovedSheetsKeepTheirValue)
{
    auto split = splitWorksheet(richWorkbook(), {2, u"姓名"_qs});
    ASSERT_TRUE(split);
    expectSoundPackage(split->bytes, u"split-sheet of the rich workbook"_qs);
    Workbook wb = reload(split->bytes);
    // Row 3's name cell carries a link and row 6's holds a formula: neither is plain text, so
    // each is a group of its own under a default name.
    EXPECT_EQ(namesOf(wb), (QStringList{u"原表"_qs, u"sheet2"_qs, u"李四"_qs, u"sheet4"_qs}));
    EXPECT_EQ(split->warnings,
              (QStringList{u"'张三' 不符合表名命名规范，将使用默认表名：'sheet2'"_qs,
                           u"'165' 不符合表名命名规范，将使用默认表名：'sheet4'"_qs}));
    const Worksheet &source = *wb.sheetAt(0);
    EXPECT_EQ(source.pictures().size(), 1);
    EXPECT_EQ(source.cellValue(4, 4), CellValue::number(80));
    const Worksheet &li = *wb.sheetAt(2);
    // The source sheet keeps its picture, but the split sheets carry none.
    EXPECT_TRUE(li.pictures().isEmpty());
    EXPECT_EQ(li.cellValue(3, 4), CellValue::number(80));
    // A date cell keeps its date kind when copied.
    EXPECT_EQ(li.cellValue(3, 3).kind(), CellValue::Kind::Date);
    EXPECT_EQ(mergesOf(li), QStringList{u"A1:D1"_qs});
    EXPECT_EQ(li.rowHeight(1), 30.0);
}

TEST(WorksheetSplit, UnreadableBytesFail)
{
    EXPECT_FALSE(splitWorksheet(QByteArray("x"), {1, u"a"_qs}));
}

TEST(WorksheetSplit, DataRowsKeepTheirStylesHeightsAndFormulas)
{
    int bold = 0;
    const QByteArray book = classBook([&](Worksheet &s) {
        Workbook &wb = *s.workbook();
        CellStyle style = wb.styles().style(0);
        style.font.bold = true;
        // The bold copy of style 0 is looked up in the workbook's style list, and its index is
        // kept for the check below.
        bold = wb.styles().indexOf(style);
        // Only A4 is bold, so the check can tell a copied cell style from a style applied to the
        // whole row.
        s.setCellStyle(4, 1, bold);
        s.setRowHeight(4, 28.0);
        // A formula with a cached text value, placed in source row 5, which belongs to 一班.
        s.setCellValue(5, 4, CellValue::formula(u"A5&B5"_qs, CellValue::text(u"丙一班"_qs)));
    });
    auto split = splitWorksheet(book, {2, u"班级"_qs});
    ASSERT_TRUE(split);
    Workbook wb = reload(split->bytes);
    const Worksheet &two = *wb.sheetAt(2); // 二班: source row 4 as row 3
    EXPECT_TRUE(wb.styles().style(two.cellStyle(3, 1)).font.bold);
    EXPECT_FALSE(wb.styles().style(two.cellStyle(3, 2)).font.bold);
    EXPECT_EQ(two.rowHeight(3), 28.0);
    const Worksheet &one = *wb.sheetAt(1); // 一班: source row 5 as row 4, its formula as it was
    // The formula text is copied as it was, still naming row 5 although it now sits in row 4.
    EXPECT_EQ(one.cellValue(4, 4).formulaText(), u"A5&B5"_qs);
}
