// The workbook template sample archive shipped in assets/files: what it holds, and what
// filling its template with its text gives (nine filled sheets after the unchanged template,
// heights 30 and 26, the template's widths, print area A1:G20).
#include "TemplateGenerators/Placeholders.h"
#include "TemplateGenerators/WorkbookTemplate.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipArchive.h"
#include "core/TestEnvironment.h"
#include "core/xlsx/SchemaCheck.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

const QString kTemplate = u"表格模板.xlsx"_s;
const QString kText = u"表格文本数据.txt"_s;
// The three entries the sample archive must hold, by their exact names.
const QString kData = u"表格数据（注意是将表格的文本数据复制到Tolvane的文本框中）.xlsx"_s;

// Reads the sample archive once per test. It keeps the entry names in archive order and the bytes
// of the three named entries. A failed ASSERT in SetUp ends the test before its body runs.
class TemplateSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TOLVANE_TEST_DATA is a string literal joined to the path at compile time. The path
        // climbs one folder up to assets/files.
        QFile file(QStringLiteral(TOLVANE_TEST_DATA "/../assets/files/表格模板生成_示例文件.zip"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the sample archive is missing";
        auto zip = ZipArchive::read(file.readAll());
        ASSERT_TRUE(zip.has_value()) << zip.error().message.toStdString();
        for (const ZipEntry &e : zip->entries())
            names << e.name;
        for (const QString &name : {kTemplate, kText, kData}) {
            const ZipEntry *e = zip->find(name);
            ASSERT_NE(e, nullptr) << name.toStdString();
            entries.insert(name, e->data);
        }
    }
    QStringList names;
    QHash<QString, QByteArray> entries;
};

} // namespace

TEST_F(TemplateSample, HoldsTheTemplateTheTextAndTheWorkbook)
{
    // The list must match exactly, so an extra or reordered entry fails.
    EXPECT_EQ(names, (QStringList{kTemplate, kText, kData}));

    // The text: UTF-8, CR LF line ends, 18 columns, 9 rows named after their person.
    const QByteArray text = entries[kText];
    // No UTF-8 byte-order mark.
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    // Ten CR LF pairs and ten LF bytes mean every line feed follows a CR. That is ten line ends
    // for the header plus nine rows.
    EXPECT_EQ(text.count("\r\n"), 10);
    EXPECT_EQ(text.count('\n'), 10);
    const PastedTable table = parsePastedTable(QString::fromUtf8(text));
    ASSERT_EQ(table.columns.size(), 18);
    EXPECT_EQ(table.columns.mid(0, 3), (QStringList{u"序号"_s, u"表名"_s, u"姓名"_s}));
    ASSERT_EQ(table.rows.size(), size_t(9));
    for (qsizetype r = 0; r < 9; ++r) {
        EXPECT_EQ(table.value(r, u"序号"), QString::number(r + 1));
        // Each row's 表名 equals its 姓名.
        EXPECT_EQ(table.value(r, u"表名"), table.value(r, u"姓名"));
        // Every row is full width; no row is short of cells.
        EXPECT_EQ(table.rows[size_t(r)].cellCount(), 18);
    }

    // The workbook holds the same data, every value as text.
    auto records = readRecords(entries[kData]);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 9);
    for (qsizetype r = 0; r < 9; ++r) {
        ASSERT_EQ(records->at(r).titles(), table.columns);
        for (qsizetype c = 0; c < 18; ++c) {
            const CellValue v = records->at(r).value(table.columns[c]);
            // Even 序号 is stored as text in the data workbook, not as a number.
            EXPECT_EQ(v.kind(), CellValue::Kind::Text) << r << "," << c;
            EXPECT_EQ(v.plainText(), table.cellText(r, c)) << r << "," << c;
        }
    }
}

TEST_F(TemplateSample, TemplateIsTheFormOverA1ToO5)
{
    auto wb = loadWorkbook(entries[kTemplate]);
    ASSERT_TRUE(wb.has_value());
    ASSERT_EQ(wb->sheetCount(), 1);
    const Worksheet &s = *wb->sheetAt(0);
    EXPECT_EQ(s.name(), u"表格模板"_s);
    EXPECT_EQ(s.printArea(), QString());
    EXPECT_TRUE(s.pictures().isEmpty());
    ASSERT_FALSE(s.mergedRanges().isEmpty());
    EXPECT_TRUE(s.mergedRanges().contains(*MergedRange::parse(u"A1:O1")));
    for (const MergedRange &m : s.mergedRanges())
        EXPECT_TRUE(MergedRange::parse(u"A1:O5")->contains(m.last.row, m.last.column)) << m.toString().toStdString();

    QStringList placeholders;
    // Placeholders are gathered cell by cell in the order templateCells returns them.
    for (const TemplateCell &cell : templateCells(listCellContents(s))) {
        for (const PlaceholderSpan &span : findPlaceholders(cell.content))
            placeholders << span.name;
    }
    EXPECT_EQ(
        placeholders,
        (QStringList{u"姓名"_s, u"性别"_s, u"出生日期"_s, u"学历"_s, u"专业"_s, u"毕业学校"_s, u"邮箱"_s, u"地址"_s}));
    EXPECT_EQ(s.rowsWithValues(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.rowHeight(1), 30.0);
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(s.rowHeight(r), 26.0) << r;
    // All fifteen columns A to O carry a width, which the filled sheets must copy.
    for (int c = 1; c <= 15; ++c)
        EXPECT_TRUE(s.columnWidth(c).has_value()) << "column " << c;
}

TEST_F(TemplateSample, FillingGivesNineSheetsShapedLikeTheTemplate)
{
    const PastedTable table = parsePastedTable(QString::fromUtf8(entries[kText]));
    auto filled = fillWorkbookTemplate(entries[kTemplate], table);
    ASSERT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    // One changed sheet per row, and no sheet name was refused.
    EXPECT_EQ(filled->changedCount, 9);
    EXPECT_TRUE(filled->refusedNames.isEmpty());

    auto tpl = loadWorkbook(entries[kTemplate]);
    auto wb = loadWorkbook(filled->bytes);
    ASSERT_TRUE(tpl.has_value() && wb.has_value());
    // The unchanged template sheet followed by nine filled sheets.
    ASSERT_EQ(wb->sheetCount(), 10);
    const Worksheet &form = *tpl->sheetAt(0);
    const Worksheet &first = *wb->sheetAt(0);
    EXPECT_EQ(first.name(), u"表格模板"_s);
    EXPECT_EQ(listCellContents(first), listCellContents(form)) << "the template is unchanged";
    EXPECT_EQ(first.printArea(), QString());

    for (qsizetype r = 0; r < 9; ++r) {
        // Row r of the table fills sheet r + 1, named by that row's 姓名.
        const Worksheet &s = *wb->sheetAt(int(r + 1));
        const QString name = *table.value(r, u"姓名");
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(s.name(), name);
        EXPECT_EQ(s.state(), SheetState::Visible);
        // The filled sheets get a print area even though the template has none.
        EXPECT_EQ(s.printArea(), u"$A$1:$G$20"_s);
        EXPECT_EQ(s.mergedRanges(), form.mergedRanges());
        EXPECT_EQ(s.rowHeight(1), 30.0);
        for (int row = 2; row <= 5; ++row)
            EXPECT_EQ(s.rowHeight(row), 26.0);
        for (int c = 1; c <= 15; ++c)
            EXPECT_EQ(s.columnWidth(c), form.columnWidth(c)) << "column " << c;
        for (const TemplateCell &cell : templateCells(listCellContents(form))) {
            // The expected text comes from the same fill rule, using the row's values.
            const QString expected =
                fillPlaceholders(cell.content, [&](const QString &n) { return table.value(r, n); });
            EXPECT_EQ(s.cellValue(cell.address).plainText(), expected) << cell.address.toStdString();
            // No brace survives filling, so no template cell holds an unclosed or line-broken
            // placeholder.
            EXPECT_FALSE(expected.contains(u'{'));
        }
        // C2 is one of the cells that holds a placeholder; its style must be copied from the
        // template.
        EXPECT_EQ(s.cellStyle(2, 3), form.cellStyle(2, 3)) << "filled cells keep their style";
    }

    const auto errors = test::schemaErrors(filled->bytes);
    // An empty optional means the checking tools are unavailable, so the check is skipped rather
    // than failed.
    if (!errors)
        TOLVANE_SKIP_MISSING("xmllint, xsltproc or the schemas are missing");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}
