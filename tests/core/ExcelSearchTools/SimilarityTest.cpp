/*
 * Checks charSetSimilarity, the size of the shared set of code points divided by the size of their
 * union, shown through formatJsNumber and the same in either order. It also checks
 * rankBySimilarity, which scores each row's key cell, or with the pinyin flag its search key,
 * against a query and orders rows by falling weight, with ties kept in pasted order. Finally it
 * checks that similarityColumns adds the weight column once.
 */
#include "core/table/ParsePastedTable.h"
#include "ExcelSearchTools/Similarity.h"
#include "core/text/JsNumber.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

struct SimilarityCase {
    const char16_t *a;
    const char16_t *b;
    const char *shown; // the weight as the screen shows it
};

class CharSetSimilarityTest : public ::testing::TestWithParam<SimilarityCase> {};

TEST_P(CharSetSimilarityTest, IsTheJaccardIndexOfTheCharacterSets)
{
    const SimilarityCase &c = GetParam();
    EXPECT_EQ(formatJsNumber(charSetSimilarity(QStringView(c.a), QStringView(c.b))), QString::fromLatin1(c.shown));
    EXPECT_EQ(charSetSimilarity(QStringView(c.a), QStringView(c.b)),
              charSetSimilarity(QStringView(c.b), QStringView(c.a)));
}

INSTANTIATE_TEST_SUITE_P(Pairs, CharSetSimilarityTest,
                         ::testing::Values(SimilarityCase{u"张三", u"张三", "1"}, SimilarityCase{u"张三", u"三张", "1"},
                                           SimilarityCase{u"张三", u"三张三", "1"},
                                           SimilarityCase{u"张三", u"张三丰", "0.6666666666666666"},
                                           SimilarityCase{u"张三", u"李四", "0"},
                                           SimilarityCase{u"ab", u"bc", "0.3333333333333333"},
                                           SimilarityCase{u"zs|zs|zs", u"张三|zhangsan|zs", "0.3333333333333333"},
                                           SimilarityCase{u"zs|zs|zs", u"李四|lisi|ls", "0.2857142857142857"},
                                           // code points, not UTF-16 units: two characters sharing a high surrogate
                                           SimilarityCase{u"\U00020000", u"\U00020001", "0"},
                                           SimilarityCase{u"张", u"", "0"}, SimilarityCase{u"", u"", "0"}));

const char16_t *const kTable = u"姓名\n张三\n李四\n张三丰\n三张\n";

std::vector<qsizetype> order(const SimilarityRanking &r)
{
    return r.order;
}

TEST(RankBySimilarity, WithoutPinyinComparesKeyValues)
{
    const PastedTable table = parsePastedTable(kTable);
    const SimilarityRanking r = rankBySimilarity(table, u"姓名", u"张三", false);
    // 张三 and 三张 both score 1 and keep their pasted order, then 张三丰 at 2/3, then 李四 at 0.
    EXPECT_EQ(order(r), (std::vector<qsizetype>{0, 3, 2, 1})); // equal weights keep pasted order
    ASSERT_EQ(r.weights.size(), 4u);
    EXPECT_EQ(formatJsNumber(r.weights[2]), u"0.6666666666666666"_qs);
    EXPECT_EQ(r.weights[1], 0.0);
}

TEST(RankBySimilarity, WithPinyinComparesSearchKeys)
{
    const PastedTable table = parsePastedTable(kTable);
    const SimilarityRanking r = rankBySimilarity(table, u"姓名", u"zs", true);
    // The first row's weight equals the zs|zs|zs against 张三|zhangsan|zs pair above, so with the
    // flag the query is compared with that key.
    EXPECT_EQ(formatJsNumber(r.weights[0]), u"0.3333333333333333"_qs);
    EXPECT_EQ(formatJsNumber(r.weights[1]), u"0.2857142857142857"_qs);
    EXPECT_EQ(r.order.front(), 0);
}

TEST(RankBySimilarity, EmptyQueryKeepsPastedOrderWithoutWeights)
{
    const PastedTable table = parsePastedTable(kTable);
    const SimilarityRanking r = rankBySimilarity(table, u"姓名", u"", true);
    // An empty query skips scoring: rows stay in pasted order and no weights are returned.
    EXPECT_EQ(order(r), (std::vector<qsizetype>{0, 1, 2, 3}));
    EXPECT_TRUE(r.weights.empty());
}

TEST(RankBySimilarity, EmptyValuesSinkAndMissingColumnScoresZero)
{
    const PastedTable table = parsePastedTable(u"姓名\n\n张三\n\t\n李四\n", u"姓名", false);
    // rows: "", 张三, "" (tabs line), 李四, "" (final line)
    const SimilarityRanking withPinyin = rankBySimilarity(table, u"姓名", u"zs", true);
    EXPECT_GT(withPinyin.weights[1], 0.0);
    EXPECT_GT(withPinyin.weights[3], 0.0); // "|" is in both keys
    EXPECT_EQ(withPinyin.weights[0], 0.0);
    // Rows scoring above zero come first; the empty rows 0, 2 and 4 follow in pasted order.
    EXPECT_EQ(order(withPinyin), (std::vector<qsizetype>{1, 3, 0, 2, 4}));

    // An unknown key column scores every row 0, so the pasted order is kept.
    const SimilarityRanking missing = rankBySimilarity(table, u"没有", u"张三", false);
    EXPECT_EQ(order(missing), (std::vector<qsizetype>{0, 1, 2, 3, 4}));
    for (double w : missing.weights)
        EXPECT_EQ(w, 0.0);
}

// The ranking scores rows in one pass per row; its weights must equal the plain set comparison,
// also for repeated characters and characters outside the Basic Multilingual Plane.
TEST(RankBySimilarity, WeightsEqualCharSetSimilarity)
{
    // The rows mix repeated characters, characters outside the Basic Multilingual Plane that share
    // a high surrogate, and an empty value.
    const PastedTable table =
        parsePastedTable(u"姓名\n\U00020000张\U00020000\n张张张\n\U00020001三\nabcabc\n\n李\U00020000四\n");
    for (const char16_t *query : {u"\U00020000张", u"张三三", u"cab", u"\U00020001"}) {
        const SimilarityRanking r = rankBySimilarity(table, u"姓名", QStringView(query), false);
        for (qsizetype i = 0; i < qsizetype(table.rows.size()); ++i) {
            // Each ranked weight must equal the plain set comparison of the query with that row's
            // first cell.
            EXPECT_EQ(r.weights[size_t(i)], charSetSimilarity(QStringView(query), table.rows[size_t(i)].cellOrEmpty(0)))
                << i;
        }
    }
}

TEST(SimilarityColumns, AddsTheWeightColumnOnce)
{
    EXPECT_EQ(similarityColumns({u"姓名"_qs}), QStringList({u"姓名"_qs, u"权重"_qs}));
    // When 权重 is already present, the columns come back unchanged and in the same order.
    EXPECT_EQ(similarityColumns({u"权重"_qs, u"姓名"_qs}), QStringList({u"权重"_qs, u"姓名"_qs}));
}

} // namespace
} // namespace tolvane
