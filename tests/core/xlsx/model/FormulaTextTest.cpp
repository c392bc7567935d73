/*
 * Tests the helpers that rewrite or drop sheet prefixes in formula text and quote sheet names. It
 * also tests how removeSheet, removeSheets, renameSheet and copySheet keep defined names, cell
 * formulas and carried XML settings pointing at the right sheets. namedWorkbook builds a
 * three-sheet fixture with cross-sheet formulas and both workbook-level and sheet-local names.
 * findName looks a name up by its text and owning sheet, and reload saves and loads a workbook so
 * that the written localSheetId values are checked too.
 */
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/FormulaText.h"
#include "core/xlsx/model/Workbook.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

CellValue text(const char *s)
{
    return CellValue::text(QString::fromUtf8(s));
}
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A failed save or load records a test failure and returns an empty Workbook, so the callers'
// ASSERTs on the sheet count stop the test.
Workbook reload(const Workbook &workbook)
{
    auto bytes = saveWorkbook(workbook);
    EXPECT_TRUE(bytes.has_value());
    auto loaded = loadWorkbook(bytes ? *bytes : QByteArray());
    EXPECT_TRUE(loaded.has_value());
    return loaded ? std::move(*loaded) : Workbook();
}

// local is compared by pointer. nullptr finds only workbook-level names, and after a reload the
// pointer must come from the reloaded workbook.
const DefinedName *findName(const Workbook &workbook, const QString &name, const Worksheet *local)
{
    for (const DefinedName &d : workbook.definedNames()) {
        if (d.name == name && d.localSheet == local)
            return &d;
    }
    return nullptr;
}

// Sheets 一班, "Data 2024", "it's" with a cross-sheet formula and names of every kind.
Workbook namedWorkbook()
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet *first = workbook.sheetAt(0);
    (void)renameSheet(first, text("一班"));
    Worksheet *data = *workbook.addSheet(text("Data 2024"));
    Worksheet *quoted = *workbook.addSheet(text("it's"));
    // Each formula is given a cached result so the tests can see that rewriting changes only the
    // text. In row 3, "Data 2024!A1" sits inside a string literal and must never be rewritten.
    data->setCellValue(1, 1, CellValue::number(5));
    first->setCellValue(1, 1, CellValue::formula(q("'Data 2024'!A1*2"), CellValue::number(10)));
    first->setCellValue(2, 1, CellValue::formula(q("SUM('it''s'!B1:B3)+'Data 2024'!$A$1"), CellValue::number(5)));
    first->setCellValue(3, 1, CellValue::formula(q("\"Data 2024!A1\"&一班!A1"), CellValue::text(q("x"))));
    auto &names = workbook.definedNames();
    // The fields are name, formula, owning sheet (nullptr for workbook level) and extra
    // attributes. _FilterDatabase carries hidden=1, which a copy must keep.
    names.append({q("Rate"), q("'Data 2024'!$A$1"), nullptr, {}});
    names.append({q("Both"), q("一班!$A$1,'it''s'!$B$1"), nullptr, {}});
    names.append({q("_xlnm.Print_Titles"), q("'Data 2024'!$1:$2"), data, {}});
    names.append({q("_xlnm._FilterDatabase"), q("'Data 2024'!$A$1:$C$9"), data, {{q("hidden"), q("1")}}});
    names.append({q("Local"), q("'it''s'!$C$3"), quoted, {}});
    return workbook;
}

} // namespace

TEST(FormulaReferences, RewriteFindsEverySheetPrefixAndLeavesTheRest)
{
    struct Case {
        const char *formula;
        const char *renamed; // Data → New Name
        const char *removed; // Data removed
    };
    // Each row gives a formula and its expected text after renaming Data to New Name and after
    // removing Data. A removed reference collapses to #REF! with its cell or range, so
    // SUM(data!$A$1:$B$9) becomes SUM(#REF!), and "data" matches regardless of case. A range
    // prefix like Jan:Data is requoted whole. String literals, [1] and [Book.xlsx] prefixes,
    // longer names like MyData or Data2, structured table references and Data.x without '!' are
    // all left alone.
    const Case cases[] = {
        {"Data!A1+1", "'New Name'!A1+1", "#REF!+1"},
        {"SUM(data!$A$1:$B$9)", "SUM('New Name'!$A$1:$B$9)", "SUM(#REF!)"},
        {"'Data'!A:A", "'New Name'!A:A", "#REF!"},
        {"Data!$1:$2", "'New Name'!$1:$2", "#REF!"},
        {"Other!A1&\"Data!A1\"", "Other!A1&\"Data!A1\"", "Other!A1&\"Data!A1\""},
        {"[1]Data!A1", "[1]Data!A1", "[1]Data!A1"},
        {"'[Book.xlsx]Data'!A1", "'[Book.xlsx]Data'!A1", "'[Book.xlsx]Data'!A1"},
        {"Jan:Data!B2", "'Jan:New Name'!B2", "#REF!"},
        {"Data!Rate*2", "'New Name'!Rate*2", "#REF!*2"},
        {"#REF!+Data2!A1", "#REF!+Data2!A1", "#REF!+Data2!A1"},
        {"Table1[[#This Row],[Data]]+Data!A1", "Table1[[#This Row],[Data]]+'New Name'!A1",
         "Table1[[#This Row],[Data]]+#REF!"},
        {"MyData!A1+Data.x", "MyData!A1+Data.x", "MyData!A1+Data.x"},
        {"IF(Data!A1>0,Data!B1,Data!C1)", "IF('New Name'!A1>0,'New Name'!B1,'New Name'!C1)", "IF(#REF!>0,#REF!,#REF!)"},
    };
    // renamingSheet and removingSheets build the callbacks that rewriteSheetReferences calls for
    // each prefix it finds. Each case is run through both.
    for (const Case &c : cases) {
        EXPECT_EQ(rewriteSheetReferences(q(c.formula), renamingSheet(q("Data"), q("New Name"))), q(c.renamed))
            << c.formula;
        EXPECT_EQ(rewriteSheetReferences(q(c.formula), removingSheets({q("Data")})), q(c.removed)) << c.formula;
    }
}

TEST(FormulaReferences, SheetNamesAreQuotedWhereNeeded)
{
    // Quotes are needed for a blank, an apostrophe (which is doubled), punctuation such as '-', an
    // all-digit name, or a name that reads as a cell reference (A1, R1C1) or as TRUE. Plain
    // letters, CJK characters and '.' stay bare.
    const std::pair<const char *, const char *> cases[] = {
        {"Sheet1", "Sheet1"}, {"一班", "一班"},       {"Data 2024", "'Data 2024'"}, {"it's", "'it''s'"},
        {"2024", "'2024'"},   {"A1", "'A1'"},         {"R1C1", "'R1C1'"},           {"a-b", "'a-b'"},
        {"TRUE", "'TRUE'"},   {"Sheet.1", "Sheet.1"},
    };
    for (const auto &[name, quoted] : cases)
        EXPECT_EQ(quoteSheetName(q(name)), q(quoted)) << name;
}

TEST(DefinedNames, RemoveSheetTurnsReferencesIntoRefErrorsAndDropsLocalNames)
{
    Workbook workbook = namedWorkbook();
    Worksheet *first = workbook.sheetAt(0);
    Worksheet *quoted = workbook.sheetAt(2);
    removeSheet(workbook, workbook.sheetAt(1)); // "Data 2024"

    // Rate pointed only at the removed sheet, so its formula becomes #REF!. Both names only the
    // two remaining sheets and stays as it was.
    EXPECT_EQ(findName(workbook, q("Rate"), nullptr)->formula, q("#REF!"));
    EXPECT_EQ(findName(workbook, q("Both"), nullptr)->formula, q("一班!$A$1,'it''s'!$B$1"));
    // Names local to the removed sheet are dropped, not kept with #REF!, and this includes the
    // hidden filter range.
    EXPECT_EQ(findName(workbook, q("_xlnm.Print_Titles"), nullptr), nullptr);
    for (const DefinedName &d : workbook.definedNames())
        EXPECT_NE(d.name, q("_xlnm._FilterDatabase"));
    EXPECT_EQ(first->cellValue(1, 1).formulaText(), q("#REF!*2"));
    // The cached result stays as it was. Only the formula text changes.
    EXPECT_EQ(first->cellValue(1, 1).formulaResult(), CellValue::number(10));
    EXPECT_EQ(first->cellValue(2, 1).formulaText(), q("SUM('it''s'!B1:B3)+#REF!"));
    EXPECT_EQ(first->cellValue(3, 1).formulaText(), q("\"Data 2024!A1\"&一班!A1"));

    // The local name of "it's" is now written with localSheetId 1.
    Workbook again = reload(workbook);
    ASSERT_EQ(again.sheetCount(), 2);
    const DefinedName *local = findName(again, q("Local"), again.sheetAt(1));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->formula, q("'it''s'!$C$3"));
    (void)quoted;
}

TEST(DefinedNames, RemovingSeveralSheetsAtOnceGivesTheSameResult)
{
    Workbook one = namedWorkbook(), all = namedWorkbook();
    // Sheet 2 is removed first so that index 1 still means "Data 2024" for the second call.
    removeSheet(one, one.sheetAt(2));
    removeSheet(one, one.sheetAt(1));
    removeSheets(all, {all.sheetAt(1), all.sheetAt(2)});
    // The names are compared pairwise by index, so both ways of removing must leave them in the
    // same order.
    ASSERT_EQ(one.definedNames().size(), all.definedNames().size());
    for (qsizetype i = 0; i < one.definedNames().size(); ++i)
        EXPECT_EQ(one.definedNames()[i].formula, all.definedNames()[i].formula);
    EXPECT_EQ(all.sheetAt(0)->cellValue(2, 1).formulaText(), q("SUM(#REF!)+#REF!"));
    // Both is a comma-separated union. Only its it's part becomes #REF!, and its 一班 part stays.
    EXPECT_EQ(findName(all, q("Both"), nullptr)->formula, q("一班!$A$1,#REF!"));
}

TEST(DefinedNames, RenameRewritesNamesFormulasAndSettings)
{
    Workbook workbook = namedWorkbook();
    Worksheet *data = workbook.sheetAt(1);
    // The fragments are raw XML elements. Renaming must also rewrite the formula1 text inside data
    // validations and the hyperlink location attribute.
    data->fragments().append(
        {q("dataValidations"),
         QByteArray("<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"B1\">"
                    "<formula1>'Data 2024'!$A$1:$A$3</formula1></dataValidation></dataValidations>")});
    workbook.sheetAt(0)->fragments().append(
        {q("hyperlinks"),
         QByteArray("<hyperlinks><hyperlink ref=\"C1\" location=\"'Data 2024'!A1\" display=\"go\"/></hyperlinks>")});
    ASSERT_TRUE(renameSheet(data, text("二班")).has_value());

    // 二班 needs no quotes, so the quotes around the old 'Data 2024' disappear from every rewritten
    // reference.
    EXPECT_EQ(findName(workbook, q("Rate"), nullptr)->formula, q("二班!$A$1"));
    EXPECT_EQ(findName(workbook, q("_xlnm.Print_Titles"), data)->formula, q("二班!$1:$2"));
    EXPECT_EQ(workbook.sheetAt(0)->cellValue(1, 1).formulaText(), q("二班!A1*2"));
    EXPECT_TRUE(data->fragment(q("dataValidations"))->xml.contains("<formula1>二班!$A$1:$A$3</formula1>"));
    EXPECT_TRUE(workbook.sheetAt(0)->fragment(q("hyperlinks"))->xml.contains("location=\"二班!A1\""));

    // A name that needs quotes, with an apostrophe inside.
    ASSERT_TRUE(renameSheet(data, text("Tom's list")).has_value());
    // The second rename starts from 二班. References written bare are quoted again, with the
    // apostrophe doubled.
    EXPECT_EQ(findName(workbook, q("Rate"), nullptr)->formula, q("'Tom''s list'!$A$1"));
    EXPECT_EQ(workbook.sheetAt(0)->cellValue(2, 1).formulaText(), q("SUM('it''s'!B1:B3)+'Tom''s list'!$A$1"));
    Workbook again = reload(workbook);
    // After a save and load, the cell's formula text keeps the quoted form.
    EXPECT_EQ(again.sheetAt(0)->cellValue(1, 1).formulaText(), q("'Tom''s list'!A1*2"));
}

TEST(DefinedNames, CopySheetCopiesLocalNamesWithinAndAcrossWorkbooks)
{
    Workbook source = namedWorkbook();
    Worksheet *data = source.sheetAt(1);

    // Within the workbook: the copy gets its own print titles and filter range.
    Worksheet *copy = *copySheet(source, *data, text("Copy"), false);
    // The copy gets a new print-titles name of its own with the prefix changed to Copy. The
    // original sheet's name keeps its 'Data 2024' formula, as checked below.
    const DefinedName *titles = findName(source, q("_xlnm.Print_Titles"), copy);
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->formula, q("Copy!$1:$2"));
    const DefinedName *filter = findName(source, q("_xlnm._FilterDatabase"), copy);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->attributes, (QList<std::pair<QString, QString>>{{q("hidden"), q("1")}}));
    EXPECT_EQ(findName(source, q("_xlnm.Print_Titles"), data)->formula, q("'Data 2024'!$1:$2"));

    // Into another workbook: local names come along, references to sheets that are not
    // there become #REF!, and a workbook-level name into the sheet comes along too.
    Workbook target = makeBlankWorkbook();
    Worksheet *into = *copySheet(target, *source.sheetAt(2), text("it's"), false);
    // Local points only at its own sheet, so it arrives unchanged under the same sheet name.
    EXPECT_EQ(findName(target, q("Local"), into)->formula, q("'it''s'!$C$3"));
    Worksheet *dataCopy = *copySheet(target, *data, text("D"), false);
    EXPECT_EQ(findName(target, q("_xlnm.Print_Titles"), dataCopy)->formula, q("D!$1:$2"));
    // Rate referred only to Data 2024, so copying that sheet brings the workbook-level name along,
    // aimed at the copy D.
    EXPECT_EQ(findName(target, q("Rate"), nullptr)->formula, q("D!$A$1"));
    EXPECT_EQ(findName(target, q("Both"), nullptr), nullptr); // it points at two sheets

    Workbook again = reload(target);
    // In target, the blank sheet is index 0, it's is index 1 and D is index 2. That is how the
    // reloaded sheet pointers are picked.
    ASSERT_NE(findName(again, q("_xlnm.Print_Titles"), again.sheetAt(2)), nullptr);
    EXPECT_EQ(findName(again, q("Local"), again.sheetAt(1))->formula, q("'it''s'!$C$3"));
}

TEST(DefinedNames, SplitLikeSequenceKeepsWorkbookNamesOfTheKeptSheet)
{
    // Remove every sheet of a work copy, then copy one sheet back from the source: the
    // workbook-level name that the removal turned into #REF! points at the copy again.
    Workbook source = namedWorkbook();
    Workbook work = namedWorkbook();
    // Removing every sheet leaves the workbook with no sheets, and Rate then reads #REF!.
    removeSheets(work, work.sheetsInOrder());
    EXPECT_EQ(findName(work, q("Rate"), nullptr)->formula, q("#REF!"));
    // Copying Data 2024 back under its old name, with true as the last argument, turns Rate's
    // #REF! back into a reference to it. The copy also receives its own print titles.
    Worksheet *copy = *copySheet(work, *source.sheetAt(1), text("Data 2024"), true);
    EXPECT_EQ(findName(work, q("Rate"), nullptr)->formula, q("'Data 2024'!$A$1"));
    EXPECT_NE(findName(work, q("_xlnm.Print_Titles"), copy), nullptr);
    EXPECT_EQ(work.sheetCount(), 1);
}
