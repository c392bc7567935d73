// fillWorkbookTemplate over small templates built with the model: which sheets are made and
// filled, what a filled cell holds, sizes, print areas, hiding, refused sheet names, and the
// validity of what is written.
#include "TemplateGenerators/WorkbookTemplate.h"
#include "TemplateFixture.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipArchive.h"
#include "core/TestEnvironment.h"
#include "core/xlsx/SchemaCheck.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// A pasted table: a header row, then one row per person. 表名 names the sheet a row fills, and the
// other columns fill placeholders of the same name. 张三's 编号 "007" and 李四's long digit string test
// number versus text conversion, and 李四's 备注 is empty.
const QStringList twoPeople = {u"序号\t表名\t姓名\t编号\t备注"_s, u"1\t张三\t张三\t007\t无"_s,
                               u"2\t李四\t李四\t110101199003077777\t"_s};

// Fills `templateBytes` and loads the result; fails the test when either step fails.
struct Filled {
    // What fillWorkbookTemplate returned: the written bytes, the count of sheets filled and the
    // refused sheet names.
    WorkbookTemplateResult result;
    // The written bytes loaded again, so assertions see what a reader of the file would see.
    Workbook workbook;
};

std::optional<Filled> fill(const QByteArray &templateBytes, const PastedTable &table,
                           const WorkbookTemplateOptions &options = {})
{
    auto result = fillWorkbookTemplate(templateBytes, table, options);
    if (!result) {
        // ADD_FAILURE rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void. The caller's ASSERT_TRUE on the empty optional then stops the test.
        ADD_FAILURE() << result.error().message.toStdString();
        return std::nullopt;
    }
    auto wb = loadWorkbook(result->bytes);
    if (!wb) {
        ADD_FAILURE() << "result does not load: " << wb.error().message.toStdString();
        return std::nullopt;
    }
    return Filled{std::move(*result), std::move(*wb)};
}

Worksheet &sheet(Filled &f, const QString &name)
{
    // A missing sheet is a non-fatal failure. A new sheet of a function-static workbook is
    // returned instead, so the caller's following expectations fail on empty cells rather than
    // dereference null.
    Worksheet *s = f.workbook.sheetByName(name);
    EXPECT_NE(s, nullptr) << name.toStdString();
    static Workbook empty;
    return s ? *s : *empty.addSheet().value();
}

QStringList problemLines(const WorkbookTemplateResult &r)
{
    // One describeProblem line per refused-name entry, in the order fillWorkbookTemplate reported
    // them, so tests compare whole messages.
    QStringList lines;
    for (const SheetNameProblem &p : r.refusedNames)
        lines << describeProblem(p);
    return lines;
}

} // namespace

TEST(WorkbookTemplate, TemplateCellsAreTheListedCellsWithAPlaceholder)
{
    const QStringList entries = {u"A1='{姓名}的登记表"_s, u"A2='姓名"_s,    u"B2=''{编号}"_s, u"C2=12"_s,
                                 u"D2=A1&\"{x}\""_s,      u"E2='a=b {c}"_s, u"F2='{}"_s,      u"G2=TRUE"_s};
    const QList<TemplateCell> cells = templateCells(entries);
    // Entries are address=content lines, with a leading apostrophe marking text. Of the eight,
    // only A1, B2, D2 and E2 count. A2 and G2 hold no braces, C2 is a number, and F2's empty {}
    // names nothing.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].address, u"A1"_s);
    EXPECT_EQ(cells[0].content, u"{姓名}的登记表"_s);
    EXPECT_EQ(cells[1].content, u"'{编号}"_s) << "only one apostrophe is dropped";
    EXPECT_EQ(cells[2].address, u"D2"_s);
    EXPECT_EQ(cells[2].content, u"A1&\"{x}\""_s) << "a formula contributes its text";
    EXPECT_EQ(cells[3].address, u"E2"_s);
    EXPECT_EQ(cells[3].content, u"a=b {c}"_s) << "the address ends at the first =";
}

TEST(WorkbookTemplate, EveryRowGetsAFilledCopyOfTheTemplate)
{
    auto f = fill(formTemplate(), pasted(twoPeople));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->result.changedCount, 2);
    EXPECT_TRUE(f->result.refusedNames.isEmpty());
    // The template sheet stays first, then one new sheet per data row in paste order, each named
    // by its 表名.
    EXPECT_EQ(sheetNames(f->workbook), (QStringList{u"表格模板"_s, u"张三"_s, u"李四"_s}));

    // The template stays as it was.
    Worksheet &t = sheet(*f, u"表格模板"_s);
    EXPECT_EQ(cellText(t, u"B2"), u"{姓名}"_s);
    EXPECT_EQ(t.printArea(), QString());
    EXPECT_EQ(t.rowHeight(3), std::nullopt);
    EXPECT_EQ(t.columnWidth(3), std::nullopt);

    Worksheet &z = sheet(*f, u"张三"_s);
    EXPECT_EQ(cellText(z, u"A1"), u"张三的登记表"_s);
    EXPECT_EQ(cellText(z, u"B2"), u"张三"_s);
    EXPECT_EQ(z.cellValue(u"D2").kind(), CellValue::Kind::Number) << "007 becomes the number 7";
    EXPECT_EQ(cellText(z, u"D2"), u"7"_s);
    EXPECT_EQ(cellText(z, u"B3"), u"备注：无"_s);
    EXPECT_EQ(cellText(z, u"A2"), u"姓名"_s) << "cells without placeholders keep their content";
    EXPECT_EQ(cellText(z, u"A5"), u"12"_s);
    // (2, 2) is B2, the bold 姓名 cell of the template, now holding 张三.
    EXPECT_TRUE(f->workbook.styles().style(z.cellStyle(2, 2)).font.bold) << "a filled cell keeps its style";
    EXPECT_EQ(z.mergedRanges(), t.mergedRanges());
    EXPECT_EQ(z.state(), SheetState::Visible);
    // The template has no print area, so each copy gets $A$1:$G$20.
    EXPECT_EQ(z.printArea(), u"$A$1:$G$20"_s);

    Worksheet &l = sheet(*f, u"李四"_s);
    EXPECT_EQ(l.cellValue(u"D2").kind(), CellValue::Kind::Text) << "an identity-card number stays text";
    EXPECT_EQ(cellText(l, u"D2"), u"110101199003077777"_s);
    EXPECT_EQ(cellText(l, u"B3"), u"备注："_s);
}

TEST(WorkbookTemplate, SameCellSizeGivesEverySheetTheTemplateRowsAndColumns)
{
    auto f = fill(formTemplate(), pasted(twoPeople));
    ASSERT_TRUE(f);
    Worksheet &z = sheet(*f, u"张三"_s);
    // Rows with values: 1, 2, 3 and 5; the template's 1st and 2nd have heights, the others none.
    EXPECT_EQ(z.rowHeight(1), 30.0);
    EXPECT_EQ(z.rowHeight(2), 26.0);
    EXPECT_EQ(z.rowHeight(3), 9.0);
    EXPECT_EQ(z.rowHeight(5), 9.0);
    EXPECT_EQ(z.rowHeight(4), std::nullopt) << "rows without values keep their height";
    EXPECT_EQ(z.columnWidth(1), 10.0);
    EXPECT_EQ(z.columnWidth(2), 20.0);
    EXPECT_EQ(z.columnWidth(3), 0.0) << "a template column without width gives width 0";
    EXPECT_EQ(z.columnWidth(255), 0.0);
    EXPECT_EQ(z.columnWidth(256), std::nullopt);

    // Switched off, the copies keep what the copy gave them.
    WorkbookTemplateOptions off;
    // With sameCellSize off, row 3 has no height and column 3 no width, while column 2 keeps the
    // 20 that copying the template gave it.
    off.sameCellSize = false;
    auto g = fill(formTemplate(), pasted(twoPeople), off);
    ASSERT_TRUE(g);
    Worksheet &y = sheet(*g, u"张三"_s);
    EXPECT_EQ(y.rowHeight(3), std::nullopt);
    EXPECT_EQ(y.columnWidth(3), std::nullopt);
    EXPECT_EQ(y.columnWidth(2), 20.0);
}

TEST(WorkbookTemplate, RowsOfTheTemplateWithoutHeightsGiveHeightNine)
{
    const QByteArray noSizes = formTemplate([](Workbook &, Worksheet &s) {
        // Heights of rows 1 and 2 and widths of columns 1 and 2 are cleared, so every filled row
        // falls back to 9 and column 1 to 0.
        s.setRowHeight(1, std::nullopt);
        s.setRowHeight(2, std::nullopt);
        s.setColumnWidth(1, std::nullopt);
        s.setColumnWidth(2, std::nullopt);
    });
    const QByteArray withOther = formTemplate([](Workbook &wb, Worksheet &) {
        // A second sheet with values in rows 1 and 7 and height 40 on row 7. No data row names it,
        // yet it is resized by rank: row 1 takes the template's first height (30), and row 7, its
        // second row with values, takes the second (26) in place of 40.
        Worksheet *other = wb.addSheet(CellValue::text(u"其他"_s)).value();
        other->setCellValue(u"A1", CellValue::text(u"a"_s));
        other->setCellValue(u"A7", CellValue::text(u"b"_s));
        other->setRowHeight(7, 40);
    });
    auto f = fill(noSizes, pasted(twoPeople));
    ASSERT_TRUE(f);
    Worksheet &z = sheet(*f, u"张三"_s);
    for (int row : {1, 2, 3, 5})
        EXPECT_EQ(z.rowHeight(row), 9.0) << row;
    EXPECT_EQ(z.columnWidth(1), 0.0);

    // A sheet that no row names is resized too: its k-th row with values gets the k-th height.
    auto g = fill(withOther, pasted(twoPeople));
    ASSERT_TRUE(g);
    Worksheet &o = sheet(*g, u"其他"_s);
    EXPECT_EQ(o.rowHeight(1), 30.0);
    EXPECT_EQ(o.rowHeight(7), 26.0);
}

TEST(WorkbookTemplate, PrintAreaOfTheTemplateOrA1G20)
{
    // The template's own print area is given to every copy and kept on the template itself.
    const QByteArray withArea = formTemplate([](Workbook &, Worksheet &s) { s.setPrintArea(u"$A$1:$D$5"_s); });
    auto f = fill(withArea, pasted(twoPeople));
    ASSERT_TRUE(f);
    EXPECT_EQ(sheet(*f, u"张三"_s).printArea(), u"$A$1:$D$5"_s);
    EXPECT_EQ(sheet(*f, u"表格模板"_s).printArea(), u"$A$1:$D$5"_s);

    // Switched off: copies keep the template's own (none here); an existing sheet keeps its own.
    const QByteArray other = formTemplate([](Workbook &wb, Worksheet &) {
        wb.addSheet(CellValue::text(u"其他"_s)).value()->setPrintArea(u"$B$2:$C$3"_s);
    });
    // With samePrintArea off, copies keep the template's empty print area and 其他 keeps $B$2:$C$3.
    // With it on (h), 其他 is given the default $A$1:$G$20, because the template has none.
    WorkbookTemplateOptions off;
    off.samePrintArea = false;
    auto g = fill(other, pasted(twoPeople), off);
    ASSERT_TRUE(g);
    EXPECT_EQ(sheet(*g, u"张三"_s).printArea(), QString());
    EXPECT_EQ(sheet(*g, u"其他"_s).printArea(), u"$B$2:$C$3"_s);
    auto h = fill(other, pasted(twoPeople));
    ASSERT_TRUE(h);
    EXPECT_EQ(sheet(*h, u"其他"_s).printArea(), u"$A$1:$G$20"_s);
}

TEST(WorkbookTemplate, ExistingSheetsAreFilledInPlaceShownOrHidden)
{
    const QByteArray book = formTemplate([](Workbook &wb, Worksheet &) {
        // 张三 already exists, hidden, with an old B2 and a cell F9 outside the template. 无人 is
        // named by no row, and 深藏 is very hidden.
        Worksheet *zhang = wb.addSheet(CellValue::text(u"张三"_s)).value();
        zhang->setCellValue(u"B2", CellValue::text(u"旧值"_s));
        zhang->setCellValue(u"F9", CellValue::text(u"保留"_s));
        zhang->setState(SheetState::Hidden);
        wb.addSheet(CellValue::text(u"无人"_s)).value()->setCellValue(u"A1", CellValue::text(u"x"_s));
        wb.addSheet(CellValue::text(u"深藏"_s)).value()->setState(SheetState::VeryHidden);
    });
    auto f = fill(book, pasted(twoPeople));
    ASSERT_TRUE(f);
    // Existing sheets keep their places. Only 李四, which did not exist, is appended at the end.
    EXPECT_EQ(sheetNames(f->workbook), (QStringList{u"表格模板"_s, u"张三"_s, u"无人"_s, u"深藏"_s, u"李四"_s}));
    EXPECT_EQ(f->result.changedCount, 2);
    Worksheet &z = sheet(*f, u"张三"_s);
    EXPECT_EQ(z.state(), SheetState::Visible) << "a hidden sheet that a row names is shown";
    EXPECT_EQ(cellText(z, u"B2"), u"张三"_s);
    EXPECT_EQ(cellText(z, u"D2"), u"7"_s);
    EXPECT_EQ(cellText(z, u"F9"), u"保留"_s) << "only template cells are written";
    EXPECT_EQ(cellText(z, u"A2"), QString()) << "template cells without placeholders are not copied";
    // 无人 was filled by no row, so it is hidden. 深藏 stays very hidden rather than being lowered to
    // hidden. The template stays visible.
    EXPECT_EQ(sheet(*f, u"无人"_s).state(), SheetState::Hidden);
    EXPECT_EQ(sheet(*f, u"深藏"_s).state(), SheetState::VeryHidden);
    EXPECT_EQ(sheet(*f, u"表格模板"_s).state(), SheetState::Visible);

    // With hideUnchanged off, no sheet's visibility changes.
    WorkbookTemplateOptions off;
    // With hideUnchanged off, 张三 is still filled but stays hidden, and 无人 stays visible.
    off.hideUnchanged = false;
    auto g = fill(book, pasted(twoPeople), off);
    ASSERT_TRUE(g);
    EXPECT_EQ(sheet(*g, u"张三"_s).state(), SheetState::Hidden);
    EXPECT_EQ(cellText(sheet(*g, u"张三"_s), u"B2"), u"张三"_s);
    EXPECT_EQ(sheet(*g, u"无人"_s).state(), SheetState::Visible);
}

TEST(WorkbookTemplate, WhichRowFillsWhichSheet)
{
    const QByteArray book = formTemplate([](Workbook &wb, Worksheet &) { wb.addSheet(CellValue::text(u"甲"_s)); });
    struct Case {
        const char *what;
        QStringList lines;
        QStringList sheets;
        int changed;
        QString cell; // B2 of the sheet named in `at`
        QString at;
    };
    // Each case gives the pasted lines, the sheets expected afterwards, the count of filled
    // sheets, and B2 of one sheet. A trailing space or a 40-character name makes a new sheet next
    // to 甲, and the long name is cut to its first 31 characters.
    const QList<Case> cases = {
        {"the template's own name fills nothing and is not counted",
         {u"表名\t姓名"_s, u"表格模板\t张三"_s},
         {u"表格模板"_s, u"甲"_s},
         0,
         u"{姓名}"_s,
         u"表格模板"_s},
        {"two rows naming an existing sheet: the first fills it",
         {u"表名\t姓名"_s, u"甲\t一"_s, u"甲\t二"_s},
         {u"表格模板"_s, u"甲"_s},
         1,
         u"一"_s,
         u"甲"_s},
        {"names are compared exactly: white space matters",
         {u"表名\t姓名"_s, u"甲 \t一"_s},
         {u"表格模板"_s, u"甲"_s, u"甲 "_s},
         1,
         u"一"_s,
         u"甲 "_s},
        {"a name longer than 31 characters fills the sheet named by its first 31",
         {u"表名\t姓名"_s, u"%1\t长"_s.arg(QString(40, u'名'))},
         {u"表格模板"_s, u"甲"_s, QString(31, u'名')},
         1,
         u"长"_s,
         QString(31, u'名')},
        {"a header-only paste makes nothing",
         {u"表名\t姓名"_s},
         {u"表格模板"_s, u"甲"_s},
         0,
         u"{姓名}"_s,
         u"表格模板"_s},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE labels every failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        auto f = fill(book, pasted(c.lines));
        ASSERT_TRUE(f);
        EXPECT_EQ(sheetNames(f->workbook), c.sheets);
        EXPECT_EQ(f->result.changedCount, c.changed);
        EXPECT_EQ(cellText(sheet(*f, c.at), u"B2"), c.cell);
        // No case is expected to report a refused name. On failure, the reported problems are
        // printed.
        EXPECT_TRUE(f->result.refusedNames.isEmpty()) << problemLines(f->result).join(u'\n').toStdString();
    }
}

TEST(WorkbookTemplate, PlaceholdersWithoutAValueBecomeEmpty)
{
    const QByteArray book = formTemplate([](Workbook &, Worksheet &s) {
        // { 姓名 } with inner spaces and {电话} match no column and become empty, while {} is left as
        // written.
        s.setCellValue(u"A6", CellValue::text(u"{ 姓名 }|{电话}|{关键词}|{}"_s));
        s.setCellValue(u"A7", CellValue::text(u"{__parsed_extra}"_s));
        s.setCellValue(u"A8", CellValue::formula(u"\"{姓名}\"&\"先生\""_s, CellValue::text(u"x"_s)));
    });
    // The data row has an empty 备注 and two cells beyond the three header columns. {__parsed_extra}
    // joins those extra cells with commas, giving 多1,多2.
    auto f = fill(book, pasted({u"表名\t姓名\t备注"_s, u"甲\t张三\t\t多1\t多2"_s}));
    ASSERT_TRUE(f);
    Worksheet &s = sheet(*f, u"甲"_s);
    EXPECT_EQ(cellText(s, u"A6"), u"||张三|zhangsan|zs|{}"_s);
    EXPECT_EQ(cellText(s, u"B3"), u"备注："_s);
    EXPECT_EQ(cellText(s, u"A7"), u"多1,多2"_s);
    EXPECT_EQ(s.cellValue(u"A8").kind(), CellValue::Kind::Text) << "a filled formula becomes text";
    EXPECT_EQ(cellText(s, u"A8"), u"\"张三\"&\"先生\""_s);
    // D2 holds {编号}, and this paste has no 编号 column.
    EXPECT_EQ(cellText(s, u"D2"), QString()) << "a missing column fills the empty text";
}

// The sheet-name rules refuse a "表名": those rows are reported with the rule and the other
// rows still get their sheets.
TEST(WorkbookTemplate, RefusedNamesAreReportedAndTheOtherSheetsMade)
{
    const QByteArray book = formTemplate([](Workbook &wb, Worksheet &) { wb.addSheet(CellValue::text(u"Sheet9"_s)); });
    // Data rows are numbered from 1, without the header: 张三 is row 1, and the second a/b is row
    // 10.
    const QStringList lines = {u"表名\t姓名"_s, u"张三\t张三"_s, u"a/b\t甲"_s,    u"History\t乙"_s,
                               u"'引号\t丙"_s,  u"\t丁"_s,       u"sheet9\t戊"_s, u"李四\t李四"_s,
                               u"张三\t重复"_s, u"x?y\t己"_s,    u"a/b\t庚"_s,    u"王五'\t辛"_s};
    auto f = fill(book, pasted(lines));
    ASSERT_TRUE(f);
    EXPECT_EQ(sheetNames(f->workbook), (QStringList{u"表格模板"_s, u"Sheet9"_s, u"张三"_s, u"李四"_s}));
    EXPECT_EQ(f->result.changedCount, 2);
    EXPECT_EQ(cellText(sheet(*f, u"张三"_s), u"B2"), u"张三"_s);
    EXPECT_EQ(cellText(sheet(*f, u"李四"_s), u"B2"), u"李四"_s);
    // Rows refused by the same name and rule share one line (a/b in rows 2 and 10), and lines are
    // ordered by their first row. sheet9 is refused as already existing although it differs from
    // Sheet9 in case. Row 8 repeats row 1's name. Only rows 1 and 7 make sheets.
    EXPECT_EQ(problemLines(f->result),
              (QStringList{
                  u"第 2、10 行数据的表名“a/b”未生成工作表：工作表名不能包含以下字符：* ? : \\ / [ ]"_s,
                  u"第 3 行数据的表名“History”未生成工作表：工作表名不能是 History"_s,
                  u"第 4 行数据的表名“'引号”未生成工作表：工作表名不能以单引号开头或结尾"_s,
                  u"第 5 行数据未生成工作表：工作表名不能为空"_s,
                  u"第 6 行数据的表名“sheet9”未生成工作表：工作表名“sheet9”已存在"_s,
                  u"第 8 行数据的表名“张三”未生成工作表：与第 1 行数据的表名相同，只按第 1 行填写"_s,
                  u"第 9 行数据的表名“x?y”未生成工作表：工作表名不能包含以下字符：* ? : \\ / [ ]"_s,
                  u"第 11 行数据的表名“王五'”未生成工作表：工作表名不能以单引号开头或结尾"_s,
              }));
}

TEST(WorkbookTemplate, ATableWithoutTheNameColumnIsReported)
{
    auto f = fill(formTemplate(), pasted({u"姓名"_s, u"张三"_s, u"李四"_s}));
    ASSERT_TRUE(f);
    EXPECT_EQ(sheetNames(f->workbook), QStringList{u"表格模板"_s});
    EXPECT_EQ(f->result.changedCount, 0);
    // Without a 表名 column no row can name a sheet, so every data row is reported in one line and
    // nothing is made.
    EXPECT_EQ(problemLines(f->result), QStringList{u"第 1、2 行数据未生成工作表：表格数据没有“表名”列"_s});

    // Long lists of rows are cut.
    SheetNameProblem many{{}, u"a/b"_s, u"规则"_s};
    for (int i = 1; i <= 12; ++i)
        many.rows << i;
    // Only the first ten row numbers are listed, followed by the total of 12.
    EXPECT_EQ(describeProblem(many), u"第 1、2、3、4、5、6、7、8、9、10 行等 12 行数据的表名“a/b”未生成工作表：规则"_s);
}

TEST(WorkbookTemplate, BytesThatAreNoWorkbookFail)
{
    // Bytes that are not a zip, no bytes, and a zip cut in half all give an error rather than a
    // partial result.
    EXPECT_FALSE(fillWorkbookTemplate(QByteArray("not a workbook"), pasted(twoPeople)).has_value());
    EXPECT_FALSE(fillWorkbookTemplate(QByteArray(), pasted(twoPeople)).has_value());
    QByteArray broken = formTemplate();
    broken.truncate(broken.size() / 2);
    EXPECT_FALSE(fillWorkbookTemplate(broken, pasted(twoPeople)).has_value());
}

TEST(WorkbookTemplate, ResultIsSchemaValidAndReadsBackAsRecords)
{
    const QByteArray book = formTemplate([](Workbook &wb, Worksheet &s) {
        s.setPrintArea(u"$A$1:$D$5"_s);
        wb.addSheet(CellValue::text(u"无人"_s));
    });
    auto result = fillWorkbookTemplate(book, pasted(twoPeople));
    ASSERT_TRUE(result.has_value());
    QStringList checked;
    const auto errors = schemaErrors(result->bytes, &checked);
    // schemaErrors gives no value when the outside checking tools or schemas are absent. The test
    // is then skipped, or fails under TOLVANE_TEST_STRICT.
    if (!errors)
        TOLVANE_SKIP_MISSING("xmllint, xsltproc or the schemas are missing");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
    EXPECT_TRUE(checked.contains(u"xl/worksheets/sheet3.xml"_s)) << checked.join(u' ').toStdString();

    // The print areas are the sheets' own defined names, one per sheet, at the right index.
    auto zip = ZipArchive::read(result->bytes);
    ASSERT_TRUE(zip.has_value());
    const QByteArray workbookXml = zip->find(u"xl/workbook.xml"_s)->data;
    // Sheets are in order 表格模板, 无人, 张三, 李四, so 李四 has the zero-based localSheetId 3. Both the
    // quoted and the unquoted form of its name are accepted.
    EXPECT_TRUE(workbookXml.contains("localSheetId=\"3\">'李四'!$A$1:$D$5<")
                || workbookXml.contains("localSheetId=\"3\">李四!$A$1:$D$5<"))
        << workbookXml.toStdString();
}

// Anchored pictures of a real template are not copied, and what is written stays valid.
TEST(WorkbookTemplate, CopiesOfATemplateWithPicturesHaveNone)
{
    const QString path = QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx/poi_WithDrawing.xlsx");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        TOLVANE_SKIP_MISSING("corpus file poi_WithDrawing.xlsx is missing");
    const QByteArray bytes = file.readAll();
    auto source = loadWorkbook(bytes);
    ASSERT_TRUE(source.has_value());
    // Without pictures on the template, the checks below would pass without testing anything.
    ASSERT_FALSE(source->sheetAt(0)->pictures().isEmpty())
        << "the corpus file should have a drawing on its first sheet";
    const qsizetype before = source->sheetAt(0)->pictures().size();

    auto f = fill(bytes, pasted({u"表名\t姓名"_s, u"新表\t张三"_s}));
    ASSERT_TRUE(f);
    // The template keeps as many pictures as it had before filling, while the new sheet 新表 has
    // none.
    EXPECT_EQ(f->workbook.sheetAt(0)->pictures().size(), before) << "the template keeps its pictures";
    EXPECT_TRUE(sheet(*f, u"新表"_s).pictures().isEmpty());
    const auto errors = schemaErrors(f->result.bytes);
    if (!errors)
        TOLVANE_SKIP_MISSING("xmllint, xsltproc or the schemas are missing");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}
