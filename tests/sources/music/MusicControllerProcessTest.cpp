/*
 * Drives the parts of the controller that deal with the app as a process: asking the workspace to
 * start it, waiting for it to run, and hiding it after a link was opened. Tests set what the
 * workspace says about the app, then move the manual clock up to and across a limit: 3 s between
 * launch requests, 50 ms between looks, 1.5 s as the waits' timeout, 1.6 s before the hide. Waits
 * that block are made on a thread of their own, while the test thread moves the clock and delivers
 * posted events.
 */
#include "tests/sources/music/MusicControllerFixture.h"

#include "sources/music/MusicScripts.h"
#include "tests/support/RealTimeWait.h"

#include <QUrl>

#include <atomic>
#include <vector>
#include <thread>

using namespace std::chrono_literals;

namespace larkspin::test {

namespace {

const QString kOtherApp = QStringLiteral("org.example.Editor");
const QString kAlbumLink = QStringLiteral("https://music.apple.com/us/album/blue-river/123?i=456");

class MusicProcessTest : public MusicControllerFixture {
protected:
    // A caller blocked in waitForMusicRunning on a thread of its own.
    struct Waiter {
        // Declared before the thread, so that the thread's destructor has joined before the flag
        // it sets is gone.
        std::atomic<bool> done = false;
        std::jthread thread;
    };
    // Returns once the wait holds a clock timer or is over already, so that no advance by the test
    // comes before it. The waiter is taken by reference and must stay where it is until its thread
    // ends.
    void startWaiting(Waiter& waiter, Clock::Duration timeout)
    {
        waiter.thread = std::jthread([this, &waiter, timeout] {
            music->waitForMusicRunning(timeout);
            waiter.done = true;
        });
        // Its first look is made on this thread's next turns.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0 || waiter.done; }));
    }
    // As a plain vector: comparing two empty lists of numbers hands memcmp
    // no data.
    std::vector<qint64> hiddenPids() const { return {workspace.hidden.begin(), workspace.hidden.end()}; }
    // The wait ends on the main thread; the waiter's own thread then returns.
    static bool ended(Waiter& waiter) { return waitUntil([&] { return waiter.done.load(); }); }
};

TEST_F(MusicProcessTest, LaunchRequestsAreThreeSecondsApartWhetherOrNotTheyStartedIt)
{
    // The steps share one controller and add up: requests count at 0 s, 3 s and 6 s. The first
    // opens nothing, since no app is known, yet still holds back the one at 2.999 s.
    struct Step {
        const char* name;
        Clock::Duration after;
        bool installed;
        bool running;
        qsizetype launches;
    } steps[] = {
        {"the workspace knows no Music app: nothing opens", 0ms, false, false, 0},
        {"installed now, but that request still counts", 2999ms, true, false, 0},
        {"3 s after the first request", 1ms, true, false, 1},
        {"twice within 3 s: opened once", 2s, true, false, 1},
        {"3 s after the last request", 1s, true, false, 2},
        {"running: no request", 10s, true, true, 2},
    };
    for (const Step& step : steps) {
        advance(step.after);
        workspace.setInstalled(kMusic, step.installed ? std::optional(kMusicURL) : std::nullopt);
        workspace.setRunning(kMusic, step.running ? std::optional(kMusicPid) : std::nullopt);
        music->ensureMusicRunning();
        EXPECT_EQ(launches(), step.launches) << step.name;
    }
    EXPECT_EQ(workspace.opened.size(), launches()) << "never brought to the front";
}

TEST_F(MusicProcessTest, ALaunchAskedForOffTheMainThreadIsMadeOnIt)
{
    SerialQueue background(u"music launcher"_qs);
    // runBlocking() returns once the call is done, so the count of 0 after it shows that the
    // opening was handed over to the main thread.
    background.runBlocking([&] { music->ensureMusicRunning(); });
    EXPECT_EQ(launches(), 0) << "opening is the main thread's";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(launches(), 1);
}

TEST_F(MusicProcessTest, WaitingOnTheMainThreadReturnsAtOnce)
{
    // That the call comes back at all is half the check, since nothing else moves the clock
    // meanwhile.
    music->waitForMusicRunning(1500ms);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(MusicProcessTest, AWaitOffTheMainThreadEndsWhenTheAppRunsOrAtItsDeadline)
{
    struct Case {
        const char* name;
        // When the app shows up in the workspace; never when none.
        std::optional<Clock::Duration> startsAfter;
        Clock::Duration endsAfter;
    } cases[] = {
        {"running already", 0ms, 0ms},
        {"starts at 0.03 s", 30ms, 50ms},
        {"starts at 0.12 s", 120ms, 150ms},
        {"never starts", std::nullopt, 1500ms},
    };
    for (const Case& c : cases) {
        workspace.setRunning(kMusic, c.startsAfter == 0ms ? std::optional(kMusicPid) : std::nullopt);
        Waiter waiter;
        startWaiting(waiter, 1500ms);
        // The app is looked for every 50 ms.
        for (Clock::Duration waited = 0ms; waited < c.endsAfter; waited += 10ms) {
            EXPECT_GT(clock.pendingTimers(), 0u) << c.name << ": ended early, at " << waited.count() << " ms";
            advance(10ms);
            // waited + 10 ms is the clock's time after the advance above. An app that appears at
            // 30 ms is found by the look at 50 ms, one at 120 ms by the look at 150 ms.
            if (c.startsAfter && waited + 10ms >= *c.startsAfter) {
                workspace.setRunning(kMusic, kMusicPid);
            }
        }
        EXPECT_TRUE(ended(waiter)) << c.name;
        EXPECT_EQ(clock.pendingTimers(), 0u) << c.name;
    }
}

TEST_F(MusicProcessTest, AWaitEndsWhenTheControllerGoes)
{
    Waiter waiter;
    startWaiting(waiter, 1500ms);
    // The other thread is inside a call on this controller, and the clock stands still from here
    // on, so the wait ends because the controller goes and not because of its deadline.
    music.reset();
    EXPECT_TRUE(ended(waiter));
}

TEST_F(MusicProcessTest, MusicBroughtForwardByALocationIsHiddenAgain)
{
    // The hide needs three things: another app or none in front at the call, and at 1.6 s Music
    // both running and in front. The last four cases each break one of them.
    struct Case {
        const char* name;
        std::optional<QString> frontAtCall;
        bool runningLater;
        std::optional<QString> frontLater;
        bool hidden;
    } cases[] = {
        {"brought forward", kOtherApp, true, kMusic, true},
        {"nothing was in front", std::nullopt, true, kMusic, true},
        {"in front already", kMusic, true, kMusic, false},
        {"not running by then", kOtherApp, false, kMusic, false},
        {"the user went elsewhere", kOtherApp, true, kOtherApp, false},
        {"nothing in front by then", kOtherApp, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        workspace.hidden.clear();
        const qsizetype linesBefore = logged().size();
        workspace.setRunning(kMusic, std::nullopt);
        workspace.setFrontmost(c.frontAtCall);
        music->openAndPlay(kAlbumLink);
        workspace.setRunning(kMusic, c.runningLater ? std::optional(kMusicPid) : std::nullopt);
        workspace.setFrontmost(c.frontLater);
        advance(1599ms);
        EXPECT_TRUE(workspace.hidden.isEmpty()) << c.name << ": hidden before 1.6 s";
        advance(1ms);
        EXPECT_EQ(hiddenPids(), c.hidden ? std::vector<qint64>{kMusicPid} : std::vector<qint64>{}) << c.name;
        EXPECT_EQ(logged().mid(linesBefore),
                  c.hidden ? QStringList{u"music: hid Music again after a forced open location"_qs} : QStringList{})
            << c.name;
        advance(3s);
    }
}

TEST_F(MusicProcessTest, OnlyAppleMusicLinksAreOpened)
{
    // Scheme and host both decide. An Apple host name at the start of a longer host, or inside the
    // query, does not count, and surrounding blanks are taken off before the link is used.
    struct Case {
        const char* location;
        bool opens;
    } cases[] = {
        {"https://music.apple.com/us/album/blue-river/123?i=456", true},
        {"  music://music.apple.com/us/album/123  ", true},
        {"http://itunes.apple.com/us/album/123", true},
        {"https://apple.com/music", true},
        {"", false},
        {"   ", false},
        {"https://music.apple.com.example.net/us/album/123", false},
        {"https://example.net/?next=music.apple.com", false},
        {"file:///Users/someone/Music/track.m4a", false},
        {"itms://itunes.apple.com/us/album/123", false},
        {"music.apple.com/us/album/123", false},
    };
    for (const Case& c : cases) {
        const QString location = QString::fromUtf8(c.location);
        workspace.setRunning(kMusic, std::nullopt);
        workspace.setFrontmost(kOtherApp);
        const qsizetype scriptsBefore = sent().size();
        const qsizetype launchesBefore = launches();
        const qsizetype linesBefore = logged().size();
        music->openAndPlay(location);
        // Set for opened and refused links alike: these are the conditions under which a scheduled
        // hide would act, so an empty list proves that none was scheduled.
        workspace.setRunning(kMusic, kMusicPid);
        workspace.setFrontmost(kMusic);
        workspace.hidden.clear();
        advance(1600ms);

        const QStringList scripts = sent().mid(scriptsBefore);
        if (c.opens) {
            EXPECT_EQ(scripts, QStringList{*MusicScripts::openAndPlay(QUrl(location.trimmed()))}) << c.location;
            EXPECT_EQ(launches() - launchesBefore, 1) << c.location;
            EXPECT_EQ(hiddenPids(), std::vector<qint64>{kMusicPid}) << c.location;
        } else {
            EXPECT_TRUE(scripts.isEmpty()) << c.location;
            EXPECT_EQ(launches(), launchesBefore) << c.location << ": a refused link starts nothing";
            EXPECT_TRUE(workspace.hidden.isEmpty()) << c.location << ": and schedules no hide";
            const QStringList lines = logged().mid(linesBefore);
            ASSERT_EQ(lines.size(), 1) << c.location;
            EXPECT_TRUE(lines.front().startsWith(u"music: open location refused")) << lines.front().toStdString();
        }
        // Past the 3 s launch spacing, or the next link that opens would ask for no launch.
        advance(3s);
    }
}

} // namespace

} // namespace larkspin::test
