/*
 * Drives a real watcher with fake windows, screens, session, screen saver and sleep signals, under
 * a clock moved by hand. A signal or a due timer asks for a look; the window list is read on the
 * serial queue, and its result lands through the event loop, updates the display facts and calls
 * the owner back. Tests therefore advance the clock first, then call finishLooks, and only then
 * compare calls, logs and counters. They cover sleep, session, display changes, coverage,
 * overlapping looks and what a stop leaves behind.
 */
#include "desktoplyrics/DesktopStageWatcher.h"

#include "core/async/SerialQueue.h"
#include "tests/desktoplyrics/StageWatcherFakes.h"
#include "tests/support/ManualClockFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Handed to the watcher as its own process, so a window with this owner is one of our own.
constexpr qint64 kWatcherOwnPID = 700;

// Holds the fakes, the recorded callbacks and the watcher for one test. The watcher is the last
// member because its initialiser takes the fakes and the queue: they must exist before it and
// outlive it.
class DesktopStageWatcherTest : public test::ManualClockTest {
protected:
    DesktopStageWatcherTest()
    {
        // The screens and callbacks are in place before any test calls start, so the first look
        // already has displays to measure and someone to tell.
        screens.setScreens(test::mainAndSideScreens());
        watcher.onChange = [this] { ++changes; };
        watcher.onWake = [this] { ++wakes; };
        watcher.onReconfigureBegin = [this] { ++begins; };
        // Appends one entry for an applied look, even an empty one, so the size of uncovered tells
        // how many looks were applied.
        watcher.onWindows = [this](const QList<FrameRect>& frames) { uncovered << frames; };
        // Text 640 wide at (100, 480) on the main screen, y down.
        watcher.coverageFrames = [] { return QHash<std::uint32_t, FrameRect>{{1, {100, 300, 640, 120}}}; };
    }

    // Lets every look under way land, and the one that may follow it.
    void finishLooks()
    {
        // Waiting lets the list be read on the queue, and processing events delivers the result,
        // which may queue another look. The first round lands the look under way, the second its
        // follow-up, and the third leaves room for one more.
        for (int i = 0; i < 3; ++i) {
            queue.waitForIdle();
            QCoreApplication::processEvents();
        }
    }

    // Starts and moves the clock 3 s on, so looks that fall due within that time are done before a
    // test starts counting. It clears logs, changes and wakes but not begins or uncovered; a test
    // that compares uncovered afterwards has to clear it itself.
    void startSettled()
    {
        watcher.start();
        advance(3s);
        finishLooks();
        logs.clear();
        changes = wakes = 0;
    }

    // A normal window of another app covering the text from its left edge.
    static ScreenWindow coveringColumns(int columns)
    {
        // The text runs from x 100 to 740, which makes 32 columns of 20 points, and the window
        // starts at x 0. With 16 columns it is 100 + 320 = 420 wide and covers 16/32 = 0.5. Its y
        // range of 400 to 700 takes in the text's 480 to 600, so the width alone sets the
        // fraction.
        ScreenWindow window;
        window.ownerPID = 42;
        window.frame = QRect(0, 400, 100 + columns * 20, 300);
        return window;
    }

    test::FakeScreenWindows windows;
    test::FakeDesktopScreenList screens;
    test::FakeLoginSession session;
    test::FakeScreenSaverState screenSaver;
    test::FakeSleepWake sleepWake;
    SerialQueue queue{QStringLiteral("test.stagewatcher")};
    QStringList logs;
    int changes = 0;
    int wakes = 0;
    int begins = 0;
    QList<QList<FrameRect>> uncovered;
    DesktopStageWatcher watcher{{clock, windows, screens, session, screenSaver, sleepWake, queue, kWatcherOwnPID,
                                 [this](const QString& message, const QString& category) {
                                     // Checked for every message, so the tests need to compare
                                     // just the text.
                                     EXPECT_EQ(category, u"desktop"_qs);
                                     logs << message;
                                 }}};
};

TEST_F(DesktopStageWatcherTest, sleepOfTheScreensOrTheSystemIsToldOnceAndWakeLooksAgain)
{
    struct Case {
        const char* name;
        std::function<void(bool)> sleep;
        QString what;
    };
    // Both sources have to behave alike, so they share the steps below and differ in the signal
    // sent and the word logged.
    const Case cases[] = {
        {"screens", [this](bool asleep) { emit screenSaver.activeChanged(asleep); }, u"screens"_qs},
        {"system",
         [this](bool asleep) {
             if (asleep) {
                 emit sleepWake.willSleep();
             } else {
                 emit sleepWake.didWake();
             }
         },
         u"system"_qs},
    };
    for (const Case& c : cases) {
        // Runs for each case, and the stop at the loop's end makes the watcher forget the previous
        // one, so both cases start awake and with counters at zero.
        startSettled();
        c.sleep(false);
        EXPECT_TRUE(logs.isEmpty()) << c.name << ": a wake without a sleep does nothing";
        EXPECT_EQ(wakes, 0) << c.name;

        // The repeated signal must add neither a second line nor a second change.
        c.sleep(true);
        c.sleep(true);
        EXPECT_EQ(logs, QStringList{u"desktop: %1 asleep=true"_qs.arg(c.what)}) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_TRUE(watcher.displayFacts(1).isAsleep) << c.name;
        EXPECT_TRUE(watcher.displayFacts(2).isAsleep) << c.name;

        // Counted before the wake, so the looks it sets off can be told apart from those of the
        // start.
        const int listed = windows.calls();
        c.sleep(false);
        finishLooks();
        EXPECT_EQ(logs.last(), u"desktop: %1 asleep=false"_qs.arg(c.what)) << c.name;
        EXPECT_EQ(wakes, 1) << c.name;
        // One change for falling asleep and one for waking; the look after the wake finds the same
        // windows and adds none.
        EXPECT_EQ(changes, 2) << c.name;
        EXPECT_FALSE(watcher.displayFacts(1).isAsleep) << c.name;
        EXPECT_EQ(windows.calls(), listed + 1) << c.name << ": a look at once";
        advance(800ms);
        finishLooks();
        EXPECT_EQ(windows.calls(), listed + 2) << c.name << ": and after 0.8 s";
        // 800 + 2199 = 2999 ms after the wake, one short of the last look, so the count must still
        // stand. The next millisecond brings it.
        advance(2199ms);
        finishLooks();
        EXPECT_EQ(windows.calls(), listed + 2) << c.name;
        advance(1ms);
        finishLooks();
        EXPECT_EQ(windows.calls(), listed + 3) << c.name << ": and after 3 s";
        watcher.stop();
    }
}

TEST_F(DesktopStageWatcherTest, theSessionAndItsLockAreToldWhenTheyChange)
{
    using Facts = LoginSession::Facts;
    struct Step {
        Facts facts;
        QStringList lines;
        int changes;
        int wakes;
    };
    // The steps build on one another, as each is compared with the facts left by the step before.
    // Every fact that flips gives one line and one change, so the last step, which flips both,
    // counts two. A wake comes when the session turns active again or the lock goes, not when
    // either gets worse.
    const Step steps[] = {
        {{true, false}, {}, 0, 0},
        {{false, false}, {"desktop: session active=false"}, 1, 0},
        {{false, false}, {}, 0, 0},
        {{true, false}, {"desktop: session active=true"}, 1, 1},
        {{true, true}, {"desktop: screen locked=true"}, 1, 0},
        {{true, false}, {"desktop: screen locked=false"}, 1, 1},
        {{false, true}, {"desktop: session active=false", "desktop: screen locked=true"}, 2, 0},
    };
    startSettled();
    for (const Step& step : steps) {
        logs.clear();
        // Reset per step, so the table holds what one signal adds and not running totals.
        changes = wakes = 0;
        emit session.factsChanged(step.facts);
        EXPECT_EQ(logs, step.lines) << step.facts.active << step.facts.locked;
        EXPECT_EQ(changes, step.changes) << step.facts.active << step.facts.locked;
        EXPECT_EQ(wakes, step.wakes) << step.facts.active << step.facts.locked;
    }
}

TEST_F(DesktopStageWatcherTest, sessionFactsComeFromTheSessionManagerElseFromWhatItLastSaid)
{
    // Nothing has been set on the fake session, so the answer is the starting assumption: active
    // and not locked.
    startSettled();
    EXPECT_EQ(watcher.sessionFacts(), (DesktopLyricsStageRules::SessionFacts{true, false}));

    emit session.factsChanged({true, true});
    EXPECT_EQ(watcher.sessionFacts(), (DesktopLyricsStageRules::SessionFacts{true, true}))
        << "no facts to ask: the last news counts";

    // Sets what the session answers when asked, with no signal sent, so the new result can only
    // come from asking.
    session.setFacts(LoginSession::Facts{false, false});
    EXPECT_EQ(watcher.sessionFacts(), (DesktopLyricsStageRules::SessionFacts{false, false}))
        << "facts to ask win over the news";

    // A watcher started while the session is already locked knows it.
    watcher.stop();
    session.setFacts(LoginSession::Facts{true, true});
    watcher.start();
    // With no answer left to ask for, the locked state must come from what the watcher took in at
    // start.
    session.setFacts(std::nullopt);
    EXPECT_EQ(watcher.sessionFacts(), (DesktopLyricsStageRules::SessionFacts{true, true}));
}

TEST_F(DesktopStageWatcherTest, aScreenChangeHidesTheStagesAndBringsThemBackOneAndAHalfSecondsLater)
{
    startSettled();
    emit screens.changed();

    EXPECT_EQ(logs, QStringList{u"desktop: displays reconfiguring"_qs});
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(watcher.reconfiguring());
    // One millisecond short of the 1.5 s. No change is reported until then; the owner has heard of
    // the start through onReconfigureBegin instead.
    advance(1499ms);
    EXPECT_TRUE(watcher.reconfiguring());
    EXPECT_EQ(changes, 0);

    // Taken before the last millisecond, so exactly one look can be put down to the settling.
    const int listed = windows.calls();
    advance(1ms);
    EXPECT_FALSE(watcher.reconfiguring());
    EXPECT_EQ(logs, (QStringList{u"desktop: displays reconfiguring"_qs, u"desktop: displays settled screens=2"_qs}));
    EXPECT_EQ(changes, 1);
    finishLooks();
    EXPECT_EQ(windows.calls(), listed + 1) << "looks and settles";
}

TEST_F(DesktopStageWatcherTest, onlyTheFirstEndOfAReconfigurationCounts)
{
    startSettled();
    watcher.displaysReconfiguring(DesktopStageWatcher::Reconfiguration::begin);
    // Starts the 1.5 s wait at once. If the second end, 1 s later, started it anew, it would run
    // until 2.5 s and the check at 1.5 s would still find the displays reconfiguring.
    watcher.displaysReconfiguring(DesktopStageWatcher::Reconfiguration::end);
    advance(1s);
    watcher.displaysReconfiguring(DesktopStageWatcher::Reconfiguration::end);
    advance(500ms);

    EXPECT_FALSE(watcher.reconfiguring());
    EXPECT_EQ(logs.last(), u"desktop: displays settled screens=2"_qs);
}

TEST_F(DesktopStageWatcherTest, aReconfigurationWithoutEndEndsFiveSecondsAfterItsLastBegin)
{
    startSettled();
    watcher.displaysReconfiguring(DesktopStageWatcher::Reconfiguration::begin);
    // The second begin comes at 3 s and moves the limit from 5 s to 8 s. The checks below fall at
    // 7.999 s and 8 s, so a limit counted from the first begin would have ended too early.
    advance(3s);
    // The second display's begin.
    watcher.displaysReconfiguring(DesktopStageWatcher::Reconfiguration::begin);
    EXPECT_EQ(logs, QStringList{u"desktop: displays reconfiguring"_qs}) << "logged once";
    EXPECT_EQ(begins, 2) << "told for each display";

    advance(4999ms);
    EXPECT_TRUE(watcher.reconfiguring());
    advance(1ms);

    EXPECT_FALSE(watcher.reconfiguring());
    // Giving up takes the same way out as a normal end: a line of its own first, then the settled
    // line and a single change.
    EXPECT_EQ(logs, (QStringList{u"desktop: displays reconfiguring"_qs,
                                 u"desktop: displays never settled, stages back"_qs,
                                 u"desktop: displays settled screens=2"_qs}));
    EXPECT_EQ(changes, 1);
}

TEST_F(DesktopStageWatcherTest, coverageIsLoggedWhenItCrossesSixTenthsEitherWay)
{
    startSettled();
    struct Step {
        const char* name;
        // No value stands for a list that could not be read, which is not the same as an empty
        // list of windows.
        std::optional<QList<ScreenWindow>> windows;
        double fraction;
        QStringList lines;
        int changes;
    };
    // The threshold of 0.6 lies between 19/32 = 0.59375 and 20/32 = 0.625. Any new fraction counts
    // as a change, but a line is logged just when the threshold is crossed, so 16 to 19 and 20 to
    // 30 columns are silent. An unreadable list counts as nothing covered, which crosses back down
    // from 1.
    const Step steps[] = {
        {"half covered", QList<ScreenWindow>{coveringColumns(16)}, 0.5, {}, 1},
        {"the same again", QList<ScreenWindow>{coveringColumns(16)}, 0.5, {}, 0},
        {"just under", QList<ScreenWindow>{coveringColumns(19)}, 19.0 / 32, {}, 1},
        {"over", QList<ScreenWindow>{coveringColumns(20)}, 20.0 / 32,
         {"desktop: display=1 fullScreen=false covered=true"}, 1},
        {"further", QList<ScreenWindow>{coveringColumns(30)}, 30.0 / 32, {}, 1},
        {"back under", QList<ScreenWindow>{coveringColumns(19)}, 19.0 / 32,
         {"desktop: display=1 fullScreen=false covered=false"}, 1},
        {"over again", QList<ScreenWindow>{coveringColumns(32)}, 1, {"desktop: display=1 fullScreen=false covered=true"},
         1},
        {"a list that cannot be read", std::nullopt, 0, {"desktop: display=1 fullScreen=false covered=false"}, 1},
    };
    for (const Step& step : steps) {
        logs.clear();
        changes = 0;
        // Setting the list and announcing it are separate steps, and the signal is what makes the
        // watcher look.
        windows.setWindows(step.windows);
        emit windows.changed();
        finishLooks();
        EXPECT_DOUBLE_EQ(watcher.displayFacts(1).coveredFraction, step.fraction) << step.name;
        EXPECT_EQ(watcher.displayFacts(2).coveredFraction, 0) << step.name;
        EXPECT_EQ(logs, step.lines) << step.name;
        EXPECT_EQ(changes, step.changes) << step.name;
    }
}

TEST_F(DesktopStageWatcherTest, everyAppliedLookHandsOnTheWindowsToLeaveUncovered)
{
    ScreenWindow desktop;
    desktop.type = ScreenWindow::Type::desktop;
    desktop.frame = QRect(0, 0, 1440, 900);
    // A stage is a desktop window here, so it falls away by its type.
    ScreenWindow stage = desktop;
    stage.ownerPID = kWatcherOwnPID;
    const ScreenWindow app = coveringColumns(4);
    windows.setWindows(QList<ScreenWindow>{desktop, stage, app});
    startSettled();
    // Drops what the looks during the start handed on, leaving the two asked for below.
    uncovered.clear();

    emit windows.changed();
    finishLooks();
    emit windows.changed();
    finishLooks();

    // The window is 100 + 4 × 20 = 180 wide, and its y is flipped to 900 - 400 - 300 = 200.
    const QList<FrameRect> appOnly{{0, 200, 180, 300}};
    EXPECT_EQ(uncovered, (QList<QList<FrameRect>>{appOnly, appOnly})) << "also when the facts stayed the same";
}

TEST_F(DesktopStageWatcherTest, oneLookAtATimeAndOneMoreForWhatChangedMeanwhile)
{
    startSettled();
    const int listed = windows.calls();
    // Keeps the next read waiting on the queue until release, so the requests below arrive in the
    // middle of a look.
    windows.holdNextList();
    emit windows.changed();
    windows.waitUntilHeld();
    // Three requests, two by signal and one by a direct call, fold into a single follow-up: two
    // reads in all, not four.
    emit windows.changed();
    watcher.look();
    emit windows.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.calls(), listed + 1);

    // Changed before the release, so the follow-up reads the covering window and ends at 32/32 =
    // 1. Without that second look the facts could stay out of date.
    windows.setWindows(QList<ScreenWindow>{coveringColumns(32)});
    windows.release();
    finishLooks();

    EXPECT_EQ(windows.calls(), listed + 2);
    EXPECT_EQ(watcher.displayFacts(1).coveredFraction, 1);
}

TEST_F(DesktopStageWatcherTest, aLookThatLandsAfterAStopIsDropped)
{
    startSettled();
    windows.setWindows(QList<ScreenWindow>{coveringColumns(32)});
    windows.holdNextList();
    watcher.look();
    windows.waitUntilHeld();
    // The look after the new start is to find nothing, so any cover in the facts would have come
    // from the held one.
    windows.setWindows(QList<ScreenWindow>{});

    // The watcher is running again when the held result lands, so asking whether it runs is not
    // enough: a result must belong to the present start.
    watcher.stop();
    watcher.start();
    uncovered.clear();
    windows.release();
    finishLooks();

    EXPECT_EQ(watcher.displayFacts(1).coveredFraction, 0);
    // One entry, an empty list: start itself asks for a look, and that look finds no windows.
    EXPECT_EQ(uncovered, QList<QList<FrameRect>>{{}}) << "only the look after the new start";
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(DesktopStageWatcherTest, stopForgetsAndHearsNothingMore)
{
    windows.setWindows(QList<ScreenWindow>{coveringColumns(32)});
    startSettled();
    emit sleepWake.willSleep();
    // Asleep and fully covered, so both kinds of state are there to be forgotten.
    ASSERT_EQ(watcher.displayFacts(1), (DesktopStageWatching::DisplayFacts{false, true, false, 1}));

    watcher.stop();
    const int listed = windows.calls();
    logs.clear();
    changes = 0;
    // Goes through all the sources the watcher listens to, then a direct look. The 10 s that
    // follow outlast the 3 s look after a wake and the 5 s limit on a reconfiguration, so a timer
    // left running would show.
    emit sleepWake.didWake();
    emit screenSaver.activeChanged(true);
    emit session.factsChanged({false, true});
    emit screens.changed();
    emit windows.changed();
    watcher.look();
    advance(10s);
    finishLooks();

    // Sleep is forgotten too, although no wake was heard.
    EXPECT_EQ(watcher.displayFacts(1), DesktopStageWatching::DisplayFacts{});
    EXPECT_EQ(windows.calls(), listed);
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(watcher.reconfiguring());
}

TEST_F(DesktopStageWatcherTest, displayFactsAnswerFromWhatIsKnownWithoutLooking)
{
    ScreenWindow fullScreen;
    fullScreen.ownerPID = 42;
    // Fills the side screen, so the full-screen fact belongs to display 2.
    fullScreen.frame = QRect(1440, 0, 1920, 1080);
    fullScreen.fullScreenState = true;
    windows.setWindows(QList<ScreenWindow>{fullScreen});
    startSettled();
    const int listed = windows.calls();

    EXPECT_EQ(watcher.displayFacts(2), (DesktopStageWatching::DisplayFacts{false, false, true, 0}));
    // A display nobody has measured gets default facts instead of an error.
    EXPECT_EQ(watcher.displayFacts(77), DesktopStageWatching::DisplayFacts{});
    QList<DesktopScreen> mirrored = screens.screens();
    mirrored[1].frame = mirrored[0].frame;
    // No signal is sent, yet mirroring follows at once: it is worked out from the present screen
    // list when asked, while full screen and coverage come from the last look.
    screens.setScreens(mirrored);
    EXPECT_TRUE(watcher.displayFacts(1).isMirrored);
    EXPECT_TRUE(watcher.displayFacts(2).isMirrored);
    watcher.sessionFacts();
    EXPECT_EQ(windows.calls(), listed);
}

} // namespace
} // namespace larkspin
