/*
 * Loads two sample archives from the test assets, runs worksheet extraction and Word-table
 * extraction on their contents, and checks the rows, columns, dates, e-mails and pictures in the
 * results. Each test reads the rule file and the source documents out of its zip, checks the
 * inputs have the expected shape, then builds the output workbook and loads it back to inspect it.
 */
#include "ExcelFileTools/CellRule.h"
#include "ExcelFileTools/DocxTableExtraction.h"
#include "ExcelFileTools/LabelRule.h"
#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "core/docx/TableTreeReader.h"
#include "core/zip/ZipArchive.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
// returning void. A missing or unreadable file yields an empty archive, so the caller's own checks
// then fail.
ZipArchive sample(const QString &name)
{
    QFile f(QStringLiteral(TOLVANE_TEST_DATA "/../assets/files/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    auto zip = ZipArchive::read(f.readAll());
    EXPECT_TRUE(zip);
    return zip ? std::move(*zip) : ZipArchive();
}

TEST(ExtractionSamples, WorksheetSampleGivesNineRows)
{
    const ZipArchive zip = sample(QStringLiteral("工作表数据提取_示例文件.zip"));
    // Both parts must exist before the find results below are dereferenced.
    ASSERT_TRUE(zip.find(QStringLiteral("表格数据.xlsx")) && zip.find(QStringLiteral("提取规则.json")));
    auto rules = cellRulesFromJson(zip.find(QStringLiteral("提取规则.json"))->data);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->size(), 8);
    EXPECT_TRUE(cellRulesValid(*rules));
    auto workbook = loadWorkbook(zip.find(QStringLiteral("表格数据.xlsx"))->data);
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->sheetCount(), 9);
    // The empty braces pass default extraction options.
    auto bytes = buildWorksheetExtraction(*workbook, *rules, {});
    ASSERT_TRUE(bytes);
    auto result = loadWorkbook(*bytes);
    ASSERT_TRUE(result);
    const Worksheet &sheet = *result->sheetAt(0);
    // Row 1 is the header: one numbering column, the eight rule columns, then the sheet-name
    // column, so 1 + 8 + 1 = 10.
    EXPECT_EQ(sheet.rowValues(1).size(), 10);
    QStringList titles;
    for (const CellValue &v : sheet.rowValues(1))
        titles << v.plainText();
    EXPECT_EQ(titles.join(u','), QStringLiteral("序号,姓名,性别,出生日期,学历,专业,毕业学校,邮箱,地址,表名"));
    // Ten filled rows are the header plus one row for each of the nine source sheets.
    EXPECT_EQ(sheet.rowsWithValues().size(), 10);
    for (int r = 2; r <= 10; ++r) {
        // Column 1 numbers the records from 1, so row 2 holds 1 and row 10 holds 9.
        EXPECT_EQ(sheet.cellValue(r, 1).numberValue(), r - 1);
        EXPECT_FALSE(sheet.cellValue(r, 2).plainText().isEmpty());
        EXPECT_EQ(sheet.cellValue(r, 2).plainText(), sheet.cellValue(r, 10).plainText())
            << "each sheet is named after its person";
        EXPECT_EQ(sheet.cellValue(r, 4).kind(), CellValue::Kind::Date);
        EXPECT_TRUE(sheet.cellValue(r, 8).plainText().contains(u'@'));
    }
}

TEST(ExtractionSamples, DocumentSampleGivesThreeRowsWithPhotos)
{
    const ZipArchive zip = sample(QStringLiteral("文档表格数据提取_示例文件.zip"));
    auto rules = labelRulesFromJson(zip.find(QStringLiteral("提取规则.json"))->data);
    ASSERT_TRUE(rules);
    EXPECT_EQ(*rules,
              (QList<LabelRule>{
                  {QStringLiteral("姓名"), false}, {QStringLiteral("性别"), false}, {QStringLiteral("邮箱"), false}}));
    QList<DocumentEntry> documents;
    // Only .docx entries count, taken in archive order. That order gives each document its 1-based
    // number and is what records[i] is later matched against.
    for (const ZipEntry &e : zip.entries()) {
        if (!e.name.endsWith(u".docx"))
            continue;
        auto tree = readTableTree(e.data);
        ASSERT_TRUE(tree) << e.name.toStdString();
        // The form: the title, then one table of eleven rows whose first cell in the top right
        // spans five rows and holds the photo.
        ASSERT_GE(tree->children.size(), 2u);
        EXPECT_EQ(tree->children[0].allText(), QStringLiteral("报名表"));
        const DocxNode &table = tree->children[1];
        ASSERT_EQ(table.tag, DocxTag::Table);
        EXPECT_EQ(table.children.size(), 11u);
        // The last cell of the first row is the photo cell, spanning five rows.
        EXPECT_EQ(table.children[0].children.back().rowSpan, 5);
        EXPECT_EQ(table.children[1].children.size(), 4u);
        // The parsed tree is moved into a shared const node, so the records can refer to it
        // without copying it.
        documents.append({int(documents.size()) + 1, e.name, std::make_shared<const DocxNode>(std::move(*tree))});
    }
    ASSERT_EQ(documents.size(), 3);
    DocxExtractionOptions options;
    // Turning on first-image extraction adds a picture entry to each record.
    options.extractFirstImage = true;
    const auto records = extractDocxRecords(documents, *rules, options);
    ASSERT_EQ(records.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto &entries = records[i].entries;
        // Six entries are the number, the three label values, the picture and the file name: 1 + 3
        // + 1 + 1 = 6.
        ASSERT_EQ(entries.size(), 6);
        EXPECT_EQ(entries[0].second.value.numberValue(), i + 1);
        EXPECT_TRUE(documents[i].fileName.contains(entries[1].second.value.plainText()));
        EXPECT_TRUE(entries[2].second.value.plainText() == u"男" || entries[2].second.value.plainText() == u"女");
        EXPECT_TRUE(entries[3].second.value.plainText().endsWith(u"@example.com"));
        ASSERT_TRUE(entries[4].second.picture);
        // "\x89PNG" is the start of the PNG file signature.
        EXPECT_TRUE(entries[4].second.picture->startsWith("\x89PNG"));
        EXPECT_EQ(entries[5].second.value.plainText(), documents[i].fileName);
    }
    auto bytes = buildDocxExtraction(documents, *rules, options);
    ASSERT_TRUE(bytes);
    auto result = loadWorkbook(*bytes);
    ASSERT_TRUE(result);
    // One embedded cell image is expected per record.
    EXPECT_EQ(result->cellImages().size(), 3);
}

} // namespace
