#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

// Skips a test whose outside tool or test material is missing. Under scripts/test
// (TOLVANE_TEST_STRICT set) that is a failure instead: scripts/setup must bring every tool,
// and a skipped check must not pass for a checked one.
#define TOLVANE_SKIP_MISSING(reason)                                                                                   \
    do {                                                                                                               \
        if (qEnvironmentVariableIsSet("TOLVANE_TEST_STRICT"))                                                          \
            FAIL() << reason << " (scripts/setup and tests/data must provide it)";                                     \
        else                                                                                                           \
            GTEST_SKIP() << reason;                                                                                    \
    } while (0)
