/*
 * Checks that the shipped default.xlsx asset loads as one empty, visible sheet with fixed page
 * setup, margins, default sizes and first font, and with no names, media, cell images or records.
 * settingAttributes reads a carried sheet setting back out of its stored XML so that page settings
 * can be compared attribute by attribute. The same bytes are then checked against the schemas and
 * opened with openpyxl, whose printed values must match what loadWorkbook reported.
 */
#include "core/TestEnvironment.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xml/XmlUtil.h"
#include "core/xlsx/SchemaCheck.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The path is relative to the build-time test data root. An unreadable or missing file gives an
// empty array, which each test's first assertion reports.
QByteArray assetBytes()
{
    QFile f(QStringLiteral(TOLVANE_TEST_DATA "/../assets/excel/default.xlsx"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The attributes of a carried sheet setting, by name.
QHash<QString, QString> settingAttributes(const Worksheet &sheet, const char *element)
{
    // Gives an empty hash when the sheet has no fragment of that name or its XML does not parse,
    // so callers' value() lookups fall back to their defaults and the comparisons fail.
    QHash<QString, QString> out;
    const SheetFragment *fragment = sheet.fragment(QString::fromLatin1(element));
    if (!fragment)
        return out;
    pugi::xml_document doc;
    if (!doc.load_buffer(fragment->xml.constData(), size_t(fragment->xml.size())))
        return out;
    // Only the attributes of the fragment's root element are read. Child elements are ignored.
    for (pugi::xml_attribute a = doc.document_element().first_attribute(); a; a = a.next_attribute())
        out.insert(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    return out;
}

} // namespace

TEST(DefaultWorkbookAsset, IsTheBlankWorkbook)
{
    const QByteArray bytes = assetBytes();
    ASSERT_FALSE(bytes.isEmpty()) << "assets/excel/default.xlsx is missing";
    auto workbook = loadWorkbook(bytes);
    ASSERT_TRUE(workbook.has_value()) << workbook.error().message.toStdString();
    ASSERT_EQ(workbook->sheetCount(), 1);
    const Worksheet &sheet = *workbook->sheetAt(0);
    EXPECT_EQ(sheet.name(), u"Sheet1"_qs);
    EXPECT_EQ(sheet.sheetNumber(), 1);
    EXPECT_EQ(sheet.state(), SheetState::Visible);
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_TRUE(sheet.columnRuns().empty());
    EXPECT_TRUE(sheet.mergedRanges().isEmpty());
    EXPECT_TRUE(sheet.pictures().isEmpty());
    EXPECT_TRUE(sheet.printArea().isEmpty());
    // Compared as an optional, so a sheet that gives no default column width fails instead of
    // matching 9.0.
    EXPECT_EQ(sheet.format().defaultColumnWidth, std::optional<double>(9.0));
    EXPECT_EQ(sheet.format().defaultRowHeight, 13.5);

    const QHash<QString, QString> page = settingAttributes(sheet, "pageSetup");
    EXPECT_EQ(page.value(u"paperSize"_qs), u"9"_qs); // A4
    // Passing "portrait" as the default to value() lets a file that omits orientation pass, since
    // portrait is what an absent attribute means here.
    EXPECT_EQ(page.value(u"orientation"_qs, u"portrait"_qs), u"portrait"_qs);
    const QHash<QString, QString> margins = settingAttributes(sheet, "pageMargins");
    const std::pair<const char16_t *, double> expected[] = {{u"left", 0.7},    {u"right", 0.7},  {u"top", 0.75},
                                                            {u"bottom", 0.75}, {u"header", 0.3}, {u"footer", 0.3}};
    for (const auto &[name, value] : expected)
        EXPECT_EQ(margins.value(QString::fromUtf16(name)).toDouble(), value) << QString::fromUtf16(name).toStdString();

    ASSERT_FALSE(workbook->styles().fonts.isEmpty());
    EXPECT_EQ(workbook->styles().fonts[0].name, u"宋体"_qs);
    EXPECT_EQ(workbook->styles().fonts[0].size, 11.0);
    EXPECT_TRUE(workbook->definedNames().isEmpty());
    EXPECT_TRUE(workbook->media().isEmpty());
    EXPECT_TRUE(workbook->cellImages().isEmpty());

    // readRecords runs on the raw package bytes. It must succeed and find nothing in the blank
    // asset.
    auto records = readRecords(bytes);
    ASSERT_TRUE(records.has_value());
    EXPECT_TRUE(records->isEmpty());
}

TEST(DefaultWorkbookAsset, PartsValidateAgainstTheSchemas)
{
    const QByteArray bytes = assetBytes();
    ASSERT_FALSE(bytes.isEmpty());
    QStringList checked;
    // schemaErrors gives no value when the tools or schemas are missing, which skips the test.
    // checked receives the parts that were actually validated, so the two contains checks keep the
    // test from passing by validating nothing.
    auto errors = tolvane::test::schemaErrors(bytes, &checked);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
    EXPECT_TRUE(checked.contains(u"xl/worksheets/sheet1.xml"_qs));
    EXPECT_TRUE(checked.contains(u"xl/workbook.xml"_qs));
}

TEST(DefaultWorkbookAsset, InteropOpensInOpenpyxl)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {u"-c"_qs, u"import openpyxl"_qs});
    // The probe must start, finish within 30 s, exit normally and return 0. Anything else means
    // openpyxl cannot be used and the test is skipped.
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        TOLVANE_SKIP_MISSING("python3-openpyxl not available");
    // Prints one space-separated line. openpyxl reports max_row and max_column as 1 for a sheet
    // with no cells, and A1 as None.
    const QString script = uR"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
m = ws.page_margins
print(wb.sheetnames, ws.max_row, ws.max_column, ws.cell(1, 1).value, ws.sheet_format.defaultColWidth,
      ws.sheet_format.defaultRowHeight, ws.page_setup.paperSize, ws.page_setup.orientation,
      m.left, m.right, m.top, m.bottom, m.header, m.footer, wb._fonts[0].name, wb._fonts[0].sz)
)"_qs;
    QProcess p;
    p.start(python, {u"-c"_qs, script, QStringLiteral(TOLVANE_TEST_DATA "/../assets/excel/default.xlsx")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The expected line restates, in openpyxl's formatting, the values the first test asserts on
    // the loaded model.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              u"['Sheet1'] 1 1 None 9.0 13.5 9 portrait 0.7 0.7 0.75 0.75 0.3 0.3 宋体 11.0"_qs);
}
