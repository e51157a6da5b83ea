#include "desktoplyrics/DesktopLyricsDisplay.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using DesktopLyricsDisplay::displayID;

// The number is written down here: a hash seeded per process (qHash) would
// give the same screen another number in the next run.
TEST(DesktopLyricsDisplay, AScreensNumberIsTheSameInEveryRun)
{
    EXPECT_EQ(displayID(QStringLiteral("HDMI-1"), QStringLiteral("4C3B2A")), 0xef29468au);
    EXPECT_EQ(displayID(QStringLiteral("HDMI-1"), {}), displayID(QStringLiteral("HDMI-1"), QString()));
}

TEST(DesktopLyricsDisplay, NameAndSerialBothCountAndANamelessScreenHasNone)
{
    const auto a = displayID(QStringLiteral("HDMI-1"), QStringLiteral("23"));
    EXPECT_NE(a, displayID(QStringLiteral("HDMI-12"), QStringLiteral("3")));
    EXPECT_NE(a, displayID(QStringLiteral("HDMI-1"), QStringLiteral("24")));
    EXPECT_NE(a, displayID(QStringLiteral("DP-1"), QStringLiteral("23")));
    EXPECT_EQ(displayID({}, QStringLiteral("23")), std::nullopt);
}

} // namespace
} // namespace larkspin
