/*
 * Tests that turn a pasted tab-separated table into JSON text and into a workbook. Every case
 * first runs the paste through parsePastedTable, then hands the resulting PastedTable to
 * tableToJson or tableToWorkbook. JSON output is checked in two ways: against exact expected text,
 * and against nlohmann::ordered_json dumps of a generated table. Workbook bytes are read back
 * through both loadWorkbook and readRecords, so the layout and the stored cells are checked
 * together.
 */
#include "DataConverter/TableToJson.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane {
namespace {

// One JSON case. name becomes the gtest case name; skipEmptyLines goes to the parser; format picks
// indented output over compact; json is the exact text expected.
struct JsonCase {
    const char *name;
    const char16_t *paste;
    bool skipEmptyLines;
    bool format;
    const char16_t *json;
};

class TableToJsonCases : public ::testing::TestWithParam<JsonCase> {};

TEST_P(TableToJsonCases, GivesExactText)
{
    const JsonCase &c = GetParam();
    const PastedTable table = parsePastedTable(QStringView(c.paste), kDefaultKeyColumn, c.skipEmptyLines);
    // Both sides become UTF-8 std::strings, so the comparison is byte for byte and a mismatch
    // prints as text.
    EXPECT_EQ(tableToJson(table, c.format).toStdString(), QString::fromUtf16(c.json).toStdString());
}

const JsonCase jsonCases[] = {
    {"spreadsheet paste, both options on", u"姓名\t电话\r\n张三\t1\r\n李四\t2\r\n", true, true,
     u"[\n  {\n    \"姓名\": \"张三\",\n    \"电话\": \"1\"\n  },\n  {\n    \"姓名\": \"李四\",\n    \"电话\": \"2\"\n  }\n]"},
    {"final line break kept as a row when empty lines count", u"姓名\t电话\r\n张三\t1\r\n李四\t2\r\n", false, false,
     u"[{\"姓名\":\"张三\",\"电话\":\"1\"},{\"姓名\":\"李四\",\"电话\":\"2\"},{\"姓名\":\"\"}]"},
    {"line of tabs gives empty members", u"a\tb\tc\n\t\t\n", true, false, u"[{\"a\":\"\",\"b\":\"\",\"c\":\"\"}]"},
    {"duplicate titles", u"姓名\t电话\t姓名\n张三\t1\t张三丰\n", true, false,
     u"[{\"姓名\":\"张三\",\"电话\":\"1\",\"姓名_1\":\"张三丰\"}]"},
    {"numeric title keeps its place", u"姓名\t电话\t2024\t1\nA\tB\tC\tD\n", true, false,
     u"[{\"姓名\":\"A\",\"电话\":\"B\",\"2024\":\"C\",\"1\":\"D\"}]"},
    {"surplus cells last, indented", u"a\tb\n1\t2\t3\t4\n", true, true,
     u"[\n  {\n    \"a\": \"1\",\n    \"b\": \"2\",\n    \"__parsed_extra\": [\n      \"3\",\n      \"4\"\n    ]\n  }\n]"},
    {"surplus cells, compact", u"a\n1\t\t3\n", true, false, u"[{\"a\":\"1\",\"__parsed_extra\":[\"\",\"3\"]}]"},
    {"short line leaves the missing titles out", u"a\tb\tc\n1\n1\t2\n", true, false,
     u"[{\"a\":\"1\"},{\"a\":\"1\",\"b\":\"2\"}]"},
    {"header only", u"a\tb\n", true, true, u"[]"},
    {"empty paste", u"", true, true, u"[]"},
    {"empty paste, compact", u"", false, false, u"[]"},
    {"quoted cell with a line break and doubled quotes", u"备注\tx\n\"第一行\n说\"\"好\"\"\"\t1\n", true, false,
     u"[{\"备注\":\"第一行\\n说\\\"好\\\"\",\"x\":\"1\"}]"},
    {"escapes", u"k\nq\" b\\ s/ \b\f\x01\x1f\x7f 中😀\n", true, false,
     u"[{\"k\":\"q\\\" b\\\\ s/ \\b\\f\\u0001\\u001f\x7f 中😀\"}]"},
    {"tab and CR inside a quoted cell", u"k\n\"a\tb\rc\"\n", true, false, u"[{\"k\":\"a\\tb\\rc\"}]"},
    {"spaces are kept, not trimmed", u" a \n b \n", true, true, u"[\n  {\n    \" a \": \" b \"\n  }\n]"},
    {"a pasted column named like the surplus list yields to it", u"__parsed_extra\tb\nx\ty\tz\nx\ty\n", true, false,
     u"[{\"b\":\"y\",\"__parsed_extra\":[\"z\"]},{\"__parsed_extra\":\"x\",\"b\":\"y\"}]"},
    {"a pasted 关键词 column holds the pasted value", u"姓名\t关键词\n张三\t旧\n", true, false,
     u"[{\"姓名\":\"张三\",\"关键词\":\"旧\"}]"},
};

// Maps each non-alphanumeric byte to '_', because gtest names accept only letters, digits and
// underscores: "header only" becomes header_only.
INSTANTIATE_TEST_SUITE_P(TableToJson, TableToJsonCases, ::testing::ValuesIn(jsonCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Every character below U+0080, in every position, against an independent JSON writer that
// follows the same rules (two-space indentation, ": ", lower-case \u escapes).
TEST(TableToJson, MatchesAnIndependentWriter)
{
    // Two of the titles hold a quote and a backslash, so the keys need escaping too.
    QString paste = QStringLiteral("t1\tt\"2\t\\t3\n");
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    // There are 8 rows of 3 cells. Each cell takes every 7th code from 1 + row*16 + col below 128:
    // row 0, column 0 holds 1, 8, 15, and so on. Tab, LF, CR and '"' are left out, since they
    // would split a cell or start a quoted one.
    for (int row = 0; row < 8; ++row) {
        QStringList cells;
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int col = 0; col < 3; ++col) {
            QString cell;
            for (int c = 1 + row * 16 + col; c < 128; c += 7) {
                if (c != '\t' && c != '\n' && c != '\r' && c != '"')
                    cell.append(QChar(c));
            }
            cells << cell;
            // ordered_json keeps insertion order, which is the column order tableToJson is
            // expected to follow.
            object[std::vector<std::string>{"t1", "t\"2", "\\t3"}[size_t(col)]] = cell.toStdString();
        }
        paste += cells.join(u'\t') + u'\n';
        expected.push_back(object);
    }
    // With skipEmptyLines on, the final line break adds no row, which gives exactly 8 rows.
    const PastedTable table = parsePastedTable(paste, kDefaultKeyColumn, true);
    ASSERT_EQ(table.rows.size(), 8u);
    // dump(2) gives two-space indentation with ": ", and dump() gives the compact form.
    EXPECT_EQ(tableToJson(table, true).toStdString(), expected.dump(2));
    EXPECT_EQ(tableToJson(table, false).toStdString(), expected.dump());
}

// Cells as readRecords gives them back: title=value pairs, one line per record.
QStringList describeRecords(const QList<TableRecord> &records)
{
    // Text cells print with a leading apostrophe. Any cell that is not text prints as (other), so
    // a cell stored as a number would show up in the comparison.
    QStringList out;
    for (const TableRecord &record : records) {
        QStringList cells;
        for (qsizetype i = 0; i < record.size(); ++i) {
            const CellValue &v = record.valueAt(i);
            const QString shown = v.kind() == CellValue::Kind::Text ? u'\'' + v.plainText()
                : v.isEmpty()                                       ? QStringLiteral("(empty)")
                                                                    : QStringLiteral("(other)");
            cells << record.titleAt(i) + u'=' + shown;
        }
        out << cells.join(u' ');
    }
    return out;
}

TEST(TableToJson, WorkbookHoldsEveryCellAsTextWithTheSurplusColumnEmpty)
{
    // The first data row has two surplus cells and the second is short. "001" and "1e3" must stay
    // text, and the missing cell must be read back as empty text.
    const PastedTable table =
        parsePastedTable(QStringLiteral("姓名\t编号\t2024\n张三\t001\t1\t多\t余\n李四\t2\n王五\t3\t1e3\n"));
    const Result<QByteArray> bytes = tableToWorkbook(table);
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
    // The literal tag can only be found in the raw bytes if the zip entries are stored
    // uncompressed.
    EXPECT_GE(bytes->indexOf("<sheetData>"), 0) << "entries are stored, not deflated";

    const Result<Workbook> workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    ASSERT_EQ(workbook->sheetsInOrder().size(), 1);
    EXPECT_EQ(workbook->sheetsInOrder().front()->name(), QStringLiteral("Sheet1"));

    const Result<QList<TableRecord>> records = readRecords(*bytes);
    ASSERT_TRUE(records);
    EXPECT_EQ(describeRecords(*records),
              (QStringList{u"姓名='张三 编号='001 2024='1 __parsed_extra='"_s,
                           u"姓名='李四 编号='2 2024=' __parsed_extra='"_s,
                           u"姓名='王五 编号='3 2024='1e3 __parsed_extra='"_s}));
}

TEST(TableToJson, EmptyPasteGivesAnEmptySheet)
{
    // An empty paste must still yield one sheet named Sheet1, with no records in it.
    const Result<QByteArray> bytes = tableToWorkbook(parsePastedTable(u""));
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
    const Result<Workbook> workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    ASSERT_EQ(workbook->sheetsInOrder().size(), 1);
    EXPECT_EQ(workbook->sheetsInOrder().front()->name(), QStringLiteral("Sheet1"));
    const auto records = readRecords(*bytes);
    ASSERT_TRUE(records);
    EXPECT_TRUE(records->isEmpty());
}

TEST(TableToJson, CellTooLongForAWorkbookIsNamed)
{
    // 32767 characters is the spreadsheet cell limit. The too-long value here sits in a surplus
    // cell, which is not written, so the conversion succeeds.
    const QString fits(32767, u'x');
    const QString tooLong(32768, u'x');
    EXPECT_TRUE(tableToWorkbook(parsePastedTable(QStringLiteral("a\tb\n") + fits + u'\t' + fits + u'\t' + tooLong)))
        << "a full cell fits; a surplus cell is not written";

    // Row 1 holds the titles, so the first too-long value is in cell B3. The error must name that
    // cell.
    const Result<QByteArray> bytes = tableToWorkbook(parsePastedTable(
        QStringLiteral("姓名\t备注\n张三\t短\n李四\t") + tooLong + QStringLiteral("\n王五\t") + tooLong + u'\n'));
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().message.contains(u"B3")) << bytes.error().message.toStdString();
}

} // namespace
} // namespace tolvane
