/*
 * Tests the shared decoding layer that turns cell text from sheet XML into values. This covers the
 * `_xHHHH_` escape rule, the lenient integer, boolean and double parsers, and mapping a cell's
 * type attribute and text to a `CellValue`. The double parser is compared bit for bit with
 * `std::from_chars` over fixed and random decimal strings. A final fixture sheet is read by both
 * the record reader and the full workbook loader, and both must decode every escape identically.
 */
#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/package/WorkbookReader.h"
#include "core/xlsx/records/SheetRecordReader.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/XlsxFixture.h"

#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tolvane;

// The _xHHHH_ escapes of OOXML strings: exactly four hexadecimal digits between "_x" and "_".
TEST(CellDecoding, EscapesNeedFourHexDigits)
{
    // An escape needs lowercase "x" and exactly four hex digits of either case, closed by '_'.
    // `_x005F_` yields '_', and that '_' does not begin a new escape, so "_x005F_x0041_" stays
    // "_x0041_". In "__x0041_" the first underscore is literal and the escape starts at the second
    // one, giving "_A".
    const struct {
        const char16_t *written, *read;
    } cases[] = {
        {u"a_x0041_b", u"aAb"},       {u"a_x+041_b", u"a_x+041_b"}, // a sign is no hex digit
        {u"a_x-041_b", u"a_x-041_b"}, {u"a_x 041_b", u"a_x 041_b"},   {u"_x00e9__x00E9_", u"éé"},
        {u"_x000D_", u"\r"},          {u"_x005F_x0041_", u"_x0041_"}, // an escaped underscore starts no escape
        {u"_x41_", u"_x41_"},         {u"_x0041", u"_x0041"},         {u"_X0041_", u"_X0041_"},
        {u"__x0041_", u"_A"},         {u"x_x4E2D__x6587_", u"x中文"}, {u"", u""},
    };
    for (const auto &c : cases) {
        const QString written = QString::fromUtf16(c.written);
        EXPECT_EQ(decoding::decodeEscapes(written), QString::fromUtf16(c.read)) << written.toStdString();
        // `decodeText` takes UTF-8 bytes instead of a QString and must agree with `decodeEscapes`
        // on every case, including the non-ASCII ones.
        EXPECT_EQ(decoding::decodeText(written.toUtf8().toStdString()), QString::fromUtf16(c.read))
            << written.toStdString();
    }
}

TEST(CellDecoding, BooleansAndNumbers)
{
    // Only the exact lowercase words are true. Case differences, surrounding space and other words
    // such as "yes" all read as false.
    for (const char *yes : {"1", "true", "on"})
        EXPECT_TRUE(decoding::truthy(yes)) << yes;
    for (const char *no : {"0", "false", "", "TRUE", " 1", "yes"})
        EXPECT_FALSE(decoding::truthy(no)) << no;

    const struct {
        const char *text;
        int value;
    } ints[] = {{"12", 12}, {"  7", 7}, {"-3", -3}, {"5px", 5}, {"", -1}, {"x", -1}, {"99999999999", -1}};
    for (const auto &c : ints)
        EXPECT_EQ(decoding::intValue(c.text, -1), c.value) << c.text;

    const struct {
        const char *text;
        double value; // NaN: no number
    } doubles[] = {{"1.5", 1.5}, {" 2 ", 2},    {"+3", 3}, {"-0.25", -0.25}, {"1E3", 1000},
                   {"\n4\t", 4}, {"1.5x", NAN}, {"", NAN}, {"--1", NAN},     {"1 2", NAN}};
    for (const auto &c : doubles) {
        const double v = decoding::doubleValue(c.text, NAN);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.text;
        else
            EXPECT_EQ(v, c.value) << c.text;
    }

    // Numbers as files write them parse to the same double as a full decimal parse, to the
    // last bit: short and long, with and without decimals, negative, at the 15-digit edge.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.1",
                                      "0.3",
                                      "1.005",
                                      "12.",
                                      ".5",
                                      "-.5",
                                      "1e5",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "99999.999999999",
                                      "9007199254740993",
                                      "45123.999988426",
                                      "-8.5",
                                      "007",
                                      "1.10"};
    // A fixed seed keeps the 20000 random cases the same on every run. Mantissas stay below 10^15,
    // the 15 significant digits spreadsheet numbers are written with, and decimals run from 0 to
    // 9.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const int decimals = int(rng() % 10);
        const qint64 mantissa = qint64(rng() % 1000000000000000ULL);
        std::string t = std::to_string(mantissa);
        if (decimals > 0) {
            // Zeros are padded in front so that a digit precedes the point. For example, mantissa
            // 42 with 4 decimals becomes "00042" and then "0.0042".
            if (int(t.size()) <= decimals)
                t.insert(0, size_t(decimals + 1 - int(t.size())), '0');
            t.insert(t.size() - size_t(decimals), ".");
        }
        // About half the strings get a minus sign, one draw per string.
        texts.push_back(rng() % 2 ? '-' + t : t);
    }
    for (const std::string &t : texts) {
        double expected = NAN;
        // The reference is a full `from_chars` parse. A string only counts as parsing when every
        // character is consumed.
        const auto res = std::from_chars(t.data(), t.data() + t.size(), expected);
        const bool parses = res.ec == std::errc() && res.ptr == t.data() + t.size();
        const double v = decoding::doubleValue(t, NAN);
        // Where the reference parse fails or stops early, `doubleValue` must give no number.
        if (!parses) {
            EXPECT_TRUE(std::isnan(v)) << t;
            continue;
        }
        // The values are compared as bytes, not with ==, so a "-0" that parsed as +0 would fail
        // and any last-bit rounding difference shows up.
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << t << ": " << v << " vs " << expected;
    }
}

TEST(CellDecoding, CellValuesByType)
{
    const std::vector<CellValue> strings = {CellValue::text(QStringLiteral("零")),
                                            CellValue::text(QStringLiteral("一"))};
    const CellValue inlineValue = CellValue::text(QStringLiteral("内联"));
    // A null `v` stands for a cell with no value text, passed as a null pointer rather than an
    // empty view.
    auto value = [&](const char *type, const char *v, const CellValue *inlined = nullptr) {
        const std::string_view text(v ? v : "");
        return decoding::cellValue(type, v ? &text : nullptr, strings, inlined, false);
    };
    EXPECT_EQ(value("s", "1").plainText(), QStringLiteral("一"));
    // The table holds two strings, so index 2 is past the end and -1 is before the start, and both
    // give an empty value instead of failing.
    EXPECT_TRUE(value("s", "2").isEmpty()) << "an index past the table";
    EXPECT_TRUE(value("s", "-1").isEmpty());
    EXPECT_EQ(value("str", "a_x0041_").plainText(), QStringLiteral("aA"));
    EXPECT_EQ(value("inlineStr", nullptr, &inlineValue).plainText(), QStringLiteral("内联"));
    EXPECT_EQ(value("b", "1").kind(), CellValue::Kind::Boolean);
    EXPECT_FALSE(value("b", "0").booleanValue());
    // Error texts are trimmed of surrounding spaces.
    EXPECT_EQ(value("e", " #N/A ").plainText(), QStringLiteral("#N/A"));
    EXPECT_EQ(value("d", "2024-01-01T00:00:00").kind(), CellValue::Kind::Date);
    // A "d" cell is kept as a Date whose number is the serial day, 45292 for the start of 2024.
    EXPECT_EQ(value("d", "2024-01-01T00:00:00").numberValue(), 45292.0);
    // An empty type reads as a number with its whitespace trimmed. Text that is not a number, as
    // on the untyped "abc" line below, gives an empty value.
    EXPECT_EQ(value("", " 12.5 ").numberValue(), 12.5);
    EXPECT_EQ(value("n", "1e2").numberValue(), 100.0);
    EXPECT_TRUE(value("", "").isEmpty());
    EXPECT_TRUE(value("", "abc").isEmpty());
    EXPECT_TRUE(value("s", nullptr).isEmpty());
}

// Both readers decode through the same layer: the fast record reader and the full workbook
// reader give the same texts for escapes in shared strings, inline strings and formula results.
TEST(CellDecoding, RecordReaderAndWorkbookReaderAgree)
{
    // The shared strings are, by index: 0 with a signed, non-escape sequence; 1 with a real
    // escape; 2 split across two runs; 3 an escaped underscore. Row 1 gives the titles. Row 2
    // draws its values from strings 0, 2 and 3 and from a two-run inline string.
    const QByteArray bytes = test::oneSheet(
        "<dimension ref=\"A1:D2\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>c_x+041_</t></is></c><c r=\"D1\" t=\"str\"><f>\"d\"</f><v>d_x0041__x+041_</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><r><t>x_x0042_</t></r><r><rPr><b/></rPr><t>_x+042_</t></r></is></c>"
        "<c r=\"D2\" t=\"s\"><v>3</v></c></row></sheetData>",
        {"<t>a_x+041_b</t>", "<t>a_x0041_b</t>", "<r><t>r_x+0</t></r><r><rPr><i/></rPr><t>41_</t></r>",
         "<t>_x005F_x0041_</t>"});

    auto archive = WorkbookReader::openPackage(bytes);
    ASSERT_TRUE(archive.has_value());
    auto fast = SheetRecordReader::read(*archive);
    // The record reader must handle this sheet directly and return a result rather than nothing.
    ASSERT_TRUE(fast.has_value()) << "the record reader reads this sheet itself";
    auto workbook = loadWorkbook(bytes);
    ASSERT_TRUE(workbook.has_value());
    const QList<TableRecord> full = readRecords(*workbook->sheetAt(0));
    // Row 1 is the header, so the sheet yields exactly one record, row 2.
    ASSERT_EQ(fast->size(), 1);
    ASSERT_EQ(full.size(), 1);
    // The fourth title shows that a formula's cached "str" result is decoded too:
    // "d_x0041__x+041_" gives "dA_x+041_".
    const QStringList titles = {QStringLiteral("a_x+041_b"), QStringLiteral("aAb"), QStringLiteral("c_x+041_"),
                                QStringLiteral("dA_x+041_")};
    EXPECT_EQ(recordTitles(*fast), titles);
    EXPECT_EQ(recordTitles(full), titles);
    // Escapes are decoded per run. "r_x+0" + "41_" joins into text that is no escape, while
    // "x_x0042_" decodes within its run to "xB".
    const QStringList values = {QStringLiteral("a_x+041_b"), QStringLiteral("r_x+041_"), QStringLiteral("xB_x+042_"),
                                QStringLiteral("_x0041_")};
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(fast->first().valueAt(i).plainText(), values[i]) << i;
        EXPECT_EQ(full.first().valueAt(i).plainText(), values[i]) << i;
    }
    const Worksheet &sheet = *workbook->sheetAt(0);
    EXPECT_EQ(sheet.cellValue(u"A1").plainText(), QStringLiteral("a_x+041_b"));
    // Besides decoding, the loaded model keeps C2 as rich text, not plain text.
    EXPECT_EQ(sheet.cellValue(u"C2").kind(), CellValue::Kind::RichText);
}
