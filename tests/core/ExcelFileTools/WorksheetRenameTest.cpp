/*
 * Checks the sheet-rename tool. sheetNameRows lists every sheet as a numbered row with an empty
 * new name, and sheetNameRowsText turns those rows into tab-separated text that parsePastedTable
 * reads back. renameSheets applies a pasted table to workbook bytes and returns the rows shown,
 * the error messages and, only when there is no error, the renamed package. The tests cover
 * clashes, refusals by the naming rules, formulas that follow renamed sheets, and a round trip
 * that renames nothing.
 */
#include "ExcelFileTools/SheetReferences.h"
#include "ExcelFileTools/WorksheetRename.h"
#include "core/ExcelFileTools/OutputCheck.h"
#include "core/ExcelFileTools/RichWorkbook.h"
#include "core/ExcelFileTools/ToolFixtures.h"
#include "core/table/ParsePastedTable.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Three sheets built afresh for each call, so every case below starts from the same book.
QByteArray months()
{
    return bookOf({u"一月"_qs, u"二月"_qs, u"三月"_qs});
}

} // namespace

TEST(WorksheetRename, ListOffersEverySheetAsTabSeparatedText)
{
    // The hidden second sheet is still listed, since the list covers every sheet whatever its
    // state.
    Workbook wb = reload(
        bookOf({u"a b "_qs, u"x\"y"_qs, u"plain"_qs}, [](Workbook &w) { w.sheetAt(1)->setState(SheetState::Hidden); }));
    const QList<SheetNameRow> rows = sheetNameRows(wb);
    ASSERT_EQ(rows.size(), 3);
    // A row holds the 1-based position, the current name and an empty new name until one is
    // pasted.
    EXPECT_EQ(rows[1], (SheetNameRow{2, u"x\"y"_qs, QString()}));
    // Names with spaces or quotes are wrapped in quotes with inner quotes doubled, rows end in CR
    // LF, and the last row has no line end.
    EXPECT_EQ(sheetNameRowsText(rows),
              u"序号\t当前表名\t修改后表名\r\n1\t\"a b \"\t\r\n2\t\"x\"\"y\"\t\r\n3\tplain\t"_qs);
    // The text reads back as the same table.
    const PastedTable table = parsePastedTable(sheetNameRowsText(rows));
    // The header row read back equals sheetNameTitles(), so the text can be pasted straight back
    // into the tool.
    EXPECT_EQ(table.columns, sheetNameTitles());
    EXPECT_EQ(table.cellText(1, 1), u"x\"y"_qs);
}

TEST(WorksheetRename, NamesAppliedClashesAndRefusals)
{
    // The tail shared by every naming-rule refusal; each case adds it after the quoted new name.
    const QString format =
        u" 格式错误，修改后的表名不能超过31个字符并且不包含以下字符: :/ \\ [ ] *，以及首个字符不能是单引号"_qs;
    const struct {
        const char *what;
        QString pasted;
        QStringList sheets; // the result's sheets, or empty when refused
        QStringList shown;  // 修改后表名 of the rows shown
        QStringList errors;
    } cases[] = {
        {"rename with an empty new name",
         u"序号\t当前表名\t修改后表名\n1\t一月\tA\n2\t二月\t\n3\t三月\tB"_qs,
         {u"A"_qs, u"二月"_qs, u"B"_qs},
         {u"A"_qs, u"二月"_qs, u"B"_qs},
         {}},
        {"clash between new names",
         u"当前表名\t修改后表名\n一月\tX\n二月\tX"_qs,
         {},
         {u"X"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"X\" 与第1张表冲突"_qs}},
        {"new name equal to a kept name",
         u"当前表名\t修改后表名\n三月\t一月"_qs,
         {},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"一月\" 与第1张表冲突"_qs}},
        {"swap refused by the name rules",
         u"当前表名\t修改后表名\n一月\t二月\n二月\t一月"_qs,
         {},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"二月\""_qs + format, u"修改后表名：\"一月\" 与第1张表冲突"_qs}},
        {"colon and question mark",
         u"当前表名\t修改后表名\n一月\ta:b\n二月\twhy?"_qs,
         {},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"a:b\""_qs + format, u"修改后表名：\"why?\""_qs + format}},
        {"a sheet left out keeps its name",
         u"当前表名\t修改后表名\n三月\tC"_qs,
         {u"一月"_qs, u"二月"_qs, u"C"_qs},
         {u"一月"_qs, u"二月"_qs, u"C"_qs},
         {}},
        {"no new-name column renames nothing",
         u"序号\t当前表名\n1\t一月"_qs,
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {}},
        {"the first row naming a sheet wins, matched exactly",
         u"当前表名\t修改后表名\n一月\tP\n一月\tQ\n二 月\tR"_qs,
         {u"P"_qs, u"二月"_qs, u"三月"_qs},
         {u"P"_qs, u"二月"_qs, u"三月"_qs},
         {}},
        {"History is refused in any letter case",
         u"当前表名\t修改后表名\n一月\thistory\n二月\tHISTORY"_qs,
         {},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"history\""_qs + format, u"修改后表名：\"HISTORY\""_qs + format}},
        {"a control character is refused with its row, shown",
         u"当前表名\t修改后表名\n二月\ta\x01"
         "b"_qs,
         {},
         {u"一月"_qs, u"二月"_qs, u"三月"_qs},
         {u"修改后表名：\"a<U+0001>b\" 格式错误，第2张表的修改后表名含有控制字符，请删除后再试"_qs}},
        {"a long name is cut but shown as typed",
         u"当前表名\t修改后表名\n一月\t"_qs + QString(40, u'长'),
         {QString(31, u'长'), u"二月"_qs, u"三月"_qs},
         {QString(40, u'长'), u"二月"_qs, u"三月"_qs},
         {}},
    };
    for (const auto &c : cases) {
        // Each case parses its pasted text and applies it to the three-sheet book 一月, 二月, 三月.
        auto outcome = renameSheets(months(), parsePastedTable(c.pasted));
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(outcome->errors, c.errors) << c.what;
        QStringList shown;
        for (const SheetNameRow &r : outcome->rows)
            shown << r.renamed;
        EXPECT_EQ(shown, c.shown) << c.what;
        // Even in refused cases the rows keep the current names, so the third row always reads 三月.
        EXPECT_EQ(outcome->rows.value(2).current, u"三月"_qs) << c.what;
        // Any error withholds the bytes: a case expects a package exactly when it lists result
        // sheets.
        ASSERT_EQ(outcome->bytes.has_value(), !c.sheets.isEmpty()) << c.what;
        if (outcome->bytes)
            EXPECT_EQ(namesOf(reload(*outcome->bytes)), c.sheets) << c.what;
    }
}

TEST(WorksheetRename, EverythingElseOfTheWorkbookStays)
{
    // Two of the rich workbook's three sheets are renamed; the third, with its awkward name, is
    // left out of the table.
    auto outcome = renameSheets(richWorkbook(), parsePastedTable(u"当前表名\t修改后表名\n数据\t明细\n汇总\t总计"_qs));
    ASSERT_TRUE(outcome && outcome->bytes);
    expectSoundPackage(*outcome->bytes, u"rename"_qs);
    Workbook wb = reload(*outcome->bytes);
    EXPECT_EQ(namesOf(wb), (QStringList{u"明细"_qs, u"总计"_qs, awkwardSheetName()}));
    // Sheet states survive the rename: hidden stays hidden and very hidden stays very hidden.
    EXPECT_EQ(wb.sheetAt(1)->state(), SheetState::Hidden);
    EXPECT_EQ(wb.sheetAt(2)->state(), SheetState::VeryHidden);
    const Worksheet &s = *wb.sheetAt(0);
    EXPECT_EQ(s.pictures().size(), 1);
    EXPECT_EQ(mergesOf(s), QStringList{u"A1:D1"_qs});
    EXPECT_EQ(s.printArea(), u"$A$1:$D$6"_qs);
    EXPECT_EQ(s.columnWidth(1), 20.0);
    // Names and formulas follow the renamed sheets.
    EXPECT_EQ(sheetReferences(s.cellValue(4, 4).formulaText()), QStringList{u"总计"_qs});
    EXPECT_TRUE(s.cellValue(4, 4).formulaText().endsWith(u"!A1+B4"_qs));
    // A formula on the third sheet is rewritten to name 明细, so references are updated in every
    // sheet, not only the renamed ones.
    EXPECT_EQ(sheetReferences(wb.sheetAt(2)->cellValue(1, 2).formulaText()), QStringList{u"明细"_qs});
}

TEST(WorksheetRename, AddingAFileRenamesNothingAndGivesTheFileSavedAgain)
{
    Workbook wb = reload(months());
    // The listing of the book is pasted back unchanged, so every new name is empty and each sheet
    // keeps its name.
    auto outcome = renameSheets(months(), parsePastedTable(sheetNameRowsText(sheetNameRows(wb))));
    ASSERT_TRUE(outcome && outcome->bytes);
    EXPECT_TRUE(outcome->errors.isEmpty());
    EXPECT_EQ(namesOf(reload(*outcome->bytes)), namesOf(wb));
    // Bytes that are not a workbook make renameSheets return an empty result, even with an empty
    // table.
    EXPECT_FALSE(renameSheets(QByteArray("no"), PastedTable()));
}
