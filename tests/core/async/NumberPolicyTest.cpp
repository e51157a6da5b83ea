/*
 * Checks that rounding a double to a whole number answers nothing, rather than a wrong integer,
 * when the value is not finite or its rounded form lies outside the given bounds.
 */
#include "core/async/NumberPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;

TEST(NumberPolicy, RoundsOnlyFiniteNumbersThatFitTheRange)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        double value;
        qint64 low;
        qint64 high;
        std::optional<qint64> result;
    };
    // The bounds apply after rounding: -0.4 becomes 0 and fits 0 to 10, while 10.6 becomes 11 and
    // does not. A half goes away from zero, so 2.5 gives 3.
    const Case cases[] = {
        {1e300, kMin, kMax, std::nullopt},
        {-1.7e308, kMin, kMax, std::nullopt},
        {-HUGE_VAL, kMin, kMax, std::nullopt}, // what -1.8e308 reads as
        {std::nan(""), kMin, kMax, std::nullopt},
        {HUGE_VAL, kMin, kMax, std::nullopt},
        {9223372036854775808.0, kMin, kMax, std::nullopt}, // 2^63: one past the largest
        {-9223372036854775808.0, kMin, kMax, kMin},
        {9223372036854774784.0, kMin, kMax, 9223372036854774784}, // the largest double below 2^63
        {2.5, 0, 10, 3},
        {-0.4, 0, 10, 0},
        {10.6, 0, 10, std::nullopt},
        {-0.6, 0, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberPolicy::rounded(c.value, c.low, c.high), c.result) << c.value;
    }
}
