/*
 * Checks the helpers that find, rename and freeze sheet references in formulas, from single
 * formula texts up to whole workbooks. freezeFormulasOfMissingSheets replaces a formula that
 * points at a sheet absent from the workbook with its cached result. Cells with no cached result
 * keep a formula of their own and are listed, and keptFormulasWarning turns that list into text. A
 * shared group is decided as a whole from its master. The last test runs three file tools over one
 * script-written book, reloads each result, and checks the kept formula, the shown value and the
 * warnings in order.
 */
#include "ExcelFileTools/SheetReferences.h"
#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/WorksheetMerge.h"
#include "ExcelFileTools/WorksheetSplit.h"
#include "core/ExcelFileTools/ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;

// Names come back in order of appearance with quotes removed and doubled quotes undone. A 3D range
// gives both end sheets. Nothing inside a string literal, an external workbook prefix, a
// structured table reference, #REF! or a function name counts.
TEST(SheetReferences, FindsSheetNamesOutsideTextAndOtherWorkbooks)
{
    const struct {
        const char16_t *formula;
        QStringList sheets;
    } cases[] = {
        {u"A1+B2", {}},
        {u"Sheet2!A1", {u"Sheet2"_qs}},
        {u"SUM('My Sheet'!A1:B2)+汇总!$C$3", {u"My Sheet"_qs, u"汇总"_qs}},
        {u"'It''s'!A1", {u"It's"_qs}},
        {u"SUM(一月:三月!B2)", {u"一月"_qs, u"三月"_qs}},
        {u"\"Sheet9!A1\"&A1", {}},
        {u"[1]Sheet1!A1+'[Book.xlsx]Data'!B1", {}},
        {u"Table1[[#This Row],[Col!x]]", {}},
        {u"#REF!+1", {}},
        {u"_xlfn.DISPIMG(\"ID_ABC\",1)", {}},
        {u"IF(x!A1>0,y!B1,\"z!\")", {u"x"_qs, u"y"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheetReferences(QString::fromUtf16(c.formula)), c.sheets)
            << QString::fromUtf16(c.formula).toStdString();
}

// Sheets A and b exist. B1 points at Gone with cached 2, and the shared group A2:A3 has master
// Gone!A2, so three cells are frozen: B1, A2 and A3. A3's own text is empty yet it follows its
// master. A1 points at b through the name B, and the match ignores case.
TEST(SheetReferences, FreezingKeepsFormulasOfPresentSheetsAndWholeSharedGroups)
{
    Workbook wb;
    Worksheet *a = *wb.addSheet(CellValue::text(u"A"_qs));
    (void)wb.addSheet(CellValue::text(u"b"_qs));
    a->setCellValue(1, 1, CellValue::formula(u"B!A1"_qs, CellValue::number(1)));    // present, other case
    a->setCellValue(1, 2, CellValue::formula(u"Gone!A1"_qs, CellValue::number(2))); // missing
    a->setCellValue(
        2, 1, CellValue::sharedFormula(u"Gone!A2"_qs, FormulaShare::Shared, u"A2:A3"_qs, 0, CellValue::number(3)));
    a->setCellValue(3, 1,
                    CellValue::sharedFormula(QString(), FormulaShare::Shared, QString(), 0, CellValue::number(4)));
    wb.definedNames().append({u"keep"_qs, u"b!$A$1"_qs, nullptr, {}});
    wb.definedNames().append({u"drop"_qs, u"'Gone'!$A$1"_qs, nullptr, {}});

    const QList<FrozenSheet> frozen = freezeFormulasOfMissingSheets(wb);
    ASSERT_EQ(frozen.size(), 1);
    EXPECT_EQ(frozen[0].frozen, 3);
    // Every frozen cell had a cached value, so no cell is listed as kept.
    EXPECT_TRUE(frozen[0].kept.isEmpty());
    EXPECT_EQ(a->cellValue(1, 1).kind(), CellValue::Kind::Formula);
    EXPECT_EQ(a->cellValue(1, 2), CellValue::number(2));
    EXPECT_EQ(a->cellValue(2, 1), CellValue::number(3));
    EXPECT_EQ(a->cellValue(3, 1), CellValue::number(4));
    // Only names are touched here: "drop" refers to 'Gone' and goes, while "keep" refers to b and
    // stays.
    dropNamesOfMissingSheets(wb);
    ASSERT_EQ(wb.definedNames().size(), 1);
    EXPECT_EQ(wb.definedNames()[0].name, u"keep"_qs);
}

// Matching ignores case, and the new name is quoted because it holds a space. A 3D range is quoted
// as a whole. Sheet10 is not matched by its prefix, and [1]Sheet1 belongs to another workbook.
TEST(SheetReferences, RenamingRewritesOnlyReferencesToThatSheet)
{
    const struct {
        const char16_t *formula, *expected;
    } cases[] = {
        {u"Sheet1!A1+sheet1!B2", u"'新 表'!A1+'新 表'!B2"},
        {u"'Sheet1'!A1&\"Sheet1!A1\"", u"'新 表'!A1&\"Sheet1!A1\""},
        {u"SUM(Sheet1:Sheet3!A1)", u"SUM('新 表:Sheet3'!A1)"},
        {u"Sheet10!A1+[1]Sheet1!A1", u"Sheet10!A1+[1]Sheet1!A1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(renameSheetInFormula(QString::fromUtf16(c.formula), u"Sheet1"_qs, u"新 表"_qs),
                  QString::fromUtf16(c.expected));
}

TEST(SheetReferences, FormulasWithoutAShownValueAreKeptInAGroupAndListed)
{
    // A shared group into a missing sheet where only the middle cell has a cached result: that
    // one shows its value, the others keep a formula of their own.
    Workbook wb;
    Worksheet *a = *wb.addSheet(CellValue::text(u"A"_qs));
    // The master B1 and the child B3 have no cached result, while the child B2 has 4. Only B2 is
    // frozen, so frozen is 1 and kept is 3: B1, B3 and B4.
    a->setCellValue(1, 2, CellValue::sharedFormula(u"Gone!A1*2"_qs, FormulaShare::Shared, u"B1:B3"_qs, 0, CellValue()));
    a->setCellValue(2, 2,
                    CellValue::sharedFormula(QString(), FormulaShare::Shared, QString(), 0, CellValue::number(4)));
    a->setCellValue(3, 2, CellValue::sharedFormula(QString(), FormulaShare::Shared, QString(), 0, CellValue()));
    a->setCellValue(4, 2, CellValue::formula(u"'Also gone'!C1+Gone!A1"_qs));

    const QList<FrozenSheet> frozen = freezeFormulasOfMissingSheets(wb);
    ASSERT_EQ(frozen.size(), 1);
    EXPECT_EQ(frozen[0].frozen, 1);
    ASSERT_EQ(frozen[0].kept.size(), 3);
    EXPECT_EQ(a->cellValue(1, 2).formulaText(), u"Gone!A1*2"_qs);
    // The master leaves the group, so it no longer carries shared text for its children.
    EXPECT_EQ(a->cellValue(1, 2).formulaShare(), FormulaShare::None);
    EXPECT_EQ(a->cellValue(2, 2), CellValue::number(4));
    // B3 gets the master's text shifted by its two-row offset from B1: A1 becomes A3.
    EXPECT_EQ(a->cellValue(3, 2).formulaText(), u"Gone!A3*2"_qs);
    EXPECT_EQ(a->cellValue(3, 2).formulaShare(), FormulaShare::None);
    EXPECT_EQ(a->cellValue(4, 2).formulaText(), u"'Also gone'!C1+Gone!A1"_qs);
    // Cells are listed in sheet order. Missing sheets are listed in order of first use: Gone from
    // B1, then 'Also gone' from B4.
    EXPECT_EQ(
        keptFormulasWarning(frozen[0]),
        u"工作表“A”的单元格 B1、B3、B4 引用了不在此文件中的工作表“Gone”、“Also gone”，且没有可显示的值，已保留原公式"_qs);
    // The de-shared formula of B3 must survive a save and reload.
    auto saved = saveWorkbook(wb);
    ASSERT_TRUE(saved);
    Workbook back = test::reload(*saved);
    EXPECT_EQ(back.sheetAt(0)->cellValue(3, 2).formulaText(), u"Gone!A3*2"_qs);
}

namespace {

// A sheet 汇总 whose B2 refers to 一班 with no cached result (as scripts write it) and whose B3
// does the same with the result 8, before the sheet 一班 itself.
QByteArray scriptWrittenBook()
{
    // Row 1 holds the headers and rows 2 and 3 hold the class names in column A. B2 and B3 hold
    // formulas into 一班, whose C2 and C3 hold 3 and 4.
    return test::bookOf({u"汇总"_qs, u"一班"_qs}, [](Workbook &wb) {
        Worksheet &total = *wb.sheetAt(0);
        test::putRows(total, 1, {{u"班级"_qs, u"分数"_qs}, {u"甲"_qs}, {u"乙"_qs}});
        total.setCellValue(2, 2, CellValue::formula(u"一班!C2*2"_qs));
        total.setCellValue(3, 2, CellValue::formula(u"一班!C3*2"_qs, CellValue::number(8)));
        wb.sheetAt(1)->setCellValue(2, 3, CellValue::number(3));
        wb.sheetAt(1)->setCellValue(3, 3, CellValue::number(4));
    });
}

} // namespace

TEST(SheetReferences, ToolsKeepFormulasIntoSheetsNotInTheFileWhenNothingIsShownAndSaySo)
{
    // What each tool gives: the result file, its sheet that holds the formula cell, that cell,
    // the cell that had a cached result, and the warnings.
    struct Outcome {
        QByteArray file;
        QString sheet;
        int keptRow, shownRow;
        QStringList warnings;
    };
    const QByteArray book = scriptWrittenBook();
    const struct {
        const char *tool;
        std::function<Outcome()> run;
        QStringList sheetsWarned;
    } cases[] = {
        {"split-workbook",
         [&] {
             auto split = splitWorkbook(book);
             // EXPECT rather than ASSERT, because ASSERT can only return from a void function and
             // this lambda returns an Outcome. A failed split falls back to empty bytes and an
             // empty list.
             EXPECT_TRUE(split && split->entries.size() == 2);
             return Outcome{split ? split->entries.value(0).bytes : QByteArray(), u"汇总"_qs, 2, 3,
                            split ? split->warnings : QStringList()};
         },
         {u"汇总"_qs}},
        {"split-sheet",
         [&] {
             // Splits by the 班级 column under header row 1. Row 3 goes to the group 乙, so 甲 has no
             // cached cell to check, which is why shownRow is 0.
             auto split = splitWorksheet(book, {1, u"班级"_qs});
             // the group 甲 holds source row 2 as its row 2
             return Outcome{split ? split->bytes : QByteArray(), u"甲"_qs, 2, 0,
                            split ? split->warnings : QStringList()};
         },
         {u"原表"_qs, u"甲"_qs}},
        {"merge-sheets",
         [&] {
             // All sheets go into one sheet Sheet1, so 一班 is not there as a sheet of its own and
             // B2 still points outside the file.
             auto merged = mergeWorksheets(book, false);
             return Outcome{merged ? merged->bytes : QByteArray(), u"Sheet1"_qs, 2, 3,
                            merged ? merged->warnings : QStringList()};
         },
         {u"Sheet1"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        const Outcome out = c.run();
        Workbook wb = test::reload(out.file);
        const Worksheet *sheet = wb.sheetByName(out.sheet);
        ASSERT_NE(sheet, nullptr);
        const CellValue kept = sheet->cellValue(out.keptRow, 2);
        EXPECT_EQ(kept.kind(), CellValue::Kind::Formula);
        EXPECT_EQ(kept.formulaText(), u"一班!C2*2"_qs);
        // A shownRow of 0 means this tool's file has no cell with a cached result to check.
        if (out.shownRow > 0)
            EXPECT_EQ(sheet->cellValue(out.shownRow, 2), CellValue::number(8));
        ASSERT_EQ(out.warnings.size(), c.sheetsWarned.size()) << out.warnings.join(u"\n").toStdString();
        // Warnings must come in the order of sheetsWarned. Only their start is compared, so the
        // rest of the text can vary.
        for (qsizetype i = 0; i < out.warnings.size(); ++i) {
            EXPECT_TRUE(out.warnings[i].startsWith(u"工作表“"_qs + c.sheetsWarned[i]
                                                   + u"”的单元格 B2 引用了不在此文件中的工作表“一班”"_qs))
                << out.warnings[i].toStdString();
        }
    }
    // Split by sheet, the original sheet 原表 keeps its formula as well.
    auto split = splitWorksheet(book, {1, u"班级"_qs});
    ASSERT_TRUE(split);
    Workbook wb = test::reload(split->bytes);
    EXPECT_EQ(wb.sheetByName(u"原表"_qs)->cellValue(2, 2).formulaText(), u"一班!C2*2"_qs);
    EXPECT_EQ(wb.sheetByName(u"原表"_qs)->cellValue(3, 2), CellValue::number(8));
}
