/*
 * Checks SpotifyMprisApp against a real session bus and real processes. The probe fixture keeps
 * the searched folders inside a temporary home and opens its own bus connection; the player
 * fixture adds a fake client in a second process, which takes commands through send() and answers
 * with printed lines. Because that process runs on its own time, the tests wait with waitUntil or
 * waitForLine before they compare. The last test puts a SpotifyAppController on top, with a
 * hand-moved clock, to show which changes arrive without a timer.
 */
#include "sources/spotify/linux/SpotifyMprisApp.h"

#include "core/async/ManualClock.h"
#include "sources/spotify/SpotifyAppController.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeSpotifyPlayer.h"
#include "tests/support/SessionBusSuite.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace larkspin {
namespace {

// Writes one byte after making the parent folders. The result of mkpath is not looked at, because
// open() fails anyway when the folder is missing. Permissions come last, so even a read-only file
// can be written first.
bool writeFile(const QString& path, QFileDevice::Permissions permissions = QFileDevice::ReadOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.setPermissions(permissions);
}

// Gives each test an empty home and a bus connection of its own, so a probe sees just what that
// test put there.
class SpotifyMprisAppProbeTest : public test::SessionBusSuite {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, while TearDown still runs.
        ASSERT_NE(bus_, nullptr);
        ASSERT_TRUE(home_.isValid());
        // Qt keeps connections in a registry by name and hands back the existing one for a name it
        // knows, so this name must be released in TearDown before the next test uses it.
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("spotify-probe-app")));
        ASSERT_TRUE(connection_->isConnected());
    }

    void TearDown() override
    {
        // The fixture's own handle goes first: Qt closes the connection only when the name is
        // released and the last handle to it is gone.
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("spotify-probe-app"));
    }

    // A session whose every place lies in the test's own folder.
    SpotifyMprisApp::Options options() const
    {
        SpotifyMprisApp::Options options;
        options.environment.path = home_.filePath(QStringLiteral("bin"));
        options.environment.home = home_.path();
        options.environment.xdgDataDirs = home_.filePath(QStringLiteral("share"));
        options.environment.exportFolders = {home_.filePath(QStringLiteral("flatpak"))};
        // Long enough for a healthy answer on a busy machine; the timeout test lowers it to 300.
        options.callTimeoutMs = 3000;
        return options;
    }

    // Builds a new app for each call, so no answer can come from what an earlier probe learnt.
    // waitFor runs the event loop until the coroutine ends, which keeps the local app alive for as
    // long as the probe needs it.
    SpotifyAppProbe probe(bool checkInstalled)
    {
        SpotifyMprisApp app(*connection_, options());
        return QCoro::waitFor(app.probe(checkInstalled));
    }

    QTemporaryDir home_;
    std::unique_ptr<QDBusConnection> connection_;
};

TEST_F(SpotifyMprisAppProbeTest, NotInstalledWhenNoPlaceHoldsTheClient)
{
    // A program of another name and a file named like the client that cannot run.
    ASSERT_TRUE(writeFile(home_.filePath(QStringLiteral("bin/spotifyd")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(writeFile(home_.filePath(QStringLiteral("bin/spotify")), QFileDevice::ReadOwner));
    // mkpath makes a folder named spotify.desktop, so an entry that exists but is not a file must
    // not count as an installation.
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("share/applications/spotify.desktop"))));
    EXPECT_EQ(probe(true), (SpotifyAppProbe{false, std::nullopt}));
    // Without checkInstalled the answer is "not looked at" (nullopt), which callers must keep
    // apart from "not installed" (false).
    EXPECT_EQ(probe(false), (SpotifyAppProbe{std::nullopt, std::nullopt}));
}

TEST_F(SpotifyMprisAppProbeTest, InstalledByProgramOrAnyDesktopEntry)
{
    // One path for each way to be installed, relative to home_; they match the folders that
    // options() hands out, plus the user's own folders under .local/share.
    const QStringList ways{
        QStringLiteral("bin/spotify"),
        QStringLiteral(".local/share/applications/spotify.desktop"),
        QStringLiteral("share/applications/spotify.desktop"),
        QStringLiteral(".local/share/flatpak/exports/share/applications/com.spotify.Client.desktop"),
        QStringLiteral("flatpak/applications/com.spotify.Client.desktop"),
        QStringLiteral("flatpak/applications/spotify_spotify.desktop"),
    };
    for (const QString& way : ways) {
        const QString path = home_.filePath(way);
        // The execute bit matters for bin/spotify; the desktop entries get the same permissions
        // just to keep the loop uniform.
        ASSERT_TRUE(writeFile(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        EXPECT_EQ(probe(true).installed, std::optional<bool>(true)) << way.toStdString();
        // Removed before the next round, otherwise the file left behind would make the next way
        // pass by itself.
        ASSERT_TRUE(QFile::remove(path));
    }
    // The emptied folders are still there, so this also shows that a folder alone proves nothing.
    EXPECT_EQ(probe(true).installed, std::optional<bool>(false));
}

TEST_F(SpotifyMprisAppProbeTest, RunningWhileTheBusNameHasAnOwner)
{
    EXPECT_EQ(probe(false).pid, std::nullopt);
    // A second connection under another name is a separate client on the bus, although it lives in
    // this same process. That is why the owner's pid expected below is getpid().
    QDBusConnection client = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("spotify-probe-client"));
    ASSERT_TRUE(client.registerService(QString::fromLatin1(SpotifyMprisApp::busName)));
    EXPECT_EQ(probe(false).pid, std::optional<qint64>(::getpid()));
    ASSERT_TRUE(client.unregisterService(QString::fromLatin1(SpotifyMprisApp::busName)));
    EXPECT_EQ(probe(false).pid, std::nullopt);
    QDBusConnection::disconnectFromBus(QStringLiteral("spotify-probe-client"));
}

// The kernel check on real processes.
TEST(SpotifyProcessCheck, AliveOnlyForALiveProcessOfThatName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Linux names a process after the file it was started from, so a copy of sleep called
    // "Spotify" runs under the wanted name without a real client.
    const QString copy = folder.filePath(QStringLiteral("Spotify"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    test::ChildProcess named;
    ASSERT_EQ(named.start(copy, {QStringLiteral("30")}), QString());
    test::ChildProcess other;
    ASSERT_EQ(other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}), QString());

    const QString proc = QStringLiteral("/proc");
    EXPECT_TRUE(SpotifyMprisApp::processAlive(proc, named->processId(), QStringLiteral("Spotify")));
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, other->processId(), QStringLiteral("Spotify")));
    // Pid 0 has no entry under /proc, so it must read as not alive.
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, 0, QStringLiteral("Spotify")));
    // The same live pid, but looked up under a root without process entries: the answer has to
    // come from the folder passed in.
    EXPECT_FALSE(SpotifyMprisApp::processAlive(folder.path(), named->processId(), QStringLiteral("Spotify")));

    // A child that ended and was not reaped still has its entry, as a zombie.
    QFile self(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray selfLine = self.readAll();
    // The name stands in brackets and may hold brackets itself, so it runs from the first '(' to
    // the last ')'. In "12 (a) b) R" these are at 3 and 8, and mid(4, 4) gives "a) b". Reading it
    // here also gives the name as the kernel keeps it, cut to 15 bytes, which a long test program
    // name would exceed.
    const QString ownName = QString::fromUtf8(
        selfLine.mid(selfLine.indexOf('(') + 1, selfLine.lastIndexOf(')') - selfLine.indexOf('(') - 1));
    // A forked child keeps its parent's process name, so the name check alone would accept it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and buffered output inherited from the test program, which
    // would otherwise run or be written twice.
    if (child == 0) {
        ::_exit(0);
    }
    // The state letter follows the closing bracket of the name, and Z means zombie. This only
    // reads the entry; reaping the child here would remove what the next check needs.
    const auto isZombie = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(test::waitUntil(isZombie, 5000));
    // The name matches and the entry exists, so the state is what has to make this false. EXPECT
    // rather than ASSERT lets the test go on to reap the child.
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, child, ownName));
    ::waitpid(child, nullptr, 0);
    // The counterpart: the same name on a process that lives is accepted, so the refusal above was
    // not caused by a misread name.
    EXPECT_TRUE(SpotifyMprisApp::processAlive(proc, ::getpid(), ownName));
}

// The Linux road against a fake Spotify client on a private bus.
class SpotifyMprisPlayerTest : public SpotifyMprisAppProbeTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the player needs its bus and app_ its connection.
        SpotifyMprisAppProbeTest::SetUp();
        ASSERT_EQ(player_.start(QStringLiteral(LARKSPIN_TEST_FAKE_SPOTIFY), *bus_), QString());
        app_ = std::make_unique<SpotifyMprisApp>(*connection_, options());
    }
    void TearDown() override
    {
        // Undone in reverse: the app goes before the player and before the connection it was built
        // on.
        app_.reset();
        player_.stop();
        SpotifyMprisAppProbeTest::TearDown();
    }

    // Waits for the player to print the call (real time: it is another process).
    bool called(const QString& line) { return player_.waitForLine(QStringLiteral("call ") + line); }

    static inline const QString kId = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
    test::FakeSpotifyPlayer player_;
    std::unique_ptr<SpotifyMprisApp> app_;
};

TEST_F(SpotifyMprisPlayerTest, ReadsWhatThePlayerPlays)
{
    // The title has blanks around it and the artists are parted by ';', so the reading must come
    // back trimmed and joined with ", ". Times on the bus are microseconds: 215000000 is 215 s and
    // 12500000 is 12.5 s.
    player_.send({QStringLiteral("track"), QStringLiteral("/com/spotify/track/") + kId, QStringLiteral(" Blue Hour "),
                  QStringLiteral("Ada Vale;Bo Ren"), QStringLiteral("Night Songs"),
                  QStringLiteral("https://i.scdn.co/image/ab67"), QStringLiteral("215000000")});
    player_.send({QStringLiteral("status"), QStringLiteral("Playing")});
    player_.send({QStringLiteral("position"), QStringLiteral("12500000")});
    std::optional<SpotifyAppNowPlaying> r;
    // The three commands take effect one after another in the other process. Waiting for both the
    // state and a position above 0, which is sent last, keeps the checks below from seeing a
    // half-updated player. r keeps the reading that ended the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        r = QCoro::waitFor(app_->readNowPlaying());
        return r && r->state == QLatin1String("playing") && r->position > 0;
    }));
    EXPECT_EQ(r->title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(r->artist, QStringLiteral("Ada Vale, Bo Ren"));
    EXPECT_EQ(r->album, QStringLiteral("Night Songs"));
    EXPECT_EQ(r->artworkURL, QStringLiteral("https://i.scdn.co/image/ab67"));
    EXPECT_EQ(r->trackURI, QStringLiteral("spotify:track:") + kId);
    EXPECT_DOUBLE_EQ(r->position, 12.5);
    EXPECT_DOUBLE_EQ(r->duration, 215.0);

    // A client that reports no position: the reading says 0.
    player_.send({QStringLiteral("noposition")});
    ASSERT_TRUE(test::waitUntil([&] {
        r = QCoro::waitFor(app_->readNowPlaying());
        return r && r->position == 0;
    }));
    EXPECT_EQ(r->title, QStringLiteral("Blue Hour"));
}

TEST_F(SpotifyMprisPlayerTest, EveryCommandReachesThePlayer)
{
    // The track has to be set before the commands, because SetPosition names the current track by
    // its object path.
    player_.send({QStringLiteral("track"), QStringLiteral("/com/spotify/track/") + kId, QStringLiteral("Blue Hour"),
                  QStringLiteral("Ada Vale"), QString(), QString(), QStringLiteral("215000000")});
    QCoro::waitFor(app_->transport(SpotifyTransportVerb::playPause));
    QCoro::waitFor(app_->transport(SpotifyTransportVerb::play));
    QCoro::waitFor(app_->transport(SpotifyTransportVerb::pause));
    QCoro::waitFor(app_->transport(SpotifyTransportVerb::next));
    QCoro::waitFor(app_->transport(SpotifyTransportVerb::previous));
    // Seconds become microseconds on the way out: 83.46 is expected as 83460000.
    QCoro::waitFor(app_->setPosition(83.46));
    QCoro::waitFor(app_->playTrack(QStringLiteral("spotify:track:") + kId));
    QCoro::waitFor(app_->openPlaylist(QStringLiteral("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M")));
    QCoro::waitFor(app_->setSoundVolume(46));
    // Volume was sent last, so once its line has arrived the earlier ones are there too. The full
    // list can then be compared, which also catches a doubled, extra or misplaced call. Volume 46
    // travels as the fraction 0.46.
    ASSERT_TRUE(called(QStringLiteral("Set org.mpris.MediaPlayer2.Player Volume 0.46")));
    EXPECT_EQ(player_.calls(),
              (QStringList{QStringLiteral("call PlayPause"), QStringLiteral("call Play"), QStringLiteral("call Pause"),
                           QStringLiteral("call Next"), QStringLiteral("call Previous"),
                           QStringLiteral("call SetPosition /com/spotify/track/") + kId + QStringLiteral(" 83460000"),
                           QStringLiteral("call OpenUri spotify:track:") + kId,
                           QStringLiteral("call OpenUri spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"),
                           QStringLiteral("call Set org.mpris.MediaPlayer2.Player Volume 0.46")}));
    // The way back: 0.46 is read from the player and returned as the text "46".
    EXPECT_EQ(QCoro::waitFor(app_->soundVolume()), std::optional<QString>(QStringLiteral("46")));

    // A running client is raised rather than started again.
    ASSERT_TRUE(QCoro::waitFor(app_->probe(false)).pid);
    // openInFront() returns a plain bool with no coroutine to wait on, so the Raise call is
    // awaited in the player's output instead.
    EXPECT_TRUE(app_->openInFront());
    EXPECT_TRUE(called(QStringLiteral("Raise")));
}

TEST_F(SpotifyMprisPlayerTest, QuitAndRelaunchAreSeenOnTheBus)
{
    EXPECT_TRUE(QCoro::waitFor(app_->probe(false)).pid.has_value());
    // "release" gives up the bus name while the process lives on, which looks like a quit to the
    // app; "claim" takes the name back like a new start.
    player_.send({QStringLiteral("release")});
    ASSERT_TRUE(player_.waitForLine(QStringLiteral("released")));
    EXPECT_EQ(QCoro::waitFor(app_->probe(false)).pid, std::nullopt);
    // runningNow() answers without a coroutine and is given time to catch up with the bus, whereas
    // probe() must be right at once.
    EXPECT_TRUE(test::waitUntil([&] { return !app_->runningNow(); }));
    EXPECT_EQ(QCoro::waitFor(app_->readNowPlaying()), std::nullopt);
    player_.send({QStringLiteral("claim")});
    ASSERT_TRUE(player_.waitForLine(QStringLiteral("claimed")));
    EXPECT_TRUE(QCoro::waitFor(app_->probe(false)).pid.has_value());
    EXPECT_TRUE(test::waitUntil([&] { return app_->runningNow(); }));
}

TEST_F(SpotifyMprisPlayerTest, APlayerThatNeverAnswersEndsInTheCallsTimeOut)
{
    SpotifyMprisApp::Options quick = options();
    quick.callTimeoutMs = 300;
    SpotifyMprisApp app(*connection_, quick);
    player_.send({QStringLiteral("silent"), QStringLiteral("on")});
    QCoro::waitFor(app.transport(SpotifyTransportVerb::playPause));
    // The call did reach the player, so transport() came back because its wait ran out and not
    // because nothing was sent.
    ASSERT_TRUE(called(QStringLiteral("PlayPause")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(QCoro::waitFor(app.readNowPlaying()), std::nullopt);
    QCoro::waitFor(app.setPosition(10));
    EXPECT_EQ(QCoro::waitFor(app.soundVolume()), std::nullopt);
    // With 300 ms for a call, a handful of unanswered ones still fits well below 3000, which is
    // what a single call may take under the fixture's usual options.
    EXPECT_LT(timer.elapsed(), 3000);
    player_.send({QStringLiteral("silent"), QStringLiteral("off")});
}

TEST_F(SpotifyMprisPlayerTest, LaunchStartsTheClientInTheBackground)
{
    player_.stop();
    // The fixture's player must be off the bus first, or the name found later could still be its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return !QCoro::waitFor(app_->probe(false)).pid; }));
    EXPECT_FALSE(app_->launchHidden()) << "nothing to start yet";

    // A "spotify" program on the path that starts the fake client.
    const QString pidFile = home_.filePath(QStringLiteral("client.pid"));
    const QString script = home_.filePath(QStringLiteral("bin/spotify"));
    QDir().mkpath(home_.filePath(QStringLiteral("bin")));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The shell writes its own pid and then exec replaces it with the client under that same pid,
    // so the file names the process to end later. The bus address is set in the script so that the
    // client joins the test's bus and not the desktop's.
    file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nDBUS_SESSION_BUS_ADDRESS='%2' exec '%3' --no-script\n")
                   .arg(pidFile, bus_->address(), QStringLiteral(LARKSPIN_TEST_FAKE_SPOTIFY))
                   .toUtf8());
    // Closed before the launch: the text must be complete on disk, and Linux refuses to run a file
    // that is still open for writing.
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    // A new app, so nothing that app_ found before the script existed plays a part.
    SpotifyMprisApp app(*connection_, options());
    ASSERT_TRUE(app.launchHidden());
    // The result is kept and checked later, because an early return here would leave the launched
    // client running with nobody to stop it.
    const bool owned = test::waitUntil([&] { return QCoro::waitFor(app.probe(false)).pid.has_value(); }, 10000);
    QFile pid(pidFile);
    qint64 started = 0;
    if (test::waitUntil([&] { return pid.exists(); }) && pid.open(QIODevice::ReadOnly)) {
        // Text that is no number gives 0, which the check before kill() catches.
        started = pid.readAll().trimmed().toLongLong();
    }
    EXPECT_TRUE(owned);
    // Must hold before kill(): pid 0 would send the signal to the whole process group, the test
    // included.
    ASSERT_GT(started, 0);
    ::kill(static_cast<pid_t>(started), SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return !QCoro::waitFor(app.probe(false)).pid; }, 10000));
}

// The controller on the Linux road: the client's arrival, its changes and its
// leaving, and its installation, all learnt from the bus and the folder
// watch. The clock never moves unless the test moves it, so nothing here was
// found by a look on a timer.
TEST_F(SpotifyMprisPlayerTest, TheControllerFollowsTheClientWithoutLookingOnATimer)
{
    const QString program = home_.filePath(QStringLiteral("bin/spotify"));
    // This file is never run; its presence and execute bit are enough to count as installed.
    ASSERT_TRUE(writeFile(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The player already owns the name from SetUp, so it lets go first and the controller starts
    // without a client.
    player_.send({QStringLiteral("release")});
    ASSERT_TRUE(player_.waitForLine(QStringLiteral("released")));
    SpotifyMprisApp app(*connection_, options());
    ManualClock clock;
    SpotifyAppController controller(app, clock, {});
    controller.startMonitor();
    ASSERT_TRUE(test::waitUntil([&] { return controller.isInstalled(); }));
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0u);

    ASSERT_TRUE(QFile::remove(program));
    EXPECT_TRUE(test::waitUntil([&] { return !controller.isInstalled(); })) << "the folder watch tells";

    player_.send({QStringLiteral("claim")});
    ASSERT_TRUE(test::waitUntil([&] { return controller.isRunning(); }));
    player_.send({QStringLiteral("track"), QStringLiteral("/com/spotify/track/") + kId, QStringLiteral("Blue Hour"),
                  QStringLiteral("Ada Vale"), QString(), QString(), QStringLiteral("215000000")});
    player_.send({QStringLiteral("status"), QStringLiteral("Playing")});
    // isPlaying() is asked first, so the reading is looked into only once there is one to play
    // from.
    ASSERT_TRUE(test::waitUntil([&] {
        return controller.isPlaying() && controller.nowPlaying()->title == QLatin1String("Blue Hour");
    }));
    player_.send({QStringLiteral("status"), QStringLiteral("Paused")});
    // nowPlaying() is asked as well, since a lost reading would also count as not playing; a pause
    // must keep the track.
    ASSERT_TRUE(test::waitUntil([&] { return controller.nowPlaying() && !controller.isPlaying(); }));
    // The reads that follow a playing client end with its playing.
    clock.advance(SpotifyAppController::monitorInterval);
    // The step lets a timer left from playing fire once; none pending afterwards shows that a
    // paused client does not set it again.
    EXPECT_EQ(clock.pendingTimers(), 0u);

    player_.send({QStringLiteral("release")});
    ASSERT_TRUE(player_.waitForLine(QStringLiteral("released")));
    // The second look that confirms it gone is the only timer.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingTimers() == 1; }));
    // The clock stands still by itself, so the confirming look happens only through this step; its
    // answer comes over the bus in real time, hence the wait.
    clock.advance(SpotifyAppController::monitorInterval);
    EXPECT_TRUE(test::waitUntil([&] { return !controller.isRunning(); }));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
} // namespace larkspin
