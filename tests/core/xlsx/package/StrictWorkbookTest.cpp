/*
 * Checks that a workbook rewritten into the Strict Open XML namespaces reads exactly like its
 * transitional source, and that saving it drops every Strict marker. One helper builds a two-sheet
 * fixture package. Another rewrites every part of a package by plain byte replacement. The first
 * test compares the two packages through the package opener, the fast and full record readers, the
 * cell lister and the full model, then checks the resave. The second test repeats the load and
 * resave checks on a Strict corpus file and is skipped when that file cannot be opened.
 */
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/package/WorkbookReader.h"
#include "core/xlsx/records/SheetRecordReader.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/PackageCheck.h"
#include "core/xlsx/SchemaCheck.h"
#include "core/xlsx/XlsxFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A "Strict Open XML" copy of a transitional package: the same parts with the Strict
// namespaces and relationship types, and the workbook marked as Strict.
QByteArray toStrict(const QByteArray &transitional)
{
    // Replacements run in list order on each part, so the longer extended-properties relationship
    // URI must come before the bare relationships namespace, which is its prefix. In the reverse
    // order the prefix would be rewritten first, giving ".../relationships/extended-properties"
    // under the Strict host, and the Strict form "extendedProperties" would never appear. Other
    // relationship types such as ".../relationships/worksheet" are converted by the prefix entry
    // alone.
    const std::pair<const char *, const char *> names[] = {
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
         "http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
         "http://purl.oclc.org/ooxml/officeDocument/relationships"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
         "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes",
         "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes"},
        {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", "http://purl.oclc.org/ooxml/drawingml/main"},
        {"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
         "http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing"},
    };
    auto zip = ZipArchive::read(transitional);
    QList<ZipEntry> entries;
    // e is a copy, so each entry's bytes are rewritten before it is appended. Every part, XML or
    // not, goes through the same byte replacement.
    for (ZipEntry e : zip->entries()) {
        for (const auto &[from, to] : names)
            e.data.replace(from, to);
        // Only the workbook part gets the conformance attribute. The match relies on the fixture
        // writing "<workbook " with a trailing space.
        if (e.name == u"xl/workbook.xml")
            e.data.replace("<workbook ", "<workbook conformance=\"strict\" ");
        entries.append(e);
    }
    return *ZipArchive::write(entries);
}

// Sheet 1 holds shared strings, a plain number, a number with s="1", a boolean, an inline string,
// a formula B2*2 with cached 25 and a merge C4:D4, and it has no row 3. Sheet 2 holds one shared
// string.
QByteArray transitionalFixture()
{
    test::XlsxFixture f;
    f.sheets = {
        "<dimension ref=\"A1:D4\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\"><v>12.5</v></c><c r=\"C2\" s=\"1\"><v>45292</v></c>"
        "<c r=\"D2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>内联</t></is></c><c r=\"B4\"><f>B2*2</f><v>25</v></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"C4:D4\"/></mergeCells>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>",
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row></sheetData>"};
    // The t="s" cells index this list from 0: A1..D1 use 0..3, A2 uses 4, and sheet 2's A1 uses 5.
    f.sharedStrings = {"<t>姓名</t>", "<t>金额</t>", "<t>日期</t>", "<t>已付</t>", "<t>张三</t>", "<t>第二页</t>"};
    return f.bytes();
}

} // namespace

// Workbooks saved as Strict Open XML read like their transitional twin through every reader
// and are saved as transitional packages.
TEST(StrictWorkbook, ReadsLikeTransitionalAndSavesAsTransitional)
{
    const QByteArray transitional = transitionalFixture();
    const QByteArray strict = toStrict(transitional);
    // Guards the conversion itself. Without it, a rewrite that missed the workbook would leave two
    // transitional packages, and every equality below would pass without testing anything.
    ASSERT_TRUE(ZipArchive::read(strict)
                    ->find(QStringLiteral("xl/workbook.xml"))
                    ->data.contains("purl.oclc.org/ooxml/spreadsheetml/main"));

    // Records: the fast reader and the full reader.
    auto strictArchive = WorkbookReader::openPackage(strict);
    auto transitionalArchive = WorkbookReader::openPackage(transitional);
    ASSERT_TRUE(strictArchive.has_value() && transitionalArchive.has_value());
    // The fast reader takes the opened archive rather than bytes, so both packages must open
    // first.
    auto fast = SheetRecordReader::read(*strictArchive);
    ASSERT_TRUE(fast.has_value());
    EXPECT_EQ(*fast, *SheetRecordReader::read(*transitionalArchive));
    auto records = readRecords(strict);
    ASSERT_TRUE(records.has_value()) << records.error().message.toStdString();
    EXPECT_EQ(*records, *readRecords(transitional));
    ASSERT_EQ(records->size(), 2);
    // The first record comes from row 2. Its value at index 2 is column C, the unformatted number
    // 45292.
    EXPECT_EQ(records->first().valueAt(2).numberValue(), 45292.0);
    EXPECT_EQ(*listCellContents(strict), *listCellContents(transitional));

    // The full model.
    auto strictBook = loadWorkbook(strict);
    ASSERT_TRUE(strictBook.has_value()) << strictBook.error().message.toStdString();
    auto twin = loadWorkbook(transitional);
    ASSERT_EQ(strictBook->sheetCount(), 2);
    // Rows 1 to 4 span the fixture's range A1:D4, including the missing row 3, so absent rows must
    // compare equal as well.
    for (int i = 0; i < 2; ++i) {
        const Worksheet &a = *strictBook->sheetAt(i), &b = *twin->sheetAt(i);
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.mergedRanges(), b.mergedRanges());
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(a.rowValues(row), b.rowValues(row)) << i << ' ' << row;
    }
    // C2 carries only a number and s="1", so its Date kind can come only from the style lookup.
    EXPECT_EQ(strictBook->sheetAt(0)->cellValue(u"C2").kind(), CellValue::Kind::Date);
    EXPECT_EQ(strictBook->sheetAt(0)->cellValue(u"B4").formulaText(), QStringLiteral("B2*2"));

    // Saved as a transitional package that holds together.
    auto saved = saveWorkbook(*strictBook);
    ASSERT_TRUE(saved.has_value());
    auto zip = ZipArchive::read(*saved);
    for (const ZipEntry &e : zip->entries()) {
        // No part of the save may keep the Strict namespace host or the conformance attribute.
        EXPECT_FALSE(e.data.contains("purl.oclc.org/ooxml")) << e.name.toStdString();
        EXPECT_FALSE(e.data.contains("conformance")) << e.name.toStdString();
    }
    EXPECT_EQ(test::packageProblems(*saved), QStringList());
    EXPECT_EQ(*readRecords(*saved), *records);
    // Schema checks run only when schemaErrors returns a value. An empty optional skips them.
    if (auto errors = test::schemaErrors(*saved))
        EXPECT_EQ(*errors, QStringList());
}

// A Strict workbook written by a spreadsheet program (it sits among the damaged files because
// it used to be refused): records and cells read, the resave is transitional and consistent.
TEST(StrictWorkbook, RealStrictFileResavesAsTransitional)
{
    // Taken from the damaged-file directory. The test skips rather than fails when the file cannot
    // be opened.
    QFile f(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/bad/poi_SampleSS.strict.xlsx"));
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "corpus not available";
    const QByteArray strict = f.readAll();
    auto records = readRecords(strict);
    ASSERT_TRUE(records.has_value()) << records.error().message.toStdString();
    ASSERT_FALSE(records->isEmpty());
    EXPECT_EQ(records->first().titleAt(0), QStringLiteral("Test spreadsheet"));
    auto workbook = loadWorkbook(strict);
    ASSERT_TRUE(workbook.has_value());
    auto saved = saveWorkbook(*workbook);
    ASSERT_TRUE(saved.has_value());
    auto zip = ZipArchive::read(*saved);
    for (const ZipEntry &e : zip->entries())
        EXPECT_FALSE(e.data.contains("purl.oclc.org/ooxml")) << e.name.toStdString();
    EXPECT_EQ(test::packageProblems(*saved), QStringList());
    // The resave must give the same records as the Strict original.
    EXPECT_EQ(*readRecords(*saved), *records);
}
