/*
 * Checks the JSON text that writeRecordsJson writes, both from a list of TableRecord values and
 * straight from the bytes of a workbook package. listJson writes a list through an in-memory
 * JsonWriter and is the reference form. The parameterised cases pin its exact text, and the
 * package-based tests compare their output with it for the same records. Input that is no workbook
 * must give the same error message as readRecords and leave the writer empty.
 */
#include "core/text/JsonWriter.h"
#include "core/xlsx/records/RecordsJson.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/XlsxFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolvane;
using tolvane::test::oneSheet;

namespace {

std::string listJson(const QList<TableRecord> &records)
{
    JsonWriter out;
    writeRecordsJson(records, out);
    return out.take().toStdString();
}

} // namespace

struct RecordsJsonCase {
    const char *name;
    QList<TableRecord> records;
    std::string expected;
};

class RecordsJsonCases : public testing::TestWithParam<RecordsJsonCase> {};

TEST_P(RecordsJsonCases, WritesTheExactText)
{
    // The comparison is on the exact text, so spacing, separators and number forms all count.
    EXPECT_EQ(listJson(GetParam().records), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RecordsJson, RecordsJsonCases,
    testing::Values(
        RecordsJsonCase{"NoRecords", {}, "[]\n"},
        RecordsJsonCase{"OneObjectALine",
                        {TableRecord{{u"a"_qs, CellValue::number(1)}, {u"b"_qs, CellValue::text(u"x"_qs)}},
                         TableRecord{{u"a"_qs, CellValue::number(2)}, {u"b"_qs, CellValue::text(QString())}}},
                        "[\n{\"a\":1,\"b\":\"x\"},\n{\"a\":2,\"b\":\"\"}\n]\n"},
        RecordsJsonCase{"Values",
                        {TableRecord{{u"n"_qs, CellValue::number(0.1 + 0.2)},
                                     {u"big"_qs, CellValue::number(1e21)},
                                     {u"neg0"_qs, CellValue::number(-0.0)},
                                     {u"nan"_qs, CellValue::number(std::nan(""))},
                                     {u"inf"_qs, CellValue::number(std::numeric_limits<double>::infinity())},
                                     {u"date"_qs, CellValue::date(45292.5)},
                                     {u"t"_qs, CellValue::boolean(true)},
                                     {u"f"_qs, CellValue::boolean(false)},
                                     {u"none"_qs, CellValue()}}},
                        "[\n{\"n\":0.30000000000000004,\"big\":1e+21,\"neg0\":0,\"nan\":null,\"inf\":null,"
                        "\"date\":45292.5,\"t\":true,\"f\":false,\"none\":null}\n]\n"},
        RecordsJsonCase{"EscapesInTitlesAndTexts",
                        {TableRecord{{u"引\"号\\"_qs, CellValue::text(u"a\tb\nc\u0001\u007f中"_qs)}}},
                        "[\n{\"引\\\"号\\\\\":\"a\\tb\\nc\\u0001\u007f中\"}\n]\n"},
        RecordsJsonCase{"RecordsWithOtherTitlesGetTheirOwnKeys",
                        {TableRecord{{u"a"_qs, CellValue::number(1)}},
                         TableRecord{{u"b"_qs, CellValue::number(2)}, {u"c"_qs, CellValue::number(3)}}},
                        "[\n{\"a\":1},\n{\"b\":2,\"c\":3}\n]\n"}),
    [](const testing::TestParamInfo<RecordsJsonCase> &info) { return std::string(info.param.name); });

TEST(RecordsJson, LargeSheetWrittenStraightFromThePartMatchesItsRecords)
{
    // Rows of growing width (the JSON of the rows spans several blocks of its store), one row
    // larger than a block, rows given sparsely and a row of only #NULL! (no record).
    QByteArray sheet = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>值</t></is></c></row>";
    int row = 2;
    auto addRow = [&](const QByteArray &cells) {
        sheet += "<row r=\"" + QByteArray::number(row++) + "\">" + cells + "</row>";
    };
    const QByteArray text(200, 'x');
    // Text widths cycle from 0 to 199 x's. Each text also carries a quote and an &amp; entity,
    // which the JSON must escape once decoded. The second cell holds n.5.
    for (int i = 0; i < 12000; ++i) {
        const QByteArray n = QByteArray::number(i);
        addRow("<c t=\"inlineStr\"><is><t>" + text.left(i % 200) + "\"&amp;" + n + "</t></is></c><c><v>" + n
               + ".5</v></c>");
    }
    // 40 cells of 30000 characters make one row of about 1.2 million characters.
    const QByteArray wide(30000, 'w');
    QByteArray huge;
    for (int c = 0; c < 40; ++c)
        huge += "<c t=\"inlineStr\"><is><t>" + wide + "</t></is></c>";
    addRow(huge);
    // row is read here before addRow increments it, so the B and ZZ addresses name the row being
    // added.
    addRow("<c r=\"B" + QByteArray::number(row) + "\"><v>7</v></c><c r=\"ZZ" + QByteArray::number(row)
           + "\"><v>8</v></c>");
    addRow("<c t=\"e\"><v>#NULL!</v></c>");
    addRow("<c t=\"e\"><v>#NULL!</v></c><c><v>9</v></c>");
    sheet += "</sheetData>";
    const QByteArray bytes = oneSheet(sheet);

    auto records = readRecords(bytes);
    ASSERT_TRUE(records.has_value());
    // 12000 data rows, plus the wide row, the sparse row and the row with #NULL! beside 9. The row
    // holding only #NULL! gives no record.
    ASSERT_EQ(records->size(), 12000 + 3);
    JsonWriter out;
    ASSERT_TRUE(writeRecordsJson(bytes, out).has_value());
    const QByteArray json = out.take();
    // 3 << 20 is 3145728 bytes; staying above it shows the long rows were written in full.
    EXPECT_GT(json.size(), 3 << 20);
    EXPECT_EQ(json.toStdString(), listJson(*records));
}

TEST(RecordsJson, StreamedToASinkGivesTheSameText)
{
    const QByteArray bytes = oneSheet("<sheetData><row><c t=\"inlineStr\"><is><t>a</t></is></c></row>"
                                      "<row><c><v>1</v></c></row><row><c><v>2</v></c></row></sheetData>");
    QByteArray streamed;
    {
        // The writer lives in its own block, so streamed is checked only after the writer is
        // destroyed.
        JsonWriter out([&streamed](QByteArrayView chunk) { streamed += chunk; }, 4);
        ASSERT_TRUE(writeRecordsJson(bytes, out).has_value());
    }
    // Row 1 gives the single title "a", so each of the two following rows gives one record.
    EXPECT_EQ(streamed.toStdString(), "[\n{\"a\":1},\n{\"a\":2}\n]\n");
}

TEST(RecordsJson, BytesThatAreNoWorkbookGiveAnErrorAndNoText)
{
    // The inputs are an empty array, plain text, and bytes that begin like a zip entry but then
    // break off.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("not a zip archive at all, just some text"), QByteArray("PK\x03\x04 broken", 13)}) {
        JsonWriter out;
        auto written = writeRecordsJson(bytes, out);
        ASSERT_FALSE(written.has_value());
        EXPECT_FALSE(written.error().message.isEmpty());
        EXPECT_TRUE(out.text().isEmpty());
        // The message must be the very one that readRecords gives for the same bytes.
        EXPECT_EQ(written.error().message, readRecords(bytes).error().message);
    }
}
