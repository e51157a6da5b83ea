/*
 * Checks how SpotifyScriptApp turns player commands into AppleScript text and reads the answers
 * back, with neither the real Spotify nor the real osascript. A script travels from app_ through
 * runner_ to a fake program, which leaves it in a file of the temporary folder for scripts() to
 * read. Questions about installation, processes and launches go to workspace_ instead, whose
 * answers the tests set beforehand. Calls that run a script are coroutines, so finish() must wait
 * for them before a test looks at their effects.
 */
#include "sources/spotify/mac/SpotifyScriptApp.h"

#include "core/async/ManualClock.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// The Mac road over the fake script runner program and a fake workspace.
class SpotifyScriptAppTest : public ::testing::Test {
protected:
    // The child inherits this process's environment, so the variable must be set before the first
    // script runs.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        qputenv("FAKE_OSASCRIPT_SCRIPTS", scriptsFile().toUtf8());
    }
    void TearDown() override { qunsetenv("FAKE_OSASCRIPT_SCRIPTS"); }

    QString scriptsFile() const { return folder_.filePath(QStringLiteral("scripts")); }
    // Returns the scripts in the order they were written, split at the "----" lines. Dropping
    // empty strings removes the piece after a closing separator; a file that cannot be opened
    // gives an empty list.
    QStringList scripts() const
    {
        QFile file(scriptsFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList list = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n----\n"));
        list.removeAll(QString());
        return list;
    }
    // Waits up to 10 s of real time, because the child is a real process that clock_ does not
    // drive, then moves the result out of the task.
    template <typename T>
    T finish(QCoro::Task<T> task)
    {
        EXPECT_TRUE(test::waitUntil([&] { return task.isReady(); }, 10000));
        return QCoro::waitFor(std::move(task));
    }
    void finish(QCoro::Task<void> task)
    {
        EXPECT_TRUE(test::waitUntil([&] { return task.isReady(); }, 10000));
    }

    // The order of these members matters: runner_ refers to clock_ and writes to logs_, and app_
    // refers to runner_ and workspace_, so what is used must be built earlier and destroyed later.
    QTemporaryDir folder_;
    ManualClock clock_;
    QStringList logs_;
    SpotifyScriptRunner runner_{clock_, [this](const QString& m) { logs_ << m; },
                                QStringLiteral(LARKSPIN_TEST_FAKE_OSASCRIPT)};
    test::FakeWorkspace workspace_;
    SpotifyScriptApp app_{runner_, workspace_};
};

TEST_F(SpotifyScriptAppTest, EveryCommandIsOneScriptInTheEnvelope)
{
    finish(app_.transport(SpotifyTransportVerb::playPause));
    finish(app_.transport(SpotifyTransportVerb::play));
    finish(app_.transport(SpotifyTransportVerb::pause));
    finish(app_.transport(SpotifyTransportVerb::next));
    finish(app_.transport(SpotifyTransportVerb::previous));
    finish(app_.setPosition(83.456));
    finish(app_.playTrack(QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC")));
    finish(app_.openPlaylist(QStringLiteral("spotify:playlist:37i9dQZF1DXcBWIGoYBM5M")));
    finish(app_.setSoundVolume(46));
    // The outer "is running" test keeps a command from starting Spotify, since AppleScript
    // launches an application that it tells to do something.
    const auto frame = [](const char* body) {
        return QStringLiteral("if application \"Spotify\" is running then\n    tell application \"Spotify\"\n        ")
            + QString::fromUtf8(body) + QStringLiteral("\n    end tell\nend if");
    };
    // The list must match in order and length, so a command that ran two scripts would fail here.
    // The position is rounded to two decimals: 83.456 becomes 83.46.
    EXPECT_EQ(scripts(), (QStringList{frame("playpause"), frame("play"), frame("pause"), frame("next track"),
                                      frame("previous track"), frame("set player position to 83.46"),
                                      frame("play track \"spotify:track:4uLU6hMCjMI75M1A2tKUQC\""),
                                      frame("open location \"spotify:playlist:37i9dQZF1DXcBWIGoYBM5M\""),
                                      frame("set sound volume to 46")}));
    // Asked after the comparison above, so that its own script does not join the expected nine.
    EXPECT_EQ(finish(app_.soundVolume()), std::optional<QString>(QStringLiteral("45")));
}

TEST_F(SpotifyScriptAppTest, TheNowPlayingScriptAndItsReply)
{
    const QString script = SpotifyScriptApp::nowPlayingScript();
    EXPECT_EQ(script.count(QLatin1Char('\n')), 43);
    EXPECT_TRUE(script.startsWith(QStringLiteral("if application \"Spotify\" is running then\n    tell application")));
    EXPECT_TRUE(script.endsWith(QStringLiteral("    end tell\nelse\n    return \"not-running\"\nend if")));
    const std::optional<SpotifyAppNowPlaying> r = finish(app_.readNowPlaying());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, QStringLiteral("paused"));
    EXPECT_EQ(r->title, QStringLiteral("Blue Hour"));
    EXPECT_DOUBLE_EQ(r->position, 12.5);
    EXPECT_DOUBLE_EQ(r->duration, 215);
    // The script that ran must be the very text nowPlayingScript() returns, so the checks on its
    // shape above hold for the real call too.
    EXPECT_EQ(scripts(), QStringList{script});
}

TEST_F(SpotifyScriptAppTest, TheWorkspaceAnswersInstalledRunningAndTheLaunch)
{
    const QString bundle = QString::fromLatin1(SpotifyScriptApp::bundleID);
    // The first value tells whether the app is installed, the second is its process id. Nothing is
    // set in the workspace yet, so both launches are refused at once.
    EXPECT_EQ(finish(app_.probe(true)), (SpotifyAppProbe{false, std::nullopt}));
    EXPECT_FALSE(app_.launchHidden());
    EXPECT_FALSE(app_.openInFront());
    workspace_.setInstalled(bundle, QStringLiteral("file:///Applications/Spotify.app"));
    workspace_.setRunning(bundle, 321);
    EXPECT_EQ(finish(app_.probe(true)), (SpotifyAppProbe{true, 321}));
    // With false the installed question is not asked: its value stays nullopt, which differs from
    // a plain "no", while the process id is still looked up.
    EXPECT_EQ(finish(app_.probe(false)), (SpotifyAppProbe{std::nullopt, 321}));
    EXPECT_TRUE(app_.runningNow());

    workspace_.setRecord({321, QStringLiteral("Spotify"), false});
    workspace_.setRecord({322, QStringLiteral("Spotify"), true});
    workspace_.setRecord({323, QStringLiteral("Finder"), false});
    // An id counts as alive when its record exists, bears the name Spotify and is no zombie. The
    // next four checks break one of these conditions each, 324 by having no record and 0 by being
    // no usable id.
    EXPECT_TRUE(app_.processAlive(321));
    EXPECT_FALSE(app_.processAlive(322)) << "a zombie";
    EXPECT_FALSE(app_.processAlive(323)) << "another program under a reused id";
    EXPECT_FALSE(app_.processAlive(324));
    EXPECT_FALSE(app_.processAlive(0));

    QStringList failures;
    QObject::connect(&app_, &SpotifyAppPlatform::launchFailed, [&](const QString& why) { failures << why; });
    // A true result means the launch was handed over, not that it worked. The refusal set before
    // the second call arrives later through launchFailed, so the test has to wait for it; opened
    // counts the refused launch as well.
    EXPECT_TRUE(app_.launchHidden());
    workspace_.openError = QStringLiteral("refused");
    EXPECT_TRUE(app_.launchHidden());
    EXPECT_TRUE(test::waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(workspace_.opened.size(), 2);
    EXPECT_TRUE(app_.openInFront());
    EXPECT_EQ(workspace_.opened.last(), QStringLiteral("front file:///Applications/Spotify.app"));
    EXPECT_EQ(failures, QStringList{QStringLiteral("refused")});
}

TEST_F(SpotifyScriptAppTest, AnAutomationRefusalReachesThePlatformsFlag)
{
    int changes = 0;
    QObject::connect(&app_, &SpotifyAppPlatform::automationDeniedChanged, [&] { ++changes; });
    // The script goes straight to runner_, past app_, to show that app_ takes the flag and its
    // change signal from the runner they share.
    QCoro::Task<std::optional<QString>> denied = runner_.run(QStringLiteral("denied"), 3000ms);
    EXPECT_TRUE(test::waitUntil([&] { return denied.isReady(); }, 10000));
    EXPECT_TRUE(app_.automationDenied());
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace larkspin
