// Placeholder matching and the number rule of filled cells.
#include "TemplateGenerators/Placeholders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// Collects the span names in the order they were found, keeping duplicates, so each case can be
// compared against an ordered list.
QStringList namesIn(const QString &text)
{
    QStringList names;
    for (const PlaceholderSpan &span : findPlaceholders(text))
        names << span.name;
    return names;
}

} // namespace

// The cases pin the scan: a name runs from a "{" to the first "}" after at least one character,
// and a line break (LF, CR or U+2028) before that "}" drops the opening. So "{}}" yields "}"
// because the first "}" is taken as the one character, and "{{a}" yields "{a" because a second "{"
// does not restart the name.
TEST(Placeholders, FoundByTheFirstClosingBraceOnTheLine)
{
    struct Case {
        QString text;
        QStringList names;
    };
    const QList<Case> cases = {
        {u"{姓名}"_s, {u"姓名"_s}},
        {u"姓名：{姓名}，性别：{性别}"_s, {u"姓名"_s, u"性别"_s}},
        {u"{ 姓名 }"_s, {u" 姓名 "_s}}, // names are not trimmed
        {u"{}"_s, {}},                  // at least one character
        {u"{} and more"_s, {}},
        {u"{}}"_s, {u"}"_s}}, // the first "}" after one character
        {u"{{a}"_s, {u"{a"_s}},
        {u"{a{b}c}"_s, {u"a{b"_s}},
        {u"{a\nb}"_s, {}}, // no line break inside
        {u"{a\r\n{b}"_s, {u"b"_s}},
        {u"{a\u2028b}"_s, {}},
        {u"x{"_s, {}},
        {u"{a}{b}"_s, {u"a"_s, u"b"_s}},
        {u"SUM({1,2,3})"_s, {u"1,2,3"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesIn(c.text), c.names) << c.text.toStdString();
}

TEST(Placeholders, FilledFromTheValuesOrEmpty)
{
    // Gives three kinds of answer: a value, an empty value, and no value at all (nullopt).
    const auto valueOf = [](const QString &name) -> std::optional<QString> {
        if (name == u"姓名")
            return u"张三"_s;
        if (name == u"备注")
            return QString();
        return std::nullopt;
    };
    EXPECT_EQ(fillPlaceholders(u"姓名：{姓名}", valueOf), u"姓名：张三"_s);
    // "{姓名}{备注}{电话}!" becomes "张三" + "" + "" + "!": an empty value and an unknown name both fill
    // with nothing.
    EXPECT_EQ(fillPlaceholders(u"{姓名}{备注}{电话}!", valueOf), u"张三!"_s);
    // The name is " 姓名 " with its spaces kept, so it is unknown and filled empty.
    EXPECT_EQ(fillPlaceholders(u"{ 姓名 }", valueOf), QString());
    // "{}" has no name and "{姓名" has no closing brace, so neither is a placeholder and both stay
    // as written.
    EXPECT_EQ(fillPlaceholders(u"{} {姓名", valueOf), u"{} {姓名"_s);
    EXPECT_EQ(fillPlaceholders(u"{姓名}\n{姓名}", valueOf), u"张三\n张三"_s);
}

TEST(Placeholders, FilledTextBecomesANumberOnlyWhenItIsAPlainDecimal)
{
    struct Case {
        QString text;
        std::optional<double> number; // none: stays text
    };
    // A number needs an optional "-", ASCII digits, and, if there is a point, digits on both sides
    // of it. Leading zeros and trailing fraction zeros do not limit the length:
    // "0000000000000000001" becomes 1. But "10000000000000000", 17 digits, stays text.
    const QList<Case> cases = {
        {u"007"_s, 7.0},
        {u"-1.50"_s, -1.5},
        {u"12"_s, 12.0},
        {u"0.25"_s, 0.25},
        {u"-0"_s, 0.0},
        {u"1e5"_s, std::nullopt},
        {u"+5"_s, std::nullopt},
        {u"5 "_s, std::nullopt},
        {u" 5"_s, std::nullopt},
        {u"1."_s, std::nullopt},
        {u".5"_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"1,000"_s, std::nullopt},
        {u"１２"_s, std::nullopt}, // full-width digits are not ASCII
        {u"姓名：张三"_s, std::nullopt},
        // 15 significant digits survive as a number; more would lose digits and stay text.
        {u"123456789012345"_s, 123456789012345.0},
        {u"0000000000000000001"_s, 1.0},
        {u"1.50000000000000000"_s, 1.5},
        {u"0.000000000000000012345"_s, 0.000000000000000012345},
        {u"1234567890123456"_s, std::nullopt},
        {u"110101199003077777"_s, std::nullopt}, // an identity-card number
        {u"-110101199003077777"_s, std::nullopt},
        {u"12345678901234.56"_s, std::nullopt},
        {u"10000000000000000"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        const CellValue v = filledCellValue(c.text);
        if (c.number) {
            EXPECT_EQ(v.kind(), CellValue::Kind::Number) << c.text.toStdString();
            EXPECT_EQ(v.numberValue(), *c.number) << c.text.toStdString();
            // "-0" must not give negative zero. EXPECT_EQ alone would pass because -0.0 == 0.0, so
            // the sign bit is checked.
            if (*c.number == 0.0)
                EXPECT_FALSE(std::signbit(v.numberValue())) << "no negative zero";
        } else {
            EXPECT_EQ(v.kind(), CellValue::Kind::Text) << c.text.toStdString();
            // Text that is refused as a number is kept exactly as given.
            EXPECT_EQ(v.plainText(), c.text);
        }
    }
}
