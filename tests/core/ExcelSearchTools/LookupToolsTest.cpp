// The added columns of the mark, vote and notes tools: how pasted values are read, and what
// each export holds.
#include "ExcelSearchTools/LookupExport.h"
#include "ExcelSearchTools/LookupTools.h"
#include "core/table/ParsePastedTable.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// Renders a row for comparison: null as <empty>, a double with a leading # so numbers differ from
// digit text, and anything else as its string.
QStringList texts(const QVariantList &row)
{
    QStringList out;
    for (const QVariant &v : row)
        out << (v.isNull() ? u"<empty>"_s : v.typeId() == QMetaType::Double ? u"#"_s + v.toString() : v.toString());
    return out;
}

} // namespace

// Counts are truncated toward zero (2.9 gives 2, -2.9 gives -2). Surrounding whitespace is
// ignored. Text that does not parse, and values that overflow to infinity, give 0. Finite values
// beyond int are clamped to the int limits.
TEST(LookupTools, VoteCountsAsPasted)
{
    const struct {
        const char16_t *text;
        int count;
    } cases[] = {
        {u"3", 3},
        {u"2.9", 2},
        {u"-2.9", -2},
        {u"1e2", 100},
        {u" 7 ", 7},
        {u"abc", 0},
        {u"", 0},
        {u"+4", 4},
        {u".5", 0},
        {u"5.", 5},
        {u"0x10", 0},
        {u"1e400", 0},
        {u"Infinity", 0},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
        {u"\t12\n", 12},
        {u"1 2", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseVoteCount(QString::fromUtf16(c.text)), c.count) << QString::fromUtf16(c.text).toStdString();
}

TEST(LookupTools, InitialValuesFromPastedColumns)
{
    // The columns are 姓名, 选择, 投票数 and 备注; the last two rows are shorter than the header.
    const PastedTable table = parsePastedTable(u"姓名\t选择\t投票数\t备注\n"
                                               "甲\t是\t3\tA\n乙\t否\t2.9\t\n丙\tY\t-2.9\n丁\t\t abc"_s);
    // Only 是 starts a row marked; 否, Y and an empty cell all start it unmarked.
    EXPECT_EQ(initialMarks(table), (std::vector<bool>{true, false, false, false}));
    // Votes use the same reading as parseVoteCount, so " abc" becomes 0.
    EXPECT_EQ(initialVotes(table), (std::vector<std::optional<double>>{3.0, 2.0, -2.0, 0.0}));
    const auto notes = initialNotes(table);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], std::optional<QString>(u"A"_s));
    EXPECT_EQ(notes[1], std::optional<QString>(QString()));
    // The third row stops after its vote cell, so it has no note at all rather than an empty one.
    EXPECT_FALSE(notes[2].has_value()); // the row has no such cell
    // With no vote yet, the step is added to zero.
    EXPECT_EQ(voteAfter(std::nullopt, 1), 1.0);
    EXPECT_EQ(voteAfter(std::nullopt, -1), -1.0);
    EXPECT_EQ(notificationTitle(table, u"姓名", 1), u"姓名:乙"_s);
    // An unknown column still gives its title and a colon, followed by an empty value.
    EXPECT_EQ(notificationTitle(table, u"单位", 1), u"单位:"_s);
}

TEST(LookupExport, MarkKeepsPastedPositionAndDropsTheSearchKey)
{
    const PastedTable table = parsePastedTable(u"选择\t姓名\t关键词\n是\t张三\tx\n\t李四"_s);
    // The existing 选择 column keeps its place and the 关键词 search column is dropped; unmarked rows
    // are written as 否.
    const LookupExportSheet sheet = markRecords(table, {true, false});
    EXPECT_EQ(sheet.titles, (QStringList{u"选择"_s, u"姓名"_s}));
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(texts(sheet.rows[0]), (QStringList{u"是"_s, u"张三"_s}));
    EXPECT_EQ(texts(sheet.rows[1]), (QStringList{u"否"_s, u"李四"_s}));

    // With no 选择 column it is appended at the end, and the missing 电话 cell becomes null.
    const LookupExportSheet added = markRecords(parsePastedTable(u"姓名\t电话\n张三\n李四\t2"_s), {false, false});
    EXPECT_EQ(added.titles, (QStringList{u"姓名"_s, u"电话"_s, u"选择"_s}));
    EXPECT_EQ(texts(added.rows[0]), (QStringList{u"张三"_s, u"<empty>"_s, u"否"_s}));
    // A table with only a header row yields no titles.
    EXPECT_TRUE(markRecords(parsePastedTable(u"姓名"_s), {}).titles.isEmpty());
}

TEST(LookupExport, VotesAreNumbersAndPastedDigitsStayText)
{
    const PastedTable table = parsePastedTable(u"姓名\t工号\n张三\t001\n李四\t002"_s);
    // A vote is written as a double and a missing vote as null; the 工号 digits stay text, keeping
    // their leading zeros.
    const LookupExportSheet sheet = voteRecords(table, {std::optional<double>(2.5), std::nullopt});
    EXPECT_EQ(sheet.titles, (QStringList{u"姓名"_s, u"工号"_s, u"投票数"_s}));
    EXPECT_EQ(texts(sheet.rows[0]), (QStringList{u"张三"_s, u"001"_s, u"#2.5"_s}));
    EXPECT_EQ(texts(sheet.rows[1]), (QStringList{u"李四"_s, u"002"_s, u"<empty>"_s}));
}

TEST(LookupExport, NoteColumnOnlyWhenSomeoneWroteOne)
{
    const PastedTable table = parsePastedTable(u"姓名\n甲\n乙\n丙"_s);
    // With no note written, no 备注 column is added.
    EXPECT_EQ(noteRecords(table, {std::nullopt, std::nullopt, std::nullopt}).titles, QStringList{u"姓名"_s});
    const LookupExportSheet third = noteRecords(table, {std::nullopt, std::nullopt, u"两行\n备注"_s});
    EXPECT_EQ(third.titles, (QStringList{u"姓名"_s, u"备注"_s}));
    EXPECT_EQ(texts(third.rows[0]), (QStringList{u"甲"_s, u"<empty>"_s}));
    EXPECT_EQ(texts(third.rows[2]), (QStringList{u"丙"_s, u"两行\n备注"_s}));
    // Written, then deleted: the column stays, the cell is empty text.
    const LookupExportSheet erased = noteRecords(table, {std::nullopt, QString(), std::nullopt});
    EXPECT_EQ(erased.titles, (QStringList{u"姓名"_s, u"备注"_s}));
    EXPECT_EQ(erased.rows[1][1].toString(), QString());
}
