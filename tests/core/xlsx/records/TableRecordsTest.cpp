/*
 * Tests the table view of a workbook's first sheet, in which the first row holding values gives
 * the titles and each later row holding a value gives one TableRecord. Each parameterised case is
 * read three ways: readRecords on the package bytes, the SheetRecordReader scanner on the raw
 * archive, and readRecords on a sheet of the loaded Workbook. All three must agree, though the
 * scanner may give up where a case says so, and the JSON written from the bytes must match
 * listJson of the loaded sheet's records. Further groups cover TableRecord itself,
 * recordsToWorkbook writing records back into a package, listCellContents with its SheetCellReader
 * scanner, schema and openpyxl checks, and a corpus of real and damaged files. The render helpers
 * turn values and records into short texts, so that a mismatch shows up line by line.
 */
#include "core/TestEnvironment.h"
#include "core/xlsx/records/SheetCellReader.h"
#include "core/xlsx/records/SheetRecordReader.h"
#include "core/xlsx/records/RecordsJson.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"
#include "core/xlsx/SchemaCheck.h"
#include "core/xlsx/XlsxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::oneSheet;

namespace {

// A value as a short text: numbers bare, texts quoted, booleans, null for the empty value.
QString render(const CellValue &v)
{
    // Numbers use 17 significant digits, so distinct doubles print differently; for example, 0.25
    // gives 0.25 and 45292 gives 45292. Any other kind, such as a date, prints as <kind N>, so a
    // reader that handed back that kind instead of a number fails the expectations.
    switch (v.kind()) {
    case CellValue::Kind::Empty: return QStringLiteral("null");
    case CellValue::Kind::Number: return QString::number(v.numberValue(), 'g', 17);
    case CellValue::Kind::Boolean: return v.booleanValue() ? QStringLiteral("true") : QStringLiteral("false");
    // A quote inside the text is not escaped; this form is only compared, never parsed.
    case CellValue::Kind::Text: return u'"' + v.plainText() + u'"';
    default: return QStringLiteral("<kind %1>").arg(int(v.kind()));
    }
}

// A record as {title:value, ...}.
QString render(const TableRecord &r)
{
    // Example: titles a and b holding 1 and "x" give {a:1, b:"x"}. A sparse record prints every
    // position, with its gaps shown as "".
    QStringList parts;
    for (qsizetype i = 0; i < r.size(); ++i)
        parts.append(r.titleAt(i) + u':' + render(r.valueAt(i)));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QStringList render(const QList<TableRecord> &records)
{
    QStringList out;
    for (const TableRecord &r : records)
        out.append(render(r));
    return out;
}

QString corpus(const char *name)
{
    // TOLVANE_TEST_DATA is a string literal joined to the rest at compile time.
    return QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx/") + QString::fromUtf8(name);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An empty array is what a file that could not be opened reads as, and the corpus tests treat
    // it as the corpus being absent.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string str(const QStringList &list)
{
    // Joined with newlines so that a failing EXPECT_EQ shows one record per line.
    return list.join(u'\n').toStdString();
}

// The JSON that writeRecordsJson writes for a package; the error message when it fails.
std::string streamedJson(const QByteArray &bytes)
{
    JsonWriter out;
    auto written = writeRecordsJson(bytes, out);
    // The "error: " prefix can never equal JSON text, which starts with "[", so a failed write
    // always fails a comparison with listJson.
    return written ? out.take().toStdString() : "error: " + written.error().message.toStdString();
}

// The JSON of records as a list.
std::string listJson(const QList<TableRecord> &records)
{
    JsonWriter out;
    // This list form is the reference that the JSON written from package bytes is compared
    // against.
    writeRecordsJson(records, out);
    return out.take().toStdString();
}

} // namespace

// ---------------------------------------------------------------- readRecords

struct ReadCase {
    const char *name;
    QByteArray sheet;
    QList<QByteArray> strings;
    // Set by the 1904 cases and passed to oneSheet along with the sheet and its shared strings.
    bool date1904;
    QStringList expected;
    // When false, the scanner must return no records and its writeJson must write nothing.
    bool scanned = true; // read by the part scanner without the full reader
};

// The range comes from the dimension when it covers every value; for B2:D3, styled cells outside
// it are ignored. A dimension that leaves out values or lies beside the data gives way to the
// cells, and without a dimension the cells found set the range. Date cells keep their serial in
// either date system, and an ISO date cell converts to one (2024-01-01 gives 45292, or 43830 in
// the 1904 system). A dimension that misses values, ISO date cells and rows out of order make the
// scanner give up.
class ReadRecordsCases : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRecordsCases, GivesRecords)
{
    const ReadCase &c = GetParam();
    const QByteArray bytes = oneSheet(c.sheet, c.strings, c.date1904);
    auto records = readRecords(bytes);
    ASSERT_TRUE(records.has_value()) << records.error().message.toStdString();
    // The expected lines also pin XML details: namespace prefixes, entities, CDATA, comments
    // between rows, _xHHHH_ escapes, space-padded shared string indices and skipped phonetic runs.
    // Only the direct text of a <v> counts (1<x>5</x>2 gives 12), and rows outside sheetData are
    // ignored.
    EXPECT_EQ(str(render(*records)), str(c.expected));
    // The scanner and the reading of a loaded sheet give the same records.
    auto archive = ZipArchive::read(bytes);
    ASSERT_TRUE(archive.has_value());
    // The scanner works on the raw archive without loading the workbook; whether it takes the
    // sheet is part of each case.
    auto scanned = SheetRecordReader::read(*archive);
    EXPECT_EQ(scanned.has_value(), c.scanned);
    if (scanned)
        EXPECT_EQ(str(render(*scanned)), str(c.expected));
    auto workbook = loadWorkbook(bytes);
    ASSERT_TRUE(workbook.has_value());
    EXPECT_EQ(str(render(readRecords(*workbook->sheetAt(0)))), str(c.expected));
    // Written as JSON straight from the part, they read as the loaded sheet's records written.
    JsonWriter scannedJson;
    // writeJson reports whether it took the sheet, and when it gives up it must have written
    // nothing.
    EXPECT_EQ(SheetRecordReader::writeJson(*archive, scannedJson), c.scanned);
    if (!c.scanned)
        EXPECT_TRUE(scannedJson.text().isEmpty());
    // Whichever path writeRecordsJson takes for the bytes, its text must equal the list form of
    // the loaded sheet's records.
    EXPECT_EQ(streamedJson(bytes), listJson(readRecords(*workbook->sheetAt(0))));
}

// Shared strings: index 0 is the title used by several cases, and indices 1 and 2 are values.
static const QList<QByteArray> names = {"<t>姓名</t>", "<t>张三</t>", "<t>李四</t>"};

// A repeated title gets _1, _2 and so on, skipping any candidate already taken, so a, a_1, a, a
// gives a, a_1, a_2, a_3. An empty title becomes __EMPTY, then __EMPTY_1. Titles show their
// displayed text (45292 in the fixture's date style reads 2024/1/1, a boolean reads TRUE), while
// values stay raw. A row gives a record only when it holds a non-empty value that is not an error.
// Missing cells then become "", other errors also become "", and #NULL! becomes the empty value.
INSTANTIATE_TEST_SUITE_P(
    TableView, ReadRecordsCases,
    testing::Values(
        ReadCase{
            "RepeatedAndEmptyTitles",
            "<dimension ref=\"A1:C2\"/><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>2</v></c></row>"
            "</sheetData>",
            names,
            false,
            {u"{姓名:\"张三\", __EMPTY:1, 姓名_1:\"李四\"}"_qs}},
        ReadCase{
            "RepeatSkipsTakenCandidates",
            "<sheetData><row r=\"1\">"
            "<c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>a_1</t></is></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>a</t></is></c>"
            "<c r=\"E1\"/><c r=\"F1\"/></row>"
            "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>3</v></c><c r=\"D2\"><v>4</v></c>"
            "<c r=\"E2\"><v>5</v></c><c r=\"F2\"><v>6</v></c></row></sheetData>",
            {},
            false,
            {u"{a:1, a_1:2, a_2:3, a_3:4, __EMPTY:5, __EMPTY_1:6}"_qs}},
        ReadCase{"TitlesAreDisplayedTextValuesAreRaw",
                 "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c><c r=\"B1\" s=\"2\"><v>0.5</v></c>"
                 "<c r=\"C1\"><v>12</v></c><c r=\"D1\" t=\"b\"><v>1</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45292</v></c><c r=\"B2\" s=\"2\"><v>0.25</v></c>"
                 "<c r=\"C2\" s=\"1\"><v>45292.5</v></c><c r=\"D2\" t=\"b\"><v>0</v></c></row></sheetData>",
                 {},
                 false,
                 {u"{2024/1/1:45292, 50%:0.25, 12:45292.5, TRUE:false}"_qs}},
        ReadCase{"RowsWithoutValuesGiveNoRecordMissingCellsGiveEmptyText",
                 "<dimension ref=\"A1:C5\"/><sheetData>"
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                 "<c r=\"C1\" t=\"inlineStr\"><is><t>y</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"3\"/><c r=\"B2\" s=\"3\"/><c r=\"C2\" s=\"3\"/></row>"
                 "<row r=\"4\"><c r=\"B4\"><v>7</v></c></row>"
                 "<row r=\"5\" hidden=\"1\"><c r=\"A5\" t=\"s\"><v>2</v></c></row></sheetData>",
                 names,
                 false,
                 {u"{姓名:\"\", x:7, y:\"\"}"_qs, u"{姓名:\"李四\", x:\"\", y:\"\"}"_qs}},
        ReadCase{
            "ErrorCellsGiveEmptyTextNullErrorGivesEmptyValue",
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>e</t></is></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><t>n</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>v</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c><c r=\"B2\" t=\"e\"><v>#NULL!</v></c><c r=\"C2\"><v>1</v></c></row>"
            "<row r=\"3\"><c r=\"A3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"B3\" t=\"e\"><v>#NULL!</v></c></row>"
            "</sheetData>",
            {},
            false,
            {u"{e:\"\", n:null, v:1}"_qs}},
        ReadCase{
            "FormulasGiveTheirCachedResult",
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><t>s</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>b</t></is></c>"
            "<c r=\"D1\" t=\"inlineStr\"><is><t>none</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\"><f>1+1</f><v>2</v></c><c r=\"B2\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c>"
            "<c r=\"C2\" t=\"b\"><f>TRUE()</f><v>1</v></c><c r=\"D2\"><f>A2</f></c></row>"
            "<row r=\"3\"><c r=\"B3\" t=\"str\"><f>IF(1,\"\",\"\")</f><v></v></c></row></sheetData>",
            {},
            false,
            {u"{n:2, s:\"xy\", b:true, none:\"\"}"_qs}},
        ReadCase{"EmptySharedStringCountsForItsColumnUnknownIndexGivesNothing",
                 "<dimension ref=\"A1:C3\"/><sheetData>"
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>9</v></c><c r=\"C3\" t=\"s\"><v>2</v></c></row></sheetData>",
                 {"<t>名</t>", "<t>甲</t>", "<t/>"},
                 false,
                 {u"{名:\"甲\", __EMPTY:\"\", __EMPTY_1:\"\"}"_qs}},
        ReadCase{"RichTextGivesPlainText",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData>",
                 {"<t>标题</t>", "<r><t>ab</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> cd</t></r>"},
                 false,
                 {u"{标题:\"ab cd\"}"_qs}},
        ReadCase{
            "DimensionGivesTheUsedRange",
            "<dimension ref=\"B2:D3\"/><sheetData>"
            "<row r=\"1\"><c r=\"A1\" s=\"3\"/><c r=\"B1\" s=\"3\"/></row>"
            "<row r=\"2\"><c r=\"A2\" s=\"3\"/><c r=\"B2\" t=\"inlineStr\"><is><t>t</t></is></c>"
            "<c r=\"D2\" t=\"inlineStr\"><is><t>u</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\" s=\"3\"/><c r=\"B3\"><v>1</v></c><c r=\"C3\" s=\"3\"/><c r=\"E3\" s=\"3\"/></row>"
            "<row r=\"4\"><c r=\"B4\" s=\"3\"/></row></sheetData>",
            {},
            false,
            {u"{t:1, __EMPTY:\"\", u:\"\"}"_qs}},
        ReadCase{
            "DimensionThatLeavesOutValuesGivesWayToTheCells",
            "<dimension ref=\"A1\"/><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"
            "<row r=\"3\"><c r=\"B3\"><v>4</v></c></row></sheetData>",
            {},
            false,
            {u"{a:1, b:2}"_qs, u"{a:\"\", b:4}"_qs},
            false},
        ReadCase{"DimensionBesideTheDataGivesWayToTheCells",
                 "<dimension ref=\"N3\"/><sheetData>"
                 "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                 "<row r=\"3\"><c r=\"B3\"><f>1+1</f></c></row>"
                 "<row r=\"4\"><c r=\"B4\"><v>3</v></c></row></sheetData>",
                 {},
                 false,
                 {u"{a:3}"_qs},
                 false},
        ReadCase{"WithoutDimensionTheCellsGiveTheRange",
                 "<sheetData><row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>t</t></is></c></row>"
                 "<row r=\"5\"><c r=\"B5\"><v>1</v></c><c r=\"C5\"><v>2</v></c></row></sheetData>",
                 {},
                 false,
                 {u"{t:1, __EMPTY:2}"_qs}},
        ReadCase{"WholeGridDimensionReadsLikeItsData",
                 "<dimension ref=\"A1:XFD1048576\"/><sheetData>"
                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" s=\"3\"/>"
                 "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c><c r=\"D1\" s=\"3\"/><c r=\"XFD1\" s=\"3\"/></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"3\"/><c r=\"C2\" s=\"3\"/><c r=\"E2\" s=\"3\"/>"
                 "<c r=\"XFD2\" s=\"3\"/></row>"
                 "<row r=\"3\"><c r=\"A3\" s=\"3\"/><c r=\"B3\"><v>2</v></c></row></sheetData>",
                 {},
                 false,
                 {u"{a:1, __EMPTY:\"\", c:\"\"}"_qs, u"{a:\"\", __EMPTY:2, c:\"\"}"_qs}},
        ReadCase{"Date1904KeepsItsSerialNumber",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43830</v></c></row></sheetData>",
                 {},
                 true,
                 {u"{d:43830}"_qs}},
        ReadCase{"IsoDateCellIn1900System",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"d\"><v>2024-01-01T00:00:00</v></c></row></sheetData>",
                 {},
                 false,
                 {u"{d:45292}"_qs},
                 false},
        ReadCase{"IsoDateCellIn1904System",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"d\"><v>2024-01-01T00:00:00</v></c></row></sheetData>",
                 {},
                 true,
                 {u"{d:43830}"_qs},
                 false},
        ReadCase{
            "EscapesEntitiesCDataAndPrefixes",
            "<x:dimension ref=\"A1:C3\"/><x:sheetData><x:row><x:c t=\"s\"><x:v>0</x:v></x:c>"
            "<x:c t=\"inlineStr\"><x:is><x:t>&lt;b&gt; &amp; &#x4E2D;&#25991;</x:t></x:is></x:c>"
            "<x:c t=\"s\"><x:v>1</x:v></x:c></x:row>"
            "<!-- a comment --><x:row><x:c t=\"str\"><x:f>\"a\"</x:f><x:v>line_x000D_\r\nbreak</x:v></x:c>"
            "<x:c t=\"inlineStr\"><x:is><x:t><![CDATA[<raw & text>]]></x:t></x:is></x:c>"
            "<x:c t=\"s\"><x:v> 2 </x:v></x:c></x:row>"
            "<x:row r=\"3\"><x:c r=\"C3\" t=\"inlineStr\"><x:is><x:r><x:t>x</x:t></x:r><x:rPh sb=\"0\" eb=\"1\"><x:t>ignored</x:t></x:rPh>"
            "<x:r><x:rPr><x:b/></x:rPr><x:t>y</x:t></x:r></x:is></x:c></x:row></x:sheetData>",
            {"<t>a&amp;b</t>", "<t>_x0041_BC</t>", "<t>tab\there</t>"},
            false,
            {u"{a&b:\"line\r\nbreak\", <b> & 中文:\"<raw & text>\", ABC:\"tab\there\"}"_qs,
             u"{a&b:\"\", <b> & 中文:\"\", ABC:\"xy\"}"_qs}},
        ReadCase{"RowsOutOfOrderAreLeftToTheFullReader",
                 "<sheetData><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c></row></sheetData>",
                 {},
                 false,
                 {u"{t:3}"_qs},
                 false},
        ReadCase{"OnlyDirectTextOfAValueAndOnlyRowsOfTheSheetDataCount",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>1<x>5</x>2</v></c></row></sheetData>"
                 "<extLst><row r=\"3\"><c r=\"A3\"><v>9</v></c></row></extLst>",
                 {},
                 false,
                 {u"{t:12}"_qs}},
        ReadCase{"EmptySheet", "<dimension ref=\"A1\"/><sheetData/>", {}, false, {}},
        ReadCase{"TitlesOnly",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>",
                 names,
                 false,
                 {}}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(TableView, ReadRecordsFailsOnBytesThatAreNoWorkbook)
{
    // A valid zip whose only entry is a text file, so the archive opens but holds no workbook.
    ZipEntry text{QStringLiteral("readme.txt"), "hello", true};
    const QByteArray zipWithoutWorkbook = *ZipArchive::write({text});
    const QByteArray good = oneSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    // A sheet part that inflates a thousandfold: refused before it is unpacked.
    tolvane::test::XlsxFixture bomb;
    // 8 << 20 is 8388608 bytes of spaces inside the sheetData element.
    bomb.sheets = {"<sheetData>" + QByteArray(8 << 20, ' ') + "</sheetData>"};
    // The truncated case cuts the package at half its size; the broken XML case closes a row while
    // its <c> is still open.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"not a zip", "this is plain text, not a workbook"},
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"zip without a workbook", zipWithoutWorkbook},
        {"broken sheet XML", oneSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>")},
        {"zip bomb", bomb.bytes()},
    };
    for (const auto &[name, bytes] : cases) {
        auto records = readRecords(bytes);
        EXPECT_FALSE(records.has_value()) << name;
        if (!records)
            EXPECT_FALSE(records.error().message.isEmpty()) << name;
        // listCellContents must fail on the same bytes.
        EXPECT_FALSE(listCellContents(bytes).has_value()) << name;
    }
}

TEST(TableView, ReadRecordsTakesTheFirstSheetInTabOrder)
{
    // Two sheets, each with a title and one value; only the first sheet's record may appear.
    tolvane::test::XlsxFixture f;
    f.sheets = {"<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c></row>"
                "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>",
                "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>second</t></is></c></row>"
                "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>"};
    auto records = readRecords(f.bytes());
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(str(render(*records)), "{first:1}");
}

TEST(TableView, RecordsReadFromOneSheetShareTheirTitles)
{
    const QByteArray bytes = oneSheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
                                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row></sheetData>",
                                      names);
    auto records = readRecords(bytes);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2);
    // Equal data pointers show that both records hold one shared title list rather than a copy
    // each.
    EXPECT_EQ((*records)[0].titles().constData(), (*records)[1].titles().constData());
    // Changing one record leaves the other alone.
    (*records)[0].insert(QStringLiteral("选择"), CellValue::text(QStringLiteral("是")));
    // insert gives record 0 a list of its own, with the new title appended after the shared ones.
    EXPECT_EQ((*records)[0].titles(), (QStringList{u"姓名"_qs, u"选择"_qs}));
    EXPECT_EQ((*records)[1].titles(), QStringList{u"姓名"_qs});
}

TEST(TableView, CorpusFileWithWholeGridDimensionReadsLikeItsData)
{
    // When the corpus file cannot be read, the test is skipped instead of failing.
    const QByteArray bytes = readFile(corpus("calamine_issue_174_gnumeric.xlsx"));
    if (bytes.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    auto records = readRecords(bytes);
    ASSERT_TRUE(records.has_value()) << records.error().message.toStdString();
    ASSERT_FALSE(records->isEmpty());
    // Every record carries all eleven titles, including the trailing space in "City ", so the
    // whole-grid dimension is read like the data.
    const QStringList expected = {u"Your Ref #"_qs,      u"Contact Name"_qs, u"Contact Number"_qs, u"Address"_qs,
                                  u"City "_qs,           u"Weight"_qs,       u"Pieces"_qs,         u"Material Cost"_qs,
                                  u"SPL Instruction"_qs, u"Remarks"_qs,      u"Your Company"_qs};
    for (const TableRecord &r : *records)
        EXPECT_EQ(r.titles(), expected);
    // The first value of the first record is a number and the second is a text.
    EXPECT_EQ(render(records->first().valueAt(0)), u"123"_qs);
    EXPECT_EQ(render(records->first().valueAt(1)), u"\"Test Contact Name\""_qs);
}

// ---------------------------------------------------------------- TableRecord

TEST(TableView, TableRecordKeepsInsertionOrderAndReplacesInPlace)
{
    // The second b replaces the first b's value in place, so b stays ahead of a and ends with
    // value 2.
    TableRecord r{
        {u"b"_qs, CellValue::number(1)}, {u"a"_qs, CellValue::text(u"x"_qs)}, {u"b"_qs, CellValue::number(2)}};
    EXPECT_EQ(r.titles(), (QStringList{u"b"_qs, u"a"_qs}));
    EXPECT_EQ(render(r), u"{b:2, a:\"x\"}"_qs);
    // A missing title reads as the empty value rather than failing.
    EXPECT_TRUE(r.value(u"missing"_qs).isEmpty());
    EXPECT_TRUE(r.remove(u"b"_qs));
    // remove reports whether the title was there, so removing b a second time finds nothing.
    EXPECT_FALSE(r.remove(u"b"_qs));
    r.insert(u"c"_qs, CellValue::boolean(true));
    // A new title is inserted at the end.
    EXPECT_EQ(render(r), u"{a:\"x\", c:true}"_qs);
}

TEST(TableView, SparseRecordReadsLikeTheSameRecordWithEveryValue)
{
    const QStringList titles{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
    const CellValue fill = CellValue::text(QString());
    // Values sit only at positions 1 and 3. Every other position reads as empty text, while
    // CellValue() at position 3 stays the empty value and renders as null.
    TableRecord sparse(titles, {1, 3}, {CellValue::number(5), CellValue()});
    const TableRecord dense(titles, {fill, CellValue::number(5), fill, CellValue()});
    EXPECT_TRUE(sparse.isSparse());
    EXPECT_EQ(render(sparse), u"{a:\"\", b:5, c:\"\", d:null}"_qs);
    // Equality compares what the records read as, in both directions, not how each stores its
    // values.
    EXPECT_EQ(sparse, dense);
    EXPECT_EQ(dense, sparse);
    EXPECT_EQ(sparse.values(), dense.values());
    EXPECT_NE(sparse, TableRecord(titles, {fill, CellValue::number(6), fill, CellValue()}));
    // Positions past the titles are dropped rather than read out of bounds.
    EXPECT_EQ(render(TableRecord({u"a"_qs}, {0, 7}, {CellValue::number(1), CellValue::number(2)})), u"{a:1}"_qs);

    // A change turns it into an ordinary record with the same values.
    TableRecord changed = sparse;
    // insert on a sparse record turns it into a plain one that keeps every position it read as.
    changed.insert(u"e"_qs, CellValue::boolean(true));
    EXPECT_FALSE(changed.isSparse());
    EXPECT_EQ(render(changed), u"{a:\"\", b:5, c:\"\", d:null, e:true}"_qs);
    TableRecord removed = sparse;
    // Removing a from the copy leaves the other three positions in their order.
    EXPECT_TRUE(removed.remove(u"a"_qs));
    EXPECT_EQ(render(removed), u"{b:5, c:\"\", d:null}"_qs);
}

namespace {

// A sheet with values in column A and in column XFD on `rows` rows under the title row.
QByteArray farApartColumns(int rows, bool withDimension)
{
    // When asked for, the dimension spans from A1 to column XFD on the last row, which is rows +
    // 1.
    QByteArray sheet =
        withDimension ? QByteArray("<dimension ref=\"A1:XFD") + QByteArray::number(rows + 1) + "\"/>" : QByteArray();
    sheet += "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>左</t></is></c>"
             "<c r=\"XFD1\" t=\"inlineStr\"><is><t>右</t></is></c></row>";
    // Row n holds n in column A and -n in column XFD; for example, rows = 3 writes rows 2 to 4.
    for (int r = 2; r <= rows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"XFD" + n + "\"><v>-" + n
            + "</v></c></row>";
    }
    return sheet + "</sheetData>";
}

} // namespace

TEST(TableView, RecordsOfFarApartColumnsKeepOnlyTheirValues)
{
    // With or without a dimension, the range spans A to XFD, 16384 columns, because XFD holds
    // values.
    for (const bool withDimension : {true, false}) {
        SCOPED_TRACE(withDimension ? "with dimension" : "without dimension");
        auto records = readRecords(oneSheet(farApartColumns(3, withDimension)));
        ASSERT_TRUE(records.has_value());
        ASSERT_EQ(records->size(), 3);
        for (int i = 0; i < 3; ++i) {
            const TableRecord &r = (*records)[i];
            // Only positions 0 and 16383 hold values; position 1 gets the title __EMPTY, and
            // position 8000 reads as "".
            ASSERT_EQ(r.size(), 16384);
            EXPECT_TRUE(r.isSparse());
            EXPECT_EQ(r.titleAt(0), u"左"_qs);
            EXPECT_EQ(r.titleAt(1), u"__EMPTY"_qs);
            EXPECT_EQ(r.titleAt(16383), u"右"_qs);
            // Record i comes from row i + 2, so it holds i + 2 and -(i + 2).
            EXPECT_EQ(r.valueAt(0).numberValue(), i + 2);
            EXPECT_EQ(r.valueAt(16383).numberValue(), -(i + 2));
            EXPECT_EQ(render(r.valueAt(8000)), u"\"\""_qs);
            EXPECT_EQ(r.value(u"右"_qs).numberValue(), -(i + 2));
        }
        // The JSON written from the bytes must match even for these 16384-column records.
        EXPECT_EQ(streamedJson(oneSheet(farApartColumns(3, withDimension))), listJson(*records));
    }
}

TEST(TableView, SparseRowsStartAtTheRangeFoundWithoutDimension)
{
    // No dimension: the range starts at column C, the smallest holding a cell; a long gap makes
    // row 2 sparse, and its positions must count from C, not from A.
    const QByteArray sheet = "<sheetData><row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>甲</t></is></c></row>"
                             "<row r=\"2\"><c r=\"D2\"><v>1</v></c><c r=\"CZ2\"><v>2</v></c></row>"
                             "<row r=\"3\"><c r=\"C3\"><v>3</v></c><c r=\"D3\"><v>4</v></c></row></sheetData>";
    auto records = readRecords(oneSheet(sheet));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2);
    const TableRecord &first = records->at(0);
    // C is column 3 and CZ is column 104, so the record has 104 - 3 + 1 = 102 positions.
    ASSERT_EQ(first.size(), 102); // C .. CZ
    // Position 0 is C2, which is absent and so reads as empty text; D2 and CZ2 are positions 1 and
    // 101.
    EXPECT_EQ(render(first.valueAt(0)), u"\"\""_qs);
    EXPECT_EQ(first.valueAt(1).numberValue(), 1);
    EXPECT_EQ(first.valueAt(101).numberValue(), 2);
    EXPECT_EQ(records->at(1).valueAt(0).numberValue(), 3);
    EXPECT_EQ(records->at(1).valueAt(1).numberValue(), 4);
    // The records of the loaded sheet are the same.
    auto workbook = loadWorkbook(oneSheet(sheet));
    ASSERT_TRUE(workbook.has_value());
    // Whole records must be equal, not just the positions checked above.
    EXPECT_EQ(readRecords(*workbook->sheetAt(0)), *records);
    EXPECT_EQ(streamedJson(oneSheet(sheet)), listJson(*records));
}

// ---------------------------------------------------------------- recordsToWorkbook

namespace {

Workbook mustLoad(const Result<QByteArray> &bytes)
{
    // Failures go through non-fatal EXPECTs, and error() is reached only when no value is held.
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message.toStdString());
    auto workbook = loadWorkbook(bytes ? *bytes : QByteArray());
    EXPECT_TRUE(workbook.has_value()) << (workbook ? "" : workbook.error().message.toStdString());
    // An empty Workbook is returned on failure, so the calling test goes on to its own checks.
    return workbook ? std::move(*workbook) : Workbook();
}

} // namespace

TEST(TableView, RecordsToWorkbookMergesTitlesInOrderOfFirstAppearance)
{
    // Titles first appear in the order a, b, c across the records, and both recordTitles and the
    // written title row must follow that order.
    const QList<TableRecord> records = {
        {{u"a"_qs, CellValue::number(1)}, {u"b"_qs, CellValue::text(u"x"_qs)}},
        {{u"b"_qs, CellValue::text(u"y"_qs)}, {u"c"_qs, CellValue::boolean(true)}},
        {{u"c"_qs, CellValue()}, {u"a"_qs, CellValue::text(u"001"_qs)}},
    };
    EXPECT_EQ(recordTitles(records), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    // true asks for deflated entries, as the storing test below shows.
    Workbook workbook = mustLoad(recordsToWorkbook({{u"Sheet1"_qs, records}}, true));
    ASSERT_EQ(workbook.sheetCount(), 1);
    const Worksheet *sheet = workbook.sheetAt(0);
    EXPECT_EQ(sheet->name(), u"Sheet1"_qs);
    struct Expect {
        const char *address;
        CellValue::Kind kind;
        QString text;
    };
    // Each expectation gives a cell's kind and displayed text. The text "001" stays text, and a
    // title missing from a record leaves its cell empty.
    const Expect cells[] = {
        {"A1", CellValue::Kind::Text, u"a"_qs},       {"B1", CellValue::Kind::Text, u"b"_qs},
        {"C1", CellValue::Kind::Text, u"c"_qs},       {"A2", CellValue::Kind::Number, u"1"_qs},
        {"B2", CellValue::Kind::Text, u"x"_qs},       {"C2", CellValue::Kind::Empty, {}},
        {"A3", CellValue::Kind::Empty, {}},           {"B3", CellValue::Kind::Text, u"y"_qs},
        {"C3", CellValue::Kind::Boolean, u"TRUE"_qs}, {"A4", CellValue::Kind::Text, u"001"_qs},
        {"B4", CellValue::Kind::Empty, {}},           {"C4", CellValue::Kind::Empty, {}},
    };
    for (const Expect &e : cells) {
        const CellValue v = sheet->cellValue(QString::fromLatin1(e.address));
        EXPECT_EQ(v.kind(), e.kind) << e.address;
        const auto pos = CellAddress::parse(QString::fromLatin1(e.address));
        // CellAddress::parse turns an address such as B3 into row 3, column 2 for displayedText.
        EXPECT_EQ(workbook.displayedText(*sheet, pos->row, pos->column), e.text) << e.address;
    }
    // Empty values leave no cell at all, and nothing is styled.
    EXPECT_EQ(sheet->findCell(2, 3), nullptr);
    EXPECT_EQ(sheet->findCell(4, 3), nullptr);
    EXPECT_TRUE(sheet->mergedRanges().isEmpty());
    EXPECT_TRUE(sheet->columnRuns().empty());
}

TEST(TableView, RecordsToWorkbookKeepsTheGivenTitleOrderAndReadsBack)
{
    // Titles that look like numbers stay texts, and the order of the first record is kept as
    // given.
    const QList<TableRecord> records = {
        {{u"姓名"_qs, CellValue::text(u"张三"_qs)},
         {u"2024"_qs, CellValue::number(3.5)},
         {u"1"_qs, CellValue::boolean(false)}},
        {{u"姓名"_qs, CellValue::text(u"李四"_qs)}, {u"2024"_qs, CellValue::date(45292)}},
    };
    // false writes the entries stored rather than deflated.
    auto bytes = recordsToWorkbook({{u"名单"_qs, records}}, false);
    ASSERT_TRUE(bytes.has_value());
    auto back = readRecords(*bytes);
    ASSERT_TRUE(back.has_value());
    // The second record lacks the title 1, so that column reads back as "".
    EXPECT_EQ(str(render(*back)),
              str({u"{姓名:\"张三\", 2024:3.5, 1:false}"_qs, u"{姓名:\"李四\", 2024:45292, 1:\"\"}"_qs}));
    // The date is a number cell with the built-in short date format.
    Workbook workbook = mustLoad(bytes);
    const Worksheet *sheet = workbook.sheetAt(0);
    // Row 3, column 2 is B3, which holds the date; B2 holds the plain number 3.5 with style 0.
    EXPECT_EQ(sheet->cellValue(3, 2).kind(), CellValue::Kind::Date);
    EXPECT_EQ(workbook.styles().cellFormats.value(sheet->findCell(3, 2)->style).numberFormatId, 14);
    // Shown with its format, serial 45292 reads as 2024/1/1.
    EXPECT_EQ(workbook.displayedText(*sheet, 3, 2), u"2024/1/1"_qs);
    EXPECT_EQ(sheet->findCell(2, 2)->style, 0);
}

TEST(TableView, RecordsToWorkbookWritesSheetsInOrderEmptyOnesIncluded)
{
    QList<RecordSheet> sheets;
    for (int k = 1; k <= 3; ++k) {
        QList<TableRecord> records;
        // Sheets 1 and 2 get 50 records each, with values k * 1000 + i; sheet 3 gets none.
        for (int i = 0; i < (k == 3 ? 0 : 50); ++i)
            records.append(TableRecord{{u"n"_qs, CellValue::number(k * 1000 + i)}});
        sheets.append({QStringLiteral("Sheet%1").arg(k), records});
    }
    Workbook workbook = mustLoad(recordsToWorkbook(sheets, false));
    ASSERT_EQ(workbook.sheetCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(workbook.sheetAt(k)->name(), QStringLiteral("Sheet%1").arg(k + 1));
    // 50 records under the title row end at row 51.
    EXPECT_EQ(workbook.sheetAt(0)->lastRow(), 51);
    // Row 51 of Sheet2 holds its last record, i = 49, so 2000 + 49 = 2049.
    EXPECT_EQ(workbook.sheetAt(1)->cellValue(51, 1).numberValue(), 2049);
    // A sheet with no records has no title row either, so lastRow is 0.
    EXPECT_EQ(workbook.sheetAt(2)->lastRow(), 0);
}

TEST(TableView, RecordsToWorkbookStoresOrDeflatesAsAsked)
{
    QList<TableRecord> records;
    for (int i = 0; i < 200; ++i)
        records.append(TableRecord{{u"text"_qs, CellValue::text(u"重复的内容 repeated content"_qs)}});
    auto stored = recordsToWorkbook({{u"Sheet1"_qs, records}}, false);
    auto deflated = recordsToWorkbook({{u"Sheet1"_qs, records}}, true);
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(deflated.has_value());
    // Stored entries hold their XML verbatim; deflated ones do not.
    EXPECT_GE(stored->indexOf("<sheetData>"), 0);
    EXPECT_GE(stored->indexOf("<sst "), 0);
    EXPECT_LT(deflated->indexOf("<sheetData>"), 0);
    EXPECT_LT(deflated->indexOf("<sst "), 0);
    // The 200 repeated texts must come out smaller when deflated.
    EXPECT_LT(deflated->size(), stored->size());
    // Both forms must read back all 200 records.
    for (const auto *bytes : {&*stored, &*deflated}) {
        auto back = readRecords(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), 200);
    }
}

TEST(TableView, RecordsToWorkbookRefusesWhatAWorkbookCannotHold)
{
    // 32767 characters must be accepted and read back whole, while one more must be refused.
    const QString longest(32767, u'x');
    const QString tooLong(32768, u'x');
    const QList<TableRecord> fine = {TableRecord{{u"t"_qs, CellValue::text(longest)}}};
    auto ok = recordsToWorkbook({{u"Sheet1"_qs, fine}}, true);
    ASSERT_TRUE(ok.has_value());
    auto back = readRecords(*ok);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first().valueAt(0).plainText().size(), 32767);

    // One column more than a sheet has.
    QStringList wideTitles;
    QList<CellValue> wideValues;
    // c runs from 0 to 16384, which gives 16385 titles, one past the 16384 columns a sheet has.
    for (int c = 0; c <= 16384; ++c) {
        wideTitles.append(QString::number(c));
        wideValues.append(CellValue::number(c));
    }
    struct Case {
        const char *name;
        QList<RecordSheet> sheets;
        QString mentions;
    };
    // mentions is text that the message must contain: the column limit, the offending name, or the
    // cell holding the bad value. For example, the long text is the second record's b, which lands
    // in row 3, column B, hence B3.
    const QList<Case> cases = {
        {"no sheet", {}, {}},
        {"more titles than columns", {{u"宽表"_qs, {TableRecord(wideTitles, wideValues)}}}, u"16384"_qs},
        {"name with a slash", {{u"a/b"_qs, fine}}, u"a/b"_qs},
        {"empty name", {{QString(), fine}}, {}},
        {"names equal ignoring case", {{u"Data"_qs, fine}, {u"DATA"_qs, fine}}, u"DATA"_qs},
        {"text too long",
         {{u"名单"_qs,
           {TableRecord{{u"a"_qs, CellValue::number(1)}},
            TableRecord{{u"a"_qs, CellValue::number(2)}, {u"b"_qs, CellValue::text(tooLong)}}}}},
         u"B3"_qs},
        {"title too long",
         {{u"Sheet1"_qs, {TableRecord{{u"a"_qs, CellValue()}, {tooLong, CellValue::number(1)}}}}},
         u"B1"_qs},
        {"number not finite",
         {{u"Sheet1"_qs, {TableRecord{{u"a"_qs, CellValue::number(std::numeric_limits<double>::infinity())}}}}},
         u"A2"_qs},
    };
    for (const Case &c : cases) {
        auto bytes = recordsToWorkbook(c.sheets, true);
        ASSERT_FALSE(bytes.has_value()) << c.name;
        EXPECT_FALSE(bytes.error().message.isEmpty()) << c.name;
        // Cases with nothing to mention only need a non-empty message.
        if (!c.mentions.isEmpty())
            EXPECT_TRUE(bytes.error().message.contains(c.mentions))
                << c.name << ": " << bytes.error().message.toStdString();
    }
}

TEST(TableView, RecordsToWorkbookTitleGivenTwiceKeepsOneCell)
{
    // Records built from shared title lists are trusted to have distinct titles; a list
    // that repeats one still gives one cell per column.
    const TableRecord r(QStringList{u"b"_qs, u"a"_qs, u"b"_qs},
                        {CellValue::number(1), CellValue::number(2), CellValue::number(3)});
    Workbook workbook = mustLoad(recordsToWorkbook({{u"Sheet1"_qs, {r}}}, true));
    const Worksheet *sheet = workbook.sheetAt(0);
    // Row 2 has two cells, not three: the repeated b writes into b's column, and the later value 3
    // is the one kept there.
    ASSERT_EQ(sheet->findRow(2)->cells.size(), 2u);
    EXPECT_EQ(sheet->cellValue(2, 1).numberValue(), 3);
    EXPECT_EQ(sheet->cellValue(2, 2).numberValue(), 2);
}

// ---------------------------------------------------------------- listCellContents

struct ListCase {
    const char *name;
    QByteArray sheet;
    QList<QByteArray> strings;
    QStringList expected;
    // When false, SheetCellReader::read must return false and pass nothing to its callback.
    bool scanned = true; // listed by the part scanner without the full reader
};

class ListCellContentsCases : public testing::TestWithParam<ListCase> {};

TEST_P(ListCellContentsCases, ListsCells)
{
    const ListCase &c = GetParam();
    const QByteArray bytes = oneSheet(c.sheet, c.strings);
    // Each entry is address=content. Numbers appear bare, booleans as TRUE or FALSE and formulas
    // as their text, while texts and error values follow a leading quote, as in B2='{姓名}.
    auto list = listCellContents(bytes);
    ASSERT_TRUE(list.has_value()) << list.error().message.toStdString();
    // A formula with no text of its own, even a follower whose master is absent, lists its cached
    // result; one with neither text nor value lists nothing.
    EXPECT_EQ(str(*list), str(c.expected));
    // The scanner and the listing of a loaded sheet give the same entries.
    auto archive = ZipArchive::read(bytes);
    ASSERT_TRUE(archive.has_value());
    QStringList scanned;
    // Entries reach the callback as UTF-8 bytes in sheet order.
    EXPECT_EQ(SheetCellReader::read(*archive, [&](QByteArrayView e) { scanned.append(QString::fromUtf8(e)); }),
              c.scanned);
    if (c.scanned)
        EXPECT_EQ(str(scanned), str(c.expected));
    else
        EXPECT_TRUE(scanned.isEmpty()); // nothing handed over before giving the sheet up
    auto workbook = loadWorkbook(bytes);
    ASSERT_TRUE(workbook.has_value());
    EXPECT_EQ(str(listCellContents(*workbook->sheetAt(0))), str(c.expected));
}

// A shared formula's followers get the master's text shifted by their offset, with absolute parts
// kept: C1*2+$D$1 at A1 gives D1*2+$D$1 at B1 and C2*2+$D$1 at A2. An array formula is listed once
// as range=formula, and the other cells it covers are left out. A styled empty cell gives nothing.
// Cells without r take the next column and rows without r the next row, and a cell past XFD is
// dropped. A follower before its master, a formula without text, rows out of order and ISO dates
// make the scanner give up.
INSTANTIATE_TEST_SUITE_P(
    TableView, ListCellContentsCases,
    testing::Values(
        ListCase{"TextNumberFormula",
                 "<sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\"><v>12</v></c>"
                 "<c r=\"D2\"><f>A1+1</f><v>1</v></c></row></sheetData>",
                 {"<t>{姓名}</t>"},
                 {u"B2='{姓名}"_qs, u"C2=12"_qs, u"D2=A1+1"_qs}},
        ListCase{"OnlyDirectTextOfAValueAndOnlyRowsOfTheSheetDataCount",
                 "<sheetData><row r=\"2\"><c r=\"A2\"><v>1<x>5</x>2</v></c></row></sheetData>"
                 "<extLst><row r=\"3\"><c r=\"A3\"><v>9</v></c></row></extLst>",
                 {},
                 {u"A2=12"_qs}},
        ListCase{
            "KindsOfValues",
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>0.1</v></c><c r=\"B1\"><v>-1234567.25</v></c>"
            "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>0</v></c><c r=\"E1\" s=\"1\"><v>45292</v></c>"
            "<c r=\"F1\" t=\"e\"><v>#N/A</v></c><c r=\"G1\" s=\"3\"/><c r=\"H1\" t=\"inlineStr\"><is><t>a=b</t></is></c>"
            "<c r=\"I1\" t=\"s\"><v>0</v></c><c r=\"J1\"><v>1000000</v></c><c r=\"K1\"><v>1E+21</v></c>"
            "<c r=\"L1\" s=\"2\"><v>0.125</v></c></row></sheetData>",
            {"<r><t>富</t></r><r><rPr><i/></rPr><t>文本</t></r>"},
            {u"A1=0.1"_qs, u"B1=-1234567.25"_qs, u"C1=TRUE"_qs, u"D1=FALSE"_qs, u"E1=45292"_qs, u"F1='#N/A"_qs,
             u"H1='a=b"_qs, u"I1='富文本"_qs, u"J1=1000000"_qs, u"K1=1e+21"_qs, u"L1=0.125"_qs}},
        ListCase{
            "SharedFormulaFollowersGetTheirOwnText",
            "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:B2\" si=\"0\">C1*2+$D$1</f><v>0</v></c>"
            "<c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
            "</sheetData>",
            {},
            {u"A1=C1*2+$D$1"_qs, u"B1=D1*2+$D$1"_qs, u"A2=C2*2+$D$1"_qs, u"B2=D2*2+$D$1"_qs}},
        ListCase{
            "ArrayFormulaOnceWithItsRange",
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:C2\">A1:A2*2</f><v>2</v></c>"
            "<c r=\"C1\"><v>2</v></c><c r=\"D1\"><f t=\"array\" ref=\"D1\">SUM(A1:A2)</f><v>3</v></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>2</v></c><c r=\"D2\"><v>4</v></c></row>"
            "</sheetData>",
            {},
            {u"A1=1"_qs, u"B1:C2=A1:A2*2"_qs, u"D1:D1=SUM(A1:A2)"_qs, u"A2=1"_qs, u"D2=4"_qs}},
        ListCase{"DimensionThatLeavesOutValuesGivesWayToTheCells",
                 "<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\" s=\"3\"/><c r=\"B1\"><v>2</v></c></row>"
                 "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>{姓名}</t></is></c></row></sheetData>",
                 {},
                 {u"B1=2"_qs, u"B3='{姓名}"_qs}},
        ListCase{
            "EscapesInFormulasAndTexts",
            "<sheetData><row r=\"1\"><c r=\"A1\"><f>IF(B1&lt;&gt;\"\",\"a&amp;b\",\"\")</f><v>0</v></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x_x000D_y </t></is></c>"
            "<c r=\"C1\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"D1\" t=\"inlineStr\"><is><t>前</t><r><t>后</t></r></is></c>"
            "</row></sheetData>",
            {},
            {u"A1=IF(B1<>\"\",\"a&b\",\"\")"_qs, u"B1=' x\ry "_qs, u"C1=\"\""_qs, u"D1='前后"_qs}},
        ListCase{"FormulaWithoutTextGivesItsResult",
                 "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"4\"/><v>3</v></c>"
                 "<c r=\"B1\" t=\"str\"><f/><v>x</v></c><c r=\"C1\"><f/></c></row></sheetData>",
                 {},
                 {u"A1=3"_qs, u"B1='x"_qs},
                 false},
        ListCase{"FollowerBeforeItsMasterIsLeftToTheFullReader",
                 "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\"/><v>0</v></c>"
                 "<c r=\"B1\"><f t=\"shared\" ref=\"A1:B1\" si=\"0\">C1+1</f><v>0</v></c></row></sheetData>",
                 {},
                 {u"A1=B1+1"_qs, u"B1=C1+1"_qs},
                 false},
        ListCase{
            "RowsOutOfOrderAreLeftToTheFullReader",
            "<sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
            {},
            {u"A1=1"_qs, u"A2=2"_qs},
            false},
        ListCase{"IsoDatesAreLeftToTheFullReader",
                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-01-01</v></c></row></sheetData>",
                 {},
                 {u"A1=45292"_qs},
                 false},
        ListCase{
            "RowsWithoutNumbersAndCellsPastTheLastColumn",
            "<sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"XFD2\"><v>3</v></c><c><v>4</v></c></row>"
            "</sheetData>",
            {},
            {u"A1=1"_qs, u"B1=2"_qs, u"XFD2=3"_qs}},
        ListCase{"EmptySheet", "<sheetData/>", {}, {}}),
    [](const testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- independent checks

TEST(TableView, RecordsToWorkbookPartsValidateAgainstTheSchemas)
{
    // Leading and trailing spaces, a tiny number, a date with a time, and markup characters in a
    // title must all come out as valid XML.
    const QList<TableRecord> records = {
        {{u"姓名"_qs, CellValue::text(u"  前后空格 "_qs)},
         {u"数"_qs, CellValue::number(1e-7)},
         {u"是"_qs, CellValue::boolean(true)}},
        {{u"日期"_qs, CellValue::date(45292.75)}, {u"<&>"_qs, CellValue::text(u"\"引号\"\n换行\t制表"_qs)}},
    };
    for (bool compressed : {true, false}) {
        // The second, empty sheet checks that an empty worksheet part validates too.
        auto bytes = recordsToWorkbook({{u"Sheet1"_qs, records}, {u"空表"_qs, {}}}, compressed);
        ASSERT_TRUE(bytes.has_value());
        QStringList checked;
        // schemaErrors gives no value when its tools are missing, which skips the test; otherwise
        // it lists the errors and fills checked with the parts it validated.
        auto errors = tolvane::test::schemaErrors(*bytes, &checked);
        if (!errors)
            TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
        EXPECT_TRUE(errors->isEmpty()) << str(*errors);
        EXPECT_TRUE(checked.contains(u"xl/worksheets/sheet1.xml"_qs));
        EXPECT_TRUE(checked.contains(u"xl/worksheets/sheet2.xml"_qs));
        EXPECT_TRUE(checked.contains(u"xl/sharedStrings.xml"_qs));
        EXPECT_TRUE(checked.contains(u"xl/styles.xml"_qs));
    }
}

TEST(TableView, InteropRecordsToWorkbookOpensInOpenpyxl)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    // The test runs only where python3 can import openpyxl, and the probe waits at most 30
    // seconds.
    probe.start(python, {u"-c"_qs, u"import openpyxl"_qs});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        TOLVANE_SKIP_MISSING("python3-openpyxl not available");
    // The titles merge to a, b, c, d; the date 45292 must come back as midnight on 2024-01-01, and
    // "001" as a string.
    const QList<TableRecord> records = {
        {{u"a"_qs, CellValue::number(1)}, {u"b"_qs, CellValue::text(u"x"_qs)}},
        {{u"b"_qs, CellValue::text(u"001"_qs)}, {u"c"_qs, CellValue::boolean(true)}, {u"d"_qs, CellValue::date(45292)}},
    };
    for (bool compressed : {true, false}) {
        auto bytes = recordsToWorkbook({{u"名单"_qs, records}, {u"Sheet2"_qs, {}}}, compressed);
        ASSERT_TRUE(bytes.has_value());
        QTemporaryDir dir;
        const QString path = dir.path() + u"/out.xlsx"_qs;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*bytes);
        f.close();
        // The script prints the sheet names joined by |, then each row of the first sheet as a
        // Python tuple.
        const QString script = uR"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
for row in wb[wb.sheetnames[0]].iter_rows(values_only=True):
    print(repr(row))
)"_qs;
        QProcess p;
        p.start(python, {u"-c"_qs, script, path});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Missing values read as None, and the empty second sheet only has to appear among the
        // names.
        EXPECT_EQ(out.trimmed().split(u'\n'),
                  (QStringList{u"名单|Sheet2"_qs, u"('a', 'b', 'c', 'd')"_qs, u"(1, 'x', None, None)"_qs,
                               u"(None, '001', True, datetime.datetime(2024, 1, 1, 0, 0))"_qs}));
    }
}

// ---------------------------------------------------------------- corpus

TEST(TableView, ScannerAgreesWithTheFullReaderOnTheCorpus)
{
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx"));
    // Every .xlsx file in the corpus directory, in name order.
    const QStringList files = dir.entryList({u"*.xlsx"_qs}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    int scanned = 0, cellsScanned = 0;
    for (const QString &file : files) {
        const QByteArray bytes = readFile(dir.filePath(file));
        auto workbook = loadWorkbook(bytes, LoadOptions{true});
        auto archive = ZipArchive::read(bytes);
        // A file the full loader refuses must be refused by the scanner as well, whenever it opens
        // as an archive at all.
        if (!workbook) {
            if (archive)
                EXPECT_FALSE(SheetRecordReader::read(*archive).has_value()) << file.toStdString();
            continue;
        }
        ASSERT_TRUE(archive.has_value()) << file.toStdString();
        auto fast = SheetRecordReader::read(*archive);
        const QList<TableRecord> fullRecords = readRecords(*workbook->sheetAt(0));
        const QStringList full = render(fullRecords);
        // The scanner may decline a file, but when it takes one its records must equal the full
        // reader's.
        if (fast) {
            ++scanned;
            EXPECT_EQ(str(render(*fast)), str(full)) << file.toStdString();
        }
        // The JSON written from the bytes must match the loaded sheet's records whether or not the
        // scanner took the file.
        EXPECT_EQ(streamedJson(bytes), listJson(fullRecords)) << file.toStdString();
        auto list = listCellContents(bytes);
        EXPECT_TRUE(list.has_value()) << file.toStdString();
        QStringList listed;
        // The cell scanner may likewise decline, and when it lists a file its entries must match
        // the listing of the loaded sheet.
        if (SheetCellReader::read(*archive, [&](QByteArrayView e) { listed.append(QString::fromUtf8(e)); })) {
            ++cellsScanned;
            EXPECT_EQ(str(listed), str(listCellContents(*workbook->sheetAt(0)))) << file.toStdString();
        }
    }
    // Nearly every real file is read by the scanners.
    EXPECT_GE(scanned, files.size() - 6);
    EXPECT_GE(cellsScanned, files.size() - 6);
}

TEST(TableView, CorpusFilesWhoseDimensionMissesTheirDataReadLikeTheirData)
{
    // Tencent Docs records a dimension of "A1" (or a cell beside the data) for whole tables.
    for (const char *file : {"easyexcel_t04_tencent.xlsx", "tealeg_namespaced_tencent.xlsx"}) {
        const QByteArray bytes = readFile(corpus(file));
        if (bytes.isEmpty())
            TOLVANE_SKIP_MISSING("corpus not available");
        auto records = readRecords(bytes);
        ASSERT_TRUE(records.has_value()) << file;
        EXPECT_FALSE(records->isEmpty()) << file;
        auto cells = listCellContents(bytes);
        ASSERT_TRUE(cells.has_value()) << file;
        // More than three entries are required, so a listing bound to a one-cell dimension would
        // fail.
        EXPECT_GT(cells->size(), 3) << file;
    }
}

TEST(TableView, DamagedFilesGiveAnError)
{
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/bad"));
    const QStringList files = dir.entryList({u"*.xlsx"_qs}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    for (const QString &file : files) {
        const QByteArray bytes = readFile(dir.filePath(file));
        // A file the model loads may still fail in readRecords; only the other direction is
        // required.
        const bool loads = loadWorkbook(bytes).has_value();
        auto records = readRecords(bytes);
        // What the model cannot load, the table view cannot read either.
        if (!loads) {
            EXPECT_FALSE(records.has_value()) << file.toStdString();
            EXPECT_FALSE(listCellContents(bytes).has_value()) << file.toStdString();
        }
        // The JSON writer fails where readRecords does, with its message, and writes nothing.
        JsonWriter out;
        auto written = writeRecordsJson(bytes, out);
        // Writing succeeds exactly when readRecords does.
        EXPECT_EQ(written.has_value(), records.has_value()) << file.toStdString();
        if (!records) {
            EXPECT_TRUE(out.text().isEmpty()) << file.toStdString();
            if (!written)
                EXPECT_EQ(written.error().message, records.error().message) << file.toStdString();
        } else {
            // On success, the written text must equal the list form of the same records.
            EXPECT_EQ(out.take().toStdString(), listJson(*records)) << file.toStdString();
        }
    }
}
