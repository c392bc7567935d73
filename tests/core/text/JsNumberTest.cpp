/*
 * Checks that a double is written the way JavaScript converts a number to a string. It goes
 * through both formatJsNumber, which returns a QString, and writeJsNumber, which fills a caller's
 * char buffer; both must give the same text for every case.
 */
#include "core/text/JsNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tolvane {
namespace {

struct JsNumberCase {
    double value;
    const char *expected;
};

class JsNumberTest : public ::testing::TestWithParam<JsNumberCase> {};

TEST_P(JsNumberTest, FormatsLikeJavaScript)
{
    EXPECT_EQ(formatJsNumber(GetParam().value), QString::fromLatin1(GetParam().expected));
    // The buffer holds jsNumberMaxLength chars, which must fit the longest case such as
    // -1.7976931348623157e+308. The returned length counts only the written characters, so the
    // text is taken by that length, with no terminator.
    char buffer[jsNumberMaxLength];
    const qsizetype length = writeJsNumber(GetParam().value, buffer);
    EXPECT_EQ(std::string(buffer, size_t(length)), GetParam().expected);
}

// Negative zero prints as 0, and 0.1 + 0.2 keeps its rounding error because 0.30000000000000004 is
// the shortest text that reads back to that double. Exponent form starts at 1e21 and below 1e-6.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsNumberTest,
    ::testing::Values(
        // whole numbers and plain fractions
        JsNumberCase{0.0, "0"}, JsNumberCase{-0.0, "0"}, JsNumberCase{1.0, "1"}, JsNumberCase{-1.5, "-1.5"},
        JsNumberCase{100.0, "100"}, JsNumberCase{0.5, "0.5"},
        // shortest digits that read back exactly
        JsNumberCase{1.0 / 3.0, "0.3333333333333333"}, JsNumberCase{2.0 / 3.0, "0.6666666666666666"},
        JsNumberCase{2.0 / 7.0, "0.2857142857142857"}, JsNumberCase{0.1 + 0.2, "0.30000000000000004"},
        JsNumberCase{9007199254740992.0, "9007199254740992"}, JsNumberCase{9007199254740991.0, "9007199254740991"},
        JsNumberCase{-9007199254740991.0, "-9007199254740991"}, JsNumberCase{-45292.0, "-45292"},
        JsNumberCase{-1.7976931348623157e308, "-1.7976931348623157e+308"}, JsNumberCase{-1.25e-300, "-1.25e-300"},
        JsNumberCase{-0.0000012345678901234567, "-0.0000012345678901234567"},
        // plain notation up to below 1e21, trailing zeros written out
        JsNumberCase{1e20, "100000000000000000000"}, JsNumberCase{123456789012345680000.0, "123456789012345680000"},
        // exponent form from 1e21 up
        JsNumberCase{1e21, "1e+21"}, JsNumberCase{1.5e21, "1.5e+21"},
        JsNumberCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        // plain notation down to 1e-6, exponent form below
        JsNumberCase{1e-6, "0.000001"}, JsNumberCase{1.25e-6, "0.00000125"}, JsNumberCase{1e-7, "1e-7"},
        JsNumberCase{-1.5e-7, "-1.5e-7"}, JsNumberCase{1.23e-18, "1.23e-18"},
        JsNumberCase{std::numeric_limits<double>::denorm_min(), "5e-324"},
        // not numbers
        JsNumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
        JsNumberCase{std::numeric_limits<double>::infinity(), "Infinity"},
        JsNumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

} // namespace
} // namespace tolvane
