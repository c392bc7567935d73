/*
 * Tests that a worksheet stores its column settings as runs keyed by first column, each holding a
 * last column and a Column value. Helpers build a custom-width Column, print the runs as
 * "first-last:width" texts, and read the first sheet's XML out of a saved package. The tests cover
 * splitting and joining through setColumns, editing one column inside a run, reading and writing
 * <col> ranges through load and save, and copying a sheet into another workbook.
 */
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"
#include "core/xlsx/XlsxFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Sets customWidth as well as the width, so the result differs from a default Column, which clears
// a range instead of storing one.
Column width(double w)
{
    Column c;
    c.width = w;
    c.customWidth = true;
    return c;
}

// The runs as "first-last:width" texts.
QStringList runs(const Worksheet &sheet)
{
    QStringList out;
    for (const auto &[first, run] : sheet.columnRuns())
        out.append(QStringLiteral("%1-%2:%3")
                       .arg(first)
                       .arg(run.last)
                       .arg(run.column.width ? QString::number(*run.column.width) : QStringLiteral("-")));
    return out;
}

QByteArray sheetPart(const QByteArray &package)
{
    // Opens the saved zip and returns the raw bytes of the first worksheet part.
    return ZipArchive::read(package)->find(QStringLiteral("xl/worksheets/sheet1.xml"))->data;
}

} // namespace

// Columns are kept as runs: setting a range splits the runs it crosses, equal neighbours join,
// and a default format clears.
TEST(ColumnRuns, SettingRangesSplitsAndJoinsRuns)
{
    struct Step {
        int first, last;
        std::optional<double> w; // none: clear
    };
    // Each case starts from a fresh blank workbook. In "over two runs", 1-5 at 9 and 6-10 at 11
    // are crossed by 4-7 at 12, which trims them to 1-3 and 8-10. In "out of bounds is clipped",
    // -5 becomes 1 and 20000 becomes 16384, the last column.
    const struct {
        const char *what;
        QList<Step> steps;
        QStringList expected;
    } cases[] = {
        {"one range", {{1, 16384, 9}}, {"1-16384:9"}},
        {"inside a run", {{1, 10, 9}, {4, 6, 12}}, {"1-3:9", "4-6:12", "7-10:9"}},
        {"over two runs", {{1, 5, 9}, {6, 10, 11}, {4, 7, 12}}, {"1-3:9", "4-7:12", "8-10:11"}},
        {"equal neighbours join", {{1, 3, 9}, {7, 9, 9}, {4, 6, 9}}, {"1-9:9"}},
        {"join on the left only", {{1, 3, 9}, {4, 6, 9}, {7, 8, 10}}, {"1-6:9", "7-8:10"}},
        {"clear the middle", {{1, 10, 9}, {4, 6, std::nullopt}}, {"1-3:9", "7-10:9"}},
        {"clear all", {{2, 10, 9}, {1, 16384, std::nullopt}}, {}},
        {"at the last column", {{16380, 16384, 9}, {16384, 16384, 7}}, {"16380-16383:9", "16384-16384:7"}},
        {"out of bounds is clipped", {{-5, 2, 9}, {16383, 20000, 8}}, {"1-2:9", "16383-16384:8"}},
        {"repeated whole-sheet ranges", {{1, 16384, 9}, {1, 16384, 10}, {1, 16384, 9}}, {"1-16384:9"}},
    };
    for (const auto &c : cases) {
        Workbook workbook = makeBlankWorkbook();
        Worksheet &sheet = *workbook.sheetAt(0);
        for (const Step &s : c.steps)
            sheet.setColumns(s.first, s.last, s.w ? width(*s.w) : Column());
        EXPECT_EQ(runs(sheet), c.expected) << c.what;
    }
}

TEST(ColumnRuns, WidthAndStyleOfOneColumnInsideARun)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &sheet = *workbook.sheetAt(0);
    Column styled = width(9);
    // Style 0 is what keeps column 100 present after its width is cleared at the end.
    styled.style = 0;
    sheet.setColumns(1, 100, styled);
    EXPECT_EQ(sheet.columnWidth(50), 9.0);
    EXPECT_EQ(sheet.columnWidth(101), std::nullopt);
    // Giving one column of a run a new width splits the run in three, and setting it back to 9
    // later joins them again.
    sheet.setColumnWidth(50, 20);
    EXPECT_EQ(runs(sheet), (QStringList{"1-49:9", "50-50:20", "51-100:9"}));
    EXPECT_EQ(sheet.findColumn(50)->style, 0) << "the style stays when the width changes";
    sheet.setColumnWidth(50, 9);
    EXPECT_EQ(runs(sheet), (QStringList{"1-100:9"}));
    sheet.setColumnWidth(100, std::nullopt);
    EXPECT_EQ(sheet.columnWidth(100), std::nullopt);
    EXPECT_NE(sheet.findColumn(100), nullptr) << "the style alone keeps the column";
}

// <col min max> elements read as ranges (15,000 whole-sheet elements are 15,000 steps, not
// 245 million columns) and are written back as ranges, merged where equal.
TEST(ColumnRuns, ReadAndWrittenAsRanges)
{
    QByteArray cols = "<cols>";
    for (int i = 0; i < 15000; ++i)
        cols += "<col min=\"1\" max=\"16384\" width=\"" + QByteArray::number(8 + i % 3) + "\" customWidth=\"1\"/>";
    cols +=
        "<col min=\"3\" max=\"4\" width=\"20\" customWidth=\"1\"/><col min=\"5\" max=\"6\" width=\"20\" customWidth=\"1\"/>"
        "<col min=\"9\" max=\"9\" width=\"20\" customWidth=\"1\"/></cols>";
    const QByteArray bytes =
        test::oneSheet(cols + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    auto workbook = loadWorkbook(bytes);
    ASSERT_TRUE(workbook.has_value());
    const Worksheet &sheet = *workbook->sheetAt(0);
    EXPECT_EQ(runs(sheet), (QStringList{"1-2:10", "3-6:20", "7-8:10", "9-9:20", "10-16384:10"}));
    EXPECT_EQ(sheet.columnWidth(16384), 10.0);

    auto saved = saveWorkbook(*workbook);
    ASSERT_TRUE(saved.has_value());
    const QByteArray part = sheetPart(*saved);
    QStringList written;
    // Matches only elements whose attributes come in min, max, width order, so that order is part
    // of what is checked.
    static const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
    for (auto it = col.globalMatch(QString::fromUtf8(part)); it.hasNext();) {
        const auto m = it.next();
        written.append(m.captured(1) + u'-' + m.captured(2) + u':' + m.captured(3));
    }
    EXPECT_EQ(written, (QStringList{"1-2:10", "3-6:20", "7-8:10", "9-9:20", "10-16384:10"}));
    // Loading the saved bytes again must give the same runs as the first load.
    auto again = loadWorkbook(*saved);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(runs(*again->sheetAt(0)), runs(sheet));
}

// Copies keep the runs, with the styles mapped into the target workbook.
TEST(ColumnRuns, CopySheetKeepsRuns)
{
    Workbook source = makeBlankWorkbook();
    Worksheet &sheet = *source.sheetAt(0);
    sheet.setColumns(2, 16384, width(15));
    Workbook target = makeBlankWorkbook();
    auto copy = target.copySheet(sheet, CellValue::text(QStringLiteral("副本")), false);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(runs(**copy), (QStringList{"2-16384:15"}));
}
