/*
 * Checks the text of a time label and the width given to it, including negative, huge and
 * non-finite times.
 */
#include "ui/panel/PanelTimeFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace F = larkspin::PanelTimeFormat;

namespace {

TEST(PanelTimeFormat, TimeLabel)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},       {59.9, "0:59"},        {60, "1:00"},
        {3599, "59:59"},   {3600, "1:00:00"},     {3661.5, "1:01:01"},
        {36000, "10:00:00"}, {-5, "0:00"},        {360000, "100:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::timeLabel(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
}

TEST(PanelTimeFormat, FittedWidthRoundsUpAddsTwoAndNeverExceedsTheRoom)
{
    // A width of 100.2 rounds up to 101 and gains 2, giving 103. In a room of 102.5 the result is
    // the room itself, with its fraction kept.
    EXPECT_EQ(F::fittedWidth(0.0, 200), 2);
    EXPECT_EQ(F::fittedWidth(0.0, 1), 1);
    EXPECT_EQ(F::fittedWidth(100.2, 200), 103);
    EXPECT_EQ(F::fittedWidth(100.2, 102.5), 102.5);
    EXPECT_EQ(F::fittedWidth(100.0, 200), 102);
}

} // namespace
