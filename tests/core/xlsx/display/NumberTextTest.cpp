/*
 * Checks that shortestNumberText gives the shortest decimal text that reads back as the same
 * double. Plain notation is used from 1e-6 up to 1e20, and exponent form such as 1e+21 or 1e-7 is
 * used beyond that range. -0 prints as "0" and infinity as "Infinity".
 */
#include "core/xlsx/display/NumberText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tolvane;

TEST(NumberText, ShortestTextThatReadsBack)
{
    const std::pair<double, const char *> cases[] = {
        {12, "12"},
        {-1234567.25, "-1234567.25"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1000000, "1000000"},
        {45292, "45292"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.23e22, "1.23e+22"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {-0.0, "0"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(shortestNumberText(value).toStdString(), text) << value;
    // Whatever the form, the text reads back as the same number.
    for (const auto &[value, text] : cases) {
        // Only finite values are read back; the infinity case is checked by its text alone.
        if (std::isfinite(value))
            EXPECT_EQ(shortestNumberText(value).toDouble(), value) << text;
    }
}
