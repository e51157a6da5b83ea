/*
 * Drives the Spotify app controller against a fake platform and a clock moved by hand, so that
 * polling, delays and time limits are exact and need no real app. A test sets what the platform
 * will answer, triggers a look, a read, a command or an announcement, then checks the controller's
 * state, the verbs the platform received and the log lines. The base fixture covers the polled
 * controller; two derived ones cover hidden launches and a platform that announces its changes.
 * Looks settle whether the app runs, and reads fetch what it plays.
 */
#include "sources/spotify/SpotifyAppController.h"

#include "tests/support/FakeSpotifyAppPlatform.h"
#include "tests/support/ManualClockFixture.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using Intent = SpotifyAppControl::TransportIntent;
using LaunchIntent = SpotifyAppControl::LaunchIntent;

// Builds a reading in the given state. Title and artist matter to the tests: the title tells one
// track from another, and both appear in the logged state line.
SpotifyAppNowPlaying song(const char* state, const char* title = "Blue Hour")
{
    SpotifyAppNowPlaying r;
    r.state = QString::fromLatin1(state);
    r.title = QString::fromLatin1(title);
    r.artist = QStringLiteral("Ada Vale");
    r.duration = 200;
    return r;
}

class SpotifyAppControllerTest : public test::ManualClockTest {
protected:
    SpotifyAppControllerTest()
    {
        // The members are already built when this body runs, so the connection can be made here.
        // It counts every publication, including those that a single read may cause.
        QObject::connect(&controller, &SpotifyAppControl::stateChanged, [this] { ++changes; });
    }

    // The app runs as process 77 and reads as given.
    void running(std::optional<SpotifyAppNowPlaying> reading)
    {
        // Three separate answers have to agree: the probe finds pid 77, the process check finds 77
        // alive, and the direct listing says the app is there. Tests that need them to disagree
        // set them one by one.
        platform.lastProbe = SpotifyAppProbe{true, 77};
        platform.alivePids = {77};
        platform.running = true;
        platform.lastReading = std::move(reading);
    }
    // Leaves the app installed and keeps lastReading, so a now-playing state that vanishes
    // afterwards was dropped by the controller and not by a failing read.
    void gone()
    {
        platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
        platform.alivePids.clear();
        platform.running = false;
    }
    // Both helpers wait for the coroutine to finish, so its effects can be checked on the next
    // line.
    void read() { QCoro::waitFor(controller.read()); }
    void observe() { QCoro::waitFor(controller.refreshRunningState()); }
    // Counts whole lines that match exactly, so a changed wording shows up as 0.
    int logged(const QString& line) const { return static_cast<int>(logs.count(line)); }

    // Order matters: the controller holds on to the platform and writes to logs through its
    // callback, so both are declared before it and outlive it.
    test::FakeSpotifyAppPlatform platform;
    QStringList logs;
    SpotifyAppController controller{platform, clock, [this](const QString& m) { logs << m; }};
    int changes = 0;
};

TEST_F(SpotifyAppControllerTest, RunningAfterOneLookGoneAfterTwo)
{
    running(std::nullopt);
    observe();
    EXPECT_TRUE(controller.isRunning());
    EXPECT_TRUE(controller.isInstalled());
    EXPECT_EQ(logged(QStringLiteral("spotify app running=true")), 1);
    platform.lastReading = song("playing");
    read();
    ASSERT_TRUE(controller.nowPlaying());

    // While it runs and was found installed within 60 s, the process check
    // alone answers.
    const int probes = platform.probeCount;
    observe();
    EXPECT_EQ(platform.probeCount, probes);

    gone();
    observe();
    EXPECT_TRUE(controller.isRunning()) << "one missed look is not enough";
    // The second miss in a row confirms the absence, which also clears the reading.
    observe();
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.nowPlaying());
    EXPECT_EQ(logged(QStringLiteral("spotify app running=false (confirmed by 2 checks)")), 1);
}

TEST_F(SpotifyAppControllerTest, RememberedProcessCountsWhileItLivesUnderItsName)
{
    running(std::nullopt);
    observe();
    // The bus lists no instance, but the remembered process still runs.
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    advance(61s); // the installation check is due again, so the probe runs
    // Two looks, because a single miss would leave the app running anyway and prove nothing about
    // the remembered pid.
    observe();
    observe();
    EXPECT_TRUE(controller.isRunning());
    // Now the identifier belongs to something else (or a zombie).
    platform.alivePids.clear();
    observe();
    observe();
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(SpotifyAppControllerTest, InstallationCheckedEveryLookUntilFoundThenEveryMinute)
{
    platform.lastProbe = SpotifyAppProbe{false, std::nullopt};
    observe();
    observe();
    EXPECT_FALSE(controller.isInstalled());
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    observe();
    EXPECT_TRUE(controller.isInstalled());
    observe();
    advance(59s);
    observe();
    advance(1s);
    observe();
    // Each entry tells whether that probe was asked to check the installation. The first two looks
    // find nothing and the third finds it at 0 s; the looks at 0 s and 59 s then skip the check,
    // and the one at exactly 60 s makes it again.
    EXPECT_EQ(platform.installChecks, (QList<bool>{true, true, true, false, false, true}));
}

TEST_F(SpotifyAppControllerTest, AProbeAnsweringAfterANewerOneChangesNothing)
{
    platform.holdProbes = true;
    // Answers are handed out in the order of the calls: the older look gets "no process", the
    // newer one pid 77.
    platform.probes = {SpotifyAppProbe{true, std::nullopt}, SpotifyAppProbe{true, 77}};
    auto older = controller.refreshRunningState();
    auto newer = controller.refreshRunningState();
    ASSERT_EQ(platform.heldCount(), 2u);
    platform.holdProbes = false;
    platform.releaseNewest();
    EXPECT_TRUE(controller.isRunning());
    // The older, negative answer comes late and is dropped: one more
    // negative look is then still only the first.
    platform.releaseOldest();
    // A dropped answer must still finish its coroutine, or whoever awaits it would hang.
    EXPECT_TRUE(older.isReady());
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    observe();
    EXPECT_TRUE(controller.isRunning());
    observe();
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(SpotifyAppControllerTest, PublishesOnlyChangesAndHoldsTheLastReadingOnFailure)
{
    running(song("paused"));
    read();
    // The first read may publish more than once, so the count is taken as a baseline instead of
    // being compared with a fixed number.
    const int afterFirst = changes;
    const QString stateLine = QStringLiteral("state paused title=\"Blue Hour\" artist=\"Ada Vale\"");
    EXPECT_EQ(logged(stateLine), 1);
    read();
    EXPECT_EQ(changes, afterFirst) << "an unchanged reading is not published again";
    EXPECT_EQ(logged(stateLine), 1);

    platform.lastReading.reset();
    read();
    // Two failures in a row, yet the log line below is expected once: it marks the start of the
    // failing stretch, not each failed read.
    read();
    EXPECT_TRUE(controller.lastReadFailed());
    ASSERT_TRUE(controller.nowPlaying());
    EXPECT_EQ(controller.nowPlaying()->title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(logged(QStringLiteral("now-playing read failed while app running; holding last-known state")), 1);

    platform.lastReading = song("paused");
    read();
    EXPECT_FALSE(controller.lastReadFailed());
}

TEST_F(SpotifyAppControllerTest, StaleGateReadsOncePerAgeAndNeverStampsWhileNotRunning)
{
    running(song("playing"));
    int done = 0;
    controller.refreshIfStale(1200, [&] { ++done; });
    advance(500ms);
    controller.refreshIfStale(1200, [&] { ++done; });
    // The callback runs for a skipped read as well, so a caller waiting on it is not left hanging
    // when the reading is fresh.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(platform.readCount, 1);
    // 500 ms + 700 ms makes the reading exactly 1200 ms old, which already counts as stale.
    advance(700ms);
    controller.refreshIfStale(1200, [&] { ++done; });
    EXPECT_EQ(platform.readCount, 2);

    gone();
    observe();
    observe();
    advance(1200ms);
    const int probes = platform.probeCount;
    // Had the first call stamped the time although no app was running, the second would pass for
    // fresh and skip its look, giving one probe instead of two.
    controller.refreshIfStale(1200, [&] { ++done; });
    controller.refreshIfStale(1200, [&] { ++done; });
    EXPECT_EQ(platform.probeCount, probes + 2) << "each call looks at the running state";
    EXPECT_EQ(platform.readCount, 2);
}

// After a user action the controller remembers the state it expects and compares it with the next
// reading. Agreement settles the intent, a contradiction sends a corrective verb once, and an
// intent that is too old or belongs to another track is dropped without sending anything. Each
// case builds its own platform, clock and controller, so no intent or log line leaks into the
// next.
TEST_F(SpotifyAppControllerTest, IntentIsReconciledWithTheNextReadingAndResentAtMostOnce)
{
    struct Case {
        const char* name;
        const char* before;   // the reading when the user acts
        bool resume;          // play() instead of the toggle
        const char* after;    // the next reading
        const char* afterTitle;
        std::chrono::milliseconds wait;
        QStringList sent;     // verbs after the user's own
        const char* line;
    };
    const Case cases[] = {
        {"toggle followed", "playing", false, "paused", "Blue Hour", 250ms, {}, nullptr},
        {"toggle not followed", "playing", false, "playing", "Blue Hour", 250ms, {QStringLiteral("pause")},
         "intent reconcile: expected paused, got playing — re-sending once"},
        {"resume not followed", "paused", true, "paused", "Blue Hour", 250ms, {QStringLiteral("play")},
         "intent reconcile: expected playing, got paused — re-sending once"},
        {"stale", "playing", false, "playing", "Blue Hour", 16s, {}, "intent cleared (stale)"},
        {"another track", "playing", false, "playing", "Other", 250ms, {}, "intent cleared (track-change)"},
    };
    for (const Case& c : cases) {
        test::FakeSpotifyAppPlatform p;
        ManualClock time;
        QStringList lines;
        SpotifyAppController app(p, time, [&](const QString& m) { lines << m; });
        p.lastProbe = SpotifyAppProbe{true, 77};
        p.alivePids = {77};
        p.running = true;
        p.lastReading = song(c.before);
        QCoro::waitFor(app.read());
        // Readings stay as they were until the test says otherwise.
        p.readings = {song(c.before)};
        // playPause() works out the expected state from the last reading, while a resume states it
        // outright before sending its verb.
        if (c.resume) {
            app.setPendingIntent(Intent::playing, time.nowMs());
            app.runTransport(QStringLiteral("play"));
        } else {
            app.playPause();
        }
        // Makes the intent exactly c.wait old at the follow-up read: for 16 s the clock moves on
        // 15.75 s here and the last 250 ms below; for 250 ms this step is zero.
        time.setNow(time.now() + c.wait - 250ms);
        p.lastReading = song(c.after, c.afterTitle);
        p.readings.clear();
        time.advance(250ms); // the command's own follow-up read
        QCoreApplication::processEvents();
        // The reading still contradicts the intent in the "not followed" cases, so this second
        // read would expose a repeated re-send as an extra command.
        time.advance(300ms); // the re-sent verb's read, which changes nothing more
        QCoreApplication::processEvents();
        const QStringList own{c.resume ? QStringLiteral("play") : QStringLiteral("playpause")};
        EXPECT_EQ(p.commands, own + c.sent) << c.name;
        // Every outcome ends with no intent pending, the re-sent one included.
        EXPECT_FALSE(app.pendingIntent()) << c.name;
        if (c.line) {
            EXPECT_EQ(lines.count(QString::fromUtf8(c.line)), 1) << c.name;
        }
    }
}

// With no reading there is no state to take the opposite of, so the toggle is sent without an
// expectation. The intent set earlier is dropped too, since the toggle may have undone it.
TEST_F(SpotifyAppControllerTest, ToggleWithoutAReadingSendsAndDropsTheIntent)
{
    running(std::nullopt);
    observe();
    controller.setPendingIntent(Intent::playing, clock.nowMs());
    controller.playPause();
    EXPECT_FALSE(controller.pendingIntent());
    EXPECT_EQ(logged(QStringLiteral("intent cleared (playpause-unknown-state)")), 1);
    EXPECT_EQ(platform.commands, QStringList{QStringLiteral("playpause")});
}

TEST_F(SpotifyAppControllerTest, CommandsNeedTheAppAndCheckedAddresses)
{
    controller.runTransport(QStringLiteral("next track"));
    controller.seek(10);
    controller.playTrack(QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC"));
    controller.playTrack(QStringLiteral("spotify:playlist:4uLU6hMCjMI75M1A2tKUQC"));
    // Time enough for a delayed command to show itself, so the empty list means dropped and not
    // merely late.
    advance(1s);
    EXPECT_TRUE(platform.commands.isEmpty());
    EXPECT_EQ(logged(QStringLiteral("transport next track dropped — app not running")), 1);
    EXPECT_EQ(logged(QStringLiteral("seek dropped — app not running")), 1);
    EXPECT_EQ(logged(QStringLiteral("playTrack dropped — app not running")), 1);
    // The playlist address is refused for its form even though the app is away as well, which is
    // why each message is expected once.
    EXPECT_EQ(logged(QStringLiteral("playTrack dropped — invalid uri")), 1);
    // Without the app, setting the volume reports false and fetching it gives no value, rather
    // than a made-up level.
    EXPECT_FALSE(QCoro::waitFor(controller.setSoundVolume(0.5)));
    EXPECT_EQ(QCoro::waitFor(controller.fetchSoundVolume()), std::nullopt);

    // The bus already lists the app although the watch has not seen it yet.
    platform.running = true;
    // Negative positions are clamped to 0, and others are rounded to two decimals: 83.456 becomes
    // 83.46.
    controller.seek(-3);
    controller.seek(83.456);
    // The surrounding space and newline are trimmed before the address is checked and sent.
    controller.playTrack(QStringLiteral(" spotify:track:4uLU6hMCjMI75M1A2tKUQC\n"));
    advance(100ms);
    // The seeks have gone out, but the track is held back briefly: it is not there after 100 ms
    // and is there after 120 ms.
    EXPECT_EQ(platform.commands, (QStringList{QStringLiteral("position 0"), QStringLiteral("position 83.46")}));
    advance(20ms);
    EXPECT_EQ(platform.commands.last(), QStringLiteral("track spotify:track:4uLU6hMCjMI75M1A2tKUQC"));
    EXPECT_EQ(logged(QStringLiteral("seek to 83.46s")), 1);
    EXPECT_EQ(logged(QStringLiteral("seek to 0.00s")), 1);
    // The platform speaks in whole percent and the controller in fractions: "45" reads as 0.45,
    // and 0.456 is 45.6 percent, sent as 46.
    platform.volumeAnswer = QStringLiteral("45");
    EXPECT_EQ(QCoro::waitFor(controller.fetchSoundVolume()), std::optional<double>(0.45));
    EXPECT_TRUE(QCoro::waitFor(controller.setSoundVolume(0.456)));
    EXPECT_EQ(platform.commands.last(), QStringLiteral("volume 46"));
}

// With background launch off, openPlaylist() starts nothing itself; it keeps trying until somebody
// else has started the app, then sends the address once.
TEST_F(SpotifyAppControllerTest, PlaylistWaitsForAStartedAppAtMostTwentyTries)
{
    controller.setBackgroundLaunchEnabled(false);
    const QString playlist = QStringLiteral("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M");
    // A track address is refused here, just as playTrack() refuses a playlist.
    controller.openPlaylist(QStringLiteral("spotify:track:37i9dQZF1DXcBWIGoYBM5M"));
    EXPECT_EQ(logged(QStringLiteral("openPlaylist dropped: invalid uri")), 1);
    controller.openPlaylist(playlist);
    EXPECT_EQ(platform.launches, 0);
    advance(3s);
    running(std::nullopt);
    observe();
    advance(500ms);
    advance(200ms);
    EXPECT_EQ(platform.commands, QStringList{QStringLiteral("playlist ") + playlist});

    // Nobody starts it: after 20 tries the wait ends without a word.
    gone();
    observe();
    observe();
    controller.openPlaylist(playlist);
    // The twenty tries are used up within these 10 s, so an app that appears afterwards gets no
    // late playlist. The one command counted below is the earlier one.
    advance(10s);
    running(std::nullopt);
    observe();
    advance(2s);
    EXPECT_EQ(platform.commands.size(), 1);
}

// Opening depends on a look having found the installation, not on a running process: the probe
// here reports no pid, yet the open command goes out.
TEST_F(SpotifyAppControllerTest, OpeningTheAppNeedsItInstalled)
{
    EXPECT_FALSE(controller.openApp()) << "not known to be installed";
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    observe();
    EXPECT_TRUE(controller.openApp());
    EXPECT_EQ(platform.commands, QStringList{QStringLiteral("open")});
}

// Adds nothing to the fixture; it only groups the launch tests under a name of their own.
class SpotifyHiddenLaunchTest : public SpotifyAppControllerTest {};

TEST_F(SpotifyHiddenLaunchTest, AppAlreadyListedOrBackgroundLaunchOff)
{
    platform.running = true;
    // True tells the caller that the app is there and the action can go ahead now. False means it
    // cannot, whether or not a launch has begun.
    EXPECT_TRUE(controller.ensureRunningForUserIntent(LaunchIntent{}));
    platform.running = false;
    controller.setBackgroundLaunchEnabled(false);
    EXPECT_FALSE(controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt}));
    EXPECT_EQ(platform.launches, 0);
    EXPECT_FALSE(controller.isStartingUp());
}

TEST_F(SpotifyHiddenLaunchTest, NotInstalledFailsForEightSeconds)
{
    platform.canLaunch = false;
    EXPECT_FALSE(controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt}));
    EXPECT_TRUE(controller.startupFailed());
    EXPECT_FALSE(controller.isStartingUp());
    EXPECT_EQ(logged(QStringLiteral("hidden launch impossible — Spotify not installed")), 1);
    // The failure is shown for a limited time: still set at 7.9 s, gone at 8 s.
    advance(7900ms);
    EXPECT_TRUE(controller.startupFailed());
    advance(100ms);
    EXPECT_FALSE(controller.startupFailed());
    EXPECT_TRUE(platform.commands.isEmpty());
}

TEST_F(SpotifyHiddenLaunchTest, TwoActionsOneLaunchTheLatestIsCarriedOut)
{
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    EXPECT_FALSE(controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt}));
    const QString uri = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    // The second request joins the launch in progress and replaces its intent, so the plain "play"
    // is never sent.
    EXPECT_FALSE(controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, uri}));
    EXPECT_EQ(platform.launches, 1);
    EXPECT_TRUE(controller.isStartingUp());
    advance(1s);
    running(song("paused"));
    advance(500ms);
    EXPECT_FALSE(controller.isStartingUp());
    EXPECT_EQ(logged(QStringLiteral("hidden launch ready — completing user intent")), 1);
    // Completing the intent goes through the short delay before a track command, so the address
    // arrives a little after the launch is reported ready.
    advance(200ms);
    EXPECT_EQ(platform.commands, QStringList{QStringLiteral("track ") + uri});
}

TEST_F(SpotifyHiddenLaunchTest, ResumeLandsAsPlayWithTheExpectedState)
{
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt});
    running(song("paused"));
    advance(500ms);
    EXPECT_EQ(platform.commands, QStringList{QStringLiteral("play")});
    // The reading still says paused, so the expectation stays pending until a later reading
    // settles it.
    EXPECT_EQ(controller.pendingIntent(), std::optional<Intent>(Intent::playing));
}

// Cancelling drops only the playback, not the launch: the app still comes up and startup ends
// without failure, but no verb is sent. The second cancel finds nothing left to drop and logs
// nothing.
TEST_F(SpotifyHiddenLaunchTest, LeavingTheSourceLandsConnectedAndLogsOnce)
{
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt});
    controller.cancelPendingLaunchPlayback(QStringLiteral("source-switch"));
    controller.cancelPendingLaunchPlayback(QStringLiteral("source-switch"));
    EXPECT_EQ(logged(QStringLiteral("pending launch play dropped (source-switch); launch lands connected")), 1);
    running(song("paused"));
    advance(1s);
    EXPECT_FALSE(controller.isStartingUp());
    EXPECT_FALSE(controller.startupFailed());
    EXPECT_TRUE(platform.commands.isEmpty());
}

TEST_F(SpotifyHiddenLaunchTest, AnAppThatNeverReadsFailsAfterFifteenSeconds)
{
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::play, std::nullopt});
    running(std::nullopt); // runs, but its reading keeps failing
    // A running process is not enough for a launch to count as ready; it also needs a successful
    // reading. At 14.5 s the launch is still waiting, and by 15.5 s the limit of 15 s has passed.
    advance(14500ms);
    EXPECT_TRUE(controller.isStartingUp());
    advance(1s);
    EXPECT_FALSE(controller.isStartingUp());
    EXPECT_TRUE(controller.startupFailed());
    EXPECT_EQ(logged(QStringLiteral("hidden launch timed out after 15s")), 1);
    EXPECT_TRUE(platform.commands.isEmpty());
}

TEST_F(SpotifyHiddenLaunchTest, ALaunchThatFailsToSpawnFails)
{
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    controller.ensureRunningForUserIntent(LaunchIntent{LaunchIntent::Kind::connect, std::nullopt});
    emit platform.launchFailed(QStringLiteral("no such program"));
    EXPECT_TRUE(controller.startupFailed());
    EXPECT_FALSE(controller.isStartingUp());
    EXPECT_EQ(logged(QStringLiteral("hidden launch failed to spawn: no such program")), 1);
    // Goes well past the 15 s limit to show that the failed spawn also ended the launch's wait, so
    // the failure is not reported a second time as a timeout.
    advance(20s);
    EXPECT_EQ(logged(QStringLiteral("hidden launch timed out after 15s")), 0);
}

TEST_F(SpotifyAppControllerTest, MonitorLooksEveryTwoSecondsAndReadsWhenFiveHavePassed)
{
    running(song("playing"));
    controller.startMonitor();
    controller.startMonitor();
    // Starting looks at once instead of after the first two seconds, but reads nothing yet.
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(platform.readCount, 0);
    advance(2s);
    EXPECT_EQ(platform.readCount, 1) << "nothing was read before";
    advance(2s);
    advance(2s);
    EXPECT_EQ(platform.readCount, 1);
    // The first read was at 2 s. The looks at 4 s and 6 s find it 2 s and 4 s old and leave it; at
    // 8 s it is 6 s old, past the five, and is read again.
    advance(2s);
    EXPECT_EQ(platform.readCount, 2);
    // A read by anyone else holds the watch's own back.
    advance(4s);
    // This read at 12 s is the third. The looks at 14 s and 16 s find it 2 s and 4 s old; measured
    // from the watch's own read at 8 s, the one at 14 s would have read again.
    QCoro::waitFor(controller.read());
    advance(2s);
    advance(2s);
    EXPECT_EQ(platform.readCount, 3);
}

// A platform that announces changes: nothing looks on the clock while the
// app is away or idle; a playing app is read as often as the watch would.
class SpotifyAnnouncedAppTest : public SpotifyAppControllerTest {
protected:
    // The base has already built the controller when this runs, so the flag has to be in place
    // before startMonitor() is called.
    SpotifyAnnouncedAppTest() { platform.announces = true; }
};

TEST_F(SpotifyAnnouncedAppTest, AnAbsentAppArmsNoTimerAndIsLookedForOnlyWhenAnnounced)
{
    platform.lastProbe = SpotifyAppProbe{false, std::nullopt};
    controller.startMonitor();
    EXPECT_EQ(platform.installChecks, (QList<bool>{true}));
    EXPECT_FALSE(controller.isInstalled());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    advance(59s);
    // Reads asked for while it is away look no further than the bus.
    read();
    EXPECT_EQ(platform.probeCount, 1);
    EXPECT_EQ(platform.readCount, 0);

    // An install place changed: checked at once.
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    emit platform.installPlacesChanged();
    EXPECT_EQ(platform.installChecks, (QList<bool>{true, true}));
    EXPECT_TRUE(controller.isInstalled());
    // Otherwise a look asked for checks the install at most once a minute.
    advance(30s);
    read();
    EXPECT_EQ(platform.probeCount, 2);
    // The announced check was at 59 s. The look at 89 s comes 30 s after it and skips the check;
    // this one at 120 s comes 61 s after and makes it.
    advance(31s);
    read();
    EXPECT_EQ(platform.installChecks, (QList<bool>{true, true, true}));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(SpotifyAnnouncedAppTest, AppearingChangingAndLeavingFollowTheAnnouncements)
{
    gone();
    controller.startMonitor();
    running(song("paused"));
    emit platform.appearanceChanged();
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(platform.readCount, 1) << "read once on arrival";
    ASSERT_TRUE(controller.nowPlaying());
    EXPECT_EQ(controller.nowPlaying()->state, QStringLiteral("paused"));
    advance(1min);
    EXPECT_EQ(platform.readCount, 1) << "a paused app is not read on the clock";
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Playing: the position moves unannounced, so the watch's reads come back.
    platform.lastReading = song("playing");
    emit platform.playerChanged();
    EXPECT_TRUE(controller.isPlaying());
    advance(2s);
    advance(2s);
    // The announcement itself caused the second read. The looks 2 s and 4 s later find it younger
    // than five seconds; the one at 6 s makes the third.
    EXPECT_EQ(platform.readCount, 2);
    advance(2s);
    EXPECT_EQ(platform.readCount, 3);
    platform.lastReading = song("paused", "Red Hour");
    emit platform.playerChanged();
    EXPECT_EQ(controller.nowPlaying()->title, QStringLiteral("Red Hour"));
    // The timer armed while playing fires once more, finds the app paused and is not armed again.
    advance(2s);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the playing reads end with the playing";
    const int reads = platform.readCount;

    // Leaving: two looks 2 s apart, then nothing.
    gone();
    emit platform.appearanceChanged();
    EXPECT_TRUE(controller.isRunning()) << "one missed look is not enough";
    advance(2s);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.nowPlaying());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // An announcement from a player held to be gone must not cause a read.
    emit platform.playerChanged();
    EXPECT_EQ(platform.readCount, reads);
}

TEST_F(SpotifyAnnouncedAppTest, AProcessLingeringWithoutItsNameIsLookedAtUntilItEnds)
{
    running(song("paused"));
    controller.startMonitor();
    ASSERT_TRUE(controller.isRunning());
    // The name has left the bus while pid 77 is still in alivePids. No further announcement is
    // sent, so the looks have to continue on the clock or the end of the process would go
    // unnoticed.
    platform.running = false;
    platform.lastProbe = SpotifyAppProbe{true, std::nullopt};
    emit platform.appearanceChanged();
    advance(2s);
    advance(2s);
    EXPECT_TRUE(controller.isRunning()) << "process 77 still lives";
    platform.alivePids.clear();
    // Two more looks are needed, as one miss does not confirm the absence; after that no timer
    // stays armed.
    advance(2s);
    advance(2s);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
} // namespace larkspin
