/*
 * Covers moving from one source to another, and what a source shows when the service starts or
 * when it is selected. Leaving a source pauses its player and closes its play session; entering
 * one shows the player's own state or, if it has none, what a cache file kept. Tests therefore
 * often start on a different source and then switch to the one they examine, so that the load or
 * restore is part of the switch. The last tests give the cache files oversized or damaged
 * contents, and one ends the service through `prepareForTermination`.
 */
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/support/HostileFiles.h"

#include "core/async/TextLengthPolicy.h"
#include "nowplaying/PlayerStateFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin::test {
namespace {

class NowPlayingSwitching : public CoordinatorFixture {
protected:
    // Encodes a state as its cache file holds it. The result of toJson() is dereferenced
    // unchecked, so the state passed in must be one that can be encoded.
    static QByteArray stateJson(const PlayerState& state)
    {
        return QJsonDocument(*state.toJson()).toJson(QJsonDocument::Compact);
    }
    QString marker() const { return QString::fromLatin1(NowPlayingService::artworkClearMarker); }
};

TEST_F(NowPlayingSwitching, LeavingSpotifyPausesItAndNothingOfItIsShownAfterwards)
{
    spotify.running = true;
    SpotifyAppNowPlaying playing;
    playing.title = QStringLiteral("Tune");
    playing.state = QStringLiteral("playing");
    playing.duration = 200;
    spotify.reading = playing;
    PlayerState local = track(QStringLiteral("Local"), QStringLiteral("paused"), 30, 100);
    // Both flags are set on purpose-made input: the switch has to clear them, or the panel would
    // show a loading local track.
    local.pending = true;
    local.metaLoading = true;
    localFiles.snapshot = local;
    start(PlaybackSource::spotify);
    advance(100ms);
    ASSERT_EQ(service->displayState().track, QStringLiteral("Tune"));

    // Holds the answer back, so the read is still open when the source changes and can be released
    // afterwards, when it is out of date.
    spotify.holdReads = true;
    emit spotify.stateChanged(); // a read under way when the user switches
    settle();
    spotify.commands.clear();
    published.clear();
    switchTo(PlaybackSource::localFiles);
    // The order is part of the check: the play intent and a launch under way are withdrawn before
    // the pause, so neither can start Spotify again after it.
    EXPECT_EQ(spotify.commands, (QStringList{QStringLiteral("clearIntent:source-switch"),
                                             QStringLiteral("cancelLaunch:source-switch"), QStringLiteral("pause")}));
    ASSERT_FALSE(published.empty());
    // Looks at the first state published after the switch, so even a brief in-between state would
    // be noticed.
    EXPECT_EQ(published.front().track, QStringLiteral("Local"));
    EXPECT_FALSE(published.front().pending);
    EXPECT_FALSE(published.front().metaLoading);

    // The late answer arrives now. Three more seconds give polls a chance to run too, and no
    // published state may carry the Spotify title.
    spotify.releaseReads();
    advance(3s);
    for (const PlayerState& state : published) {
        EXPECT_NE(state.track, QStringLiteral("Tune"));
    }
}

TEST_F(NowPlayingSwitching, StorePlayersArePausedOnlyWhenPlaying)
{
    for (bool wasPlaying : {true, false}) {
        service.reset();
        settings.reset();
        subsonic.calls.clear();
        // The `playing` flag decides about the pause. The snapshot says "paused" in both runs, so
        // a decision taken from the shown state would fail the first one.
        subsonic.playing = wasPlaying;
        subsonic.snapshot = track(QStringLiteral("Remote"), QStringLiteral("paused"));
        start(PlaybackSource::localFiles);
        switchTo(PlaybackSource::subsonic);
        EXPECT_EQ(subsonic.calls, QStringList{QStringLiteral("sourceSelected")});
        subsonic.calls.clear();
        switchTo(PlaybackSource::localFiles);
        // Leaving a playing store pauses it and then publishes that pause; leaving a silent one
        // calls nothing.
        EXPECT_EQ(subsonic.calls, wasPlaying ? (QStringList{QStringLiteral("pause"), QStringLiteral("publish:pause")})
                                             : QStringList());
    }
}

TEST_F(NowPlayingSwitching, LocalFilesRestoresItsCacheFileOnceAndChecksTheArtwork)
{
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    {
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte is enough: the restore checks that the file exists, not that it holds an image.
        file.write("x");
    }
    struct Case {
        QString artPath;
        QString shown;
    };
    // A cover that exists keeps its path, and one that is gone is replaced by the clear marker.
    const Case cases[] = {{cover, cover}, {dir.filePath(QStringLiteral("gone.jpg")), marker()}};
    for (const Case& c : cases) {
        service.reset();
        settings.reset();
        // Stored as playing but expected back as idle, since a restored track is only shown and
        // not played.
        PlayerState cached = track(QStringLiteral("Cached"), QStringLiteral("playing"), 50, 180);
        cached.artPath = c.artPath;
        writeFile(QString::fromLatin1(LocalFilesDriver::cacheFileName), stateJson(cached));
        // The player itself has nothing to show, which leaves the cache file as the only place the
        // title can come from.
        localFiles.snapshot = PlayerState();
        localFiles.snapshot.state = QStringLiteral("idle");

        // Started on another source, so that the switch performs the first preparation of the
        // local files.
        start(PlaybackSource::subsonic);
        switchTo(PlaybackSource::localFiles);
        PlayerState shown = service->displayState();
        EXPECT_EQ(shown.track, QStringLiteral("Cached"));
        EXPECT_EQ(shown.state, QStringLiteral("idle"));
        EXPECT_EQ(shown.artPath, c.shown);

        // The second preparation uses the cache in memory.
        QFile::remove(supportFile(QString::fromLatin1(LocalFilesDriver::cacheFileName)));
        // With the file gone, a second read from disk would find nothing, so the title can only
        // come from memory.
        switchTo(PlaybackSource::subsonic);
        switchTo(PlaybackSource::localFiles);
        EXPECT_EQ(service->displayState().track, QStringLiteral("Cached"));
    }
}

TEST_F(NowPlayingSwitching, StartLoadsTheCachesAndDropsDeadArtwork)
{
    PlayerState remote = track(QStringLiteral("Remote cached"), QStringLiteral("paused"), 10, 120);
    // A file address pointing nowhere: it has to be dropped at load, while the web artwork address
    // of the video below is kept.
    remote.artURL = QStringLiteral("file://") + dir.filePath(QStringLiteral("gone.jpg"));
    remote.appleURL = QStringLiteral("https://music.example/album");
    writeFile(QString::fromLatin1(SubsonicDriver::cacheFileName), stateJson(remote));
    PlayerState video = track(QStringLiteral("Video"), QStringLiteral("paused"));
    video.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    video.artURL = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    video.artPath = dir.filePath(QStringLiteral("gone.png"));
    writeFile(QString::fromLatin1(YouTubeDriver::cacheFileName), stateJson(video));
    // Music's cache has keys of its own, such as "title", and is written by hand here instead of
    // through stateJson().
    writeFile(QStringLiteral("music_cache.json"),
              R"({"title":"Music cached","artist":"A","album":"B","artURL":"https://art/x","updated":5})");

    start(PlaybackSource::localFiles);
    // The store is handed the stored song, which a play request opens again.
    ASSERT_TRUE(subsonic.restored);
    // The song is handed over at the start, while local files are still the selected source.
    EXPECT_EQ(subsonic.restored->track, QStringLiteral("Remote cached"));
    EXPECT_EQ(subsonic.restored->url, remote.url);
    switchTo(PlaybackSource::subsonic);
    EXPECT_EQ(service->displayState().track, QStringLiteral("Remote cached"));
    // Dropping the dead address leaves no artwork, so the path below carries the marker that
    // clears the previous cover. The album address has nothing to do with a file and stays.
    EXPECT_EQ(service->displayState().artURL, QString());
    EXPECT_EQ(service->displayState().appleURL, QStringLiteral("https://music.example/album"));
    EXPECT_EQ(service->displayState().artPath, marker());

    switchTo(PlaybackSource::youtube);
    const PlayerState youtube = service->displayState();
    // YouTube does not bring back the stored title, only the artwork address, and it comes up
    // idle.
    EXPECT_EQ(youtube.track, QString());
    EXPECT_EQ(youtube.state, QStringLiteral("idle"));
    EXPECT_EQ(youtube.artURL, video.artURL);
    EXPECT_EQ(youtube.artPath, QString()); // the dead file was dropped at load

    // Taken before the switch, because Music's cache holds no address and the one already on
    // display is expected to remain.
    const QString urlBefore = service->displayState().url;
    switchTo(PlaybackSource::music);
    const PlayerState music = service->displayState();
    EXPECT_EQ(music.track, QStringLiteral("Music cached"));
    EXPECT_EQ(music.artURL, QStringLiteral("https://art/x"));
    EXPECT_EQ(music.url, urlBefore); // no persistent ID: the address stays
    EXPECT_TRUE(music.refreshURL.startsWith(QStringLiteral("meta:")));
    EXPECT_EQ(music.state, QStringLiteral("idle"));
}

TEST_F(NowPlayingSwitching, StartWithTheSourceAlreadySetPollsItAndDoesNotSwitch)
{
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("paused"));
    // The stored source equals the one being started, so the service has nothing to switch and
    // goes straight to polling.
    makeSettings(PlaybackSource::localFiles);
    start(PlaybackSource::localFiles);
    EXPECT_EQ(service->playbackSource(), PlaybackSource::localFiles);
    // The loop's first poll and the one after the artwork setting's first delivery.
    EXPECT_EQ(localFiles.snapshotReads, 2);
    // A switch would leave traces in this list, as "sourceSelected" does for Subsonic.
    EXPECT_TRUE(localFiles.calls.isEmpty());
}

TEST_F(NowPlayingSwitching, RepeatModeOfYouTubeSurvivesOnlyTheMusicDetour)
{
    start(PlaybackSource::youtube);
    // The mode is remembered for YouTube while Music is selected: off during the detour, back to
    // "all" on the return.
    service->setRepeatMode(RepeatModeState::all);
    switchTo(PlaybackSource::music);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::off);
    switchTo(PlaybackSource::youtube);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);

    // The Spotify entry clears the repeat mode while YouTube is still selected.
    switchTo(PlaybackSource::spotify);
    // The cleared mode is what gets remembered this time, so the return finds "off". The order
    // inside the switch decides the outcome.
    switchTo(PlaybackSource::youtube);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::off);
}

TEST_F(NowPlayingSwitching, TerminationStopsTheTickerAndClosesTheSession)
{
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    start(PlaybackSource::localFiles);
    advance(100ms);
    ASSERT_TRUE(service->ownScrobbleSessionActive());
    // Checked without a settle(): the session has to be closed by the time the call returns, since
    // the app is about to quit.
    service->prepareForTermination();
    ASSERT_FALSE(sessions.calls.empty());
    const FakeScrobbleSessions::Call& last = sessions.calls.back();
    EXPECT_EQ(last.kind, QStringLiteral("end"));
    EXPECT_EQ(last.reason, QStringLiteral("app-terminate"));
    EXPECT_EQ(last.atMs, manual.nowMs());
    // Whatever is open ends, another player's session too.
    EXPECT_FALSE(last.onlyKey);
    // Exactly one wait, with the fixed time limit, so a slow session store cannot hold up quitting
    // without end.
    EXPECT_EQ(sessions.waits, std::vector<int>{NowPlayingService::terminationSessionTimeoutMs});
    const double position = service->displayState().position;
    // A second in which a playing track would have gained four ticks; the position has to stand
    // still.
    advance(1s);
    EXPECT_DOUBLE_EQ(service->displayState().position, position);
}

TEST_F(NowPlayingSwitching, ASourceSwitchClosesThePlayLogsOpenSessionWithoutWaiting)
{
    localFiles.snapshot = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    start(PlaybackSource::localFiles);
    advance(100ms);
    ASSERT_TRUE(service->ownScrobbleSessionActive());
    // Taken before the switch, because switchTo() can let time pass and the session has to end at
    // the moment of the switch.
    const qint64 switchedAt = manual.nowMs();
    switchTo(PlaybackSource::subsonic);
    const auto ends = sessions.ofKind(QStringLiteral("end"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].reason, QStringLiteral("source-switch"));
    EXPECT_EQ(ends[0].atMs, switchedAt);
    // Unlike termination, a switch does not wait for the session store: the app keeps running and
    // the end can be recorded later.
    EXPECT_TRUE(sessions.waits.empty());
    EXPECT_FALSE(service->ownScrobbleSessionActive());

    // Nothing open: nothing to close.
    switchTo(PlaybackSource::spotify);
    // Gives a late or repeated end time to appear before the count is checked.
    advance(1s);
    EXPECT_EQ(sessions.ofKind(QStringLiteral("end")).size(), 1u);
}

// A state file whose texts are a megabyte each is read, not refused: what is
// shown holds the texts cut to the tag path's limit, and the file is left as
// it was.
TEST_F(NowPlayingSwitching, AStateFileWithAMegabyteTitleIsShownCutToTheLimit)
{
    const QString huge(1'000'000, QLatin1Char('x'));
    // QString::left returns the whole string when it is shorter than the limit, so the expected
    // values hold whatever the limit is.
    const QString cut = huge.left(TextLengthPolicy::maxLength);
    const QString other(20'000, QLatin1Char('y'));
    const QString otherCut = other.left(TextLengthPolicy::maxLength);

    // Every text of the state, the one reader of every state file.
    PlayerState everyText = track(huge, QStringLiteral("paused"), 10, 120);
    // Going through pointers lets one loop fill the plain text fields. The tab address is optional
    // and is therefore set separately below.
    for (QString* text : {&everyText.artist, &everyText.album, &everyText.state, &everyText.artPath, &everyText.artURL,
                          &everyText.appleURL, &everyText.url, &everyText.refreshURL}) {
        *text = huge;
    }
    everyText.ytTabURL = huge;
    const std::optional<PlayerState> read = PlayerStateFile::decode(stateJson(everyText));
    ASSERT_TRUE(read);
    for (const QString& text : {read->track, read->artist, read->album, read->state, read->artPath, read->artURL,
                                read->appleURL, read->url, read->refreshURL, read->ytTabURL.value_or(QString())}) {
        // Even the state word is cut like the other texts and not rejected as unknown.
        EXPECT_EQ(text, cut);
    }

    // A file within the state files' size cap, restored on the panel.
    PlayerState cached = track(huge, QStringLiteral("paused"), 10, 120);
    // Only the title is a megabyte here. With two texts of 20,000 the file comes to a little over
    // 1.04 million bytes; ten megabyte texts would make about ten million.
    cached.artist = other;
    cached.album = other;
    cached.url = QStringLiteral("file:///music/song.flac");
    const QByteArray bytes = stateJson(cached);

    struct Document {
        const char* file;
        PlaybackSource source;
    };
    const Document documents[] = {
        {SubsonicDriver::cacheFileName, PlaybackSource::subsonic},
        {LocalFilesDriver::cacheFileName, PlaybackSource::localFiles},
    };
    for (const Document& document : documents) {
        SCOPED_TRACE(document.file);
        service.reset();
        settings.reset();
        // Removes files left by the previous case, so only the document under test can supply a
        // cached state.
        QDir(supportDir()).removeRecursively();
        writeFile(QString::fromLatin1(document.file), bytes);
        localFiles.snapshot = PlayerState();
        subsonic.snapshot = PlayerState();

        // The document's source must not be the one started with, or the switch below would change
        // nothing. Local files are therefore tested from Subsonic, and Subsonic from local files.
        start(document.source == PlaybackSource::localFiles ? PlaybackSource::subsonic : PlaybackSource::localFiles);
        switchTo(document.source);
        const PlayerState& shown = service->displayState();
        EXPECT_EQ(shown.track, cut);
        EXPECT_EQ(shown.artist, otherCut);
        EXPECT_EQ(shown.album, otherCut);
        QFile file(supportFile(QString::fromLatin1(document.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: showing the shortened texts must not write them back over the
        // longer ones.
        EXPECT_EQ(file.readAll(), bytes);
    }
}

TEST_F(NowPlayingSwitching, HostileStateFilesAreKeptAsideAndTheSourceStartsEmpty)
{
    struct Document {
        const char* file;
        PlaybackSource source;
        // Passed to the maker of the damaged file, so that it can build one in relation to the
        // size limit.
        qint64 cap;
    };
    const Document documents[] = {
        {YouTubeDriver::cacheFileName, PlaybackSource::youtube, NowPlayingService::stateFileMaxBytes},
        {SubsonicDriver::cacheFileName, PlaybackSource::subsonic, NowPlayingService::stateFileMaxBytes},
        {LocalFilesDriver::cacheFileName, PlaybackSource::localFiles, NowPlayingService::stateFileMaxBytes},
        {MusicCache::fileName, PlaybackSource::music, NowPlayingService::stateFileMaxBytes},
    };
    PlayerState cached = track(QStringLiteral("Cached"), QStringLiteral("paused"), 10, 120);
    cached.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    for (const Document& document : documents) {
        // Each damaged file is made from contents that would load as "Cached", in the format its
        // source reads. Seeing that title afterwards would mean the damaged file had been used.
        const QByteArray valid = document.source == PlaybackSource::music
            ? QByteArray(R"({"title":"Cached","artist":"A","album":"B","artURL":"","updated":5})")
            : stateJson(cached);
        for (const test::HostileFile& hostile : test::hostileFiles()) {
            SCOPED_TRACE(std::string(document.file) + ": " + hostile.name);
            // Every pairing of document and damage starts from nothing: a fresh service, an empty
            // log and no support directory, so a copy kept aside earlier cannot satisfy the count.
            service.reset();
            settings.reset();
            lines.clear();
            QDir(supportDir()).removeRecursively();
            const QString path = supportFile(QString::fromLatin1(document.file));
            ASSERT_TRUE(hostile.make(path, valid, document.cap));
            localFiles.snapshot = PlayerState();
            subsonic.snapshot = PlayerState();

            start(document.source == PlaybackSource::localFiles ? PlaybackSource::subsonic : PlaybackSource::localFiles);
            switchTo(document.source);
            // Only the stored title is ruled out, since what a source shows when empty differs
            // from one to another.
            EXPECT_NE(service->displayState().track, QStringLiteral("Cached"));
            // The unusable file is kept under another name and not deleted, and exactly one copy
            // is expected.
            EXPECT_EQ(test::keptAside(path).size(), 1);
            // Compares the beginning only, because the rest of the message varies with the case.
            const bool logged = std::any_of(lines.begin(), lines.end(), [](const Line& line) {
                return line.message.startsWith(QStringLiteral("state file unusable, defaults in use: "));
            });
            EXPECT_TRUE(logged);
        }
    }
}

} // namespace
} // namespace larkspin::test
