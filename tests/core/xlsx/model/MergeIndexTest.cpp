/*
 * Exercises merged ranges at two levels. It checks a MergeIndex against a linear scan of a plain
 * list under random inserts, lookups and removals. It checks worksheet merges that reach the
 * sheet's last row and column without filling the covered area with stored cells, unmerging such a
 * range, and copying rows that carry many ranges with a same-offset rule. It also checks how
 * rowsWithValues counts rows covered by merges. The `storedCells` helper is what lets the tests
 * tell stored cells apart from cells that are only covered.
 */
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/MergeIndex.h"
#include "core/xlsx/model/Workbook.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Wraps a UTF-8 literal as a text CellValue so the test data can be written as plain strings.
CellValue text(const char *s)
{
    return CellValue::text(QString::fromUtf8(s));
}

// Counts the cells actually held in the sheet's rows, not the cells a merge covers, so a test can
// prove a huge merge stores almost nothing.
qsizetype storedCells(const Worksheet &sheet)
{
    qsizetype n = 0;
    for (const auto &[number, row] : sheet.rows())
        n += qsizetype(row.cells.size());
    return n;
}

} // namespace

TEST(MergeIndex, AgreesWithAPlainListUnderInsertsAndRemovals)
{
    // Non-overlapping ranges of mixed shapes (tall, wide, small), then lookups and removals
    // checked against a linear scan of a plain list.
    QRandomGenerator rng(7);
    // The index under test, with `plain` below as the reference answer; both must receive exactly
    // the same inserts and removals.
    MergeIndex index;
    QList<MergedRange> plain;
    for (int i = 0; i < 3000; ++i) {
        const int row = 1 + int(rng.bounded(5000)), column = 1 + int(rng.bounded(60));
        // About one range in ten is tall (1 to 2000 rows), the rest 1 to 3 rows, so lookups cross
        // ranges spanning many rows as well as small ones.
        const int height = rng.bounded(10) == 0 ? 1 + int(rng.bounded(2000)) : 1 + int(rng.bounded(3));
        const int width = 1 + int(rng.bounded(4));
        // The last corner is inclusive: row 5 with height 3 gives last row 7.
        MergedRange r{{row, column}, {row + height - 1, column + width - 1}};
        // A candidate that overlaps the reference list must also be seen as overlapping by the
        // index, and is then skipped, so both sets stay free of overlaps.
        if (std::any_of(plain.begin(), plain.end(), [&](const MergedRange &o) { return o.overlaps(r); })) {
            EXPECT_TRUE(index.firstOverlap(r).has_value());
            continue;
        }
        EXPECT_FALSE(index.firstOverlap(r).has_value()) << r.toString().toStdString();
        index.insert(r);
        plain.append(r);
    }
    auto check = [&] {
        // Compared as QLists, so `list()` must keep insertion order, with erased ranges simply
        // left out.
        ASSERT_EQ(index.list(), plain);
        for (int k = 0; k < 4000; ++k) {
            // Probes reach past every inserted range (rows up to 6999, columns up to 63), so
            // misses are tested as well as hits.
            const int row = 1 + int(rng.bounded(7000)), column = 1 + int(rng.bounded(64));
            std::optional<MergedRange> expected;
            // Because the ranges never overlap, at most one contains the probe, so the first match
            // is the only answer.
            for (const MergedRange &m : plain) {
                if (m.contains(row, column)) {
                    expected = m;
                    break;
                }
            }
            ASSERT_EQ(index.at(row, column), expected) << row << "," << column;
        }
    };
    check();
    // Removes half the ranges at random positions; each erase must report success because the
    // range is known to be present.
    for (int i = 0; i < plain.size() / 2; ++i) {
        const qsizetype k = qsizetype(rng.bounded(int(plain.size())));
        ASSERT_TRUE(index.erase(plain[k]));
        plain.removeAt(k);
    }
    // No inserted range reaches column 100, so this range is absent and erase must return false.
    EXPECT_FALSE(index.erase(MergedRange{{1, 100}, {1, 101}}));
    check();
    int lastRow = 0;
    for (const MergedRange &m : plain)
        lastRow = std::max(lastRow, m.last.row);
    // `lastRow` must follow removals down to the highest last row left, not the highest ever
    // inserted.
    EXPECT_EQ(index.lastRow(), lastRow);
}

TEST(BigMerges, ARangeToTheEndOfTheSheetStoresOnlyItsCorners)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    CellStyle boxed = workbook.styles().style(0);
    boxed.border.left.style = QStringLiteral("thick");
    const int style = workbook.styles().indexOf(boxed);
    s.setCellValue(10, 3, text("master"));
    s.setCellStyle(10, 3, style);
    s.setCellValue(20, 5, text("gone")); // a stored cell inside is emptied and restyled
    s.setCellValue(2, 1, text("outside"));
    const MergedRange huge = *MergedRange::parse(u"C10:XFD1048576");
    ASSERT_TRUE(s.merge(huge).has_value());
    // Three is the number of cells set before the merge (C10, E20 and A2), so the merge adds no
    // stored cells for the million rows it covers.
    EXPECT_EQ(storedCells(s), 3);
    EXPECT_EQ(s.cellValue(1048576, 16384).plainText(), QStringLiteral("master"));
    EXPECT_TRUE(s.findCell(20, 5)->value.isEmpty());
    EXPECT_EQ(s.cellStyle(20, 5), style);
    // This cell was never stored, yet reads the master's style through the range.
    EXPECT_EQ(s.cellStyle(500000, 9000), style) << "covered cells take the master's style";
    EXPECT_EQ(s.lastRow(), 1048576);
    // Row 2 ends at column A, row 9 lies above the range and has no cells, and row 11 is covered
    // up to XFD, column 16384.
    EXPECT_EQ(s.lastCellColumn(2), 1);
    EXPECT_EQ(s.lastCellColumn(9), 0);
    EXPECT_EQ(s.lastCellColumn(11), 16384);
    // Refused because C1048576 lies inside the huge range.
    EXPECT_FALSE(s.merge(*MergedRange::parse(u"A1048576:C1048576")).has_value());
    const QList<int> rows = s.rowsWithValues();
    // Row 2 plus every covered row from 10 to 1048576, that is 1 + 1048567 rows.
    ASSERT_EQ(rows.size(), 1 + (1048576 - 10 + 1));
    EXPECT_EQ(rows.first(), 2);
    EXPECT_EQ(rows[1], 10);
    EXPECT_EQ(rows.last(), 1048576);

    // Copying the sheet and one of its rows keeps the range as two corners.
    Worksheet &copy = **copySheet(workbook, s, text("copy"), false);
    EXPECT_EQ(copy.mergedRanges(), QList<MergedRange>{huge});
    EXPECT_EQ(storedCells(copy), 3);
    Worksheet &stack = **workbook.addSheet(text("stack"));
    // The offset -9 sends row 10 to row 1 and row 11 to row 2; only the part of the range in the
    // copied rows comes out, as C1:XFD2.
    copyRowInto(stack, 1, s, 10, sameOffsetRule(-9));
    copyRowInto(stack, 2, s, 11, sameOffsetRule(-9));
    EXPECT_EQ(stack.mergedRanges(), (QList<MergedRange>{*MergedRange::parse(u"C1:XFD2")}));
    EXPECT_LE(storedCells(stack), 6);
    EXPECT_EQ(stack.cellValue(2, 16000).plainText(), QStringLiteral("master"));

    // Written and read back as one mergeCell.
    auto bytes = saveWorkbook(workbook);
    ASSERT_TRUE(bytes.has_value());
    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->sheetAt(0)->mergedRanges(), QList<MergedRange>{huge});
    EXPECT_EQ(again->sheetAt(1)->mergedRanges(), QList<MergedRange>{huge});
}

TEST(BigMerges, UnmergeEmptiesOnlyStoredCoveredCells)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    s.setCellValue(1, 1, text("m"));
    s.setCellValue(3, 4, text("x"));
    s.setCellValue(3, 7, text("right of it"));
    ASSERT_TRUE(s.merge(*MergedRange::parse(u"A1:F100000")).has_value());
    // Any covered cell identifies the range; after unmerging, the stored covered cell D3 is
    // removed outright, while G3 outside and the master A1 stay.
    EXPECT_TRUE(s.unmerge(50000, 3));
    EXPECT_EQ(s.findCell(3, 4), nullptr);
    EXPECT_EQ(s.cellValue(3, 7).plainText(), QStringLiteral("right of it"));
    EXPECT_EQ(s.cellValue(1, 1).plainText(), QStringLiteral("m"));
    EXPECT_TRUE(s.mergedRanges().isEmpty());
    EXPECT_FALSE(s.unmerge(1, 1));
}

TEST(CopyRowInto, OverlapAtTheMasterIsResolvedForManyRanges)
{
    // Rows of 2×1 and 1×3 ranges stacked with the same-offset rule: every range comes out
    // once, moved by the offset, with its master's value.
    Workbook workbook = makeBlankWorkbook();
    Worksheet &src = *workbook.sheetAt(0);
    // Odd rows start a 2×1 range in column A and a 1×3 range over B:D, giving 200 ranges in all.
    for (int r = 1; r <= 200; r += 2) {
        src.setCellValue(r, 1, CellValue::number(r));
        (void)src.merge(MergedRange{{r, 1}, {r + 1, 1}});
        src.setCellValue(r, 2, text("w"));
        (void)src.merge(MergedRange{{r, 2}, {r, 4}});
    }
    Worksheet &dst = **workbook.addSheet(text("dst"));
    for (int r = 1; r <= 200; ++r)
        copyRowInto(dst, r + 5, src, r, sameOffsetRule(5));
    // Each range's master row and covered rows are copied separately, yet every range must appear
    // exactly once.
    ASSERT_EQ(dst.mergedRanges().size(), src.mergedRanges().size());
    for (const MergedRange &m : src.mergedRanges()) {
        MergedRange moved{{m.first.row + 5, m.first.column}, {m.last.row + 5, m.last.column}};
        EXPECT_EQ(dst.mergedRangeAt(moved.last.row, moved.last.column), moved);
    }
    // Source row 1 lands on row 6, so A7 is covered by A6:A7 and reads the master's number 1.
    EXPECT_EQ(dst.cellValue(7, 1).numberValue(), 1.0);
    EXPECT_EQ(dst.cellValue(8, 3).plainText(), QStringLiteral("w"));
    // Row 9 comes from source row 4, which starts no horizontal range, so C9 is empty.
    EXPECT_TRUE(dst.cellValue(9, 3).isEmpty());
    EXPECT_EQ(dst.cellValue(6, 4).plainText(), QStringLiteral("w"));
}

TEST(Worksheet, RowsWithValuesCountRowsCoveredByMerges)
{
    // A one-column range adds the rows below its master; a wider one adds its master's row too.
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    s.setCellValue(1, 1, text("a"));
    (void)s.merge(*MergedRange::parse(u"A1:A3"));
    s.setCellValue(3, 2, text("b"));
    s.setCellValue(4, 2, text("c"));
    (void)s.merge(*MergedRange::parse(u"B5:C6"));
    s.setCellValue(8, 1, CellValue()); // an empty cell is no value
    s.setCellValue(9, 4, text("d"));
    (void)s.merge(*MergedRange::parse(u"E11:E13"));
    // Rows 1–3 from A1:A3, 3 and 4 from B3 and B4, 5 and 6 from B5:C6 even with no master value, 9
    // from D9, and 12–13 but not 11 from E11:E13; row 8 holds only an empty value.
    EXPECT_EQ(s.rowsWithValues(), (QList<int>{1, 2, 3, 4, 5, 6, 9, 12, 13}));
}
