/*
 * Checks the rules that turn settings, display facts and a song clock into what a desktop-lyrics
 * stage should do. One group decides whether a display shows lyrics, and for which reason not, and
 * whether the engine must keep running. Another predicts the song's position from a sampled
 * anchor, and takes fade times and clock comparisons from it. The rest covers labels, screen
 * rectangles, scrim strengths and timer waits. Inputs are built by hand with fixed clock times, so
 * no test waits for real time.
 */
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"

#include "core/async/NumberPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

using namespace DesktopLyricsPlanPolicy;
using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

// The lines carry only a start, so a line's end has to come from the start of the next one.
QList<LyricLine> linesAt(std::initializer_list<double> starts)
{
    QList<LyricLine> lines;
    for (const double t : starts) {
        lines.append(LyricLine{QString::number(t), t, QStringLiteral("la"), std::nullopt, std::nullopt});
    }
    return lines;
}

TEST(DesktopLyricsPlanPolicyTest, ThePresentationTakesTheFirstReasonThatHolds)
{
    DesktopLyricsSettings on;
    on.isOn = true;
    DisplayInputs showing;
    showing.isMain = true;
    showing.playback = {true, true, true, true, false, 0};
    // The starting point must itself show, or the edits below would prove nothing about the reason
    // they add.
    EXPECT_EQ(presentation(on, showing), Presentation::showing(false, false));

    struct Case {
        const char* name;
        std::function<void(DesktopLyricsSettings&, DisplayInputs&)> edit;
        Presentation expected;
    };
    // Cases that set two conditions at once pin down which reason wins. The first flag of showing
    // turns on from 3 s of pause, and at 300 s the stage is hidden. The second means covered, with
    // two thresholds so that a window near the edge does not make it flicker: from uncovered it
    // takes 0.6, but once covered it lasts until the fraction falls to 0.45. So 0.5 counts as
    // uncovered here, while 0.46 after being covered does not.
    const Case cases[] = {
        {"off beats everything", [](auto& s, auto& in) { s.isOn = false; in.reconfiguring = true; },
         Presentation::hidden(HiddenReason::switchedOff)},
        {"reconfiguring before the session", [](auto&, auto& in) { in.reconfiguring = true; in.session.onConsole = false; },
         Presentation::hidden(HiddenReason::reconfiguring)},
        {"a locked screen is asleep", [](auto&, auto& in) { in.session.screenLocked = true; },
         Presentation::hidden(HiddenReason::displayAsleep)},
        {"another display while only the main one shows", [](auto&, auto& in) { in.isMain = false; },
         Presentation::hidden(HiddenReason::displayNotChosen)},
        {"another display, all chosen", [](auto& s, auto& in) { in.isMain = false; s.displays = DesktopLyricsDisplays::all; },
         Presentation::showing(false, false)},
        {"mirrored, shown while mirroring", [](auto& s, auto& in) { in.facts.isMirrored = true; s.hidesWhileMirroring = false; },
         Presentation::showing(false, false)},
        {"battery before full screen", [](auto&, auto& in) { in.pausedOnBattery = true; in.facts.fullScreen = true; },
         Presentation::hidden(HiddenReason::onBattery)},
        {"no song before an advert", [](auto&, auto& in) { in.playback.hasSong = false; in.playback.isAdvert = true; },
         Presentation::hidden(HiddenReason::nothingPlaying)},
        {"unsynced lyrics", [](auto&, auto& in) { in.playback.syncedLyrics = false; },
         Presentation::hidden(HiddenReason::noSyncedLyrics)},
        {"waiting for a position", [](auto&, auto& in) { in.awaitingPosition = true; },
         Presentation::hidden(HiddenReason::awaitingPosition)},
        {"paused 2.9 s", [](auto&, auto& in) { in.playback.isPlaying = false; in.playback.pausedFor = 2.9; },
         Presentation::showing(false, false)},
        {"paused 3 s", [](auto&, auto& in) { in.playback.isPlaying = false; in.playback.pausedFor = 3; },
         Presentation::showing(true, false)},
        {"paused 300 s", [](auto&, auto& in) { in.playback.isPlaying = false; in.playback.pausedFor = 300; },
         Presentation::hidden(HiddenReason::pausedLong)},
        {"occluded", [](auto&, auto& in) { in.occluded = true; }, Presentation::showing(false, true)},
        {"half covered", [](auto&, auto& in) { in.facts.coveredFraction = 0.5; }, Presentation::showing(false, false)},
        {"covered from 0.6", [](auto&, auto& in) { in.facts.coveredFraction = 0.6; }, Presentation::showing(false, true)},
        {"stays covered above 0.45", [](auto&, auto& in) { in.wasCovered = true; in.facts.coveredFraction = 0.46; },
         Presentation::showing(false, true)},
        {"uncovered at 0.45", [](auto&, auto& in) { in.wasCovered = true; in.facts.coveredFraction = 0.45; },
         Presentation::showing(false, false)},
    };
    for (const Case& c : cases) {
        DesktopLyricsSettings s = on;
        DisplayInputs in = showing;
        c.edit(s, in);
        EXPECT_EQ(presentation(s, in), c.expected) << c.name;
    }
}

TEST(DesktopLyricsPlanPolicyTest, FadeTimesAndTheirDelays)
{
    const QList<LyricLine> lines = linesAt({10, 20, 30});
    EXPECT_EQ(fadeTime({}, 0), std::nullopt);
    EXPECT_EQ(fadeTime(lines, -1), 20.0) << "before the first line: its start + 10";
    EXPECT_EQ(fadeTime(lines, 0), 30.0) << "an inner line: its end + 10";
    EXPECT_EQ(fadeTime(lines, 2), 50.0) << "the last line: its end + 15";
    EXPECT_EQ(fadeTime(lines, 7), 50.0) << "beyond the last line";

    const LyricsClockAnchor running{20, 1000, true, 0};
    struct Case {
        double rate;
        std::optional<double> delay;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c : {Case{1, 10}, Case{2, 10.0 / 4}, Case{8, 10.0 / 16}, Case{0.5, 10.0 / 0.25},
                         Case{0, 10}, Case{-1, 10}, Case{nan, 10}, Case{inf, 10}}) {
        // Two seconds after the sample the song is at 20 + 2 × rate.
        const double songNow = 20 + 2 * effectiveRate(c.rate);
        const std::optional<double> delay = fadeLookDelay(30, running, 1002, c.rate);
        ASSERT_TRUE(delay.has_value()) << c.rate;
        EXPECT_DOUBLE_EQ(*delay, (30 - songNow) / effectiveRate(c.rate)) << c.rate;
    }
    EXPECT_EQ(fadeLookDelay(30, {31, 1000, true, 0}, 1000, 1), std::nullopt) << "faded already";
    EXPECT_EQ(fadeLookDelay(30, {20, 1000, false, 0}, 1000, 1), std::nullopt) << "a standing clock";
}

TEST(DesktopLyricsPlanPolicyTest, SongTimeNeverRunsBackwardsOrWhileStopped)
{
    // An anchor holds the song position, the clock time of its sample, whether it runs, and an
    // offset that is added. A stopped one ignores the 100 s gone by: 20 + 0.5. A time before the
    // sample counts as no time gone by. At rate 2, three seconds give 20 + 3 × 2 = 26.
    EXPECT_DOUBLE_EQ(songTimeAt({20, 1000, false, 0.5}, 1100, 1), 20.5);
    EXPECT_DOUBLE_EQ(songTimeAt({20, 1000, true, 0.5}, 990, 1), 20.5) << "a sample from the future";
    EXPECT_DOUBLE_EQ(songTimeAt({20, 1000, true, 0}, 1003, 2), 26);
}

TEST(DesktopLyricsPlanPolicyTest, TheEngineClockDiffersOnlyBeyondHalfASecondOrInItsRunningOrOffset)
{
    const LyricsClockAnchor shown{20, 1000, true, 0};
    struct Case {
        const char* name;
        LyricsClockAnchor engine;
        double rate;
        bool differs;
    };
    // Three seconds after the shown anchor it predicts 20 + 3 = 23, or 26 at rate 2, and the
    // engine's position is held against that. A change of running or offset counts even when the
    // positions agree.
    const Case cases[] = {
        {"as predicted", {23, 1003, true, 0}, 1, false},
        {"0.4 s off", {23.4, 1003, true, 0}, 1, false},
        {"0.6 s off", {23.6, 1003, true, 0}, 1, true},
        {"predicted at twice the speed", {26, 1003, true, 0}, 2, false},
        {"stopped", {23, 1003, false, 0}, 1, true},
        {"another offset", {23, 1003, true, 0.5}, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockDiffers(shown, c.engine, c.rate), c.differs) << c.name;
    }
    EXPECT_FALSE(clockDiffers({20, 1000, false, 0}, {20, 1010, false, 0}, 1)) << "a standing clock predicts no motion";
}

TEST(DesktopLyricsPlanPolicyTest, LabelsRectanglesAndScrims)
{
    using M = DesktopLyricsEnergyPolicy::EffectiveMovement;
    using F = DesktopLyricsEnergyPolicy::Fill;
    EXPECT_EQ(label(M::flow(F::sweep(30))), u"flow-sweep30"_qs);
    EXPECT_EQ(label(M::flow(F::stepped())), u"flow-stepped"_qs);
    EXPECT_EQ(label(M::focus()), u"focus"_qs);
    EXPECT_EQ(label(M::crossfade()), u"crossfade"_qs);

    DesktopLyricsLayout::Metrics m;
    m.stageFrame = {116, 229, 1280, 553};
    m.textBlockRect = QRectF(50.32, 263.4, 1179.36, 188.6);
    // The text block is measured down from the stage's top, the screen up from its bottom. The
    // block's lower edge is 263.4 + 188.6 = 452 down a stage whose top is at 229 + 553 = 782, so y
    // is 330.
    const FrameRect text = textRectOnScreen(m, std::nullopt);
    EXPECT_DOUBLE_EQ(text.x, 166.32);
    EXPECT_DOUBLE_EQ(text.y, 229 + 553 - (263.4 + 188.6));
    EXPECT_EQ(textRectOnScreen(m, QRectF(0, 0, 10, 20)), (FrameRect{116, 229 + 553 - 20, 10, 20}));
    // Turns the rectangle back to a top-down one, as shares of the display: 982 - 682 - 100 = 200
    // from the top. A display without width gives nothing, as there is nothing to divide by.
    const std::optional<FrameRect> unit = unitRect({100, 682, 200, 100}, {0, 0, 1000, 982});
    ASSERT_TRUE(unit.has_value());
    EXPECT_DOUBLE_EQ(unit->x, 0.1);
    EXPECT_DOUBLE_EQ(unit->y, 200.0 / 982);
    EXPECT_EQ(unitRect({0, 0, 1, 1}, {0, 0, 0, 900}), std::nullopt);

    struct Case {
        std::optional<DesktopLyricsColour> wallpaper;
        double plain;
        double moreContrast;
    };
    // An unknown wallpaper gets the same strength as a middling grey. With more contrast asked
    // for, the strongest value is used whatever the wallpaper.
    const Case cases[] = {
        {std::nullopt, 0.46, 0.55},
        {DesktopLyricsColour{0.1, 0.1, 0.1}, 0.2, 0.55},
        {DesktopLyricsColour{0.4, 0.4, 0.4}, 0.46, 0.55},
        {DesktopLyricsColour{0.9, 0.9, 0.9}, 0.55, 0.55},
    };
    for (const Case& c : cases) {
        const double grey = c.wallpaper ? c.wallpaper->red : -1;
        EXPECT_DOUBLE_EQ(scrimStrength(c.wallpaper, false), c.plain) << grey;
        EXPECT_DOUBLE_EQ(scrimStrength(c.wallpaper, true), c.moreContrast) << grey;
    }
}

TEST(DesktopLyricsPlanPolicyTest, TheEngineFollowsTheSongWhileAStageCanComeBackAtOnce)
{
    // Goes through every reason, so one added to the list later must stop the engine or be named
    // here.
    for (const HiddenReason reason : DesktopLyricsPolicy::allHiddenReasons()) {
        const bool keeps = reason == HiddenReason::advert || reason == HiddenReason::noSyncedLyrics
                           || reason == HiddenReason::awaitingPosition || reason == HiddenReason::pausedLong;
        EXPECT_EQ(needsEngine(Presentation::hidden(reason)), keeps) << DesktopLyricsPolicy::toString(reason).toStdString();
    }
    EXPECT_TRUE(needsEngine(Presentation::showing(true, true)));
}

TEST(DesktopLyricsPlanPolicyTest, WaitsAreWholeMillisecondsUpToAYear)
{
    struct Case {
        double seconds;
        qint64 ms;
    };
    const double year = NumberPolicy::kMaximumSeconds;
    // Waits are rounded up, so a timer does not fire early: 0.0505 s is 50.5 ms and becomes 51.
    // Negative and NaN waits become 0, and huge or infinite ones the maximum, which keeps the
    // conversion to an integer in range.
    for (const Case c : {Case{0.0505, 51}, Case{3, 3000}, Case{-1, 0}, Case{std::nan(""), 0},
                         Case{1e300, qint64(std::ceil(year * 1000))}, Case{INFINITY, qint64(std::ceil(year * 1000))}}) {
        EXPECT_EQ(waitOf(c.seconds).count(), c.ms) << c.seconds;
    }
}

} // namespace
} // namespace larkspin
