/*
 * Checks naturalCompare and naturalSort. naturalCompare orders names with digit runs by their
 * value, ignores letter case and accents, and places Han characters by pinyin; naturalSort sorts a
 * list in place by it. Each case is checked both ways round, the sort must keep equal names in
 * their input order, and sorting on several threads at once must give the single-thread order.
 */
#include "core/text/NaturalCompare.h"

#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using tolvane::naturalCompare;
using tolvane::naturalSort;

namespace {

// Only the sign of a comparison is checked, not its size.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

struct CompareCase {
    const char *a;
    const char *b;
    int expected; // -1 before, 0 equal, 1 after
};

class NaturalCompareCases : public ::testing::TestWithParam<CompareCase> {};

TEST_P(NaturalCompareCases, OrdersLikeTheLibrary)
{
    const CompareCase &c = GetParam();
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    EXPECT_EQ(sign(naturalCompare(a, b)), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, and keep 0 for equal names.
    EXPECT_EQ(sign(naturalCompare(b, a)), -c.expected) << c.b << " vs " << c.a;
}

// In 第10页.JPG against 第2页.jpg, 10 against 2 decides before the extension or its case is reached.
// An empty name or a prefix comes before the longer name.
INSTANTIATE_TEST_SUITE_P(Examples, NaturalCompareCases,
                         ::testing::Values(
                             // digit runs by value
                             CompareCase{"第2页", "第10页", -1}, CompareCase{"第1页", "第2页", -1},
                             CompareCase{"page9.jpg", "page10.jpg", -1}, CompareCase{"扫描2.jpg", "扫描10.JPG", -1},
                             CompareCase{"a100", "a20", 1},
                             // the number decides before the extension does
                             CompareCase{"第1页.png", "第2页.jpg", -1}, CompareCase{"第10页.JPG", "第2页.jpg", 1},
                             // letter case and accents are ignored
                             CompareCase{"abc", "ABC", 0}, CompareCase{"Photo.JPG", "photo.jpg", 0},
                             CompareCase{"resume", "résumé", 0}, CompareCase{"b", "A", 1},
                             // Han characters by pinyin: li < wang < yong < zhang
                             CompareCase{"李四", "张三", -1}, CompareCase{"王五", "李四", 1},
                             CompareCase{"用户", "张三", -1}, CompareCase{"阿", "白", -1}, CompareCase{"陈", "白", 1},
                             // a prefix comes first
                             CompareCase{"张", "张三", -1}, CompareCase{"", "a", -1}));

TEST(NaturalSort, SortsPagesByNumberAndKeepsEqualNamesInOrder)
{
    QStringList pages = {u"第2页.jpg"_s, u"第10页.JPG"_s, u"第1页.png"_s};
    naturalSort(pages);
    EXPECT_EQ(pages, (QStringList{u"第1页.png"_s, u"第2页.jpg"_s, u"第10页.JPG"_s}));

    QStringList mixed = {u"b"_s, u"B"_s, u"a"_s, u"A"_s};
    naturalSort(mixed);
    EXPECT_EQ(mixed, (QStringList{u"a"_s, u"A"_s, u"b"_s, u"B"_s}));

    // B and b compare equal, so they stay as given: the sort is stable.
    QStringList reversed = {u"B"_s, u"b"_s};
    naturalSort(reversed);
    EXPECT_EQ(reversed, (QStringList{u"B"_s, u"b"_s}));
}

TEST(NaturalSort, OwnersByPinyinThenNumber)
{
    QStringList owners = {u"张三"_s, u"用户10"_s, u"李四"_s, u"用户2"_s, u"王五"_s};
    naturalSort(owners);
    EXPECT_EQ(owners, (QStringList{u"李四"_s, u"王五"_s, u"用户2"_s, u"用户10"_s, u"张三"_s}));
}

TEST(NaturalSort, GivesTheSameOrderOnSeveralThreadsAtOnce)
{
    QStringList names;
    // Because 7919 shares no factor with 2000, (i * 7919) % 2000 gives each page number from 0 to
    // 1999 once, in scrambled order. Odd i get 张 and even i get 李.
    for (int i = 0; i < 2000; ++i)
        names.append(QStringLiteral("第%1页-%2").arg((i * 7919) % 2000).arg(i % 2 ? u"张" : u"李"));
    QStringList expected = names;
    naturalSort(expected);

    // The lambda holds its own copy of names, so the three runs sort separate lists at the same
    // time.
    auto sortCopy = [names] {
        QStringList copy = names;
        naturalSort(copy);
        return copy;
    };
    auto a = QtConcurrent::run(sortCopy);
    auto b = QtConcurrent::run(sortCopy);
    auto c = QtConcurrent::run(sortCopy);
    EXPECT_EQ(a.result(), expected);
    EXPECT_EQ(b.result(), expected);
    EXPECT_EQ(c.result(), expected);
    // Page 0 comes from i = 0, which is even. Page 1999 needs an odd i, since 7919 and 1999 are
    // both odd.
    EXPECT_EQ(expected.first(), u"第0页-李"_s);
    EXPECT_EQ(expected.last(), u"第1999页-张"_s);
}

} // namespace
