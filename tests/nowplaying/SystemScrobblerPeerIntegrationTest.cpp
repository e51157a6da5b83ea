/*
 * Follows one song from a live player to the recorded play log: a begin, a paused sample, and an
 * end once the player quits. SetUp() starts the private bus, has sox make a tagged file and starts
 * mpv on it; the test waits for the player to appear before it builds the scrobbler. Two kinds of
 * time meet here: sampling runs on the manual clock, while the adapter and the player need real
 * time. The waiting loops therefore move the manual clock only when no reading is under way.
 */
#include "core/Normalizer.h"
#include "core/UserDefaults.h"
#include "core/async/SystemClock.h"
#include "nowplaying/SystemNowPlayingScrobbler.h"
#include "scrobbling/ScrobblePreferences.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"

#include <QFileInfo>

namespace larkspin::test {
namespace {

namespace MRF = MediaRemoteFallback;

// The other-players scrobbler reading a real mpv, through its MPRIS plug-in
// and the real adapter, on a session bus of the test's own.
class SystemScrobblerPeer : public CoordinatorFixture {
protected:
    // Declared before the player, so that the bus is still there when the player object is
    // destroyed.
    PrivateSessionBus bus;
    ChildProcess mpv;
    SystemClock systemClock;
    QByteArray savedAddress;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScrobblePreferences> preferences;
    std::unique_ptr<SystemNowPlayingScrobbler> scrobbler;
    int reads = 0;

    void SetUp() override
    {
        const QString error = bus.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The adapter runs are children of this process and find the bus here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        const QString tags = dir.filePath(QStringLiteral("tags.txt"));
        QFile file(tags);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ARTIST=Band\nTITLE=Song\nALBUM=Album\n");
        file.close();
        // sox makes 120 seconds of a 440 Hz sine without an input file and takes its tags from the
        // text file, so title, artist, album and length are all known beforehand.
        const QString flac = dir.filePath(QStringLiteral("song.flac"));
        // Encoding two minutes of sound passed the helper's usual 10 s under
        // load, and the run was cut short: it gets a bound load does not reach.
        const auto sox = runTool(QStringLiteral("sox"),
                                 {QStringLiteral("-n"), QStringLiteral("--comment-file"), tags, QStringLiteral("-r"),
                                  QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"), flac,
                                  QStringLiteral("synth"), QStringLiteral("120"), QStringLiteral("sine"),
                                  QStringLiteral("440")},
                                 bus.environment(), 60'000);
        // Checked before the exit code, so that a run cut short by the time limit is not reported
        // as an error from sox.
        ASSERT_TRUE(sox.finished) << "sox did not end within 60 s";
        ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();
        QProcess& player = mpv.prepare();
        // Gives mpv the environment of the private bus, so it does not register on the desktop
        // session's bus.
        player.setProcessEnvironment(bus.environment());
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        // The null outputs let mpv run without a sound device or a display, and --no-config keeps
        // the user's own settings out. The script is what makes the player visible over MPRIS.
        const QString failed = mpv.start(QStringLiteral("mpv"),
                                         {QStringLiteral("--no-config"), QStringLiteral("--ao=null"),
                                          QStringLiteral("--vo=null"), QStringLiteral("--idle=no"),
                                          QStringLiteral("--script=/usr/lib/mpv-mpris/mpris.so"), flac});
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    void TearDown() override
    {
        // The scrobbler goes before the service it was started on, and both go before the player
        // is stopped, so the player's exit is not sampled any more.
        scrobbler.reset();
        service.reset();
        mpv.stop(5000);
        // qgetenv() gives a null array for a variable that was not set. Such a variable is removed
        // again, not left behind as an empty one.
        if (savedAddress.isNull()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        }
    }

    static std::optional<QString> adapterProgram()
    {
        const QFileInfo file(QStringLiteral(LARKSPIN_TEST_ADAPTER_PATH));
        // Without an executable file there is no program, and the test fails at once with a
        // message instead of waiting for readings that cannot come.
        return file.isFile() && file.isExecutable() ? std::optional<QString>(file.absoluteFilePath()) : std::nullopt;
    }
};

TEST_F(SystemScrobblerPeer, ARealPlayersSongIsAnOtherAppsSessionThatFollowsPauseAndQuit)
{
    const std::optional<QString> program = adapterProgram();
    ASSERT_TRUE(program) << "larkspin-nowplaying-adapter is not built";
    const MRF::Adapter adapter{program, &systemClock};
    // The player is up, playing and has read the file's length.
    const QString down = mpv.waitUntilUp(QStringLiteral("playing song with its length on the bus"), [&] {
        const auto s = QCoro::waitFor(MRF::nowPlayingSnapshot(5.0, adapter));
        // Being on the bus is not enough: the scrobbler's first reading is expected to open the
        // session, so the play state and the length must be there already.
        return s && s->isPlaying && s->duration;
    });
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();

    defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    preferences = std::make_unique<ScrobblePreferences>(*defaults);
    preferences->setScrobbleAnyApp(true); // mpv is not on the music-player list
    preferences->setScrobbleOtherApps(true);
    localFiles.snapshot = track(QString(), QStringLiteral("idle"));
    start(PlaybackSource::localFiles);
    // False from the moment a reading is requested until its result is back. `reads` goes up only
    // after the adapter has answered, so a count of 1 together with this flag means that the first
    // reading is complete.
    bool done = true;
    scrobbler = std::make_unique<SystemNowPlayingScrobbler>(SystemNowPlayingScrobbler::Collaborators{
        .clock = manual,
        .sessions = sessions,
        .preferences = *preferences,
        .adapterAvailable = true,
        .snapshot = [&](double timeout) -> QCoro::Task<std::optional<MRF::SystemNowPlaying>> {
            done = false;
            std::optional<MRF::SystemNowPlaying> reading = co_await MRF::nowPlayingSnapshot(timeout, adapter);
            ++reads;
            done = true;
            co_return reading;
        },
        .log = {},
    });
    scrobbler->start(*service);
    ASSERT_TRUE(spinUntil([&] { return reads == 1 && done; }, 15000));
    const auto begins = sessions.ofKind(QStringLiteral("begin"));
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].track.source, LocalPlaybackSource::system);
    EXPECT_EQ(begins[0].track.title, QStringLiteral("Song"));
    EXPECT_EQ(begins[0].track.artist, QStringLiteral("Band"));
    // The key hashes the player, artist and title in lower case, joined by bars: mpv, Band and
    // Song become mpv|band|song.
    EXPECT_EQ(begins[0].track.trackKey, QStringLiteral("sys:") + Normalizer::stableHash(u"mpv|band|song"));
    ASSERT_FALSE(sessions.ofKind(QStringLiteral("progress")).empty());
    EXPECT_TRUE(sessions.ofKind(QStringLiteral("progress")).back().playing);

    // A pause from outside reaches the play log as a paused sample.
    const auto pause = runTool(QStringLiteral("playerctl"), {QStringLiteral("--player=mpv"), QStringLiteral("pause")},
                               bus.environment());
    ASSERT_EQ(pause.exitCode, 0) << pause.err.toStdString();
    ASSERT_TRUE(spinUntil(
        [&] {
            // The manual clock does not move by itself, so each pass with no reading in flight
            // moves it one sampling interval, which makes the next reading due. While a reading is
            // pending the loop just lets real time pass for the adapter.
            if (done) {
                advance(SystemNowPlayingScrobbler::interval);
            }
            // Only the newest sample counts, since those from before the pause still say playing.
            const auto progress = sessions.ofKind(QStringLiteral("progress"));
            return !progress.empty() && !progress.back().playing;
        },
        15000));

    // The player quits: the session ends as idle.
    mpv.stop(5000);
    ASSERT_TRUE(spinUntil(
        [&] {
            // The end depends on a reading that no longer finds the player, so the clock has to be
            // moved on here too, again only between readings.
            if (done) {
                advance(SystemNowPlayingScrobbler::interval);
            }
            return !sessions.ofKind(QStringLiteral("end")).empty();
        },
        20000));
    const auto ends = sessions.ofKind(QStringLiteral("end"));
    EXPECT_EQ(ends[0].reason, QStringLiteral("system-idle"));
    EXPECT_EQ(ends[0].onlyKey, begins[0].track.trackKey);
    // Still a single begin: the pause was a sample within the same session and did not split it in
    // two.
    EXPECT_EQ(sessions.ofKind(QStringLiteral("begin")).size(), 1u);

    // A reading may still be under way: it refers to this test's locals, so
    // it ends, and no other begins, before they go.
    EXPECT_TRUE(spinUntil([&] { return done; }, 15000));
    scrobbler.reset();
}

} // namespace
} // namespace larkspin::test
