/*
 * Checks how readings from the Spotify app and the two in-app players turn into the displayed
 * state, the cache files, and the log and status lines. A test changes a fake player, pushes,
 * moves the simulated clock past the 80 ms coalescing wait and then looks at the service. Loops
 * over several sources destroy the service and settings before each pass, so nothing carries over
 * from the source before. A look at a state file has to come after waitForStateFiles(), or it
 * could miss a write that is still under way.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <limits>

namespace larkspin::test {
namespace {

// pushSpotify() and pushInApp() include the 80 ms wait, so the display can be checked right after
// them. The fixture's own pushLocalFiles() and pushSubsonic() do not, and tests that call them
// directly advance the clock themselves.
class NowPlayingPolls : public CoordinatorFixture {
protected:
    // Sets no artwork address, which the artwork marker check in the display state test relies on.
    // The track URI and the 200 s duration are the same in each reading, so two readings differ
    // only by title, state and position.
    static SpotifyAppNowPlaying reading(const QString& title, const QString& state, double position = 0)
    {
        SpotifyAppNowPlaying r;
        r.title = title;
        r.artist = QStringLiteral("Band");
        r.album = QStringLiteral("Record");
        r.trackURI = QStringLiteral("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
        r.state = state;
        r.position = position;
        r.duration = 200;
        return r;
    }

    // settle() comes before the clock moves, so that the reading is in and its display scheduled
    // when the 80 ms start to run.
    void pushSpotify()
    {
        emit spotify.stateChanged();
        settle();
        advance(80ms);
    }

    static constexpr PlaybackSource inAppSources[] = {PlaybackSource::localFiles, PlaybackSource::subsonic};

    // A fresh coordinator on an in-app source whose player reads `reading`.
    void startInApp(PlaybackSource source, const PlayerState& reading)
    {
        // The service is destroyed while its settings still exist, and both are gone before
        // start() runs for the next source.
        service.reset();
        settings.reset();
        // Both players get the same reading, so callers need not know which one belongs to the
        // source.
        localFiles.snapshot = subsonic.snapshot = reading;
        start(source);
        advance(100ms);
    }
    // Both in-app players read `change` over what they read, and the source's
    // store tells it with `reason`.
    void pushInApp(PlaybackSource source, const QString& reason, const std::function<void(PlayerState&)>& change)
    {
        change(localFiles.snapshot);
        change(subsonic.snapshot);
        // Only the selected source's store reports the change, though both snapshots now hold it.
        source == PlaybackSource::localFiles ? pushLocalFiles(reason) : pushSubsonic(reason);
        advance(80ms);
    }

    // A missing or unreadable file gives an empty object, as does content that is not a JSON
    // object. A lookup then yields the default value, so the caller's comparison fails with a
    // plain message.
    QJsonObject fileObject(const QString& name)
    {
        QFile file(supportFile(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

TEST_F(NowPlayingPolls, SpotifyDisplayStateFromTheReading)
{
    const QString marker = QString::fromLatin1(NowPlayingService::artworkClearMarker);
    // `reading` and `readFailed` are separate because a failed read can still carry the last known
    // reading, or none at all if there has never been one. `track` and `state` are what the
    // display must show.
    struct Case {
        const char* name;
        bool running;
        std::optional<SpotifyAppNowPlaying> reading;
        bool readFailed;
        QString track;
        QString state;
    };
    // A title of blanks counts as no title, and other titles are trimmed, so " Tune " shows as
    // "Tune". Without a title the placeholder stands in while playing, but a paused app shows as
    // idle with no track. A failed read turns "playing" into "paused", since it cannot vouch for
    // playback. An app that is not running is idle whatever the reading says.
    const Case cases[] = {
        {"playing, untitled", true, reading(QString(), QStringLiteral("playing")), false,
         QStringLiteral("Playing on Spotify"), QStringLiteral("playing")},
        {"paused, untitled", true, reading(QStringLiteral("  "), QStringLiteral("paused")), false, QString(),
         QStringLiteral("idle")},
        {"stopped", true, reading(QStringLiteral("Tune"), QStringLiteral("stopped")), false, QString(),
         QStringLiteral("idle")},
        {"failed read keeps title, shows paused", true, reading(QStringLiteral(" Tune "), QStringLiteral("playing")),
         true, QStringLiteral("Tune"), QStringLiteral("paused")},
        {"first read failed", true, std::nullopt, true, QStringLiteral("Playing on Spotify"), QStringLiteral("paused")},
        {"not running", false, reading(QStringLiteral("Tune"), QStringLiteral("playing")), false, QString(),
         QStringLiteral("idle")},
    };
    spotify.running = true;
    start(PlaybackSource::spotify);
    // One service runs through all the cases, so each display also has to replace the one before.
    // The first failed read, for instance, must show the placeholder although "Tune" was on
    // display just before it.
    for (const Case& c : cases) {
        spotify.running = c.running;
        spotify.reading = c.reading;
        spotify.readFailed = c.readFailed;
        pushSpotify();
        const PlayerState& shown = service->displayState();
        EXPECT_EQ(shown.track, c.track) << c.name;
        EXPECT_EQ(shown.state, c.state) << c.name;
        EXPECT_EQ(shown.artPath, marker) << c.name; // no artwork address in any reading
        EXPECT_FALSE(shown.metaLoading) << c.name;
    }
}

TEST_F(NowPlayingPolls, SpotifyPublishesOnlyWhenTheSignatureMoves)
{
    spotify.running = true;
    spotify.reading = reading(QStringLiteral("Tune"), QStringLiteral("playing"), 10);
    std::vector<double> observed;
    start(PlaybackSource::spotify);
    // The list is not cleared after the 100 ms below, so the final count of 7 also requires that
    // no reading reaches the observer before the loop starts.
    spotifyDriver->setPlaybackObserver(
        [&](const QString&, double position, double, bool) { observed.push_back(position); });
    advance(100ms);
    published.clear();
    int publishes = 0;
    // A poll publish carries the whole-second position set in the loop, while a ticker step
    // normally lands on a fraction, so comparing with floor() tells them apart.
    QObject::connect(service.get(), &NowPlayingService::displayStateChanged, [&](const PlayerState& s) {
        // Ticker steps keep the track's position moving; count the poll publishes.
        publishes += s.position == std::floor(s.position) ? 1 : 0;
    });
    // Positions 11..17: position / 5 rounds to 2 until 12.5, then 3 from 12.5 up to 17.5.
    for (int p = 11; p <= 17; ++p) {
        // The display starts at 10, and 10 / 5 is 2. Positions 11 and 12 give 2.2 and 2.4, which
        // still round to 2; 13 gives 2.6, which rounds to 3 and publishes; 17 gives 3.4, still 3.
        spotify.reading->position = p;
        pushSpotify();
    }
    EXPECT_EQ(publishes, 1); // only at 13
    EXPECT_EQ(observed.size(), 7u); // told on every poll, before the skip test
}

TEST_F(NowPlayingPolls, SpotifyPendingDisplayIsReplacedByAnUnchangedReading)
{
    spotify.running = true;
    spotify.reading = reading(QStringLiteral("Tune"), QStringLiteral("playing"));
    start(PlaybackSource::spotify);
    advance(100ms);
    // Plays the very track that is already shown, so the next reading equals the one before the
    // command. A skip based on the signature alone would leave the display pending. The test
    // pushes nothing after this; the reading has to come from the service's own polling.
    spotifyDriver->playTrack(spotify.reading->trackURI, QStringLiteral("Tune"), QStringLiteral("Band"), QString());
    ASSERT_TRUE(service->displayState().pending);
    advance(700ms);
    advance(80ms);
    EXPECT_FALSE(service->displayState().pending);
}

TEST_F(NowPlayingPolls, SpotifyReadThatOutlivesTheSourceIsDropped)
{
    spotify.running = true;
    spotify.reading = reading(QStringLiteral("Tune"), QStringLiteral("playing"));
    localFiles.snapshot = track(QStringLiteral("Local"), QStringLiteral("paused"));
    start(PlaybackSource::spotify);
    advance(100ms);
    // Reads are held before the signal, so the one it starts is still unanswered when the source
    // changes. "Late" is set only now, so if it turns up in any published state, it came from that
    // held read.
    spotify.holdReads = true;
    spotify.reading = reading(QStringLiteral("Late"), QStringLiteral("playing"));
    emit spotify.stateChanged();
    settle();
    switchTo(PlaybackSource::localFiles);
    spotify.releaseReads();
    advance(1000ms);
    for (const PlayerState& state : published) {
        EXPECT_NE(state.track, QStringLiteral("Late"));
    }
    EXPECT_EQ(service->displayState().track, QStringLiteral("Local"));
}

TEST_F(NowPlayingPolls, SubsonicPublishesWhenMetadataLoadingEnds)
{
    PlayerState loading = track(QStringLiteral("Song"), QStringLiteral("playing"), 0, 100);
    loading.metaLoading = true;
    subsonic.snapshot = loading;
    start(PlaybackSource::subsonic);
    advance(100ms);
    ASSERT_TRUE(service->displayState().metaLoading);

    // Both loading, same signature: skipped.
    published.clear();
    // The push is logged even though the display is skipped, and a push without a reason is logged
    // as "unknown".
    pushSubsonic();
    advance(80ms);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(logged(QStringLiteral("subsonic push update reason=unknown"), QStringLiteral("subsonic")));

    // The signature includes metaLoading, and the rule forces the publish anyway.
    subsonic.snapshot.metaLoading = false;
    pushSubsonic(QStringLiteral("meta"));
    advance(80ms);
    EXPECT_FALSE(service->displayState().metaLoading);
    EXPECT_TRUE(logged(QStringLiteral("subsonic push update reason=meta"), QStringLiteral("subsonic")));
}

TEST_F(NowPlayingPolls, AnInAppPlayersNewSpeedAloneIsShown)
{
    for (const PlaybackSource source : inAppSources) {
        SCOPED_TRACE(toString(source).toStdString());
        startInApp(source, track(QStringLiteral("Song"), QStringLiteral("playing"), 4, 100));
        ASSERT_DOUBLE_EQ(service->displayState().rate, 1.0);

        // Track, state and position stay the same, so the speed alone has to bring about the new
        // display.
        pushInApp(source, QStringLiteral("rate"), [](PlayerState& s) { s.rate = 1.5; });
        EXPECT_DOUBLE_EQ(service->displayState().rate, 1.5);
    }
}

// A streamed song can start before its length is known: the first readings
// say 0 s of 0 s, and the shown position cannot move without a length or a
// position. The length learned a moment later changes nothing else, and must
// still reach the display, or the clock (seek bar, system player, lyrics)
// stands at 0 until the song ends.
TEST_F(NowPlayingPolls, AnInAppSongsLengthLearnedWhilePlayingIsShownAndItsClockMoves)
{
    for (const PlaybackSource source : inAppSources) {
        SCOPED_TRACE(toString(source).toStdString());
        startInApp(source, track(QStringLiteral("Song"), QStringLiteral("playing"), 0, 0));
        ASSERT_EQ(service->displayState().state, u"playing");
        ASSERT_DOUBLE_EQ(service->displayState().duration, 0);

        pushInApp(source, QStringLiteral("length"), [](PlayerState& s) {
            s.duration = 100;
            s.position = 0.5;
        });
        EXPECT_DOUBLE_EQ(service->displayState().duration, 100);
        // Kept as a number, not as a reference to the display state, so that it stays put while
        // the clock moves. The loop plays one second, and more than half of it must show; the
        // margin allows for a ticker that moves in steps.
        const double shown = service->displayState().position;
        for (int i = 0; i < 10; ++i) {
            advance(100ms);
        }
        EXPECT_GT(service->displayState().position, shown + 0.5) << "the shown clock stands still";
    }
}

TEST_F(NowPlayingPolls, UntitledReadingsBorrowTheLastTitledTrack)
{
    PlayerState titled = track(QStringLiteral("Cached"), QStringLiteral("playing"), 5, 200);
    titled.artURL = QStringLiteral("https://server/cover");
    titled.appleURL = QString();
    titled.refreshURL = QStringLiteral("sub:1");
    subsonic.snapshot = titled;
    start(PlaybackSource::subsonic);
    advance(100ms);

    // The empty reading has an address of its own in appleURL, to show that the borrowed artwork
    // fields come as a set: the cached track's empty appleURL replaces it. Title, refreshURL and
    // the duration of 200 are borrowed too, but state and position are not, so the display says
    // idle at 0 and not playing at 5.
    PlayerState empty;
    empty.state = QStringLiteral("idle");
    empty.appleURL = QStringLiteral("https://music.example/x");
    subsonic.snapshot = empty;
    pushSubsonic();
    advance(80ms);
    const PlayerState& shown = service->displayState();
    EXPECT_EQ(shown.track, QStringLiteral("Cached"));
    EXPECT_EQ(shown.state, QStringLiteral("idle"));
    EXPECT_EQ(shown.artURL, QStringLiteral("https://server/cover"));
    EXPECT_EQ(shown.appleURL, QString()); // taken with the artwork
    EXPECT_EQ(shown.refreshURL, QStringLiteral("sub:1"));
    EXPECT_DOUBLE_EQ(shown.duration, 200);
    EXPECT_DOUBLE_EQ(shown.position, 0);
}

TEST_F(NowPlayingPolls, LocalFilesPushesPollOnlyWhileSelected)
{
    start(PlaybackSource::localFiles);
    localFiles.snapshot = track(QStringLiteral("Pushed"), QStringLiteral("paused"));
    pushLocalFiles();
    EXPECT_TRUE(logged(QStringLiteral("localfiles push update reason="), QStringLiteral("localfiles")));
    advance(80ms);
    EXPECT_EQ(service->displayState().track, QStringLiteral("Pushed"));

    // Cleared before the switch, so neither the switch nor the push that follows may add a line.
    // The unchanged read count shows that the push was dropped before the player was asked for
    // anything.
    lines.clear();
    subsonic.snapshot = track(QStringLiteral("Remote"), QStringLiteral("paused"));
    switchTo(PlaybackSource::subsonic);
    const int reads = localFiles.snapshotReads;
    pushLocalFiles(QStringLiteral("ended"));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(localFiles.snapshotReads, reads);
}

TEST_F(NowPlayingPolls, AStorePushIsShownFromTheStateItCarries)
{
    for (const PlaybackSource source : {PlaybackSource::localFiles, PlaybackSource::subsonic}) {
        service.reset();
        settings.reset();
        localFiles.snapshot = subsonic.snapshot = track(QStringLiteral("Before"), QStringLiteral("paused"));
        start(source);
        advance(100ms);
        // Counts the reads of both players together, so the check holds for either source and
        // would also catch a read from the wrong one.
        const int reads = localFiles.snapshotReads + subsonic.snapshotReads;
        // Zeroed after start-up, so that only timers between the push and the display are counted.
        clock.fired = 0;

        localFiles.snapshot = subsonic.snapshot = track(QStringLiteral("Pushed"), QStringLiteral("playing"), 1, 100);
        source == PlaybackSource::localFiles ? pushLocalFiles() : pushSubsonic();
        advance(80ms);
        EXPECT_EQ(service->displayState().track, QStringLiteral("Pushed")) << toString(source).toStdString();
        // Nothing read back from the store, and one timer (the coalescing)
        // between the push and the display.
        EXPECT_EQ(localFiles.snapshotReads + subsonic.snapshotReads, reads) << toString(source).toStdString();
        EXPECT_EQ(clock.fired, 1) << toString(source).toStdString();
    }
}

TEST_F(NowPlayingPolls, CacheFilesAreWrittenOnlyWhenTheirContentChanges)
{
    PlayerState song = track(QStringLiteral("Song"), QStringLiteral("playing"), 3, 100);
    localFiles.snapshot = song;
    start(PlaybackSource::localFiles);
    service->waitForStateFiles();
    const QString file = supportFile(QString::fromLatin1(LocalFilesDriver::cacheFileName));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(fileObject(QString::fromLatin1(LocalFilesDriver::cacheFileName))
                  .value(QStringLiteral("track"))
                  .toString(),
        QStringLiteral("Song"));

    // The same reading again and again: no write (the removed file stays gone).
    QFile::remove(file);
    for (int i = 0; i < 3; ++i) {
        pushLocalFiles();
    }
    advance(30s);
    service->waitForStateFiles();
    EXPECT_FALSE(QFile::exists(file));

    // A change is written; a time that is not finite is stored as 0.
    localFiles.snapshot.track = QStringLiteral("Next");
    // JSON has no NaN, and Qt turns it into null. The default of -1 in the check below therefore
    // tells a stored 0 from a null or a missing field.
    localFiles.snapshot.position = std::numeric_limits<double>::quiet_NaN();
    pushLocalFiles();
    service->waitForStateFiles();
    const QJsonObject stored = fileObject(QString::fromLatin1(LocalFilesDriver::cacheFileName));
    EXPECT_EQ(stored.value(QStringLiteral("track")).toString(), QStringLiteral("Next"));
    EXPECT_EQ(stored.value(QStringLiteral("position")).toDouble(-1), 0.0);
}

TEST_F(NowPlayingPolls, APlayingSongIsStoredWhenItsSongOrTransportChangesAndAtQuit)
{
    struct Case {
        PlaybackSource source;
        const char* fileName;
    };
    for (const Case& c : {Case{PlaybackSource::localFiles, LocalFilesDriver::cacheFileName},
                          Case{PlaybackSource::subsonic, SubsonicDriver::cacheFileName}}) {
        SCOPED_TRACE(toString(c.source).toStdString());
        service.reset();
        settings.reset();
        const QString file = supportFile(QString::fromLatin1(c.fileName));
        // Removed once the old service is gone and before the new one starts, so the first look
        // can only find a file written in this pass.
        QFile::remove(file);
        FakeInAppPlayback& player = c.source == PlaybackSource::localFiles ? localFiles : subsonic;
        const auto push = [&] { c.source == PlaybackSource::localFiles ? pushLocalFiles() : pushSubsonic(); };
        // Whether the file was written since the last look: each write
        // brings back the file that the look removed.
        const auto written = [&] {
            service->waitForStateFiles();
            return QFile::remove(file);
        };

        player.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 0, 200);
        start(c.source);
        ASSERT_TRUE(written());

        // A minute of playing: a reading at every poll, a push from the
        // store every few seconds (volume, artwork retries), the position
        // and the time moving on in each.
        int writes = 0;
        // 120 steps of 500 ms make one minute, with a push every 5 s, 12 in all. The position and
        // the update time differ in each step, so if either counted as a change, the file would be
        // written over and over instead of at most once.
        for (int step = 1; step <= 120; ++step) {
            player.snapshot.position = step * 0.5;
            player.snapshot.updated = manual.nowMs();
            if (step % 10 == 0) {
                push();
            }
            advance(500ms);
            writes += written() ? 1 : 0;
        }
        EXPECT_LE(writes, 1);

        // The transport changes, then the song: each is stored once.
        player.snapshot.state = QStringLiteral("paused");
        push();
        advance(3s);
        EXPECT_TRUE(written());
        player.snapshot = track(QStringLiteral("Next"), QStringLiteral("playing"), 0, 180);
        push();
        advance(3s);
        EXPECT_TRUE(written());

        // At quit the file takes the last reading with its position.
        player.snapshot.position = 42;
        // The position alone must not cause a write. This look also leaves the file absent, so the
        // 42 read back below can only have been written at quit.
        advance(3s);
        EXPECT_FALSE(written());
        service->prepareForTermination();
        service->waitForStateFiles();
        const QJsonObject stored = fileObject(QString::fromLatin1(c.fileName));
        EXPECT_EQ(stored.value(QStringLiteral("track")).toString(), QStringLiteral("Next"));
        EXPECT_EQ(stored.value(QStringLiteral("position")).toDouble(), 42.0);
    }
}

TEST_F(NowPlayingPolls, AFailedCacheWriteIsTriedAgainWithTheSameContent)
{
    {
        // Opening for writing creates the file, and the inner scope closes it before the service
        // starts. With a plain file in the folder's place, the first write of the cache file
        // cannot succeed.
        QFile blocker(supportDir()); // a file where the folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("paused"));
    start(PlaybackSource::localFiles);
    service->waitForStateFiles();
    settle();
    ASSERT_TRUE(QFile::remove(supportDir()));

    // The snapshot has not changed since the failed write. If that attempt counted as stored, this
    // push would be skipped as unchanged and no file would appear. The folder has to be created as
    // well, as only the blocker stood there.
    pushLocalFiles();
    service->waitForStateFiles();
    EXPECT_TRUE(QFile::exists(supportFile(QString::fromLatin1(LocalFilesDriver::cacheFileName))));
}

TEST_F(NowPlayingPolls, AStateFileIsNeverWrittenThroughALink)
{
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("paused"));
    start(PlaybackSource::localFiles);
    service->waitForStateFiles();
    const QString file = supportFile(QString::fromLatin1(LocalFilesDriver::cacheFileName));
    const QString elsewhere = QDir(supportDir()).filePath(QStringLiteral("elsewhere.txt"));
    {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("not a state");
    }
    ASSERT_TRUE(QFile::remove(file));
    // The link takes the cache file's name and points to the other file, so a write that followed
    // it would overwrite "not a state".
    ASSERT_TRUE(QFile::link(elsewhere, file));

    // The content has to change, or the write would be skipped as unchanged and the link never put
    // to the test.
    localFiles.snapshot.track = QStringLiteral("Next");
    pushLocalFiles();
    service->waitForStateFiles();
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("not a state"));
    // The link must still be there too: the write is given up, and the link is not replaced by a
    // regular file.
    EXPECT_TRUE(QFileInfo(file).isSymLink());
}

TEST_F(NowPlayingPolls, SpotifyStatusLines)
{
    // An empty `primary` means that no status is expected at all. `installed` comes last with a
    // default, so only the row about a missing app has to name it.
    struct Case {
        bool enabled;
        bool denied;
        bool running;
        std::optional<SpotifyAppNowPlaying> reading;
        std::optional<QString> primary;
        bool installed = true;
    };
    // A denied permission is reported even while the app runs. Whether the app is installed
    // matters only when it is not running, where it picks between two texts. A running app without
    // a reading has nothing playing, and a reading, even a paused one, leaves no line to show.
    const Case cases[] = {
        {true, true, true, std::nullopt, QStringLiteral("Larkspin can't control Spotify")},
        {true, false, false, std::nullopt, QStringLiteral("Spotify isn't running")},
        {true, false, false, std::nullopt, QStringLiteral("Spotify isn't installed"), false},
        {true, false, true, std::nullopt, QStringLiteral("Nothing playing on Spotify")},
        {true, false, true, reading(QStringLiteral("Tune"), QStringLiteral("paused")), std::nullopt},
    };
    // (Switching Spotify support off also moves the settings off Spotify, so
    // the "support is off" line is not reachable from here.)
    makeSettings(PlaybackSource::spotify);
    start(PlaybackSource::spotify);
    for (const Case& c : cases) {
        settings->setSpotifyEnabled(c.enabled);
        spotify.denied = c.denied;
        spotify.running = c.running;
        spotify.installed = c.installed;
        spotify.reading = c.reading;
        // The new values are pushed through the driver before its status is read, so each row is
        // judged on its own reading and not on the one before.
        pushSpotify();
        const auto status = spotifyDriver->appStatusLines();
        EXPECT_EQ(status ? std::optional<QString>(status->primary) : std::nullopt, c.primary);
    }
    switchTo(PlaybackSource::localFiles);
    EXPECT_FALSE(spotifyDriver->appStatusLines().has_value());
}

} // namespace
} // namespace larkspin::test
