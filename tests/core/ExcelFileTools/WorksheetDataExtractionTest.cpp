/*
 * Checks worksheet data extraction, which reads the same cells from each taken sheet of a workbook
 * into one row per sheet of a new workbook. The optional first column numbers the rows, and the
 * optional last column names the source sheet. It also checks the cell-rule helpers that validate
 * rules, describe the first problem in dialog text, and turn rules to and from JSON. formWorkbook
 * makes the source, and the rules list drives most tests. Results are reloaded, and in one test
 * the bytes are also checked against the schemas when the tools exist.
 */
#include "core/TestEnvironment.h"
#include "core/docx/DocxFixture.h"
#include "core/xlsx/SchemaCheck.h"

#include "ExcelFileTools/CellRule.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "core/xlsx/model/BlankWorkbook.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A workbook of five form sheets (two of them hidden), saved and loaded again as a user's file
// would be: B2 names the person, a merged C3:D4 holds the city, E5 an in-cell photo, F6 a date.
Workbook formWorkbook(QList<QByteArray> *photos)
{
    // The blank workbook already has one sheet, which becomes the first form sheet.
    Workbook workbook = makeBlankWorkbook();
    // The date style is a copy of style 0 with the built-in number format 14, so F6's value reads
    // back as a Date.
    CellStyle date = workbook.styles().style(0);
    date.numberFormatId = 14;
    date.numberFormat = workbook.styles().numberFormatCode(14);
    const int dateStyle = workbook.styles().indexOf(date);
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("赵六"), QStringLiteral("钱七")};
    // Sheets 表2 to 表5 are added after the first. Sheet 1 becomes Hidden and sheet 3 VeryHidden, so
    // only sheets 0, 2 and 4 are visible.
    for (int i = 0; i < names.size(); ++i) {
        Worksheet *sheet = i == 0 ? workbook.sheetAt(0)
                                  : *workbook.addSheet(CellValue::text(QStringLiteral("表") + QString::number(i + 1)));
        sheet->setCellValue(u"B2", CellValue::text(names[i]));
        sheet->setCellValue(u"C3", CellValue::text(QStringLiteral("城市") + QString::number(i + 1)));
        EXPECT_TRUE(sheet->merge(*MergedRange::parse(u"C3:D4")));
        // Width and hue change with i, so each sheet's photo bytes differ and can be matched to
        // their sheet.
        const QByteArray photo = pngOf(10 + i, 20, QColor::fromHsv(i * 60, 200, 200));
        photos->append(photo);
        EXPECT_TRUE(placeCellImage(workbook, *sheet, 5, 5, photo, QStringLiteral("png")));
        sheet->setCellValue(u"F6", CellValue::date(45292 + i));
        sheet->setCellStyle(6, 6, dateStyle);
        sheet->setCellValue(u"G7", CellValue::formula(QStringLiteral("1+1"), CellValue::number(2)));
        if (i == 1)
            sheet->setState(SheetState::Hidden);
        if (i == 3)
            sheet->setState(SheetState::VeryHidden);
    }
    // The workbook is saved and reloaded so the source looks like a file a user opened.
    auto bytes = saveWorkbook(workbook);
    EXPECT_TRUE(bytes);
    auto loaded = loadWorkbook(*bytes);
    EXPECT_TRUE(loaded);
    return std::move(*loaded);
}

// Z99 is an empty cell, and ZZZZ1 lies beyond the column range. Both must give empty cells, not
// errors.
const QList<CellRule> rules{
    {QStringLiteral("姓名"), QStringLiteral("B2")},   {QStringLiteral("城市"), QStringLiteral("D4")},
    {QStringLiteral("照片"), QStringLiteral("E5")},   {QStringLiteral("日期"), QStringLiteral("F6")},
    {QStringLiteral("公式"), QStringLiteral("G7")},   {QStringLiteral("空"), QStringLiteral("Z99")},
    {QStringLiteral("越界"), QStringLiteral("ZZZZ1")}};

TEST(WorksheetExtraction, VisibleSheetsNumberedWithMergesPicturesAndDates)
{
    QList<QByteArray> photos;
    const Workbook source = formWorkbook(&photos);
    // The default options take only visible sheets and add the 序号 and 表名 columns.
    auto bytes = buildWorksheetExtraction(source, rules, {});
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
    auto result = loadWorkbook(*bytes);
    ASSERT_TRUE(result);
    const Worksheet &sheet = *result->sheetAt(0);
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("城市"),
                             QStringLiteral("照片"), QStringLiteral("日期"), QStringLiteral("公式"),
                             QStringLiteral("空"),   QStringLiteral("越界"), QStringLiteral("表名")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(sheet.cellValue(1, c + 1).plainText(), titles[c]);
    const QList<int> taken{0, 2, 4}; // the visible sheets
    // One header row plus one row for each of the three visible sheets gives a last row of 4.
    EXPECT_EQ(sheet.lastRow(), 4);
    for (int i = 0; i < taken.size(); ++i) {
        const int r = i + 2, s = taken[i];
        EXPECT_EQ(sheet.cellValue(r, 1).numberValue(), i + 1);
        EXPECT_EQ(sheet.cellValue(r, 2).plainText(), source.sheetAt(s)->cellValue(u"B2").plainText());
        // D4 is covered by C3:D4: it gives the master's value.
        EXPECT_EQ(sheet.cellValue(r, 3).plainText(), QStringLiteral("城市") + QString::number(s + 1));
        const CellValue picture = sheet.cellValue(r, 4);
        ASSERT_EQ(picture.kind(), CellValue::Kind::Formula);
        auto image = readCellImage(*result, picture.formulaResult().plainText());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bytes, photos[s]);
        // The photo comes back with the extension jpeg even though it was placed as png.
        EXPECT_EQ(image->extension, QStringLiteral("jpeg"));
        EXPECT_EQ(sheet.cellValue(r, 5).kind(), CellValue::Kind::Date);
        EXPECT_EQ(sheet.cellValue(r, 5).numberValue(), 45292 + s);
        EXPECT_EQ(sheet.cellValue(r, 6).formulaText(), QStringLiteral("1+1"));
        EXPECT_EQ(sheet.cellValue(r, 6).formulaResult().numberValue(), 2);
        EXPECT_TRUE(sheet.cellValue(r, 7).isEmpty());
        EXPECT_TRUE(sheet.cellValue(r, 8).isEmpty());
        EXPECT_EQ(sheet.cellValue(r, 9).plainText(), source.sheetAt(s)->name());
    }
    // The schema check is skipped when the external tools are missing.
    auto errors = schemaErrors(*bytes);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}

TEST(WorksheetExtraction, OptionsChangeColumnsAndSheets)
{
    QList<QByteArray> photos;
    const Workbook source = formWorkbook(&photos);
    WorksheetExtractionOptions all;
    all.onlyVisible = false;
    // With onlyVisible off all five sheets are taken. Entry 0 of each record is the order number,
    // so the fifth record holds 5, and entry 1 of the hidden second sheet's record holds 李四.
    const auto records = extractWorksheetRecords(source, {{QStringLiteral("姓名"), QStringLiteral("B2")}}, all);
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[4].entries[0].second.value.numberValue(), 5);
    EXPECT_EQ(records[1].entries[1].second.value.plainText(), QStringLiteral("李四"));

    WorksheetExtractionOptions bare;
    bare.showOrder = false;
    bare.showSheetName = false;
    // With no rules and no order or sheet-name column, each of the three visible sheets still
    // gives a record, only an empty one.
    const auto empty = extractWorksheetRecords(source, {}, bare);
    ASSERT_EQ(empty.size(), 3);
    for (const ExtractedRecord &r : empty)
        EXPECT_TRUE(r.entries.isEmpty());
    EXPECT_TRUE(buildWorksheetExtraction(source, {}, bare)) << "rows without columns still give a workbook";

    Workbook allHidden = makeBlankWorkbook();
    allHidden.sheetAt(0)->setState(SheetState::Hidden);
    // When no sheet is taken the build fails with noSheetTakenMessage instead of writing an empty
    // result.
    auto none = buildWorksheetExtraction(allHidden, rules, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, noSheetTakenMessage());
}

TEST(CellRules, ChecksAndFileForm)
{
    // An empty address gets its own message. Lower case, a column or row alone, $ signs and a
    // leading space get the format message. C2 and AAAA0 pass.
    const QList<std::pair<QString, QString>> addresses{
        {QString(), QStringLiteral("请输入单元格坐标")},
        {QStringLiteral("c2"), QStringLiteral("请输入正确的单元格坐标，如A1、B1等")},
        {QStringLiteral("C"), QStringLiteral("请输入正确的单元格坐标，如A1、B1等")},
        {QStringLiteral("12"), QStringLiteral("请输入正确的单元格坐标，如A1、B1等")},
        {QStringLiteral("$C$2"), QStringLiteral("请输入正确的单元格坐标，如A1、B1等")},
        {QStringLiteral(" C2"), QStringLiteral("请输入正确的单元格坐标，如A1、B1等")},
        {QStringLiteral("C2"), QString()},
        {QStringLiteral("AAAA0"), QString()},
    };
    for (const auto &[cell, message] : addresses)
        EXPECT_EQ(cellAddressMessage(cell), message) << cell.toStdString();

    QList<CellRule> rules{{QStringLiteral("姓名"), QStringLiteral("C2")},
                          {QStringLiteral("姓名"), QStringLiteral("H2")}};
    // The second index is the rule being checked: title 1 repeats title 0.
    EXPECT_EQ(ruleTitleMessage({QStringLiteral("姓名"), QStringLiteral("姓名")}, 1), QStringLiteral("列标题重复"));
    EXPECT_FALSE(cellRulesValid(rules));
    rules[1].title = QStringLiteral("性别");
    EXPECT_TRUE(cellRulesValid(rules));
    // The JSON is indented with two spaces, and the cell key comes before the title key.
    EXPECT_EQ(cellRulesToJson({{QStringLiteral("姓名"), QStringLiteral("C2")}}),
              QByteArray("[\n  {\n    \"cell\": \"C2\",\n    \"title\": \"姓名\"\n  }\n]"));
    auto back = cellRulesFromJson(cellRulesToJson(rules));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rules);
    // A missing key leaves that field empty, and null gives a default rule. Such rules load but
    // are not valid. An object instead of an array fails.
    auto partial = cellRulesFromJson(R"([{"title": "a"}, {"cell": "B1"}, null])");
    ASSERT_TRUE(partial);
    EXPECT_EQ(*partial, (QList<CellRule>{{QStringLiteral("a"), QString()}, {QString(), QStringLiteral("B1")}, {}}));
    EXPECT_FALSE(cellRulesValid(*partial));
    EXPECT_FALSE(cellRulesFromJson("{}"));
}

} // namespace

// Rules are numbered from 1 in the message. When more than one rule is wrong the total is
// appended: both duplicate titles count, giving 2. Several problems in one rule are joined, the
// address message first.
TEST(CellRules, ProblemNamesTheFirstInvalidRuleInTheDialogsWords)
{
    const QString address = QStringLiteral("请输入正确的单元格坐标，如A1、B1等");
    const struct {
        QList<CellRule> rules;
        QString problem;
    } cases[] = {
        {{{QStringLiteral("姓名"), QStringLiteral("C2")}}, QString()},
        {{{QStringLiteral("姓名"), QStringLiteral("C2")}, {QStringLiteral("性别"), QStringLiteral("c2")}},
         QStringLiteral("第2条规则：") + address},
        {{{QStringLiteral("姓名"), QStringLiteral("C2")}, {QStringLiteral("姓名"), QStringLiteral("D2")}},
         QStringLiteral("第1条规则：列标题重复（共 2 条规则有误）")},
        {{{QString(), QStringLiteral("x")}},
         QStringLiteral("第1条规则：") + address + QStringLiteral("；请输入列标题")},
        {{{QStringLiteral("a"), QString()}}, QStringLiteral("第1条规则：请输入单元格坐标")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cellRulesProblem(c.rules), c.problem);
        EXPECT_EQ(cellRulesValid(c.rules), c.problem.isEmpty());
    }
    // An import that is not a list of rules fails with the dialog's import message.
    EXPECT_EQ(cellRulesFromJson("{}").error().message, QStringLiteral("导入失败，请检查导入的文件是否正确"));
}

TEST(WorksheetExtraction, ResultWiderThanASheetIsRefusedNotCut)
{
    Workbook source = makeBlankWorkbook();
    source.sheetAt(0)->setCellValue(u"A1", CellValue::text(QStringLiteral("值")));
    // Builds n rules that all read A1, titled 列1 to 列n.
    auto rulesOf = [](int n) {
        QList<CellRule> rules;
        for (int i = 1; i <= n; ++i)
            rules.append({QStringLiteral("列%1").arg(i), QStringLiteral("A1")});
        return rules;
    };
    WorksheetExtractionOptions noOrder;
    noOrder.showOrder = false;
    const struct {
        int rules;
        WorksheetExtractionOptions options;
        bool fits;
    } cases[] = {
        {16382, {}, true},  // 序号 + rules + 表名 = 16,384: the last column XFD holds 表名
        {16383, {}, false}, // one column too many: 表名 would be lost
        {16383, noOrder, true},
        {20000, {}, false},
    };
    for (const auto &c : cases) {
        const QList<CellRule> rules = rulesOf(c.rules);
        auto result = buildWorksheetExtraction(source, rules, c.options);
        ASSERT_EQ(result.has_value(), c.fits) << c.rules;
        if (!c.fits) {
            EXPECT_TRUE(result.error().message.contains(QStringLiteral("16384")))
                << result.error().message.toStdString();
            continue;
        }
        auto workbook = loadWorkbook(*result);
        ASSERT_TRUE(workbook);
        const Worksheet &sheet = *workbook->sheetAt(0);
        // In each case that fits, 表名 ends in the last column and the last rule's value 值 sits just
        // before it.
        EXPECT_EQ(sheet.cellValue(1, CellAddress::maxColumn).plainText(), QStringLiteral("表名"));
        EXPECT_EQ(sheet.cellValue(2, CellAddress::maxColumn).plainText(), QStringLiteral("Sheet1"));
        EXPECT_EQ(sheet.cellValue(2, CellAddress::maxColumn - 1).plainText(), QStringLiteral("值"));
    }
}
