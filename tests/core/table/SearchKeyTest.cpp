/*
 * Checks how search keys are built and used. buildSearchKey joins a value, its pinyin and its
 * initials with '|'. A parsed table keeps one such key per row, taken from its key column.
 * filterRowsByKey and keySuggestions match a query as a substring of one row's key. applyKeyColumn
 * switches the key column of a parsed table and rebuilds every key from the current cells, leaving
 * the cells themselves alone.
 */
#include "core/table/ParsePastedTable.h"
#include "core/table/SearchKey.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

struct KeyCase {
    const char16_t *value;
    const char16_t *key;
};

class BuildSearchKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BuildSearchKeyTest, JoinsValueFullPinyinAndInitials)
{
    EXPECT_EQ(buildSearchKey(QStringView(GetParam().value)), QStringView(GetParam().key));
}

// An empty value gives an empty key rather than two separators, while a value of one '|' gives
// five: three copies of the value joined by two separators.
INSTANTIATE_TEST_SUITE_P(Keys, BuildSearchKeyTest,
                         ::testing::Values(KeyCase{u"张三", u"张三|zhangsan|zs"},
                                           // the first middle dot is left out of the pinyin only
                                           KeyCase{u"李·明", u"李·明|liming|lm"},
                                           // a second dot stays in both pinyin parts
                                           KeyCase{u"阿·卜·杜", u"阿·卜·杜|abu·du|ab·d"},
                                           KeyCase{u"王5", u"王5|wang5|w5"}, KeyCase{u"Tom", u"Tom|Tom|Tom"},
                                           // white space only is not empty
                                           KeyCase{u"  ", u"  |  |  "}, KeyCase{u"", u""},
                                           // a word is read across the removed dot
                                           KeyCase{u"银·行", u"银·行|yinhang|yh"}, KeyCase{u"|", u"|||||"}));

// A header and five data rows. The fourth row has an empty name and so an empty key, and 张三
// appears twice.
const char16_t *const kNames = u"姓名\t电话\n张三\t1\n李四\t2\n张伟\t3\n\t4\n张三\t5\n";

std::vector<qsizetype> rows(std::initializer_list<qsizetype> list)
{
    return list;
}

TEST(FilterRowsByKey, MatchesValueFullPinyinOrInitials)
{
    const PastedTable table = parsePastedTable(kNames);
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.key(0), u"张三|zhangsan|zs");
    EXPECT_EQ(table.key(3), u""); // empty value, empty key
    // The empty query keeps every row, even the one whose key is empty.
    EXPECT_EQ(filterRowsByKey(table, u""), rows({0, 1, 2, 3, 4}));
    EXPECT_EQ(filterRowsByKey(table, u"zhang"), rows({0, 2, 4}));
    EXPECT_EQ(filterRowsByKey(table, u"zs"), rows({0, 4}));
    // Matching keeps case: the keys hold lower-case pinyin, so upper-case initials find nothing.
    EXPECT_EQ(filterRowsByKey(table, u"ZS"), rows({}));
    EXPECT_EQ(filterRowsByKey(table, u"李"), rows({1}));
    EXPECT_EQ(filterRowsByKey(table, u"三|zh"), rows({0, 4})); // across the parts of one key
    // A lone separator matches each non-empty key; row 3's empty key has none.
    EXPECT_EQ(filterRowsByKey(table, u"|"), rows({0, 1, 2, 4}));
}

TEST(FilterRowsByKey, NeverMatchesAcrossTwoRows)
{
    // The keys are stored back to back: "张三|zhangsan|zs" then "李四|lisi|ls".
    const PastedTable table = parsePastedTable(u"姓名\n张三\n李四\nzs李四");
    // Row 0's key ends in zs and row 1's begins with 李, yet only row 2, whose own value holds zs李,
    // matches.
    EXPECT_EQ(filterRowsByKey(table, u"zs李"), rows({2}));
    EXPECT_EQ(filterRowsByKey(table, u"ls"), rows({1, 2}));
    EXPECT_EQ(filterRowsByKey(table, u"张三|zhangsan|zs李四"), rows({}));
}

TEST(FilterRowsByKey, MissingKeyColumnMatchesNothingButTheEmptyQuery)
{
    // The second argument names the key column. With no such header, no row gets a key.
    const PastedTable table = parsePastedTable(u"名字\n张三\n李四", u"姓名");
    EXPECT_EQ(filterRowsByKey(table, u"z"), rows({}));
    EXPECT_EQ(filterRowsByKey(table, u""), rows({0, 1}));
}

TEST(KeySuggestions, OneOptionPerMatchingRowInTableOrder)
{
    const PastedTable table = parsePastedTable(kNames);
    const QList<KeySuggestion> list = keySuggestions(table, u"姓名", u"zs");
    ASSERT_EQ(list.size(), 2);
    for (const KeySuggestion &s : list) {
        EXPECT_EQ(s.value, u"张三"_qs);
        EXPECT_EQ(s.label, u"张三"_qs);
    }
    // Unlike the filter, an empty query gives no suggestions.
    EXPECT_TRUE(keySuggestions(table, u"姓名", u"").isEmpty());
    const QList<KeySuggestion> z = keySuggestions(table, u"姓名", u"z");
    QStringList values;
    for (const KeySuggestion &s : z)
        values.append(s.value);
    // Duplicate values are kept, one option per matching row, in row order.
    EXPECT_EQ(values, QStringList({u"张三"_qs, u"张伟"_qs, u"张三"_qs}));

    // From rows the filter already found: the same options.
    const QList<KeySuggestion> fromRows = keySuggestions(table, u"姓名", filterRowsByKey(table, u"z"));
    ASSERT_EQ(fromRows.size(), z.size());
    for (qsizetype i = 0; i < z.size(); ++i)
        EXPECT_EQ(fromRows[i].value, z[i].value);
}

TEST(ApplyKeyColumn, RebuildsKeysAndKeepsEverythingElse)
{
    // The header repeats 姓名, and its second copy is reached as 姓名_1. Row 0 has a fourth, surplus
    // cell, and row 1 lacks the third cell.
    PastedTable table = parsePastedTable(u"姓名\t城市\t姓名\n张三\t北京\t王五\t多\n李四\t上海");
    table.rows[0].setCell(0, u"改过"); // a tool's edit must survive
    const std::vector<PastedRow> before = table.rows;

    EXPECT_EQ(applyKeyColumn(table, u"城市"), u"城市"_qs);
    EXPECT_EQ(table.key(0), u"北京|beijing|bj");
    EXPECT_EQ(filterRowsByKey(table, u"bj"), rows({0}));
    ASSERT_EQ(table.rows.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(table.rows[i].cells(), before[i].cells());
        EXPECT_EQ(table.rows[i].extra(), before[i].extra());
    }

    // Empty text brings back 姓名, which names the first of the two 姓名 columns.
    EXPECT_EQ(applyKeyColumn(table, u""), u"姓名"_qs);
    EXPECT_EQ(table.key(0), u"改过|gaiguo|gg");
    EXPECT_EQ(applyKeyColumn(table, u"姓名_1"), u"姓名_1"_qs);
    EXPECT_EQ(table.key(0), u"王五|wangwu|ww");
    EXPECT_EQ(table.key(1), u""); // the short line has no 姓名_1 cell
    // A name with no column is still returned, and after it no key matches.
    EXPECT_EQ(applyKeyColumn(table, u"没有"), u"没有"_qs);
    EXPECT_EQ(filterRowsByKey(table, u"w"), rows({}));
}

TEST(PastedTable, KeyColumnInTheHeaderShowsTheKeys)
{
    const PastedTable table = parsePastedTable(u"关键词\t姓名\n旧值\t张三\n");
    ASSERT_EQ(table.columns, QStringList({u"关键词"_qs, u"姓名"_qs}));
    // A column headed 关键词 shows each row's key instead of its stored text 旧值.
    EXPECT_EQ(table.cellText(0, 0), u"张三|zhangsan|zs"_qs);
    EXPECT_EQ(table.cellText(0, 1), u"张三"_qs);
}

TEST(PastedTable, EntriesOfShortAndLongRows)
{
    // Row 0 is shorter than the header and row 1 is longer; row 1's third cell is surplus, kept in
    // extra rather than as a column.
    const PastedTable table = parsePastedTable(u"a\tb\n1\n1\t\t3");
    EXPECT_EQ(table.entry(0, 0), std::optional<QString>(u"1"_qs));
    EXPECT_EQ(table.entry(0, 1), std::nullopt);                   // no cell: no entry
    EXPECT_EQ(table.entry(1, 1), std::optional<QString>(u""_qs)); // empty cell: empty entry
    // cellText gives an empty text where entry tells a missing cell from an empty one.
    EXPECT_EQ(table.cellText(0, 1), QString());
    EXPECT_EQ(table.rows[1].extra(), QStringList({u"3"_qs}));
    // Rows and columns past the table give no entry.
    EXPECT_EQ(table.entry(5, 0), std::nullopt);
    EXPECT_EQ(table.entry(0, 7), std::nullopt);
}

} // namespace
} // namespace tolvane
