#include "core/table/ParsePastedTable.h"
#include "core/table/PastedRow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tolvane {
namespace {

QStringList texts(std::initializer_list<const char16_t *> list)
{
    QStringList out;
    for (const char16_t *t : list)
        out.append(QString::fromUtf16(t));
    return out;
}

} // namespace

TEST(PastedRow, RowsOfAParseOutliveTheTableAndKeepTheirTexts)
{
    // Rows of a large paste share the memory they were laid in; copies taken out of the table
    // keep their texts once the table is gone, and a change to a copy stays with that copy.
    QString text = QStringLiteral("姓名\t备注\n");
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("名%1\t%2\n").arg(i).arg(QString(i % 50, u'x'));
    std::optional<PastedTable> table = parsePastedTable(text);
    ASSERT_EQ(table->rows.size(), 20000u);
    std::vector<PastedRow> kept{table->rows.front(), table->rows[9999], table->rows.back()};
    PastedRow changed = table->rows[5];
    changed.setCell(1, u"改");
    EXPECT_EQ(table->rows[5].cells(), texts({u"名5", u"xxxxx"}));
    table.reset();

    EXPECT_EQ(kept[0].cells(), texts({u"名0", u""}));
    EXPECT_EQ(kept[1].cells(), QStringList({QStringLiteral("名9999"), QString(9999 % 50, u'x')}));
    EXPECT_EQ(kept[2].cells(), QStringList({QStringLiteral("名19999"), QString(19999 % 50, u'x')}));
    EXPECT_EQ(changed.cells(), texts({u"名5", u"改"}));
}

TEST(PastedRow, LargeRowsSurplusCellsAndMovedRows)
{
    // A row too large to share a block, next to small ones; surplus cells past the columns.
    const QString big(100000, u'长');
    const QString text = QStringLiteral("a\tb\n1\t2\t3\n") + big + QStringLiteral("\tz\n4\n");
    PastedTable table = parsePastedTable(text);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].cells(), texts({u"1", u"2"}));
    EXPECT_EQ(table.rows[0].extra(), texts({u"3"}));
    EXPECT_EQ(table.rows[1].cell(0), big);
    EXPECT_EQ(table.rows[1].cell(1), u"z");
    EXPECT_EQ(table.rows[2].cellCount(), 1);

    // A row moved from has no cells; the one moved to has them.
    PastedRow moved = std::move(table.rows[1]);
    EXPECT_EQ(table.rows[1].cellCount(), 0);
    EXPECT_EQ(table.rows[1].extraCount(), 0);
    EXPECT_EQ(moved.cell(0), big);
    PastedRow assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.cellCount(), 0);
    EXPECT_EQ(assigned.cell(1), u"z");
    EXPECT_EQ(assigned, PastedRow(QStringList{big, QStringLiteral("z")}));
}

} // namespace tolvane
