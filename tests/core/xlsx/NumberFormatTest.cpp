/*
 * Checks spreadsheet-style number formatting. formatCellText renders a cell value under a format
 * code, optionally in the 1904 date system. NumberFormat tells date codes apart, converts between
 * dates and day serials, and maps built-in format ids to codes.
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
    // A code holds up to four sections: positive, negative, zero and text. The negative section
    // writes (1,234) with no minus, and the zero section gives 零. Text ignores the number sections
    // unless a fourth one holds @. A trailing comma divides by 1000, so 1500 becomes 1.5 rounded
    // to 2K. General rounds to a few significant digits, giving 0.3 and 1.23457E+11.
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
    // Serial 45292 is 2024-01-01, and .75 of a day is 18:00. Serial 60 gives 1900-02-29, and [h]
    // counts elapsed hours, so 1.5 days is 36. The code is printed with any failure.
    for (const Case &c : cases)
        EXPECT_EQ(formatCellText(c.value, QString::fromUtf8(c.code)), QString::fromUtf8(c.expected)) << c.code;
}

TEST(FormatCellText, The1904DateSystemShiftsTheCalendar)
{
    // Serial 0 of the 1904 system is 1904-01-01; the same serial differs by 1462 days.
    EXPECT_EQ(formatCellText(CellValue::date(0), QStringLiteral("yyyy-mm-dd"), true), QStringLiteral("1904-01-01"));
    // 45292 - 1462 = 43830, which lands on 2024-01-01 when counted from 1904.
    EXPECT_EQ(formatCellText(CellValue::date(45292 - 1462), QStringLiteral("yyyy-mm-dd"), true), QStringLiteral("2024-01-01"));
}

TEST(NumberFormat, DateCodesAndSerials)
{
    struct Case {
        const char *code;
        bool date;
    };
    // A d inside quotes is literal text and [Red] is a colour, so neither makes a date code. A
    // [$-804] locale prefix still leaves a date code.
    const QList<Case> cases = {{"General", false},   {"0.00", false},      {"yyyy-mm-dd", true},
                               {"h:mm", true},        {"[h]:mm:ss", true},  {"\"d\"0", false},
                               {"[Red]0.00", false},  {"m/d/yy", true},     {"#,##0 \"天\"", false},
                               {"@", false},          {"[$-804]yyyy\"年\"m\"月\"", true}};
    for (const Case &c : cases)
        EXPECT_EQ(NumberFormat::isDateCode(QString::fromUtf8(c.code)), c.date) << c.code;
    // 1900-01-01 is serial 1, and fromSerial reads the .5 as noon.
    EXPECT_EQ(NumberFormat::toSerial(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 45292.0);
    EXPECT_EQ(NumberFormat::toSerial(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 1.0);
    EXPECT_EQ(NumberFormat::fromSerial(45292.5).toString(Qt::ISODate), QStringLiteral("2024-01-01T12:00:00"));
    EXPECT_EQ(NumberFormat::builtinCode(14), QStringLiteral("yyyy/m/d"));
    EXPECT_EQ(NumberFormat::builtinId(QStringLiteral("0.00%")), 10);
}
