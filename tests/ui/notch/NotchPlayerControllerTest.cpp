/*
 * Drives a NotchPlayerController with fake windows, a fake pill and a manual clock, then reads the
 * outcome from the window's frame, the inputs the pill received and the log. The controller pulls
 * its data through callbacks, so a test changes a fixture field or a hook and then calls
 * reposition, screensChanged or another notification. In the other direction pill->go reports a
 * new state, and the controller resizes the window for it. Delayed work such as the shrink, the
 * full-screen re-checks and the midnight burst runs when advance moves the clock.
 */
#include "tests/support/FakeNotchParts.h"
#include "tests/support/FakeScreenWindows.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/notch/NotchPlayerController.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

using test::FakeNotchPill;
using test::FakeNotchWindowFactory;

// Each character 7 points wide.
NotchTextWidths& widths()
{
    // Being static, it outlives each controller, and the titles it remembers carry over between
    // tests; its clean and measure counts would say nothing about a single test.
    static NotchTextWidths w([](const QString& t, const MarqueeFont&) { return 7.0 * double(t.size()); });
    return w;
}

} // namespace

class NotchPlayerControllerTest : public test::ManualClockTest {
protected:
    void SetUp() override { make(); }

    void make()
    {
        // The old controller goes first, so two never share the factory, the clock and the window
        // list.
        controller.reset();
        // The callbacks capture the fixture and read its fields when called, not here, so
        // assigning screens or state later is enough for the next placement. The watcher's own
        // process is 4242; the presenter further down uses 99 to count as another one.
        NotchPlayerController::Services s{
            .clock = clock,
            .windows = factory,
            .widths = widths(),
            .makeView =
                [this] {
                    // Ownership passes to the caller; the raw pointer kept for the tests is good
                    // only while that view lives, and each call replaces it.
                    auto p = std::make_unique<FakeNotchPill>();
                    pill = p.get();
                    return p;
                },
            .screens = [this] { return screens; },
            .displayState = [this] { return state; },
            .reduceMotion = [this] { return reduceMotion; },
            .fullScreen = std::make_unique<NotchFullScreenWatcher>(NotchFullScreenWatcher::Services{
                .clock = clock, .windows = &windows, .ownPID = 4242}),
            .log = [this](const QString& m) { logs.append(m); },
            .timeZone = [] { return QTimeZone(3600); },
        };
        controller = std::make_unique<NotchPlayerController>(std::move(s));
    }

    // Needs a window from the factory, so call it only after setVisible(true) has shown one.
    QRectF frame() const { return factory.last->frame(); }

    FakeNotchWindowFactory factory;
    test::FakeScreenWindows windows;
    FakeNotchPill* pill = nullptr;
    // A 1440 × 900 screen under a 24-point top panel.
    QList<NotchScreen> screens{{{0, 0, 1440, 900}, {0, 24, 1440, 876}}};
    PlayerState state;
    bool reduceMotion = false;
    QStringList logs;
    // Declared last and so destroyed first: its services refer to the fields above, which must
    // outlive it.
    std::unique_ptr<NotchPlayerController> controller;
};

TEST_F(NotchPlayerControllerTest, HangsBelowTheTopPanelAtTheScreensCentre)
{
    state.track = QStringLiteral("0123456789");  // 70 points
    controller->setVisible(true);
    ASSERT_TRUE(controller->isShown());
    // Collapsed without housing, artwork on: 42 + 70 + 37 = 149 → 150 (even).
    EXPECT_EQ(frame(), QRectF(720 - 75, 24, 150, 24));
    EXPECT_TRUE(factory.last->isVisible());
    EXPECT_EQ(pill->shownCount, 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("notch: setVisible(true)")));
    EXPECT_TRUE(logs.filter(QStringLiteral("notch: shown frame=(645, 24, 150, 24) visible=true")).size() == 1);
    // The hit area is the pill itself (149 points), centred in the window.
    EXPECT_EQ(factory.last->inputRegion, QRectF(0.5, 0, 149, 24));

    // Without a top panel it hangs 26 points below the screen's top; a
    // second screen with a panel would be preferred.
    screens = {{{0, 0, 1440, 900}, {0, 0, 1440, 900}}};
    controller->screensChanged();
    EXPECT_EQ(frame().y(), 26);
    screens.append({{1440, 0, 1920, 1080}, {1440, 30, 1920, 1050}});
    controller->screensChanged();
    // The second screen's centre is 1440 + 960 = 2400, so x is 2325, and y follows that screen's
    // own panel, 30 instead of 24.
    EXPECT_EQ(frame(), QRectF(1440 + 960 - 75, 30, 150, 24));
}

TEST_F(NotchPlayerControllerTest, GrowsAtOnceAndShrinksLater)
{
    controller->setVisible(true);
    const double collapsedHeight = frame().height();
    // The window must be large before the pill grows into it, or its edge would cut the pill off.
    pill->go(NotchState::lyric);
    EXPECT_EQ(frame().height(), 38 + 14);  // the lyric window, at once
    pill->go(NotchState::collapsed);
    advance(400ms);
    EXPECT_EQ(frame().height(), 38 + 14);  // still large while the pill collapses
    pill->go(NotchState::lyric);          // back within the delay: no shrink
    // This is 500 ms after the first collapse, past the time of its shrink, so the unchanged
    // height shows that going back to the lyric cancelled it.
    advance(100ms);
    EXPECT_EQ(frame().height(), 38 + 14);
    pill->go(NotchState::collapsed);
    // The delay counts again from this second collapse: the shrink has come by 420 ms, though it
    // had not at 400 ms above.
    advance(420ms);
    EXPECT_EQ(frame().height(), collapsedHeight);
}

TEST_F(NotchPlayerControllerTest, PlacesOnceForUnchangedInputsAndAnimatesOnlyWidthChanges)
{
    state.track = QStringLiteral("abcdefghijklmn");
    controller->setVisible(true);
    // Drops the placements made while showing, so that only the repeated calls are counted.
    factory.placements.clear();
    controller->reposition(false);
    controller->reposition(false);
    EXPECT_TRUE(factory.placements.empty());

    // A new title while collapsed changes only the width: animated.
    state.track = QStringLiteral("abcdefghijklmnopqrst");
    // Twenty characters give 42 + 140 + 37 = 219, placed as 220, after 177 placed as 178. The
    // height stays at 24.
    controller->reposition(false);
    // An ASSERT, because back() on an empty container is undefined.
    ASSERT_EQ(factory.placements.size(), 1u);
    EXPECT_TRUE(factory.placements.back().second);
    // A state change resizes at once.
    pill->go(NotchState::expanded);
    EXPECT_FALSE(factory.placements.back().second);
    // Under reduce motion nothing animates.
    reduceMotion = true;
    pill->go(NotchState::expanded);
    state.track = QStringLiteral("x");
    controller->reposition(false);
    EXPECT_FALSE(factory.placements.back().second);
    // A changed lyric identity places again.
    const size_t before = factory.placements.size();
    // The identity is one of the inputs compared before a placement is skipped, so a new one leads
    // to exactly one more.
    controller->lyricIdentity = [] { return QStringLiteral("song:12:3:original"); };
    controller->reposition(false);
    EXPECT_EQ(factory.placements.size(), before + 1);
}

TEST_F(NotchPlayerControllerTest, WindowWidthsAreEvenAndTheLaneFollowsItsProvider)
{
    controller->setVisible(true);
    // Hooks can be set while the notch is shown; they are asked again at the next placement, here
    // the one that pill->go causes.
    controller->lyricLine = [] { return std::optional<QString>(QStringLiteral("la la")); };
    controller->showLyrics = [] { return true; };
    controller->lyricContentWidth = [] { return 279.4 - 28; };
    pill->go(NotchState::lyric);
    EXPECT_EQ(frame().width(), 280 + 0);  // 251.4 + 28 = 279.4 → 280
    controller->lyricContentWidth = [] { return 281.0 - 28; };
    controller->reposition(false);
    // An even width halves to whole points, which keeps x whole on this screen: 720 - 141 = 579.
    EXPECT_EQ(frame().width(), 282);
    EXPECT_EQ(pill->in.lyricLine, QStringLiteral("la la"));
    // The pill gets the lane as given, 281 - 28 = 253; only the window is rounded up.
    EXPECT_EQ(pill->in.lyricContentWidth, 253);
    // A lane width that is not a number counts as unmeasured.
    controller->lyricContentWidth = [] { return std::nan(""); };
    controller->reposition(false);
    EXPECT_EQ(frame().width(), 240 + 28);
}

TEST_F(NotchPlayerControllerTest, StepsAsideForAPresentationAndComesBack)
{
    // Another process's window covers the whole screen, panel included, and
    // has the focus.
    ScreenWindow presenter;
    presenter.id = 7;
    presenter.ownerPID = 99;
    presenter.frame = QRect(0, 0, 1440, 900);
    presenter.active = true;
    // In place before setVisible, so the first check already finds it and no window is made at
    // all.
    windows.setWindows(QList<ScreenWindow>{presenter});
    controller->setVisible(true);
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(factory.made, 0);

    // Counts whole log entries, so a return announced twice would show.
    const auto returns = [&] { return logs.count(QStringLiteral("notch: back after full screen")); };
    windows.setWindows(QList<ScreenWindow>());
    emit windows.othersChanged();
    // Lets the check that the signal asked for run on the manual clock without any time passing.
    advance(0ms);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(returns(), 1);
    // The re-checks find it back already.
    advance(3s);
    EXPECT_EQ(returns(), 1);

    windows.setWindows(QList<ScreenWindow>{presenter});
    emit windows.othersChanged();
    advance(0ms);
    EXPECT_FALSE(controller->isShown());
    // The window is given up, not just hidden, so coming back needs a new one.
    EXPECT_FALSE(factory.alive);
    EXPECT_TRUE(logs.contains(QStringLiteral("notch: hidden for a full-screen app")));

    // Turning the hide setting off brings it back over the presentation, and
    // with its peeks: with hiding off the watcher sees nothing full screen.
    controller->hidesInFullScreen = [] { return false; };
    // A hook gives no notice when its answer changes, so the controller has to be told to look
    // again. The presenter still covers the screen here.
    controller->refreshFullScreen();
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(pill->in.peekOnTrackChange);
    EXPECT_EQ(returns(), 2);
    advance(3s);
    EXPECT_EQ(returns(), 2);
}

TEST_F(NotchPlayerControllerTest, HidingResetsAndUnavailableDesktopsShowNothing)
{
    controller->setVisible(true);
    pill->go(NotchState::expanded);
    controller->setVisible(false);
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(controller->currentState(), NotchState::collapsed);
    // A pending shrink dies with the window.
    controller->setVisible(true);
    pill->go(NotchState::lyric);
    pill->go(NotchState::collapsed);
    // Hides while the shrink from the collapse is still pending; the second that follows is well
    // past its delay.
    controller->setVisible(false);
    advance(1s);
    EXPECT_FALSE(controller->isShown());

    factory.canShow = false;
    // Taken before the attempt, to show that an unavailable desktop is noticed before a window is
    // made.
    const int made = factory.made;
    controller->setVisible(true);
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(factory.made, made);
    EXPECT_TRUE(logs.contains(QStringLiteral("notch: not available on this display")));
}

TEST_F(NotchPlayerControllerTest, NoScreenKeepsTheFirstRectangleAndTheViewFollowsTheCoordinator)
{
    screens.clear();
    controller->setVisible(true);
    ASSERT_TRUE(controller->isShown());
    // With no screen there is nothing to place against, so the starting rectangle stays until
    // screensChanged brings one.
    EXPECT_EQ(frame(), QRectF(0, 0, 240, 32));
    screens = {{{0, 0, 800, 600}, {0, 20, 800, 580}}};
    controller->screensChanged();
    EXPECT_EQ(frame().y(), 20);
    state.track = QStringLiteral("Next song");
    controller->displayStateChanged();
    EXPECT_EQ(pill->displayed.track, QStringLiteral("Next song"));
    // The controller going first leaves nothing that calls back.
    FakeNotchPill* orphan = pill;
    // Copied, because the pill belongs to the controller's side and may go with it. Called after
    // the reset, the copy must do nothing.
    auto callback = orphan->onStateChange;
    controller.reset();
    callback(NotchState::expanded);
    // Runs any timer left on the clock, which outlives the controller.
    advance(1s);
}

namespace {

Clock::TimePoint notchLocalTime(int year, int month, int day, int h, int m, int s)
{
    // The fixed offset of 3600 seconds must match the timeZone service in make(), or the test's
    // midnight would not be the controller's. 23:59:45 here is 22:59:45 UTC.
    const QDateTime local(QDate(year, month, day), QTime(h, m, s), QTimeZone(3600));
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

std::optional<SeasonalPolicy::Season> noNotchSeason;

} // namespace

TEST_F(NotchPlayerControllerTest, TheSeasonalWindowComesWithASeasonAndGoesWithIt)
{
    std::optional<SeasonalPolicy::Season> season = SeasonalPolicy::Season::christmas;
    // Captured by reference, so assigning to season changes what the next reposition is told.
    controller->season = [&season] { return season; };
    state.track = QStringLiteral("0123456789");
    controller->setVisible(true);
    ASSERT_TRUE(controller->seasonalWindow());
    EXPECT_EQ(factory.seasonalMade, 1);
    // 460 + 180 wide, 130 high, centred, its top on the notch window's.
    EXPECT_EQ(factory.lastSeasonal->frame(), QRectF(720 - 320, 24, 640, 130));
    EXPECT_TRUE(factory.lastSeasonal->isVisible());
    EXPECT_TRUE(factory.lastSeasonal->inputRegion.isEmpty()) << "click-through";
    EXPECT_EQ(factory.seasonalHost, controller->seasonalHost());
    EXPECT_TRUE(controller->seasonalHost()->eavesLights());
    EXPECT_EQ(controller->seasonalHost()->trigger(), QStringLiteral("0123456789"));
    // The host gets the pill's own 149 points, not the 150 of the window rounded up around it.
    EXPECT_EQ(controller->seasonalHost()->pillSize(), QSizeF(149, 24));
    EXPECT_EQ(logs.filter(QStringLiteral("notch: seasonal touches on (christmas)")).size(), 1);
    // The watch runs under christmas too, and stops below once there is no season.
    EXPECT_TRUE(controller->midnightWatchActive());

    // A new song reaches the window's layer; the window is not made again.
    state.track = QStringLiteral("Another");
    controller->reposition(false);
    EXPECT_EQ(controller->seasonalHost()->trigger(), QStringLiteral("Another"));
    EXPECT_EQ(factory.seasonalMade, 1);

    season = noNotchSeason;
    // A placement also makes or drops the seasonal window, so a season that ends while the notch
    // is showing takes the window and the watch with it.
    controller->reposition(false);
    EXPECT_FALSE(controller->seasonalWindow());
    EXPECT_FALSE(factory.seasonalAlive);
    EXPECT_FALSE(controller->midnightWatchActive());

    season = SeasonalPolicy::Season::newYear;
    controller->reposition(false);
    ASSERT_TRUE(controller->seasonalWindow());
    EXPECT_TRUE(controller->seasonalHost()->sideBursts());
    controller->setVisible(false);
    EXPECT_FALSE(factory.seasonalAlive) << "hiding the notch takes its seasonal window";

    // Where the desktop cannot show it, the notch shows without it.
    factory.canShowSeasonal = false;
    controller->setVisible(true);
    EXPECT_TRUE(controller->isShown());
    EXPECT_FALSE(controller->seasonalWindow());
}

TEST_F(NotchPlayerControllerTest, TheMidnightBurstFiresOnceAndNotAfterASleep)
{
    controller->season = [] { return std::optional(SeasonalPolicy::Season::newYear); };
    state.track = QStringLiteral("Song");
    // Set before showing, so the watch starts 15 seconds ahead of midnight and the advance below
    // lands exactly on it.
    clock.setNow(notchLocalTime(2026, 12, 31, 23, 59, 45));
    controller->setVisible(true);
    NotchSeasonalHost* host = controller->seasonalHost();
    ASSERT_TRUE(host);
    advance(15s);
    EXPECT_EQ(host->midnightTick(), 1);
    // The key joins the song and the tick, so a new song and a midnight each change it.
    EXPECT_EQ(host->burstKey(), QStringLiteral("Song|1"));
    EXPECT_TRUE(host->momentActive());
    advance(5min);
    EXPECT_EQ(host->midnightTick(), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("notch: Happy New Year (midnight burst)")).size(), 1);

    controller->setVisible(false);
    clock.setNow(notchLocalTime(2027, 12, 31, 23, 59, 45));
    controller->setVisible(true);
    // Fetched again, because hiding dropped the earlier window and its host; the old pointer must
    // not be used.
    host = controller->seasonalHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->midnightTick(), 0) << "a new window starts from 0";
    // Jumps from 23:59:45 to 00:04:45 in one step, as waking from sleep does. The timers then run
    // for a minute, but midnight is minutes past and the tick stays at 0.
    clock.setNow(clock.now() + 5min);
    advance(1min);
    EXPECT_EQ(host->midnightTick(), 0);
}
