#include "core/pinyin/PinyinConverter.h"
#include "core/table/SearchKey.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

struct PinyinCase {
    const char16_t *text;
    const char16_t *full;
    const char16_t *initials;
};

class PinyinReadingTest : public ::testing::TestWithParam<PinyinCase> {};

TEST_P(PinyinReadingTest, GivesFullPinyinAndInitials)
{
    const PinyinCase &c = GetParam();
    QString full, initials;
    PinyinConverter::appendReadings(QStringView(c.text), full, initials);
    EXPECT_EQ(full, QStringView(c.full)) << QStringView(c.text).toString().toStdString();
    EXPECT_EQ(initials, QStringView(c.initials)) << QStringView(c.text).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Readings, PinyinReadingTest,
                         ::testing::Values(
                             // lower case, no tone marks, ü kept
                             PinyinCase{u"绿", u"lü", u"l"}, PinyinCase{u"女", u"nü", u"n"},
                             PinyinCase{u"略", u"lüe", u"l"},
                             // the word a character stands in decides its reading
                             PinyinCase{u"银行", u"yinhang", u"yh"}, PinyinCase{u"行长", u"hangzhang", u"hz"},
                             PinyinCase{u"长大", u"zhangda", u"zd"}, PinyinCase{u"重庆", u"chongqing", u"cq"},
                             PinyinCase{u"音乐", u"yinyue", u"yy"},
                             // a word whose readings agree with the defaults still keeps its characters together
                             PinyinCase{u"人行道", u"renxingdao", u"rxd"},
                             // otherwise the most common reading, and no surname readings
                             PinyinCase{u"了", u"le", u"l"}, PinyinCase{u"长", u"chang", u"c"},
                             PinyinCase{u"行", u"xing", u"x"}, PinyinCase{u"曾", u"ceng", u"c"},
                             PinyinCase{u"单", u"dan", u"d"},
                             // the documented corrections
                             PinyinCase{u"还款", u"huankuan", u"hk"}, PinyinCase{u"还书", u"huanshu", u"hs"},
                             PinyinCase{u"处长", u"chuzhang", u"cz"}, PinyinCase{u"粘贴", u"zhantie", u"zt"},
                             PinyinCase{u"和面", u"huomian", u"hm"}, PinyinCase{u"系鞋带", u"jixiedai", u"jxd"},
                             PinyinCase{u"慢慢地", u"manmande", u"mmd"}, PinyinCase{u"乐清", u"yueqing", u"yq"},
                             // words inside longer text, next to other characters
                             PinyinCase{u"去银行取钱", u"quyinhangquqian", u"qyhqq"},
                             PinyinCase{u"A栋3号行长室", u"Adong3haohangzhangshi", u"Ad3hhzs"},
                             // everything that is not Chinese passes through unchanged, in both forms
                             PinyinCase{u"Tom 2024!", u"Tom 2024!", u"Tom 2024!"}, PinyinCase{u"", u"", u""},
                             PinyinCase{u"a·b", u"a·b", u"a·b"},
                             // a character outside the Basic Multilingual Plane without a reading stays whole
                             PinyinCase{u"\U0001F600张", u"\U0001F600zhang", u"\U0001F600z"},
                             // a lone surrogate is passed through, not dropped
                             PinyinCase{u"\xD800张", u"\xD800zhang", u"\xD800z"}));

TEST(PinyinConverterTest, PiecesGiveOneEntryPerCharacter)
{
    EXPECT_EQ(PinyinConverter::pieces(u"行长A1"), QStringList({u"hang"_qs, u"zhang"_qs, u"A"_qs, u"1"_qs}));
    EXPECT_EQ(PinyinConverter::pieces(u"\U0001F600绿"), QStringList({u"\U0001F600"_qs, u"lü"_qs}));
}

TEST(PinyinConverterTest, EveryCommonCharacterHasADefaultReading)
{
    // In U+4E00..U+9FA5 only ten Japanese unit characters (兙 decagram, ...) have no Mandarin
    // reading in any source.
    QString missing;
    for (char32_t cp = 0x4E00; cp <= 0x9FA5; ++cp) {
        if (PinyinConverter::defaultReading(cp).isEmpty())
            missing += QString::fromUcs4(&cp, 1);
    }
    EXPECT_EQ(missing, u"兙兡嗧桛烪瓧瓰瓱瓼甅"_qs);
    // Extension A is mostly covered too; the rest has no recorded Mandarin reading.
    int covered = 0;
    for (char32_t cp = 0x3400; cp <= 0x4DB5; ++cp) {
        if (!PinyinConverter::defaultReading(cp).isEmpty())
            ++covered;
    }
    EXPECT_GT(covered, 5700);
    EXPECT_EQ(PinyinConverter::defaultReading(U'a'), QString());
    EXPECT_TRUE(PinyinConverter::isPolyphone(U'行'));
    EXPECT_FALSE(PinyinConverter::isPolyphone(U'张'));
}

// The split is the most probable one, not the greedy longest match from the left: greedy takes
// 人参 (ren shen) and leaves 谋, 长 on their own (mou chang); the best split is 人 + 参谋长.
// Between equally good splits the one whose last word is longest wins: 银 + 行长, not 银行 + 长.
TEST(PinyinConverterTest, SplitIsMostProbableNotGreedy)
{
    EXPECT_EQ(PinyinConverter::fullPinyin(u"人参谋长"), u"rencanmouzhang"_qs);
    EXPECT_EQ(PinyinConverter::fullPinyin(u"银行长"), u"yinhangzhang"_qs);
}

// Search keys of the evaluation set in pinyin_eval.tsv (names, everyday words with characters of
// several readings, mixed strings) must all come out exactly.
TEST(PinyinConverterTest, EvaluationSetKeys)
{
    QFile file(QStringLiteral(TOLVANE_TEST_DATA "/core/pinyin/pinyin_eval.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    int cases = 0;
    QStringList wrong;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        ++cases;
        const QString expected = parts[0] + u'|' + parts[1] + u'|' + parts[2];
        const QString actual = buildSearchKey(parts[0]);
        if (actual != expected)
            wrong.append(actual + QStringLiteral("  expected ") + expected);
    }
    EXPECT_GT(cases, 200);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace tolvane
