#include "ExcelFileTools/SheetReferences.h"
#include "ToolFixtures.h"

#include <gtest/gtest.h>

using namespace tolvane;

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
        EXPECT_EQ(sheetReferences(QString::fromUtf16(c.formula)), c.sheets) << QString::fromUtf16(c.formula).toStdString();
}

TEST(SheetReferences, FreezingKeepsFormulasOfPresentSheetsAndWholeSharedGroups)
{
    Workbook wb;
    Worksheet *a = *wb.addSheet(CellValue::text(u"A"_qs));
    (void)wb.addSheet(CellValue::text(u"b"_qs));
    a->setCellValue(1, 1, CellValue::formula(u"B!A1"_qs, CellValue::number(1)));        // present, other case
    a->setCellValue(1, 2, CellValue::formula(u"Gone!A1"_qs, CellValue::number(2)));     // missing
    a->setCellValue(2, 1, CellValue::sharedFormula(u"Gone!A2"_qs, FormulaShare::Shared, u"A2:A3"_qs, 0, CellValue::number(3)));
    a->setCellValue(3, 1, CellValue::sharedFormula(QString(), FormulaShare::Shared, QString(), 0, CellValue::number(4)));
    wb.definedNames().append({u"keep"_qs, u"b!$A$1"_qs, nullptr, {}});
    wb.definedNames().append({u"drop"_qs, u"'Gone'!$A$1"_qs, nullptr, {}});

    EXPECT_EQ(freezeFormulasOfMissingSheets(wb), 3);
    EXPECT_EQ(a->cellValue(1, 1).kind(), CellValue::Kind::Formula);
    EXPECT_EQ(a->cellValue(1, 2), CellValue::number(2));
    EXPECT_EQ(a->cellValue(2, 1), CellValue::number(3));
    EXPECT_EQ(a->cellValue(3, 1), CellValue::number(4));
    dropNamesOfMissingSheets(wb);
    ASSERT_EQ(wb.definedNames().size(), 1);
    EXPECT_EQ(wb.definedNames()[0].name, u"keep"_qs);
}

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
        EXPECT_EQ(renameSheetInFormula(QString::fromUtf16(c.formula), u"Sheet1"_qs, u"新 表"_qs), QString::fromUtf16(c.expected));
}
