/*
 * Tests that extract labelled values from Word tables into a workbook. extractLabelValue takes the
 * cell to the right of every label cell a LabelRule matches. extractDocxRecords and
 * buildDocxExtraction turn a list of DocumentEntry trees into one row per document, with columns
 * for the order number, each rule, the optional first picture and the file name. The LabelRules
 * helpers check, describe and read or write rules as JSON. Documents are built in memory with
 * DocxFixture and parsed by readTableTree. The built workbook is loaded again to check its cells
 * and in-cell pictures and, when the tools exist, its schema validity.
 */
#include "core/TestEnvironment.h"
#include "core/docx/DocxFixture.h"
#include "core/xlsx/SchemaCheck.h"

#include "ExcelFileTools/DocxTableExtraction.h"
#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "core/docx/TableTreeReader.h"
#include "core/xlsx/model/Workbook.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A parse failure is recorded as a failed expectation, and an empty DocxNode stands in so the test
// goes on with a document that matches no label.
DocumentEntry entryOf(const QByteArray &bytes, int index, const QString &name)
{
    auto tree = readTableTree(bytes);
    EXPECT_TRUE(tree) << (tree ? std::string() : tree.error().message.toStdString());
    return {index, name, std::make_shared<const DocxNode>(tree ? std::move(*tree) : DocxNode())};
}

// The fixture defines numbering id 1 as a bullet list and a Heading1 style, so the bulletList and
// heading cases resolve. "ERROR" and "PICTURE" turn the other outcomes into strings the cases can
// compare against.
QString valueText(const QString &body, const LabelRule &rule)
{
    DocxFixture fixture;
    fixture.body = body;
    fixture.numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    fixture.styles =
        QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>");
    auto tree = readTableTree(fixture.bytes());
    if (!tree)
        return QStringLiteral("ERROR");
    const ExtractedValue v = extractLabelValue(*tree, rule);
    // When several cells match, their values come back joined by line feeds, as the address and
    // nested-table cases expect.
    return v.picture ? QStringLiteral("PICTURE") : v.value.plainText();
}

// One table row with the label cell on the left and its value cell on the right.
QString pair(const QString &label, const QString &value)
{
    return row(cell(para(label)) + cell(para(value)));
}

struct LabelCase {
    const char *name;
    QString body;
    // A rule is {label, strict}: false matches any cell whose text contains the label, true only a
    // cell whose trimmed text is the label.
    LabelRule rule;
    QString expected;
};

class LabelMatching : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelMatching, TakesTheCellToTheRight)
{
    EXPECT_EQ(valueText(GetParam().body, GetParam().rule).toStdString(), GetParam().expected.toStdString());
}

// This paragraph refers to numId 1, which valueText defines as a bullet list.
const QString bulletList = QStringLiteral(
    "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p>");

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelMatching,
    ::testing::Values(
        LabelCase{"ContainsMatchesBothAddressLabels",
                  table(pair("联系地址", "北京路 1 号") + pair("地址", "南京路 2 号")),
                  {"地址", false},
                  "北京路 1 号\n南京路 2 号"},
        LabelCase{"StrictMatchesOnlyTheWholeText",
                  table(pair("联系地址", "北京路 1 号") + pair("地址", "南京路 2 号")),
                  {"地址", true},
                  "南京路 2 号"},
        LabelCase{"StrictTrimsBlanks", table(pair("  姓名  ", "王小明")), {"姓名", true}, "王小明"},
        LabelCase{"HeaderRowNeverMatches",
                  table(row(cell(para("姓名")) + cell(para("表头值")), true) + pair("性别", "男")),
                  {"姓名", false},
                  ""},
        LabelCase{"TwoParagraphsGiveTwoLines",
                  table(row(cell(para("备注")) + cell(para("第一行") + para("第二行")))),
                  {"备注", false},
                  "第一行\n第二行"},
        LabelCase{
            "LineBreaksGiveLineFeedsAndTabsStay",
            table(row(
                cell(para("附件"))
                + cell(QStringLiteral(
                    "<w:p><w:r><w:t>附件:</w:t><w:br/><w:t>1、</w:t><w:cr/><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>")))),
            {"附件", true},
            "附件:\n1、\na\tb"},
        LabelCase{
            "ALabelBrokenOverTwoLinesMatchesNoMore",
            table(row(cell(QStringLiteral("<w:p><w:r><w:t>Survival Standard</w:t><w:br/><w:t>Error</w:t></w:r></w:p>"))
                      + cell(para("0.12")))),
            {"StandardError", false},
            ""},
        LabelCase{"BulletedListGivesEmptyText", table(row(cell(para("爱好")) + cell(bulletList))), {"爱好", false}, ""},
        LabelCase{
            "HeadingsCount",
            table(row(cell(para("标题"))
                      + cell(QStringLiteral(
                          "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>大标题</w:t></w:r></w:p>")))),
            {"标题", false},
            "大标题"},
        LabelCase{"ApostropheIsPlainText",
                  table(pair("O'Neil", "value") + pair("ONeil", "other")),
                  {"O'Neil", false},
                  "value"},
        LabelCase{"RegexCharactersArePlainText", table(pair("a.b", "dot") + pair("axb", "x")), {"a.b", false}, "dot"},
        LabelCase{"NoMatchGivesEmptyText", table(pair("姓名", "王小明")), {"年龄", false}, ""},
        LabelCase{"LabelInLastCellHasNoValue", table(row(cell(para("x")) + cell(para("姓名")))), {"姓名", false}, ""},
        // The outer cell holds the nested label too, so its right neighbour is a value cell as well;
        // value cells are read in document order.
        LabelCase{"NestedTableCellsMatch",
                  table(row(cell(table(pair("内层", "深处的值"))) + cell(para("outer")))),
                  {"内层", false},
                  "深处的值\nouter"},
        LabelCase{"NestedValueInsideValueCountsOnce",
                  table(row(cell(para("外")) + cell(table(pair("外层里", "x"))))),
                  {"外", false},
                  "外层里\nx"},
        LabelCase{"CellHoldingANestedTableMatchesByAllItsText",
                  table(row(cell(para("外") + table(pair("内层标签", "v"))) + cell(para("右侧")))),
                  {"外内层", false},
                  "右侧"},
        LabelCase{"HorizontalMergeIsOneCell",
                  table(row(cell(para("姓名"), "<w:gridSpan w:val=\"2\"/>") + cell(para("王小明")))
                        + row(cell(para("a")) + cell(para("b")) + cell(para("c")))),
                  {"姓名", false},
                  "王小明"},
        LabelCase{
            "VerticallyMergedCellsAreSkippedBelowTheirFirstRow",
            table(row(cell(para("姓名")) + cell(para("王小明")) + cell(para("照片"), "<w:vMerge w:val=\"restart\"/>"))
                  + row(cell(para("性别")) + cell(para("男")) + cell("", "<w:vMerge/>"))
                  + row(cell(para("学历")) + cell(para("本科"), "<w:vMerge w:val=\"restart\"/>")
                        + cell("", "<w:vMerge/>"))
                  + row(cell(para("专业")) + cell("", "<w:vMerge/>") + cell(para("x")))),
            {"专业", false},
            "x"}),
    [](const ::testing::TestParamInfo<LabelCase> &info) { return std::string(info.param.name); });

// A form: a title, a table whose first row holds a photo merged over two rows.
QByteArray formDocument(const QString &name, const QByteArray &photo,
                        const QString &photoFile = QStringLiteral("image1.png"))
{
    // The same media id is used twice, once in the vertically merged cell beside the name and once
    // to the right of the 照片 label. This gives both picture columns something to read.
    DocxFixture fixture;
    const QString id = fixture.addMedia(photoFile, photo);
    fixture.body = para("报名表")
        + table(row(cell(para("姓名")) + cell(para(name))
                    + cell(QStringLiteral("<w:p>") + inlinePicture(id) + QStringLiteral("</w:p>"),
                           "<w:vMerge w:val=\"restart\"/>"))
                + row(cell(para("性别")) + cell(para("女")) + cell("", "<w:vMerge/>"))
                + row(cell(para("照片")) + cell(QStringLiteral("<w:p>") + inlinePicture(id) + QStringLiteral("</w:p>"))
                      + cell(para(""))));
    return fixture.bytes();
}

TEST(DocxExtraction, PicturesBecomeInCellPicturesAndOptionsAddColumns)
{
    const QByteArray photo = pngOf(40, 60, Qt::red);
    const QByteArray form = formDocument(QStringLiteral("王小明"), photo);
    DocxFixture plain;
    plain.body = table(pair("姓名", "李四"));
    const QList<DocumentEntry> documents{entryOf(form, 1, QStringLiteral("a.docx")),
                                         entryOf(form, 2, QStringLiteral("a.docx")),
                                         entryOf(plain.bytes(), 3, QStringLiteral("plain.docx"))};
    // The columns come out as 序号, 姓名, 照片, the first-picture column added by extractFirstImage, and
    // 文件名, which are columns 1 to 5.
    const QList<LabelRule> rules{{QStringLiteral("姓名"), false}, {QStringLiteral("照片"), true}};
    DocxExtractionOptions options;
    options.extractFirstImage = true;
    auto bytes = buildDocxExtraction(documents, rules, options);
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();

    auto workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    const Worksheet &sheet = *workbook->sheetAt(0);
    EXPECT_EQ(sheet.name(), QStringLiteral("Sheet1"));
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("照片"),
                             QStringLiteral("表格内第一张图片"), QStringLiteral("文件名")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(sheet.cellValue(1, c + 1).plainText(), titles[c]);
    // The same document twice gives two rows.
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(sheet.cellValue(r, 1).numberValue(), r - 1);
        EXPECT_EQ(sheet.cellValue(r, 2).plainText(), QStringLiteral("王小明"));
        EXPECT_EQ(sheet.cellValue(r, 5).plainText(), QStringLiteral("a.docx"));
        // Both picture columns hold a DISPIMG formula whose cached result is the image id that
        // readCellImage looks up in the workbook.
        for (int c : {3, 4}) {
            const CellValue v = sheet.cellValue(r, c);
            ASSERT_EQ(v.kind(), CellValue::Kind::Formula) << r << "," << c;
            EXPECT_TRUE(v.formulaText().startsWith(QStringLiteral("_xlfn.DISPIMG(\"ID_")));
            auto image = readCellImage(*workbook, v.formulaResult().plainText());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->bytes, photo);
            EXPECT_EQ(image->extension, QStringLiteral("jpeg"));
        }
    }
    // A document whose tables hold no picture leaves both picture columns empty.
    EXPECT_TRUE(sheet.cellValue(4, 3).isEmpty());
    EXPECT_TRUE(sheet.cellValue(4, 4).isEmpty());
    EXPECT_EQ(sheet.cellValue(4, 2).plainText(), QStringLiteral("李四"));
    // Four images in all: two picture cells in each of the two form rows. The plain document adds
    // none.
    EXPECT_EQ(workbook->cellImages().size(), 4);

    auto errors = schemaErrors(*bytes);
    // The schema check runs last, so the cell checks above have already run when the tools are
    // missing and the test skips.
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}

TEST(DocxExtraction, OptionsOffAndDeletedDocumentRenumbering)
{
    DocxFixture a;
    a.body = table(pair("姓名", "甲"));
    DocxFixture b;
    b.body = table(pair("姓名", "乙"));
    DocxExtractionOptions off;
    // With order and file name switched off, a record holds only the rule columns, so its single
    // entry is the 姓名 value.
    off.showOrder = false;
    off.showFileName = false;
    const QList<DocumentEntry> documents{entryOf(a.bytes(), 1, QStringLiteral("a.docx")),
                                         entryOf(b.bytes(), 2, QStringLiteral("b.docx"))};
    const auto records = extractDocxRecords(documents, {{QStringLiteral("姓名"), false}}, off);
    ASSERT_EQ(records.size(), 2);
    ASSERT_EQ(records[1].entries.size(), 1);
    EXPECT_EQ(records[1].entries[0].first, QStringLiteral("姓名"));
    EXPECT_EQ(records[1].entries[0].second.value.plainText(), QStringLiteral("乙"));
    // An empty document list is refused, not turned into a workbook with only titles.
    EXPECT_FALSE(buildDocxExtraction({}, {}, off)) << "no document gives no result";
}

TEST(DocxExtraction, PictureWithoutReadableSizeStillBuildsTheResult)
{
    // An EMF header: no pixel size can be read from it.
    const QByteArray emf = QByteArray::fromHex("0100000084000000") + QByteArray(120, '\x01');
    const QByteArray form = formDocument(QStringLiteral("赵六"), emf, QStringLiteral("image1.emf"));
    auto bytes = buildDocxExtraction({entryOf(form, 1, QStringLiteral("f.docx"))},
                                     {{QStringLiteral("姓名"), false}, {QStringLiteral("照片"), true}}, {});
    ASSERT_TRUE(bytes);
    auto workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    const Worksheet &sheet = *workbook->sheetAt(0);
    EXPECT_EQ(sheet.cellValue(2, 2).plainText(), QStringLiteral("赵六"));
    // A picture whose pixel size cannot be read becomes a text marker in its cell, and no cell
    // image is stored. The name is still extracted.
    EXPECT_EQ(sheet.cellValue(2, 3).plainText(), unplaceablePictureText());
    EXPECT_TRUE(workbook->cellImages().isEmpty());
}

TEST(LabelRules, CheckAndFileForm)
{
    QList<LabelRule> rules{{QStringLiteral("姓名"), false}, {QString(), false}, {QStringLiteral("姓名"), true}};
    // Duplicates are reported on every rule that shares the label, whether strict or not. An empty
    // label asks for input instead.
    EXPECT_EQ(labelRuleMessage(rules, 0), QStringLiteral("列标题重复"));
    EXPECT_EQ(labelRuleMessage(rules, 1), QStringLiteral("请输入列标题"));
    EXPECT_EQ(labelRuleMessage(rules, 2), QStringLiteral("列标题重复"));
    EXPECT_FALSE(labelRulesValid(rules));
    rules[2].label = QStringLiteral("O'Neil");
    rules[1].label = QStringLiteral("性别");
    EXPECT_TRUE(labelRulesValid(rules));
    // The JSON is indented by two spaces, with label before strict in each object.
    EXPECT_EQ(
        labelRulesToJson({{QStringLiteral("姓名"), false}, {QStringLiteral("O'Neil"), true}}),
        QByteArray(
            "[\n  {\n    \"label\": \"姓名\",\n    \"strict\": false\n  },\n  {\n    \"label\": \"O'Neil\",\n    \"strict\": true\n  }\n]"));
    auto back = labelRulesFromJson(labelRulesToJson(rules));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rules);

    // Inside an array, a missing or wrongly typed field falls back to an empty label or false, and
    // a non-object element becomes an empty, non-strict rule. Only a top-level value that is not
    // an array, or text that is not JSON, fails.
    auto partial = labelRulesFromJson(R"([{"label": "a"}, {"strict": true}, 5, {"label": 7, "strict": "yes"}])");
    ASSERT_TRUE(partial);
    EXPECT_EQ(
        *partial,
        (QList<LabelRule>{{QStringLiteral("a"), false}, {QString(), true}, {QString(), false}, {QString(), false}}));
    for (const char *bad : {"{\"label\": \"a\"}", "not json", "", "[1,"})
        EXPECT_FALSE(labelRulesFromJson(bad)) << bad;
}

} // namespace

TEST(LabelRules, ProblemNamesTheFirstInvalidRuleInTheDialogsWords)
{
    // An empty string means the rules are valid. Rules are numbered from 1 in the message.
    EXPECT_EQ(labelRulesProblem({{QStringLiteral("姓名"), false}}), QString());
    EXPECT_EQ(labelRulesProblem({{QStringLiteral("姓名"), false}, {QString(), false}}),
              QStringLiteral("第2条规则：请输入列标题"));
    // Rules 1 and 3 share the label "a", so two rules are wrong. The first is named, and the count
    // of wrong rules is appended.
    EXPECT_EQ(
        labelRulesProblem({{QStringLiteral("a"), false}, {QStringLiteral("b"), false}, {QStringLiteral("a"), true}}),
        QStringLiteral("第1条规则：列标题重复（共 2 条规则有误）"));
    // A valid JSON document that is not an array gives the generic import failure message.
    EXPECT_EQ(labelRulesFromJson("7").error().message, QStringLiteral("导入失败，请检查导入的文件是否正确"));
}

TEST(DocxExtraction, ResultWiderThanASheetIsRefusedNotCut)
{
    DocxFixture form;
    form.body = table(pair("姓名", "甲"));
    const QList<DocumentEntry> documents{entryOf(form.bytes(), 1, QStringLiteral("a.docx"))};
    auto rulesOf = [](int n) {
        QList<LabelRule> rules;
        for (int i = 1; i <= n; ++i)
            rules.append({i == 1 ? QStringLiteral("姓名") : QStringLiteral("标签%1").arg(i), false});
        return rules;
    };
    DocxExtractionOptions withImage;
    withImage.extractFirstImage = true;
    const struct {
        int rules;
        DocxExtractionOptions options;
        bool fits;
    } cases[] = {
        {16382, {}, true}, // 序号 + rules + 文件名 = 16,384
        {16383, {}, false},
        {16382, withImage, false},
        {20000, {}, false},
    };
    for (const auto &c : cases) {
        const QList<LabelRule> rules = rulesOf(c.rules);
        // docxExtractionColumns counts the same columns buildDocxExtraction would write, so a
        // caller can check the width before building.
        EXPECT_EQ(docxExtractionColumns(rules, c.options) <= 16384, c.fits) << c.rules;
        auto result = buildDocxExtraction(documents, rules, c.options);
        ASSERT_EQ(result.has_value(), c.fits) << c.rules;
        if (!c.fits) {
            EXPECT_TRUE(result.error().message.contains(QStringLiteral("16384")))
                << result.error().message.toStdString();
            // The records' own check refuses them as well.
            EXPECT_FALSE(extractedRecordsToWorkbook(extractDocxRecords(documents, rules, c.options)));
            continue;
        }
        auto workbook = loadWorkbook(*result);
        ASSERT_TRUE(workbook);
        const Worksheet &sheet = *workbook->sheetAt(0);
        EXPECT_EQ(sheet.cellValue(2, 2).plainText(), QStringLiteral("甲"));
        // In the widest case that fits, the file name lands in the sheet's last column: 1 + 16,382
        // + 1 = 16,384.
        EXPECT_EQ(sheet.cellValue(2, CellAddress::maxColumn).plainText(), QStringLiteral("a.docx"));
    }
}
