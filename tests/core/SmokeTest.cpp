/*
 * Checks that Result<int> holds either a value or the error, with its message, that fail builds.
 */
#include "core/text/Error.h"
#include <gtest/gtest.h>

TEST(Result, CarriesValueOrError)
{
    tolvane::Result<int> ok = 3;
    tolvane::Result<int> bad = tolvane::fail(QStringLiteral("x"));
    EXPECT_EQ(*ok, 3);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, QStringLiteral("x"));
}
