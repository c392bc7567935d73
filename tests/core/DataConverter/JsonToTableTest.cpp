/*
 * Tests the conversion of JSON into tables. It checks which input parseJsonData accepts and
 * refuses, the tab-separated text with CRLF line ends made by jsonToTableText, how
 * jsonRecordSheets splits records into sheets by count, and the workbook bytes from
 * jsonToWorkbook, which are read back through loadWorkbook and readRecords. Parameterised suites
 * list input and expected output side by side. describeSheets turns a read-back workbook into one
 * comparable line per sheet. Each test asserts that parsing succeeded before converting.
 */
#include "DataConverter/JsonData.h"
#include "DataConverter/JsonToTable.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane {
namespace {

// One text case: a name that becomes the test name, the JSON input and the exact expected text,
// both as UTF-16 literals so non-ASCII text needs no escapes.
struct TextCase {
    const char *name;
    const char16_t *json;
    const char16_t *text;
};

class JsonToTableTextCases : public ::testing::TestWithParam<TextCase> {};

// Both sides are compared as std::string so that gtest prints a readable difference when a case
// fails.
TEST_P(JsonToTableTextCases, GivesExactText)
{
    const TextCase &c = GetParam();
    const Result<JsonData> data = parseJsonData(QStringView(c.json));
    ASSERT_TRUE(data) << data.error().message.toStdString();
    EXPECT_EQ(jsonToTableText(*data).toStdString(), QString::fromUtf16(c.text).toStdString());
}

// In text form only the first object's member names become titles. A later record missing a title
// gets an empty cell, so its line ends in a tab, and members under other names are dropped.
// Numbers follow JavaScript's shortest form: 1e21 gives "1e+21", 1e-6 gives "0.000001" and 1e-7
// gives "1e-7". A field is quoted, with inner quotes doubled, when it holds a tab, CR, LF, a quote
// or a byte-order mark, or when it starts or ends with a space; an inner space alone does not
// cause quoting.
const TextCase textCases[] = {
    {"titles from the first object only", u"[{\"姓名\":\"张三\",\"年龄\":18},{\"姓名\":\"李四\",\"电话\":\"138\"}]",
     u"姓名\t年龄\r\n张三\t18\r\n李四\t"},
    {"member order of the text, numeric names included", u"[{\"姓名\":\"A\",\"2024\":1,\"1\":2,\"b\":3}]",
     u"姓名\t2024\t1\tb\r\nA\t1\t2\t3"},
    {"values", u"[{\"n\":null,\"t\":true,\"f\":false,\"s\":\"001\",\"o\":{\"x\":1},\"e\":\"\"}]",
     u"n\tt\tf\ts\to\te\r\n\ttrue\tfalse\t001\t[object Object]\t"},
    {"numbers in shortest round-trip form",
     u"[[1, -0, 1.5, 0.1, 1e21, 123456789012345678901, 1e-6, 1e-7, 2.5e-8, 100, 1E2, 12345678901234567890, -3.0]]",
     u"1\t0\t1.5\t0.1\t1e+21\t123456789012345680000\t0.000001\t1e-7\t2.5e-8\t100\t100\t12345678901234567000\t-3"},
    {"lists joined with commas", u"[{\"l\":[1,[2,[3,\"x\"]],null,{\"a\":1},[],true]}]",
     u"l\r\n1,2,3,x,,[object Object],,true"},
    {"quoting",
     u"[{\"a b\":\"x\\ty\",\"c\":\"1\\n2\",\"d\":\" lead\",\"e\":\"trail \",\"f\":\"say \\\"hi\\\"\","
     u"\"g\":\"\\ufeffbom\",\"h\":\"in side\",\"i\":\"cr\\r\",\"j\":\" \"}]",
     u"a b\tc\td\te\tf\tg\th\ti\tj\r\n\"x\ty\"\t\"1\n2\"\t\" lead\"\t\"trail \"\t\"say \"\"hi\"\"\"\t\"\ufeffbom\"\tin side\t\"cr\r\"\t\" \""},
    {"quoted titles", u"[{\" t\":1,\"a\\\"b\":2}]", u"\" t\"\t\"a\"\"b\"\r\n1\t2"},
    {"list in a quoted field", u"[{\"l\":[\"a b\",\" \"]}]", u"l\r\n\"a b, \""},
    {"byte-order mark kept in names and values", u"[{\"\ufeff名\":\"\ufeff\"}]", u"\"\ufeff名\"\r\n\"\ufeff\""},
    {"object without members gives an empty line", u"[{\"a\":1,\"b\":2},{},{\"a\":3}]", u"a\tb\r\n1\t2\r\n\r\n3\t"},
    {"list of lists", u"[[1,\"a\",null],[],[true]]", u"1\ta\t\r\n\r\ntrue"},
    {"objects and values in a list of lists", u"[[1,2],{\"x\":\"v\",\"y\":[3]},\"s\"]", u"1\t2\r\nv\t3\r\ns"},
    {"inner lists under an object's titles read by position", u"[{\"0\":\"a\",\"1\":\"b\",\"2\":\"c\"},[\"x\",\"y\"]]",
     u"0\t1\t2\r\na\tb\tc\r\nx\ty\t"},
    {"empty list", u"[]", u""},
    {"single object", u"{\"a\":1}", u""},
    {"first object without members", u"[{},{\"a\":1}]", u"\r\n\r\n"},
    {"duplicate names keep the first place and the last value", u"[{\"a\":1,\"b\":2,\"a\":3}]", u"a\tb\r\n3\t2"},
    {"white space around the JSON", u"\n  [ {\"a\" : \"1\"} ]\n", u"a\r\n1"},
    {"unicode escapes", u"[{\"\\u59d3\\u540d\":\"\\ud83d\\ude00\"}]", u"姓名\r\n😀"},
    {"numbers beyond the range of a double read as a JavaScript program reads them",
     u"[[1e400,-1e400,1e-400,-2.5E+999,123e99999999999999999999,0.0000000000e500,1000e-2]]",
     u"Infinity\t-Infinity\t0\t-Infinity\tInfinity\t0\t10"},
    {"lone surrogate escapes become U+FFFD",
     u"[[\"a\\ud800\",\"\\udc00b\",\"\\ud800\\u0041\",\"\\ud800\\ud800\\udc00\",\"\\uDBFF\\uDFFF\"]]",
     u"a\ufffd\t\ufffdb\t\ufffdA\t\ufffd\U00010000\t\U0010FFFF"},
};

// gtest allows only letters, digits and '_' in test names, so "empty list" becomes "empty_list".
// The names must therefore stay unique after this mapping.
INSTANTIATE_TEST_SUITE_P(JsonToTable, JsonToTableTextCases, ::testing::ValuesIn(textCases), [](const auto &info) {
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

class JsonWithoutTableForm : public ::testing::TestWithParam<const char16_t *> {};

// A refused input must fail with a message that is not empty, not merely fail.
TEST_P(JsonWithoutTableForm, IsRefused)
{
    const Result<JsonData> data = parseJsonData(QStringView(GetParam()));
    ASSERT_FALSE(data);
    EXPECT_FALSE(data.error().message.isEmpty());
}

// The refused inputs cover JSON syntax errors (trailing commas, leading zeros, single quotes, bad
// escapes, raw newlines, extra text) and valid JSON with no table form: a lone scalar, a list
// whose first element is neither an object nor a list, and a null element in a list.
INSTANTIATE_TEST_SUITE_P(JsonToTable, JsonWithoutTableForm,
                         ::testing::Values(u"", u"   ", u"[", u"[{\"a\":1},]", u"{'a':1}", u"[1 2]", u"[{\"a\":1}] x",
                                           u"\"text\"", u"12", u"true", u"false", u"null", u"[\"a\",{\"b\":1}]", u"[1]",
                                           u"[true]", u"[null]", u"[{\"a\":1},null]", u"[[1],[2],null]", u"NaN",
                                           u"[{\"a\":01}]", u"[1.]", u"[.5]", u"[1e]", u"[-]", u"[\"\\x\"]",
                                           u"[\"\\u12\"]", u"[\"a\nb\"]", u"[{\"a\" 1}]", u"[{1:2}]", u"[tru]", u"[[1]",
                                           u"[[1]]]", u"Infinity", u"[+1]"));

// rowCount counts the elements of a list; a single object is accepted but has 0 rows. In the last
// case "x" and 5 follow a first object and each gives an empty line, which yields the header "a",
// the line "1" and two empty lines.
TEST(JsonToTable, KeepsTheKindOfData)
{
    const auto list = parseJsonData(u"[{\"a\":1},{\"a\":2},[3]]");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isList());
    EXPECT_EQ(list->rowCount(), 3u);
    const auto object = parseJsonData(u"{\"a\":[1]}");
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->isList());
    EXPECT_EQ(object->rowCount(), 0u);
    const auto later = parseJsonData(u"[{\"a\":1},\"x\",5]");
    ASSERT_TRUE(later) << "only null is refused after the first element";
    EXPECT_EQ(jsonToTableText(*later).toStdString(), "a\r\n1\r\n\r\n");
}

// The one row [1, <200,000 nested lists around 2>, 3] flattens to the cells 1, 2 and 3, so the
// deep list must be both parsed and joined correctly to give "1\t2\t3".
TEST(JsonToTable, DeeplyNestedListsDoNotExhaustTheStack)
{
    const int depth = 200000;
    QString json = QStringLiteral("[[1,");
    json += QString(depth, u'[') + u'2' + QString(depth, u']');
    json += QStringLiteral(",3]]");
    const auto data = parseJsonData(json);
    ASSERT_TRUE(data) << data.error().message.toStdString();
    EXPECT_EQ(jsonToTableText(*data).toStdString(), "1\t2\t3");
}

// Each sheet of a workbook as "name: record; record", cells as title=value with the kind shown.
QStringList describeSheets(const QByteArray &bytes)
{
    QStringList out;
    const Result<Workbook> workbook = loadWorkbook(bytes);
    // An unreadable workbook gives a single entry that carries the error, so the comparison fails
    // and shows the message.
    if (!workbook)
        return {u"unreadable: "_s + workbook.error().message};
    for (const Worksheet *sheet : workbook->sheetsInOrder()) {
        QStringList rows;
        for (const TableRecord &record : readRecords(*sheet)) {
            QStringList cells;
            for (qsizetype i = 0; i < record.size(); ++i) {
                const CellValue &v = record.valueAt(i);
                QString shown;
                switch (v.kind()) {
                // Text gets a leading apostrophe so that the text "001" ("'001") cannot be
                // confused with a number, and an empty text is shown as "-".
                case CellValue::Kind::Text: shown = v.plainText().isEmpty() ? u"-"_s : u'\'' + v.plainText(); break;
                case CellValue::Kind::Number: shown = QString::number(v.numberValue()); break;
                case CellValue::Kind::Boolean: shown = v.booleanValue() ? u"TRUE"_s : u"FALSE"_s; break;
                // Any other kind shows as "?", so an unexpected kind makes the comparison fail.
                default: shown = u"?"_s; break;
                }
                cells << record.titleAt(i) + u'=' + shown;
            }
            rows << cells.join(u' ');
        }
        out << sheet->name() + u": "_s + rows.join(u"; "_s);
    }
    return out;
}

// sheetLimit is the number of records per sheet, and 0 keeps all records on one sheet.
struct WorkbookCase {
    const char *name;
    const char16_t *json;
    int sheetLimit;
    QStringList sheets;
};

class JsonToWorkbookCases : public ::testing::TestWithParam<WorkbookCase> {};

TEST_P(JsonToWorkbookCases, GivesTheseSheets)
{
    const WorkbookCase &c = GetParam();
    const auto data = parseJsonData(QStringView(c.json));
    ASSERT_TRUE(data);
    // Each case converts, then reads its own output back, so both writing and reading are
    // exercised.
    const Result<QByteArray> bytes = jsonToWorkbook(*data, c.sheetLimit);
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
    EXPECT_GE(bytes->indexOf("<sheetData"), 0) << "entries are stored, not deflated";
    EXPECT_EQ(describeSheets(*bytes), c.sheets);
}

// readRecords gives "" (shown "-") for an empty cell.
const WorkbookCase workbookCases[] = {
    {"titles of all records",
     u"[{\"姓名\":\"张三\",\"年龄\":18},{\"姓名\":\"李四\",\"电话\":\"138\"}]",
     0,
     {u"Sheet1: 姓名='张三 年龄=18 电话=-; 姓名='李四 年龄=- 电话='138"_s}},
    {"member order of the text", u"[{\"姓名\":\"A\",\"2024\":1}]", 0, {u"Sheet1: 姓名='A 2024=1"_s}},
    {"kinds of values",
     u"[{\"s\":\"001\",\"n\":1,\"f\":2.5,\"t\":true,\"b\":false,\"z\":null,\"o\":{\"a\":1},\"l\":[1],\"e\":\"\"}]",
     0,
     {u"Sheet1: s='001 n=1 f=2.5 t=TRUE b=FALSE z=- o=- l=- e=-"_s}},
    {"inner lists by position", u"[[\"a\",2],[\"b\",3,true]]", 0, {u"Sheet1: 0='a 1=2 2=-; 0='b 1=3 2=TRUE"_s}},
    {"split into sheets of their own titles",
     u"[{\"a\":1},{\"a\":2},{\"b\":3}]",
     2,
     {u"Sheet1: a=1; a=2"_s, u"Sheet2: b=3"_s}},
    {"limit larger than the list", u"[{\"a\":1},{\"a\":2}]", 50, {u"Sheet1: a=1; a=2"_s}},
    {"empty list without split", u"[]", 0, {u"Sheet1: "_s}},
};

INSTANTIATE_TEST_SUITE_P(JsonToTable, JsonToWorkbookCases, ::testing::ValuesIn(workbookCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// 120 records with a limit of 50 give 50, 50 and 20 records, and the second sheet starts at n =
// 51. The same split is then checked in the written workbook.
TEST(JsonToTable, SplitsLongListsByCount)
{
    QString json = QStringLiteral("[");
    for (int i = 1; i <= 120; ++i)
        json += QStringLiteral("%1{\"n\":%2}").arg(i > 1 ? u"," : u"").arg(i);
    json += u']';
    const auto data = parseJsonData(json);
    ASSERT_TRUE(data);

    const auto sheets = jsonRecordSheets(*data, 50);
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].name, QStringLiteral("Sheet1"));
    EXPECT_EQ(sheets[2].name, QStringLiteral("Sheet3"));
    EXPECT_EQ(sheets[0].records.size(), 50);
    EXPECT_EQ(sheets[1].records.size(), 50);
    EXPECT_EQ(sheets[2].records.size(), 20);
    EXPECT_EQ(sheets[1].records.front().valueAt(0).numberValue(), 51);
    EXPECT_EQ(sheets[2].records.back().valueAt(0).numberValue(), 120);

    const auto bytes = jsonToWorkbook(*data, 50);
    ASSERT_TRUE(bytes);
    const auto workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    QList<qsizetype> counts;
    for (const Worksheet *sheet : workbook->sheetsInOrder())
        counts << readRecords(*sheet).size();
    EXPECT_EQ(counts, (QList<qsizetype>{50, 50, 20}));

    // A limit of 0 puts all 120 records on one sheet.
    const auto single = jsonRecordSheets(*data, 0);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].records.size(), 120);
}

// A single object has no records, so there is no sheet and no workbook. An empty list gives one
// empty sheet when not split, but no sheet at all when split by count.
TEST(JsonToTable, NoWorkbookWithoutASheet)
{
    const auto object = parseJsonData(u"{\"a\":1}");
    ASSERT_TRUE(object);
    EXPECT_FALSE(jsonToWorkbook(*object, 0));
    EXPECT_FALSE(jsonToWorkbook(*object, 50));
    const auto empty = parseJsonData(u"[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(jsonToWorkbook(*empty, 0));
    EXPECT_FALSE(jsonToWorkbook(*empty, 50)) << "an empty list cut into sheets leaves no sheet";
}

TEST(JsonToTable, WorkbookRefusesAStringTooLongForACell)
{
    // 32,768 characters is one more than a spreadsheet cell can hold.
    const QString tooLong(32768, u'x');
    const auto data = parseJsonData(QStringLiteral("[{\"a\":\"short\"},{\"a\":\"%1\"}]").arg(tooLong));
    ASSERT_TRUE(data);
    // The expected length is "a" (1), CRLF (2), "short" (5) and CRLF (2), plus the long line.
    EXPECT_EQ(jsonToTableText(*data).size(), 1 + 2 + 5 + 2 + tooLong.size()) << "the text is still made";
    const auto bytes = jsonToWorkbook(*data, 0);
    ASSERT_FALSE(bytes);
    // The error names A3: row 1 holds the titles, row 2 "short" and row 3 the long string, all in
    // column A.
    EXPECT_TRUE(bytes.error().message.contains(u"A3")) << bytes.error().message.toStdString();

    // A list value becomes an empty cell in the workbook, so the long string inside it is never
    // written and causes no error.
    const auto nested = parseJsonData(QStringLiteral("[{\"a\":[\"%1\"]}]").arg(tooLong));
    ASSERT_TRUE(nested);
    EXPECT_TRUE(jsonToWorkbook(*nested, 0)) << "a nested list leaves its cell empty";
}

} // namespace
} // namespace tolvane

namespace tolvane {
namespace {

// Objects past the size where members are found through the hash index keep the order of the
// text, and a repeated name keeps its first place and takes its last value there too.
TEST(JsonToTable, WideObjectsKeepOrderThroughTheIndex)
{
    // The first object has 40 members and then repeats "k3" and "k39". The second object names
    // k39, k0 and k7 out of order, so its values must be placed by title, not by position.
    QString json = QStringLiteral("[{");
    for (int i = 0; i < 40; ++i)
        json += QStringLiteral("\"k%1\":%1,").arg(i);
    json += QStringLiteral("\"k3\":\"late\",\"k39\":\"last\"},{\"k39\":1,\"k0\":2,\"k7\":3}]");
    const auto data = parseJsonData(json);
    ASSERT_TRUE(data) << data.error().message.toStdString();
    const QStringList lines = jsonToTableText(*data).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 3);
    QStringList titles, first, second;
    for (int i = 0; i < 40; ++i) {
        titles.append(QStringLiteral("k%1").arg(i));
        first.append(i == 3 ? u"late"_s : i == 39 ? u"last"_s : QString::number(i));
        second.append(i == 39 ? u"1"_s : i == 0 ? u"2"_s : i == 7 ? u"3"_s : QString());
    }
    EXPECT_EQ(lines[0], titles.join(u'\t'));
    EXPECT_EQ(lines[1], first.join(u'\t'));
    EXPECT_EQ(lines[2], second.join(u'\t'));
}

// In the workbook a number beyond the range of a double shows as #NUM!.
TEST(JsonToTable, InfiniteNumbersBecomeNumErrorsInTheWorkbook)
{
    // 1e400 is beyond the range of a double. cellValue(2, 1) is row 2, column 1, the first
    // record's "a", which sits under the title row.
    const auto data = parseJsonData(u"[{\"a\":1e400,\"b\":2}]");
    ASSERT_TRUE(data);
    const auto bytes = jsonToWorkbook(*data, 0);
    ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
    const auto workbook = loadWorkbook(*bytes);
    ASSERT_TRUE(workbook);
    const Worksheet *sheet = workbook->sheetAt(0);
    EXPECT_EQ(sheet->cellValue(2, 1), CellValue::error(u"#NUM!"_s));
    EXPECT_EQ(sheet->cellValue(2, 2), CellValue::number(2));
}

} // namespace
} // namespace tolvane
