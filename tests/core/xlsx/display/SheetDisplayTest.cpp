// What the workbook preview shows of a sheet: displayed text under number formats, the look of
// cells (fonts, colours, fills, alignment, wrapping, borders), merged ranges as spans, the
// grid's size and pixel sizes, in-cell pictures, and the sheets of a loaded workbook.
#include "core/TestEnvironment.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/display/PreviewWorkbook.h"
#include "core/xlsx/display/SheetDisplay.h"
#include "core/xlsx/display/SheetPreviewModel.h"
#include "core/xlsx/model/Workbook.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <gtest/gtest.h>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;

namespace {

// A workbook with one sheet "数据" to which a test adds styled cells.
struct SheetFixture {
    Workbook workbook;
    // Points into `workbook`, so it stays valid only while the workbook is neither destroyed nor
    // moved from.
    Worksheet *sheet = nullptr;

    SheetFixture() { sheet = *workbook.addSheet(CellValue::text(u"数据"_s)); }

    // The index of a cell format made from the default one changed by `change`.
    int style(const std::function<void(CellStyle &)> &change)
    {
        // Starts from format 0 so that each case differs from the default only in the fields it
        // changes; the index that indexOf returns is what put() stores on the cell.
        CellStyle s = workbook.styles().style(0);
        change(s);
        return workbook.styles().indexOf(s);
    }
    void put(int row, int column, const CellValue &value, int format = 0)
    {
        // The value and the format are set separately; format 0 is the workbook's default format.
        sheet->setCellValue(row, column, value);
        sheet->setCellStyle(row, column, format);
    }
    // Built anew on each call, so a test calls it only after all its cells, styles and merges are
    // set.
    SheetDisplay display() const { return SheetDisplay(workbook, *sheet); }
};

StyleColor rgb(quint32 argb)
{
    // ARGB packed as 0xAARRGGBB; index and tint are unused for this kind.
    return StyleColor{StyleColor::Kind::Rgb, argb, 0, 0.0};
}

StyleColor theme(int index, double tint = 0.0)
{
    return StyleColor{StyleColor::Kind::Theme, 0, index, tint};
}

StyleColor indexed(int index)
{
    return StyleColor{StyleColor::Kind::Indexed, 0, index, 0.0};
}

// `present` marks the side as given; without it the style and colour would not describe a drawn
// side.
StyleBorderSide side(const char *style, StyleColor color = {})
{
    StyleBorderSide s;
    s.style = QString::fromLatin1(style);
    s.color = color;
    s.present = true;
    return s;
}

QString corpusFile(const char *name)
{
    return QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx/") + QString::fromUtf8(name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or absent file gives an empty array, which the corpus tests treat as a missing
    // corpus and skip.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- displayed text

struct FormatCase {
    const char *name;
    CellValue value;
    QString code;  // number format code
    // With an id of 0 or more, both the id and its code from the built-in table are set.
    int builtinId; // or a built-in format id (-1 = use the code)
    QString expected;
};

TEST(SheetDisplay, ShowsValuesUnderTheirNumberFormats)
{
    const double newYear2024 = 45292; // 2024-01-01
    // Worked cases: a number under a date format drops its time of day; 9.25 / 24 of a day is
    // 9:15; 40 days after 2024-01-01 is February 10; a negative amount puts the minus before ¥; a
    // formula is shown by its cached result.
    const FormatCase cases[] = {
        {"whole number", CellValue::number(1234.567), u"0"_s, -1, u"1235"_s},
        {"two decimals", CellValue::number(1234.567), u"0.00"_s, -1, u"1234.57"_s},
        {"thousands", CellValue::number(1234567.891), u"#,##0"_s, -1, u"1,234,568"_s},
        {"negative thousands", CellValue::number(-1234.6), u"#,##0"_s, -1, u"-1,235"_s},
        {"percent", CellValue::number(0.256), u"0%"_s, -1, u"26%"_s},
        {"percent over 100", CellValue::number(1.5), u"0%"_s, -1, u"150%"_s},
        {"yuan", CellValue::number(1234.5), u"¥#,##0.00"_s, -1, u"¥1,234.50"_s},
        {"negative yuan", CellValue::number(-1234.5), u"¥#,##0.00"_s, -1, u"-¥1,234.50"_s},
        {"date cell, iso", CellValue::date(newYear2024), u"yyyy-mm-dd"_s, -1, u"2024-01-01"_s},
        {"number cell under a date format", CellValue::number(newYear2024 + 0.5), u"yyyy-mm-dd"_s, -1, u"2024-01-01"_s},
        {"time of day", CellValue::number(0.75), u"h:mm"_s, -1, u"18:00"_s},
        {"time of a date-time", CellValue::date(newYear2024 + 9.25 / 24), u"h:mm"_s, -1, u"9:15"_s},
        {"short us date", CellValue::date(newYear2024 + 40), u"m/d/yy"_s, -1, u"2/10/24"_s},
        {"built-in date format 14", CellValue::date(newYear2024 + 40), QString(), 14, u"2024/2/10"_s},
        {"built-in thousands 3", CellValue::number(9876.4), QString(), 3, u"9,876"_s},
        {"text stays text under a number format", CellValue::text(u"abc"_s), u"0.00"_s, -1, u"abc"_s},
        {"general keeps the short form", CellValue::number(0.1 + 0.2), u"General"_s, -1, u"0.3"_s},
        {"formula shows its cached result", CellValue::formula(u"PI()"_s, CellValue::number(3.14159)), u"0.00"_s, -1,
         u"3.14"_s},
        {"boolean", CellValue::boolean(true), u"General"_s, -1, u"TRUE"_s},
        {"error", CellValue::error(u"#N/A"_s), u"0.00"_s, -1, u"#N/A"_s},
    };
    SheetFixture f;
    int row = 1;
    for (const FormatCase &c : cases) {
        const int format = f.style([&](CellStyle &s) {
            // The id and the code are set together from NumberFormat::builtinCode, so they always
            // agree.
            if (c.builtinId >= 0) {
                s.numberFormatId = c.builtinId;
                s.numberFormat = NumberFormat::builtinCode(c.builtinId);
            } else {
                s.numberFormat = c.code;
            }
        });
        // One row per case in column B, so the second loop can find each case by counting rows
        // again.
        f.put(row++, 2, c.value, format);
    }
    const SheetDisplay display = f.display();
    row = 1;
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(display.text(row++, 2), c.expected);
    }
}

TEST(SheetDisplay, DatesOfThe1904SystemCountFrom1904)
{
    SheetFixture f;
    f.workbook.setDate1904(true);
    // Serial 0 is the first day of the 1904 system.
    f.put(1, 1, CellValue::date(0), f.style([](CellStyle &s) { s.numberFormat = u"yyyy-mm-dd"_s; }));
    EXPECT_EQ(f.display().text(1, 1), u"1904-01-01"_s);
}

TEST(SheetDisplay, EmptyAndMissingCellsShowNothing)
{
    SheetFixture f;
    f.put(1, 1, CellValue(), f.style([](CellStyle &s) { s.numberFormat = u"0.00"_s; }));
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.text(1, 1), QString());
    // Row 50, column 7 was never set, and a missing cell shows nothing rather than failing.
    EXPECT_EQ(display.text(50, 7), QString());
}

// ---- in-cell pictures

TEST(SheetDisplay, CellsShowingAnInCellPictureShowTheNotice)
{
    SheetFixture f;
    const QString dispimg = u"=DISPIMG(\"ID_4F2A\",1)"_s;
    // A DISPIMG formula shows the notice whether its cached text result is present or, as in the
    // next row, missing.
    f.put(1, 1, CellValue::formula(u"_xlfn.DISPIMG(\"ID_4F2A\",1)"_s, CellValue::text(dispimg)));
    f.put(2, 1, CellValue::formula(u"_xlfn.DISPIMG(\"ID_4F2A\",1)"_s)); // no cached result
    // An ordinary formula with a text result shows that result, so only DISPIMG formulas are
    // replaced.
    f.put(3, 1, CellValue::formula(u"A9&\"x\""_s, CellValue::text(u"x"_s)));
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.text(1, 1), u"暂不支持预览单元格图片"_s);
    EXPECT_EQ(display.text(2, 1), u"暂不支持预览单元格图片"_s);
    EXPECT_EQ(display.text(3, 1), u"x"_s);
}

TEST(SheetDisplay, InCellPicturesOfARealWorkbookShowTheNotice)
{
    const QByteArray bytes = readAll(corpusFile("sheetjs_wps_image.xlsx"));
    if (bytes.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    auto loaded = PreviewWorkbook::load(bytes);
    ASSERT_TRUE(loaded) << loaded.error().message.toStdString();
    // sheet(0) gives a pointer to the display; it is dereferenced here because the test needs the
    // sheet to be there.
    const SheetDisplay &display = *(*loaded)->sheet(0);
    int notices = 0;
    // Display rows and columns are numbered from 1 and the last one is included.
    for (int r = 1; r <= display.rowCount(); ++r) {
        for (int c = 1; c <= display.columnCount(); ++c) {
            const QString text = display.text(r, c);
            EXPECT_FALSE(text.contains(u"DISPIMG"_s)) << r << "," << c;
            // The bool adds 1 for each cell that shows the notice.
            notices += text == SheetDisplay::pictureText();
        }
    }
    EXPECT_GE(notices, 1);
    EXPECT_EQ(display.text(15, 7), SheetDisplay::pictureText()); // G15 holds the first picture
}

// ---- looks

TEST(SheetDisplay, FontsFollowTheCellFormat)
{
    SheetFixture f;
    f.put(1, 1, CellValue::text(u"标题"_s), f.style([](CellStyle &s) {
        s.font.name = u"黑体"_s;
        s.font.size = 16;
        s.font.bold = true;
        s.font.italic = true;
        s.font.underline = u"single"_s;
        s.font.strike = true;
    }));
    f.put(2, 1, CellValue::text(u"正文"_s)); // default format: the workbook's default font
    const SheetDisplay display = f.display();
    const QFont title = display.look(1, 1).font;
    EXPECT_EQ(title.families().value(0), u"黑体"_s);
    // The size in points becomes the same number of pixels: 16 gives pixelSize 16.
    EXPECT_EQ(title.pixelSize(), 16);
    EXPECT_TRUE(title.bold());
    EXPECT_TRUE(title.italic());
    EXPECT_TRUE(title.underline());
    EXPECT_TRUE(title.strikeOut());
    const QFont body = display.look(2, 1).font;
    // The default format takes the workbook's default font, 宋体 at 11.
    EXPECT_EQ(body.families().value(0), u"宋体"_s);
    EXPECT_EQ(body.pixelSize(), 11);
    EXPECT_FALSE(body.bold());
    EXPECT_FALSE(body.underline());
}

struct ColorCase {
    const char *name;
    StyleColor color;
    QColor expected;
};

TEST(SheetDisplay, ColoursResolveRgbThemeTintsAndThePalette)
{
    // The tint works on lightness: white's lightness 1 halved by -0.5 gives grey 80; accent 112233
    // has lightness about 0.133, and +0.5 moves it halfway to 1, about 0.567, giving about 59 90
    // C8. Index 9 is missing from this theme, so it falls back to the default 70AD47; index 3
    // exists in the workbook's palette, while index 10 lies beyond its four entries and comes from
    // the legacy one.
    const ColorCase cases[] = {
        {"argb", rgb(0xFFC00000), QColor(0xC0, 0x00, 0x00)},
        {"argb with zero alpha is still opaque", rgb(0x000070C0), QColor(0x00, 0x70, 0xC0)},
        {"theme accent 1 of the workbook's theme", theme(4), QColor(0x11, 0x22, 0x33)},
        {"theme 1 is dark 1", theme(1), QColor(0x10, 0x10, 0x10)},
        {"theme 0 is light 1, darkened by a tint", theme(0, -0.5), QColor(0x80, 0x80, 0x80)},
        {"theme slot the theme lacks keeps the default", theme(9), QColor(0x70, 0xAD, 0x47)},
        {"lightening tint", theme(4, 0.5), QColor(0x59, 0x90, 0xC8)},
        {"indexed from the legacy palette", indexed(10), QColor(0xFF, 0x00, 0x00)},
        {"indexed replaced by the workbook's palette", indexed(3), QColor(0xAB, 0xCD, 0xEF)},
        {"automatic text", StyleColor{StyleColor::Kind::Auto}, QColor(Qt::black)},
    };
    SheetFixture f;
    auto themePart = std::make_shared<CarriedPart>();
    // dk1 is given as a system colour, so its lastClr 101010 is the one used; lt1 and accent1 are
    // plain RGB.
    themePart->bytes = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
                       "<a:clrScheme name=\"t\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"101010\"/></a:dk1>"
                       "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:accent1><a:srgbClr val=\"112233\"/></a:accent1>"
                       "</a:clrScheme></a:themeElements></a:theme>";
    f.workbook.setTheme(themePart);
    // Four entries, so indexes 0 to 3 are replaced; index 3 is FFABCDEF.
    f.workbook.styles().colorsXml = "<colors><indexedColors><rgbColor rgb=\"FF000000\"/><rgbColor rgb=\"FFFFFFFF\"/>"
                                    "<rgbColor rgb=\"FFFF0000\"/><rgbColor rgb=\"FFABCDEF\"/></indexedColors></colors>";
    int row = 1;
    for (const ColorCase &c : cases)
        f.put(row++, 1, CellValue::text(u"x"_s), f.style([&](CellStyle &s) { s.font.color = c.color; }));
    const SheetDisplay display = f.display();
    row = 1;
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QColor got = display.look(row++, 1).textColor;
        // Tints are computed in floating point: a channel may round either way.
        EXPECT_LE(std::abs(got.red() - c.expected.red()), 1) << got.name().toStdString();
        EXPECT_LE(std::abs(got.green() - c.expected.green()), 1) << got.name().toStdString();
        EXPECT_LE(std::abs(got.blue() - c.expected.blue()), 1) << got.name().toStdString();
    }
}

TEST(SheetDisplay, NumberFormatSectionsColourTheirNumbers)
{
    struct Case {
        const char *name;
        double value;
        QString code;
        QColor expected;
    };
    // The font colour 336699 shows wherever a section names no colour. [Color10] does not use
    // indexed numbering (indexed 10 is red above, while [Color10] is 008000); "[Red]" in quotes is
    // literal text; with a condition such as [>100] after it, the [Red] is not applied.
    const Case cases[] = {
        {"negative section in red", -5, u"0;[Red]-0"_s, QColor(Qt::red)},
        {"positive keeps the font colour", 5, u"0;[Red]-0"_s, QColor(0x33, 0x66, 0x99)},
        {"zero takes the first section of two", 0, u"0;[Red]-0"_s, QColor(0x33, 0x66, 0x99)},
        {"built-in money with red negatives", -12.5, NumberFormat::builtinCode(8), QColor(Qt::red)},
        {"one section colours every number", -1, u"[Blue]0.00"_s, QColor(Qt::blue)},
        {"zero section", 0, u"0;-0;[Green]\"零\""_s, QColor(Qt::green)},
        {"palette colour", 3, u"[Color10]0"_s, QColor(0x00, 0x80, 0x00)},
        {"brackets in quotes are text", -3, u"0;\"[Red]\"0"_s, QColor(0x33, 0x66, 0x99)},
        {"conditions keep the font colour", 150, u"[Red][>100]0;0"_s, QColor(0x33, 0x66, 0x99)},
    };
    SheetFixture f;
    int row = 1;
    for (const Case &c : cases) {
        f.put(row++, 1, CellValue::number(c.value), f.style([&](CellStyle &s) {
            s.numberFormat = c.code;
            s.font.color = rgb(0xFF336699);
        }));
    }
    const SheetDisplay display = f.display();
    row = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing name() compares RGB only, so alpha differences do not fail the case.
        EXPECT_EQ(display.look(row++, 1).textColor.name(), c.expected.name());
    }
}

TEST(SheetDisplay, FillsAreSolidPatternedOrAbsent)
{
    SheetFixture f;
    f.put(1, 1, CellValue::text(u"a"_s), f.style([](CellStyle &s) {
        s.fill.patternType = u"solid"_s;
        s.fill.foreground = rgb(0xFFFFFF00);
        // For a solid fill only the foreground is drawn; indexed 64 as background does not change
        // that.
        s.fill.background = indexed(64);
    }));
    f.put(2, 1, CellValue::text(u"b"_s), f.style([](CellStyle &s) {
        // With pattern none the foreground colour is ignored and the cell has no fill.
        s.fill.patternType = u"none"_s;
        s.fill.foreground = rgb(0xFFFF0000);
    }));
    f.put(3, 1, CellValue::text(u"c"_s), f.style([](CellStyle &s) {
        s.fill.patternType = u"gray125"_s;
        s.fill.foreground = rgb(0xFF0000FF);
        s.fill.background = rgb(0xFFFFFFFF);
    }));
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.look(1, 1).fill, QColor(Qt::yellow));
    EXPECT_EQ(display.look(1, 1).fillPattern, Qt::SolidPattern);
    EXPECT_FALSE(display.look(2, 1).fill.isValid());
    // For a patterned fill the foreground is the pattern colour and the background shows through
    // it as patternBackground.
    EXPECT_EQ(display.look(3, 1).fill, QColor(Qt::blue));
    EXPECT_NE(display.look(3, 1).fillPattern, Qt::SolidPattern);
    EXPECT_EQ(display.look(3, 1).patternBackground, QColor(Qt::white));
    EXPECT_FALSE(display.look(9, 9).fill.isValid()); // a cell that is not there
}

TEST(SheetDisplay, RowAndColumnFormatsApplyToCellsThatAreNotThere)
{
    SheetFixture f;
    const int yellow = f.style([](CellStyle &s) {
        s.fill.patternType = u"solid"_s;
        s.fill.foreground = rgb(0xFFFFFF00);
    });
    // The row format covers every cell of row 3, including ones that hold no value, such as column
    // 15.
    f.sheet->setRowStyle(3, yellow);
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.look(3, 15).fill, QColor(Qt::yellow));
    EXPECT_FALSE(display.look(4, 15).fill.isValid());
}

struct AlignCase {
    const char *name;
    CellValue value;
    QString horizontal;
    QString vertical;
    Qt::Alignment expected;
};

TEST(SheetDisplay, AlignmentFollowsTheFormatOrTheValue)
{
    // Without a horizontal setting, the value's type decides: numbers, dates and formula results
    // that are numbers go right, text left and booleans centre. The vertical default is bottom,
    // and centerContinuous is drawn as plain centring.
    const AlignCase cases[] = {
        {"general number goes right", CellValue::number(5), QString(), QString(), Qt::AlignRight | Qt::AlignBottom},
        {"general date goes right", CellValue::date(45292), QString(), QString(), Qt::AlignRight | Qt::AlignBottom},
        {"general text goes left", CellValue::text(u"t"_s), QString(), QString(), Qt::AlignLeft | Qt::AlignBottom},
        {"general boolean is centred", CellValue::boolean(false), QString(), QString(),
         Qt::AlignHCenter | Qt::AlignBottom},
        {"general formula follows its result", CellValue::formula(u"1+1"_s, CellValue::number(2)), QString(), QString(),
         Qt::AlignRight | Qt::AlignBottom},
        {"centred, middle", CellValue::number(5), u"center"_s, u"center"_s, Qt::AlignHCenter | Qt::AlignVCenter},
        {"left number, top", CellValue::number(5), u"left"_s, u"top"_s, Qt::AlignLeft | Qt::AlignTop},
        {"right text", CellValue::text(u"t"_s), u"right"_s, QString(), Qt::AlignRight | Qt::AlignBottom},
        {"centre across selection", CellValue::text(u"t"_s), u"centerContinuous"_s, QString(),
         Qt::AlignHCenter | Qt::AlignBottom},
    };
    SheetFixture f;
    int row = 1;
    for (const AlignCase &c : cases) {
        f.put(row++, 1, c.value, f.style([&](CellStyle &s) {
            s.alignment.horizontal = c.horizontal;
            s.alignment.vertical = c.vertical;
        }));
    }
    const SheetDisplay display = f.display();
    row = 1;
    for (const AlignCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(display.look(row++, 1).alignment, c.expected);
    }
}

TEST(SheetDisplay, WrappingAndIndentComeFromTheFormat)
{
    SheetFixture f;
    f.put(1, 1, CellValue::text(u"很长的一段文字"_s), f.style([](CellStyle &s) { s.alignment.wrapText = true; }));
    f.put(1, 2, CellValue::text(u"缩进"_s), f.style([](CellStyle &s) {
        s.alignment.horizontal = u"left"_s;
        s.alignment.indent = 2;
    }));
    const SheetDisplay display = f.display();
    EXPECT_TRUE(display.look(1, 1).wrap);
    // No indent is set, so the indent is 0.
    EXPECT_EQ(display.look(1, 1).indent, 0);
    EXPECT_FALSE(display.look(1, 2).wrap);
    // Only a positive indent is required, so the pixels per indent level are not fixed by this
    // test.
    EXPECT_GT(display.look(1, 2).indent, 0);
}

TEST(SheetDisplay, BorderStylesBecomeLinesOfTheirWidthAndPattern)
{
    struct Case {
        const char *style;
        int width;
        Qt::PenStyle pen;
        bool doubled;
    };
    // Widths 1, 2 and 3 stand for thin, medium and thick lines; a double line counts as width 3
    // and is flagged doubled; none has width 0, so its pen and colour are not checked.
    const Case cases[] = {
        {"thin", 1, Qt::SolidLine, false},
        {"hair", 1, Qt::DotLine, false},
        {"dotted", 1, Qt::DotLine, false},
        {"dashed", 1, Qt::DashLine, false},
        {"medium", 2, Qt::SolidLine, false},
        {"mediumDashed", 2, Qt::DashLine, false},
        {"dashDotDot", 1, Qt::DashDotDotLine, false},
        {"thick", 3, Qt::SolidLine, false},
        {"double", 3, Qt::SolidLine, true},
        {"none", 0, Qt::SolidLine, false},
    };
    SheetFixture f;
    int row = 1;
    for (const Case &c : cases) {
        // Each case on its own row, with empty rows between so that no neighbour interferes.
        f.put(row, 1, CellValue::text(u"x"_s),
              f.style([&](CellStyle &s) { s.border.top = side(c.style, rgb(0xFF00B050)); }));
        // Skipping a row keeps each case's top edge from meeting the cell above or below.
        row += 2;
    }
    const SheetDisplay display = f.display();
    row = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const BorderLine top = display.look(row, 1).top;
        EXPECT_EQ(top.width, c.width);
        if (c.width > 0) {
            EXPECT_EQ(top.pen, c.pen);
            EXPECT_EQ(top.doubled, c.doubled);
            EXPECT_EQ(top.color, QColor(0x00, 0xB0, 0x50));
        }
        row += 2;
    }
}

TEST(SheetDisplay, SharedEdgesTakeTheStrongerSideOfTheTwoCells)
{
    SheetFixture f;
    // B2's left side is drawn as A2's right edge; A2's bottom meets A3's top.
    f.put(2, 1, CellValue::text(u"a"_s), f.style([](CellStyle &s) { s.border.bottom = side("thick"); }));
    f.put(2, 2, CellValue::text(u"b"_s), f.style([](CellStyle &s) { s.border.left = side("thin", rgb(0xFFFF0000)); }));
    f.put(3, 1, CellValue::text(u"c"_s), f.style([](CellStyle &s) { s.border.top = side("thin"); }));
    f.put(3, 3, CellValue::text(u"d"_s), f.style([](CellStyle &s) { s.border.right = side("medium"); }));
    const SheetDisplay display = f.display();
    // A2 has no right side of its own, so the shared edge takes B2's thin red left side.
    EXPECT_EQ(display.look(2, 1).right.width, 1);
    EXPECT_EQ(display.look(2, 1).right.color, QColor(Qt::red));
    // The thick bottom of A2 beats the thin top of A3 on their shared edge.
    EXPECT_EQ(display.look(2, 1).bottom.width, 3);
    EXPECT_EQ(display.look(3, 3).right.width, 2);
    // B3 holds no cell and C3 sets only its right side, so the edge between them stays empty.
    EXPECT_TRUE(display.look(3, 2).right.isNone());
    // A1's bottom is A2's top, which nobody set.
    EXPECT_TRUE(display.look(1, 1).bottom.isNone());
}

// ---- merged ranges

TEST(SheetDisplay, MergedRangesAreSpansDrawnFromTheirTopLeftCell)
{
    SheetFixture f;
    const int master = f.style([](CellStyle &s) {
        s.alignment.horizontal = u"center"_s;
        s.border.left = side("thin");
    });
    f.put(1, 1, CellValue::text(u"合并标题"_s), master);
    // C1 lies under the merge; its medium right side becomes the range's right edge.
    f.put(1, 3, CellValue::text(u"盖住的"_s), f.style([](CellStyle &s) { s.border.right = side("medium"); }));
    // A2 holds no value, yet its thick bottom becomes the range's bottom edge.
    f.put(2, 1, CellValue(), f.style([](CellStyle &s) { s.border.bottom = side("thick"); }));
    // parse gives an optional that is dereferenced here because these texts are valid references.
    f.sheet->setMergedRanges({*MergedRange::parse(u"A1:C2"), *MergedRange::parse(u"E5:E9")});
    const SheetDisplay display = f.display();

    ASSERT_EQ(display.spans().size(), 2);
    EXPECT_EQ(display.spans()[0], *MergedRange::parse(u"A1:C2"));
    // spanAt gives the whole range for any cell inside it, C2 here, and an empty optional outside.
    EXPECT_EQ(display.spanAt(2, 3), MergedRange::parse(u"A1:C2"));
    EXPECT_EQ(display.spanAt(7, 5), MergedRange::parse(u"E5:E9"));
    EXPECT_FALSE(display.spanAt(3, 1));
    EXPECT_FALSE(display.spanAt(1, 4));

    EXPECT_EQ(display.text(1, 1), u"合并标题"_s);
    EXPECT_EQ(display.text(1, 3), QString()); // covered: its own value is not shown
    const CellLook look = display.look(1, 1);
    EXPECT_EQ(look.alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(look.left.width, 1);
    EXPECT_EQ(look.right.width, 2);  // from the range's right column
    EXPECT_EQ(look.bottom.width, 3); // from the range's bottom row
    // Covered cells take the look of the top-left cell, so the range is drawn as one.
    EXPECT_EQ(display.look(2, 2).alignment, look.alignment);
}

TEST(SheetDisplay, ManyMergedRangesAreFoundQuickly)
{
    SheetFixture f;
    QList<MergedRange> ranges;
    // 2000 two-row ranges over columns A:B fill rows 1 to 4000; each starts on an odd row.
    for (int r = 1; r <= 4000; r += 2)
        ranges.append(MergedRange{{r, 1}, {r + 1, 2}});
    ranges.append(MergedRange{{3, 5}, {3000, 5}}); // one tall range among short ones
    f.sheet->setMergedRanges(ranges);
    const SheetDisplay display = f.display();
    // Row 2001 is odd, so it starts a range that covers rows 2001 and 2002.
    EXPECT_EQ(display.spanAt(2001, 2), (MergedRange{{2001, 1}, {2002, 2}}));
    EXPECT_EQ(display.spanAt(2002, 1), (MergedRange{{2001, 1}, {2002, 2}}));
    EXPECT_EQ(display.spanAt(2999, 5), (MergedRange{{3, 5}, {3000, 5}}));
    // Column C is covered by none of the ranges.
    EXPECT_FALSE(display.spanAt(2001, 3));
    // The tall range ends at row 3000.
    EXPECT_FALSE(display.spanAt(3001, 5));
    // No cell holds a value; the 4000 rows come from the merged ranges alone.
    EXPECT_EQ(display.rowCount(), 4000);
}

// ---- text running on over empty neighbours

TEST(SheetDisplay, TextRunsOnOverEmptyNeighboursLikeInASpreadsheet)
{
    using Overflow = SheetDisplay::Overflow;
    SheetFixture f;
    const int right = f.style([](CellStyle &s) { s.alignment.horizontal = u"right"_s; });
    const int centred = f.style([](CellStyle &s) { s.alignment.horizontal = u"center"_s; });
    const int wrapped = f.style([](CellStyle &s) { s.alignment.wrapText = true; });
    f.put(1, 2, CellValue::text(u"一个很长的标题"_s));        // general text: runs right
    f.put(1, 5, CellValue::text(u"靠右的长文字"_s), right);   // runs left
    f.put(2, 3, CellValue::text(u"居中"_s), centred);         // runs both ways
    f.put(3, 1, CellValue::number(123456789));                // numbers never run on
    f.put(4, 1, CellValue::text(u"折行的长文字"_s), wrapped); // nor wrapped text
    f.put(5, 1, CellValue::text(u"合并里的字"_s));
    f.sheet->setMergedRanges({MergedRange{{5, 1}, {5, 2}}}); // nor merged ranges
    f.put(6, 1, CellValue::text(u"远处的字"_s));
    f.put(7, 1, CellValue::formula(u"\"长\"&\"文字\""_s, CellValue::text(u"长文字"_s)));
    const SheetDisplay display = f.display();

    // An Overflow gives the column whose text runs in from the left and the column whose text runs
    // in from the right, 0 meaning none: C1 and D1 receive B1's text from the left and E1's
    // right-aligned text from the right.
    EXPECT_EQ(display.overflowInto(1, 3), (Overflow{2, 5}));
    EXPECT_EQ(display.overflowInto(1, 4), (Overflow{2, 5}));
    EXPECT_EQ(display.overflowInto(1, 6), (Overflow{0, 0})); // right of the right-aligned text
    EXPECT_EQ(display.overflowInto(1, 1), (Overflow{0, 0})); // left of the general text
    EXPECT_EQ(display.overflowInto(1, 2), (Overflow{0, 0})); // a cell with text receives nothing
    // Centred text in C2 runs both ways, so B2 receives it from the right and D2 from the left.
    EXPECT_EQ(display.overflowInto(2, 2), (Overflow{0, 3}));
    EXPECT_EQ(display.overflowInto(2, 4), (Overflow{3, 0}));
    EXPECT_EQ(display.overflowInto(3, 2), (Overflow{0, 0}));
    EXPECT_EQ(display.overflowInto(4, 2), (Overflow{0, 0}));
    EXPECT_EQ(display.overflowInto(5, 3), (Overflow{0, 0}));
    // Text runs on at most overflowReach columns past its own: from column 1 it reaches column 1 +
    // overflowReach and no further.
    EXPECT_EQ(display.overflowInto(6, 1 + SheetDisplay::overflowReach), (Overflow{1, 0}));
    EXPECT_EQ(display.overflowInto(6, 2 + SheetDisplay::overflowReach), (Overflow{0, 0}));
    EXPECT_EQ(display.overflowInto(7, 2), (Overflow{1, 0})); // a formula's text result runs on too
}

// ---- grid size and pixel sizes

TEST(SheetDisplay, GridHasAtLeast100RowsAnd20ColumnsAndAtMost999Columns)
{
    struct Case {
        const char *name;
        int row, column;
        int rows, columns;
    };
    // The grid grows with the used cells, never below 100 rows and 20 columns, and is cut at 999
    // columns.
    const Case cases[] = {
        {"small sheet", 3, 4, 100, 20},
        {"more rows", 150, 2, 150, 20},
        {"more columns", 1, 30, 100, 30},
        {"1,200 columns are cut to 999", 2, 1200, 100, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        f.put(c.row, c.column, CellValue::number(1));
        const SheetDisplay display = f.display();
        EXPECT_EQ(display.rowCount(), c.rows);
        EXPECT_EQ(display.columnCount(), c.columns);
    }
    SheetFixture empty;
    EXPECT_EQ(empty.display().rowCount(), 100);
    EXPECT_EQ(empty.display().columnCount(), 20);
}

TEST(SheetDisplay, MergedRangesBeyondColumn999AreCutOrDropped)
{
    SheetFixture f;
    // The first range is cut at column 999; the second starts at column 1000 and is dropped; the
    // third is cut to the single cell 999, which no longer makes a span; the last one sets the row
    // count to 130.
    f.sheet->setMergedRanges({MergedRange{{1, 990}, {2, 1005}}, MergedRange{{1, 1000}, {1, 1010}},
                              MergedRange{{4, 999}, {4, 1001}}, MergedRange{{120, 1}, {130, 1}}});
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.columnCount(), 999);
    EXPECT_EQ(display.rowCount(), 130);
    ASSERT_EQ(display.spans().size(), 2); // the second is dropped, the third becomes a single cell
    EXPECT_EQ(display.spans()[0], (MergedRange{{1, 990}, {2, 999}}));
    EXPECT_EQ(display.spans()[1], (MergedRange{{120, 1}, {130, 1}}));
}

TEST(SheetDisplay, ColumnsAreSixPixelsPerUnitAndRowsOnePixelPerPoint)
{
    SheetFixture f;
    f.sheet->setColumnWidth(2, 10.0);
    f.sheet->setColumnWidth(3, 13.38);
    f.sheet->setRowHeight(2, 30.0);
    f.sheet->setRowHeight(3, 13.5);
    f.put(2, 2, CellValue::number(1));
    const SheetDisplay display = f.display();
    // Column 1 has no width of its own and gets the default 80 pixels.
    EXPECT_EQ(display.columnWidth(1), 80);
    // 10 units at 6 pixels each give 60.
    EXPECT_EQ(display.columnWidth(2), 60);
    // 13.38 × 6 = 80.28, which rounds to 80, the same as the default, so column 3 is not listed
    // below.
    EXPECT_EQ(display.columnWidth(3), 80);
    EXPECT_EQ(display.rowHeight(1), 24);
    EXPECT_EQ(display.rowHeight(2), 30);
    // 13.5 points round to 14 pixels.
    EXPECT_EQ(display.rowHeight(3), 14);
    EXPECT_EQ(display.commonRowHeight(), 24);
    // Only rows whose height differs from the common one are listed, as (row, pixels).
    EXPECT_EQ(display.otherRowHeights(), (QList<std::pair<int, int>>{{2, 30}, {3, 14}}));
    EXPECT_EQ(display.otherColumnWidths(), (QList<std::pair<int, int>>{{2, 60}}));
}

TEST(SheetDisplay, TheMostCommonRowHeightIsTheDefaultOfTheGrid)
{
    SheetFixture f;
    for (int r = 1; r <= 300; ++r)
        f.sheet->setRowHeight(r, r == 7 ? 40.0 : 18.0);
    // The cells in rows 1 and 300 make the grid 300 rows tall, so 299 of them share 18 points.
    f.put(300, 1, CellValue::number(1));
    f.put(1, 1, CellValue::number(1));
    const SheetDisplay display = f.display();
    EXPECT_EQ(display.commonRowHeight(), 18);
    EXPECT_EQ(display.otherRowHeights(), (QList<std::pair<int, int>>{{7, 40}}));

    // When the common height is not the default one, rows without a height are listed too.
    SheetFixture g;
    // 60 rows of the minimum grid of 100 are 18 points high, so 18 is the common height and rows
    // 61 to 100, which keep the default 24, become the 40 listed ones.
    for (int r = 1; r <= 60; ++r)
        g.sheet->setRowHeight(r, 18.0);
    const SheetDisplay other = g.display();
    EXPECT_EQ(other.commonRowHeight(), 18);
    const auto listed = other.otherRowHeights();
    ASSERT_EQ(listed.size(), 40);
    EXPECT_EQ(listed.first(), (std::pair<int, int>{61, 24}));
    EXPECT_EQ(listed.last(), (std::pair<int, int>{100, 24}));
}

// ---- the loaded workbook and the model

TEST(PreviewWorkbook, ListsEverySheetInTabOrderHiddenOnesIncluded)
{
    SheetFixture f;
    f.put(1, 1, CellValue::text(u"第一"_s));
    Worksheet *hidden = *f.workbook.addSheet(CellValue::text(u"隐藏表"_s));
    hidden->setState(SheetState::Hidden);
    hidden->setCellValue(2, 2, CellValue::number(42));
    Worksheet *veryHidden = *f.workbook.addSheet(CellValue::text(u"深藏"_s));
    veryHidden->setState(SheetState::VeryHidden);
    // Saved and then loaded, so the sheet states go through the written package rather than the
    // in-memory model.
    Result<QByteArray> bytes = saveWorkbook(f.workbook);
    ASSERT_TRUE(bytes);

    auto loaded = PreviewWorkbook::load(*bytes);
    ASSERT_TRUE(loaded) << loaded.error().message.toStdString();
    const PreviewWorkbook &preview = **loaded;
    ASSERT_EQ(preview.sheetCount(), 3);
    EXPECT_EQ(preview.sheetName(0), u"数据"_s);
    EXPECT_EQ(preview.sheetName(1), u"隐藏表"_s);
    EXPECT_EQ(preview.sheetName(2), u"深藏"_s);
    EXPECT_EQ(preview.sheetState(1), SheetState::Hidden);
    EXPECT_EQ(preview.sheetState(2), SheetState::VeryHidden);
    // The number 42 under the default format shows as "42".
    EXPECT_EQ(preview.sheet(1)->text(2, 2), u"42"_s);
    // An index past the last sheet gives a null pointer rather than failing.
    EXPECT_EQ(preview.sheet(3), nullptr);
}

TEST(PreviewWorkbook, ASheetDisplayKeepsItsWorkbookAlive)
{
    SheetFixture f;
    f.put(1, 1, CellValue::text(u"留下"_s));
    // The preview that fromWorkbook returns is a temporary and is gone after this statement, yet
    // the display it handed out must still read the workbook.
    std::shared_ptr<const SheetDisplay> display = PreviewWorkbook::fromWorkbook(std::move(f.workbook))->sheet(0);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->text(1, 1), u"留下"_s);
}

TEST(PreviewWorkbook, RealWorkbookWithHiddenSheets)
{
    const QByteArray bytes = readAll(corpusFile("sheetjs_sheet_visibility.xlsx"));
    if (bytes.isEmpty())
        TOLVANE_SKIP_MISSING("corpus not available");
    auto loaded = PreviewWorkbook::load(bytes);
    ASSERT_TRUE(loaded) << loaded.error().message.toStdString();
    ASSERT_EQ((*loaded)->sheetCount(), 3);
    EXPECT_EQ((*loaded)->sheetName(1), u"Hidden"_s);
    EXPECT_EQ((*loaded)->sheetState(2), SheetState::VeryHidden);
}

TEST(PreviewWorkbook, BytesThatAreNoWorkbookFail)
{
    // The second input starts with a zip local file signature followed by garbage, so it fails
    // only once reading goes past the signature.
    for (const QByteArray &bytes : {QByteArray("not a workbook"), QByteArray("PK\x03\x04garbage")}) {
        auto loaded = PreviewWorkbook::load(bytes);
        EXPECT_FALSE(loaded);
        if (!loaded)
            EXPECT_FALSE(loaded.error().message.isEmpty());
    }
}

TEST(SheetPreviewModel, ReadsCellsOnDemandAndIsReadOnly)
{
    SheetFixture f;
    f.put(3, 2, CellValue::number(0.5), f.style([](CellStyle &s) {
        s.numberFormat = u"0%"_s;
        s.font.bold = true;
        s.fill.patternType = u"solid"_s;
        s.fill.foreground = rgb(0xFF00FF00);
    }));
    f.sheet->setColumnWidth(2, 20.0);
    auto preview = PreviewWorkbook::fromWorkbook(std::move(f.workbook));
    // The model numbers rows and columns from 0, so index(2, 1) is the cell at row 3, column 2 set
    // above.
    SheetPreviewModel model(preview->sheet(0));
    // An almost empty sheet still has the minimum grid of 100 rows and 20 columns.
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.columnCount(), 20);
    const QModelIndex cell = model.index(2, 1);
    EXPECT_EQ(model.data(cell).toString(), u"50%"_s);
    EXPECT_TRUE(model.data(cell, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(cell, SheetPreviewModel::LookRole).value<CellLook>().fill, QColor(Qt::green));
    // The number has no horizontal setting, so it goes right.
    EXPECT_EQ(model.data(cell, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_FALSE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(cell, u"改"_s));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"A"_s);
    // Columns are lettered from A for 0, so 27 gives AB; rows are shown numbered from 1.
    EXPECT_EQ(model.headerData(27, Qt::Horizontal).toString(), u"AB"_s);
    EXPECT_EQ(model.headerData(9, Qt::Vertical).toString(), u"10"_s);
    // Column index 1 is column 2, and its width of 20 units gives 120 pixels.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 120);

    // A model without a sheet still reports the minimum grid and empty cells.
    SheetPreviewModel empty(nullptr);
    EXPECT_EQ(empty.rowCount(), 100);
    EXPECT_EQ(empty.columnCount(), 20);
    EXPECT_EQ(empty.data(empty.index(0, 0)).toString(), QString());
}

} // namespace
