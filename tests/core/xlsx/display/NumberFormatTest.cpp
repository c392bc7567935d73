/*
 * Table-driven checks of formatCellText, which turns a cell value and a number format code into
 * the text shown, and of NumberFormat's date-code test, serial conversions and built-in format
 * table. Cases cover sections, conditions, colours, scaling, dates and times, the 1904 system, the
 * [DBNum] Chinese numerals and fractions. Each loop streams the code (and the value) into a
 * failure, so a broken row is named.
 */
#include "core/xlsx/display/NumberFormat.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(FormatCellText, NumbersDatesAndTextUnderFormatCodes)
{
    struct Case {
        CellValue value;
        const char *code;
        const char *expected;
    };
    // Worked cases: 0.1 + 0.2 reads as 0.3 under General; a trailing comma in "#,##0," divides by
    // a thousand, so 1500 becomes 1.5 and rounds to 2K; "[h]:mm" counts whole hours past a day,
    // 1.5 days giving 36:00; serial 60 is the 1900 leap day that does not exist; text ignores a
    // number code but takes a fourth section with @; a formula is formatted by its cached result,
    // and an empty value gives "".
    const QList<Case> cases = {
        {CellValue::number(12), "General", "12"},
        {CellValue::number(0.1 + 0.2), "General", "0.3"},
        {CellValue::number(-3.5), "General", "-3.5"},
        {CellValue::number(123456789012.0), "General", "1.23457E+11"},
        {CellValue::number(1234.5), "0", "1235"},
        {CellValue::number(1234.5), "0.00", "1234.50"},
        {CellValue::number(1234567.891), "#,##0.00", "1,234,567.89"},
        {CellValue::number(-1234), "#,##0;(#,##0)", "(1,234)"},
        {CellValue::number(0), "0.00;-0.00;\"零\"", "零"},
        {CellValue::number(0.256), "0.0%", "25.6%"},
        {CellValue::number(1234.5), "¥#,##0.00", "¥1,234.50"},
        {CellValue::number(1234.5), "[$$-409]#,##0.00", "$1,234.50"},
        {CellValue::number(12345), "0.00E+00", "1.23E+04"},
        {CellValue::number(7), "000", "007"},
        {CellValue::number(1.5), "# ?/?", "1 1/2"},
        {CellValue::number(150), "[>100]\"大\";\"小\"", "大"},
        {CellValue::number(5), "[Red]0.0", "5.0"},
        {CellValue::number(1500), "#,##0,\"K\"", "2K"},
        {CellValue::date(45292), "yyyy/m/d", "2024/1/1"},
        {CellValue::date(45292), "yyyy\"年\"m\"月\"d\"日\"", "2024年1月1日"},
        {CellValue::date(45292.75), "yyyy-mm-dd hh:mm:ss", "2024-01-01 18:00:00"},
        {CellValue::date(45292.75), "h:mm AM/PM", "6:00 PM"},
        {CellValue::date(45292.25), "上午/下午h\"时\"mm\"分\"", "上午6时00分"},
        {CellValue::date(45292), "dddd, mmmm d", "Monday, January 1"},
        {CellValue::date(45292), "aaaa", "星期一"},
        {CellValue::number(1.5), "[h]:mm", "36:00"},
        {CellValue::number(60), "yyyy-mm-dd", "1900-02-29"},
        {CellValue::text(QStringLiteral("abc")), "0.00", "abc"},
        {CellValue::text(QStringLiteral("abc")), "0;-0;0;\"<\"@\">\"", "<abc>"},
        {CellValue::boolean(true), "General", "TRUE"},
        {CellValue::error(QStringLiteral("#N/A")), "0.00", "#N/A"},
        {CellValue::formula(QStringLiteral("A1*2"), CellValue::number(0.5)), "0%", "50%"},
        {CellValue(), "0.00", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatCellText(c.value, QString::fromUtf8(c.code)), QString::fromUtf8(c.expected)) << c.code;
}

TEST(FormatCellText, The1904DateSystemShiftsTheCalendar)
{
    // Serial 0 of the 1904 system is 1904-01-01; the same serial differs by 1462 days.
    EXPECT_EQ(formatCellText(CellValue::date(0), QStringLiteral("yyyy-mm-dd"), true), QStringLiteral("1904-01-01"));
    // 45292 is 2024-01-01 in the 1900 system; taking away the 1462-day offset and passing true for
    // the 1904 system lands on the same date.
    EXPECT_EQ(formatCellText(CellValue::date(45292 - 1462), QStringLiteral("yyyy-mm-dd"), true),
              QStringLiteral("2024-01-01"));
}

TEST(NumberFormat, DateCodesAndSerials)
{
    struct Case {
        const char *code;
        bool date;
    };
    // A "d" inside quotes is literal text and does not make the code a date, while a [$-804]
    // locale prefix does not stop one.
    const QList<Case> cases = {{"General", false},
                               {"0.00", false},
                               {"yyyy-mm-dd", true},
                               {"h:mm", true},
                               {"[h]:mm:ss", true},
                               {"\"d\"0", false},
                               {"[Red]0.00", false},
                               {"m/d/yy", true},
                               {"#,##0 \"天\"", false},
                               {"@", false},
                               {"[$-804]yyyy\"年\"m\"月\"", true}};
    for (const Case &c : cases)
        EXPECT_EQ(NumberFormat::isDateCode(QString::fromUtf8(c.code)), c.date) << c.code;
    EXPECT_EQ(NumberFormat::toSerial(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 45292.0);
    // Serials count from 1 on 1900-01-01, so 2024-01-01 maps to 45292.
    EXPECT_EQ(NumberFormat::toSerial(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 1.0);
    // The fractional part is the time of day: .5 is noon.
    EXPECT_EQ(NumberFormat::fromSerial(45292.5).toString(Qt::ISODate), QStringLiteral("2024-01-01T12:00:00"));
    EXPECT_EQ(NumberFormat::builtinCode(14), QStringLiteral("yyyy/m/d"));
    EXPECT_EQ(NumberFormat::builtinId(QStringLiteral("0.00%")), 10);
}

TEST(FormatCellText, ChineseNumerals)
{
    // The digits a spreadsheet set to Chinese shows under [DBNum1] (一二三 with 十百千万亿),
    // [DBNum2] (the financial forms 壹贰叁 with 拾佰仟) and [DBNum3] (full-width digits with
    // units). Under General, [DBNum1] writes 10-19 as 十 … 十九; a digit placeholder keeps the 一.
    // A gap of zeros inside a number reads as one 零, zeros at the end read as nothing, and
    // digits after the decimal point are read one by one.
    struct Case {
        double value;
        const char *code;
        const char *expected;
    };
    // Worked cases beyond the rules above: 1000010 reads 一百万零一十, the 零 standing for the gap and
    // the tens keeping their 一 after it; 0 is 〇 under [DBNum1] but 零 under [DBNum2]; the locale
    // tag may come before or after [DBNum]; "[DBNum1]" alone acts as General; 12.5 under "0.00"
    // keeps two decimals, 一十二.五〇; and without [DBNum] the digits stay Arabic.
    const Case cases[] = {
        {12323, "[DBNum1]General", "一万二千三百二十三"},
        {12323, "[DBNum2]General", "壹万贰仟叁佰贰拾叁"},
        {12323, "[DBNum3]General", "１万２千３百２十３"},
        {12323, "[DBNum1][$-804]General", "一万二千三百二十三"},
        {12323, "[$-zh-CN][DBNum2]General", "壹万贰仟叁佰贰拾叁"},
        {12323, "[DBNum1]", "一万二千三百二十三"},
        {10005, "[DBNum1]General", "一万零五"},
        {10005, "[DBNum2]General", "壹万零伍"},
        {20300, "[DBNum1]General", "二万零三百"},
        {1000010, "[DBNum1]General", "一百万零一十"},
        {100000005, "[DBNum1]General", "一亿零五"},
        {120000, "[DBNum1]General", "十二万"},
        {100000, "[DBNum1]General", "十万"},
        {10, "[DBNum1]General", "十"},
        {15, "[DBNum1]General", "十五"},
        {110, "[DBNum1]General", "一百一十"},
        {10, "[DBNum2]General", "壹拾"},
        {10, "[DBNum3]General", "１十"},
        {0, "[DBNum1]General", "〇"},
        {0, "[DBNum2]General", "零"},
        {-12, "[DBNum1]General", "-十二"},
        {-5, "[DBNum2]General", "-伍"},
        {12.5, "[DBNum1]General", "十二.五"},
        {12.05, "[DBNum1]General", "十二.〇五"},
        {0.5, "[DBNum2]General", "零.伍"},
        {123.45, "[DBNum2][$-804]General\"元\"", "壹佰贰拾叁.肆伍元"},
        {100, "[DBNum2][$-804]General\"元\"", "壹佰元"},
        {-8, "[DBNum2][$-804]General\"元\"", "-捌元"},
        {10, "[DBNum1]0", "一十"},
        {123, "[DBNum1][$-804]0", "一百二十三"},
        {12.5, "[DBNum1]0.00", "一十二.五〇"},
        {1234.5, "[DBNum2]#,##0.00", "壹仟贰佰叁拾肆.伍零"},
        {-12, "[DBNum1]0;[DBNum1]-0", "-一十二"},
        {7, "[DBNum1]0\"个\"", "七个"},
        {12323, "General", "12323"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatCellText(CellValue::number(c.value), QString::fromUtf8(c.code)), QString::fromUtf8(c.expected))
            << c.code << " " << c.value;
    // Dates: the year digit by digit, month and day with units.
    const Case dates[] = {
        {45292, "[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", "二〇二四年一月一日"},
        {45657, "[DBNum1]yyyy\"年\"m\"月\"d\"日\"", "二〇二四年十二月三十一日"},
        {45292, "[DBNum2][$-zh-CN]yyyy\"年\"m\"月\"d\"日\"", "贰零贰肆年壹月壹日"},
        {45657, "[DBNum1]m\"月\"d\"日\" aaaa", "十二月三十一日 星期二"},
    };
    for (const Case &c : dates)
        EXPECT_EQ(formatCellText(CellValue::date(c.value), QString::fromUtf8(c.code)), QString::fromUtf8(c.expected))
            << c.code;
}

TEST(FormatCellText, FractionsLeaveTheMissingWholePartBlank)
{
    struct Case {
        double value;
        const char *code;
        const char *expected;
    };
    const Case cases[] = {
        {0.5, "# ?/?", " 1/2"},
        {0.5, "# ?\?/?\?", "  1/2 "},
        {1.25, "# ?\?/?\?", "1  1/4 "},
        {1.5, "# ?/?", "1 1/2"},
        {2, "# ?/?", "2"},
        {0.5, "?/?", "1/2"},
        {1.5, "?/?", "3/2"},
        {-0.5, "# ?/?", "- 1/2"},
        {0.75, "# ?/4", " 3/4"},
        {0.3333, "# ?\?/?\?", "  1/3 "},
        {5.0625, "# ?\?/16", "5  1/16"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatCellText(CellValue::number(c.value), QString::fromUtf8(c.code)), QString::fromUtf8(c.expected))
            << c.code << " " << c.value;
}
