/*
 * Pins the rules behind the speed button without a view or a player: the text for a rate, the rate
 * a click moves on to, and whether the button shows for a source.
 */
#include "ui/panel/SpeedLabelPolicy.h"

#include <cmath>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

namespace P = SpeedLabelPolicy;

TEST(SpeedLabelPolicy, TheLabelShowsTwoDecimalsAtMostAndWholeSpeedsBare)
{
    struct Case {
        double rate;
        const char* label;
    };
    // Two decimals are rounded first and trailing zeros dropped after: 1.994 gives 1.99x, while
    // 1.995 reaches 2.00 and reads 2x. NaN reads as normal speed.
    const Case cases[] = {
        {1.0, "1x"},    {1.0049, "1x"}, {2.0, "2x"},     {4.0, "4x"},       {0.5, "0.5x"},   {0.75, "0.75x"},
        {1.05, "1.05x"}, {1.25, "1.25x"}, {1.5, "1.5x"}, {1.1, "1.1x"},     {0.25, "0.25x"}, {1.999, "2x"},
        {1.995, "2x"},  {1.994, "1.99x"}, {NAN, "1x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::speedLabel(c.rate), QString::fromLatin1(c.label)) << c.rate;
    }
    EXPECT_EQ(P::speedHelp(1.25), QStringLiteral("Playback speed, now 1.25x. Click to change."));
}

TEST(SpeedLabelPolicy, AClickStepsRoundTheOfferedSpeeds)
{
    struct Case {
        double current;
        double next;
    };
    const Case cases[] = {
        {0.75, 1.0}, {1.0, 1.25}, {1.25, 1.5}, {1.5, 2.0}, {2.0, 0.75},
        // Within a thousandth is the same speed; anything else steps as 1.0 does.
        {1.0005, 1.25}, {1.1, 1.25}, {0.5, 1.25}, {4.0, 1.25},
    };
    for (const Case& c : cases) {
        // The result must equal a listed speed exactly. From 1.0005 the step gives 1.25, not
        // 1.2505.
        EXPECT_EQ(P::nextRate(c.current), c.next) << c.current;
    }
}

TEST(SpeedLabelPolicy, TheButtonShowsForSourcesWithASpeedWhileTheSettingIsOn)
{
    // Walks the full list of sources, so a newly added one is expected to have no speed until it
    // is named here.
    for (const PlaybackSource source : allPlaybackSources()) {
        const bool hasSpeed = source == PlaybackSource::youtube || source == PlaybackSource::subsonic
                              || source == PlaybackSource::localFiles;
        EXPECT_EQ(P::showsSpeed(true, source), hasSpeed) << toString(source).toStdString();
        EXPECT_FALSE(P::showsSpeed(false, source)) << toString(source).toStdString();
    }
}

} // namespace
} // namespace larkspin
