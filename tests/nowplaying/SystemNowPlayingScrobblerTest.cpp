/*
 * Drives the scrobbler for other players with a manual clock and scripted readings, and checks the
 * session calls that result. launch() sets the two switches, starts the coordinator on an idle
 * local source and then starts the scrobbler on the coordinator's service. From there a test edits
 * `playing`, moves time on with advance() and reads the calls back in order. Because both parties
 * write to one log, the order of a hand-over between them can be checked as well.
 */
#include "core/UserDefaults.h"
#include "nowplaying/SystemNowPlayingScrobbler.h"
#include "scrobbling/ScrobblePreferences.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

using Snapshot = MediaRemoteFallback::SystemNowPlaying;

// The scrobbler over a fake adapter, beside a coordinator whose own sessions
// go to the same recorded play log.
class SystemScrobbler : public CoordinatorFixture {
protected:
    // Preferences are built on the defaults and the scrobbler on the preferences, so this order of
    // declaration destroys each of the three before the one it depends on.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScrobblePreferences> preferences;
    std::unique_ptr<SystemNowPlayingScrobbler> scrobbler;
    // What the next reading returns; empty stands for nothing playing.
    std::optional<Snapshot> playing;
    int reads = 0;
    QStringList logLines;

    void launch(bool otherApps, bool anyApp = false)
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        preferences = std::make_unique<ScrobblePreferences>(*defaults);
        preferences->setScrobbleOtherApps(otherApps);
        preferences->setScrobbleAnyApp(anyApp);
        // An idle source without a title gives the coordinator no session of its own, which leaves
        // the scrobbler free to open one.
        localFiles.snapshot = track(QString(), QStringLiteral("idle"));
        start(PlaybackSource::localFiles);
        scrobbler = std::make_unique<SystemNowPlayingScrobbler>(SystemNowPlayingScrobbler::Collaborators{
            .clock = manual,
            .sessions = sessions,
            .preferences = *preferences,
            .adapterAvailable = true,
            .snapshot = [this](double) -> QCoro::Task<std::optional<Snapshot>> {
                // Counted when the reading is asked for. There is no co_await in here, so the
                // result is ready at once.
                ++reads;
                std::optional<Snapshot> reading = playing;
                co_return reading;
            },
            .log = [this](const QString& message, const QString&) { logLines << message; },
        });
        scrobbler->start(*service);
        // Lets the first reading go through, so that a test finds its session calls in the log as
        // soon as launch() returns.
        settle();
    }

    // The elapsed value is fixed and does not follow the manual clock, which is why repeated
    // samples in the traces all read progress:10.0.
    static Snapshot song(const QString& app, const QString& title, double elapsed = 10,
                         std::optional<double> duration = 200)
    {
        return Snapshot{app, title, QStringLiteral("Band"), QStringLiteral("Album"), duration, elapsed, true};
    }

    QStringList trace() const { return sessions.trace(); }
};

TEST_F(SystemScrobbler, OffAtLaunchLogsOnceAndReadsNothing)
{
    launch(false);
    // At one sample every three seconds, ten seconds would hold three, so a count of zero means
    // that sampling never started.
    advance(10s);
    EXPECT_EQ(logLines, QStringList{"system scrobbler: off"});
    EXPECT_EQ(reads, 0);
}

TEST_F(SystemScrobbler, AKnownPlayersTrackIsOneSessionSampledEveryThreeSeconds)
{
    playing = song(QStringLiteral("vlc"), QStringLiteral("Song"));
    launch(true);
    EXPECT_EQ(logLines, QStringList{"system scrobbler: on"});
    EXPECT_EQ(reads, 1);
    advance(3s);
    // Other capitals and a trailing blank still make the same track, so the open session goes on
    // without a second begin.
    playing->title = QStringLiteral("SONG ");
    advance(3s);
    // One reading at launch and one for each of the two steps of three seconds.
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(trace(), (QStringList{"begin:Song", "progress:10.0:playing", "progress:10.0:playing",
                                    "progress:10.0:playing"}));
    const auto begins = sessions.ofKind(QStringLiteral("begin"));
    EXPECT_EQ(begins[0].track.source, LocalPlaybackSource::system);
    EXPECT_TRUE(begins[0].track.trackKey.startsWith(QStringLiteral("sys:")));
    // Every request names the session's own key.
    for (const auto& call : sessions.ofKind(QStringLiteral("progress"))) {
        EXPECT_EQ(call.onlyKey, begins[0].track.trackKey);
    }

    // The same song in another player is another track.
    playing->bundleID = QStringLiteral("spotify");
    advance(3s);
    // The first four entries are the begin and the three samples checked above. What is left shows
    // the old session ending before the new one begins, and the new title without its trailing
    // blank.
    EXPECT_EQ(trace().mid(4), (QStringList{"end:system-track-change", "begin:SONG", "progress:10.0:playing"}));
    EXPECT_NE(sessions.ofKind(QStringLiteral("begin"))[1].track.trackKey, begins[0].track.trackKey);

    // Nothing playing ends it; turning the switch off stops the reads.
    playing.reset();
    advance(3s);
    EXPECT_EQ(trace().back(), QStringLiteral("end:system-idle"));
    preferences->setScrobbleOtherApps(false);
    const int readsBefore = reads;
    advance(10s);
    EXPECT_EQ(reads, readsBefore);
    EXPECT_EQ(logLines.back(), QStringLiteral("system scrobbler: off"));
}

TEST_F(SystemScrobbler, WithoutTheAnyAppSwitchOnlyMusicPlayersAndSongsCount)
{
    struct Case {
        const char* name;
        Snapshot snapshot;
        bool anyApp;
        bool begins;
    };
    // The any-app switch lifts two limits, the one on the kind of player and the one on length
    // (3600 s here). It does not lift the need for an artist: a single blank counts as none and is
    // refused with the switch on.
    const std::vector<Case> cases{
        {"a browser", song(QStringLiteral("firefox"), QStringLiteral("Song")), false, false},
        {"a browser with any app", song(QStringLiteral("firefox"), QStringLiteral("Song")), true, true},
        {"an hour-long item", song(QStringLiteral("vlc"), QStringLiteral("Mix"), 0, 3600), false, false},
        {"an hour-long item with any app", song(QStringLiteral("vlc"), QStringLiteral("Mix"), 0, 3600), true, true},
        {"a blank artist", Snapshot{QStringLiteral("vlc"), QStringLiteral("Song"), QStringLiteral(" "), {}, 200, 1, true},
         true, false},
    };
    for (const Case& c : cases) {
        service.reset();
        // The previous scrobbler was built on the preferences that launch() is about to replace,
        // so it goes first. Clearing the calls then leaves only the begins of this case to be
        // counted.
        scrobbler.reset();
        sessions.calls.clear();
        playing = c.snapshot;
        launch(true, c.anyApp);
        EXPECT_EQ(!sessions.ofKind(QStringLiteral("begin")).empty(), c.begins) << c.name;
    }
}

TEST_F(SystemScrobbler, ABrowserTakingOverDropsTheOpenSessionUnrecorded)
{
    playing = song(QStringLiteral("spotify"), QStringLiteral("Song"));
    launch(true);
    const QString key = sessions.ofKind(QStringLiteral("begin"))[0].track.trackKey;
    playing = song(QStringLiteral("chromium"), QStringLiteral("Video"));
    advance(3s);
    // The any-app switch is off here, so the browser opens nothing and the discard is the last
    // call. A discard, unlike the end for a changed track or an idle player, leaves the play
    // unrecorded.
    EXPECT_EQ(trace().back(), QStringLiteral("discard"));
    EXPECT_EQ(sessions.calls.back().onlyKey, key);
}

TEST_F(SystemScrobbler, LarkspinsOwnPlayTakesOverAndLaterTicksStandAside)
{
    playing = song(QStringLiteral("spotify"), QStringLiteral("Song"));
    launch(true);
    const QString key = sessions.ofKind(QStringLiteral("begin"))[0].track.trackKey;
    sessions.calls.clear();
    showLocalFiles(track(QStringLiteral("Own"), QStringLiteral("playing"), 1, 200));
    ASSERT_TRUE(service->ownScrobbleSessionActive());
    // The other player's session is dropped before Larkspin's own begins.
    ASSERT_GE(sessions.calls.size(), 2u);
    EXPECT_EQ(sessions.calls[0].kind, QStringLiteral("discard"));
    EXPECT_EQ(sessions.calls[0].onlyKey, key);
    EXPECT_EQ(sessions.calls[1].kind, QStringLiteral("begin"));
    const int readsBefore = reads;
    advance(9s);
    // Nine seconds cover three sampling steps. While the coordinator has its own session the
    // reading itself is skipped, not just its result.
    EXPECT_EQ(reads, readsBefore);
    for (const auto& call : sessions.ofKind(QStringLiteral("begin"))) {
        EXPECT_EQ(call.track.source, LocalPlaybackSource::localFiles);
    }
}

TEST_F(SystemScrobbler, PlayerIdentifiersComeFromTheDesktopEntryTable)
{
    // The lookup ignores case and surrounding blanks, so " VLC " gives org.videolan.vlc, while mpv
    // comes back as it was given.
    EXPECT_EQ(SystemScrobblePolicy::playerIdentifier(QStringLiteral("spotify")), QStringLiteral("com.spotify.client"));
    EXPECT_EQ(SystemScrobblePolicy::playerIdentifier(QStringLiteral(" VLC ")), QStringLiteral("org.videolan.vlc"));
    EXPECT_EQ(SystemScrobblePolicy::playerIdentifier(QStringLiteral("mpv")), QStringLiteral("mpv"));
}

} // namespace
} // namespace larkspin::test
