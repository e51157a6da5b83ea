#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/support/MusicReadings.h"

#include "core/Normalizer.h"
#include "nowplaying/MusicCache.h"
#include "sources/music/MusicScripts.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin::music_driver_test {

using namespace std::chrono_literals;
using test::musicReading;

const QString P = QStringLiteral("00000000000000aa");
const QString Q = QStringLiteral("00000000000000bb");

// The coordinator with the Music app selected, driven by the fake Music app.
class MusicDriverTest : public test::CoordinatorFixture {
protected:
    // A script takes its time, as the app's do.
    MusicDriverTest()
    {
        music.clock = &manual;
        music.readTime = 40ms;
    }

    const PlayerState& shown() const { return service->displayState(); }

    // Starts on the Music app while it reports `reading`, and lets the first
    // reading land.
    void startPlaying(const MusicNowPlaying& reading)
    {
        music.current = reading;
        start(PlaybackSource::music);
        step(200ms);
    }

    // Time in small steps, so that every wake-up runs near its moment.
    void step(Clock::Duration total)
    {
        for (Clock::Duration done{0}; done < total; done += 10ms) {
            advance(10ms);
        }
    }

    // Steps until `done` holds, for at most `limit`.
    bool runUntil(const std::function<bool()>& done, Clock::Duration limit = 5s)
    {
        for (Clock::Duration waited{0}; waited < limit; waited += 10ms) {
            if (done()) {
                return true;
            }
            advance(10ms);
        }
        return done();
    }

    bool loggedMusic(const QString& message) const { return logged(message, QStringLiteral("music")); }
    bool loggedStart(const QString& prefix) const
    {
        for (const Line& line : lines) {
            if (line.message.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }
    int count(const QString& script) const { return static_cast<int>(music.scripts.count(script)); }
    // How often the app was asked `call` (its first word).
    int asked(const QString& call) const
    {
        return static_cast<int>(std::count_if(music.calls.begin(), music.calls.end(), [&](const QString& c) {
            return c == call || c.startsWith(call + u' ');
        }));
    }
    // The arguments of every `call` made, in order.
    QStringList argumentsOf(const QString& call) const
    {
        QStringList out;
        for (const QString& c : music.calls) {
            if (c.startsWith(call + u' ')) {
                out << c.mid(call.size() + 1);
            }
        }
        return out;
    }
};

// ---------------------------------------------------------------- play, pause, skip

TEST_F(MusicDriverTest, APauseShowsAtOnceAndTheFirstPausedReadingConfirmsIt)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_EQ(shown().track.toStdString(), "Song");
    ASSERT_EQ(shown().state.toStdString(), "playing");

    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "paused") << "the prediction shows in the same turn";
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(musicDriver->isSyncingAction());
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 1);

    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=state-confirmed"_qs, u"nowplaying"_qs));
    EXPECT_EQ(shown().state.toStdString(), "paused");
    EXPECT_FALSE(shown().pending);
    // Nothing sends play afterwards, not even at the sync's limit.
    step(2s);
    EXPECT_TRUE(music.scripts.empty());
    EXPECT_EQ(music.current->state.toStdString(), "paused");
}

TEST_F(MusicDriverTest, PlayFromPausedSendsTheResumeScriptAndFromStoppedPlaysTheRememberedTrack)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 10, 200, P));
    service->send(PlayerAction::resume);
    EXPECT_EQ(shown().state.toStdString(), "playing");
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_EQ(asked(u"ensureMusicRunning"_qs), 1);
    EXPECT_EQ(asked(u"playTrack"_qs), 0);
    music.current->state = QStringLiteral("playing");
    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=state-confirmed"_qs, u"nowplaying"_qs));

    // The app stopped: its current track may be gone, so the shown one is
    // played by its ID, for a resume and for a toggle alike.
    music.current->state = QStringLiteral("stopped");
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs; }));
    service->send(PlayerAction::resume);
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), QStringList{P});
    EXPECT_TRUE(loggedMusic(u"music resume: player stopped, re-targeting remembered track"_qs));
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs && !shown().pending; }));
    service->send(PlayerAction::toggle);
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), (QStringList{P, P}));
    EXPECT_TRUE(loggedMusic(u"music toggle: player stopped, re-targeting remembered track"_qs));
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 0) << "a stopped player is not toggled";
}

TEST_F(MusicDriverTest, NextSendsItsScriptAndTheNewTrackEndsTheSyncAtOnce)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    service->send(PlayerAction::next);
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(shown().metaLoading);
    EXPECT_TRUE(logged(u"music sync start reason=next"_qs, u"nowplaying"_qs));

    music.current = musicReading(u"Next Song"_qs, u"playing"_qs, 0.3, 180, Q);
    step(300ms);
    EXPECT_TRUE(logged(u"music sync end reason=track-changed"_qs, u"nowplaying"_qs));
    EXPECT_EQ(shown().track.toStdString(), "Next Song");
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    EXPECT_FALSE(shown().pending);
}

TEST_F(MusicDriverTest, ASkipTheAppNeverConfirmsEndsAtItsLimitAndTakesReadingsAsTheyCome)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    // The app stays on its track and names it without an ID: within the
    // sync such readings are taken for stale.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 31, 200);
    service->send(PlayerAction::next);
    step(1100ms);
    EXPECT_TRUE(loggedMusic(
        u"music stale metadata ignored reason=music-track-change-stale-metadata title=Song artist=Artist"_qs));
    step(200ms);
    EXPECT_TRUE(logged(u"music sync end reason=timeout"_qs, u"nowplaying"_qs));
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=music-skip-settle aggressive=true"_qs));
    EXPECT_FALSE(shown().pending);
    EXPECT_EQ(count(MusicScripts::resume()), 0) << "a skip is never followed by a play";
}

TEST_F(MusicDriverTest, UpNextTakesPreviousAndNextBeforeTheApp)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    std::vector<PlayerAction> offered;
    musicDriver->setQueueTransportHandler([&offered](PlayerAction action) {
        offered.push_back(action);
        return true;
    });
    service->send(PlayerAction::prev);
    EXPECT_EQ(offered, std::vector<PlayerAction>{PlayerAction::prev});
    EXPECT_TRUE(music.scripts.empty());
    EXPECT_TRUE(logged(u"music sync start reason=playlist-prev"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, AChosenAddressPlaysItsMusicItemOrResumesTheApp)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    service->play(u"music:"_qs + Q.toUpper());
    EXPECT_EQ(argumentsOf(u"playTrack"_qs), QStringList{Q}) << "played by its ID, normalised";
    service->play(u"https://www.youtube.com/watch?v=aaaaaaaaaaa"_qs);
    EXPECT_EQ(count(MusicScripts::resume()), 1) << "an address without a Music item resumes the app";
    EXPECT_TRUE(youtubeTab.sent().empty()) << "nothing of the YouTube road runs";
}

TEST_F(MusicDriverTest, APlayPauseTheAppCannotDoEndsInItsLines)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    music.toggleAnswer = MusicToggleResult::noContext;
    service->send(PlayerAction::toggle);
    settle();
    EXPECT_TRUE(logged(u"music sync end reason=no-context"_qs, u"nowplaying"_qs));
    ASSERT_TRUE(service->transientStatus());
    EXPECT_EQ(service->transientStatus()->primary.toStdString(), "Nothing playing in Music");

    // A failed toggle plays the shown track once; a second within 1.5 s ends
    // the sync instead.
    step(2s);
    music.toggleAnswer = MusicToggleResult::failed;
    service->send(PlayerAction::toggle);
    settle();
    EXPECT_EQ(asked(u"playTrack"_qs), 1);
    EXPECT_TRUE(loggedMusic(u"music toggle failed: re-targeting remembered track once"_qs));
    service->send(PlayerAction::toggle);
    settle();
    EXPECT_EQ(asked(u"playTrack"_qs), 1);
    EXPECT_TRUE(logged(u"music sync end reason=toggle-failed"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, APlayThatDoesNotTakeIsSentOnceMoreThenReported)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    music.ignoresPlay = true;
    service->send(PlayerAction::resume);
    ASSERT_TRUE(
        runUntil([this] { return loggedMusic(u"music sync: re-targeted track landed paused, sending play once"_qs); }));
    EXPECT_EQ(count(MusicScripts::resume()), 2);
    ASSERT_TRUE(runUntil([this] { return service->transientStatus().has_value(); }));
    EXPECT_EQ(service->transientStatus()->primary.toStdString(), "Music didn't start");
    EXPECT_EQ(service->transientStatus()->secondary.value_or(QString()).toStdString(), "Check the Music app");
}

TEST_F(MusicDriverTest, APlayOnceThatEndsAfterASwitchSendsNothing)
{
    startPlaying(musicReading(u"Song"_qs, u"paused"_qs, 30, 200, P));
    music.ignoresPlay = true;
    service->send(PlayerAction::resume);
    // The sync times out at 1.2 s; the play-once read takes 1.5 s, and the
    // user picks Spotify meanwhile.
    step(1100ms);
    music.readDelays = {1500ms};
    step(200ms);
    switchTo(PlaybackSource::spotify);
    step(3s);
    EXPECT_FALSE(loggedMusic(u"music sync: re-targeted track landed paused, sending play once"_qs));
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_FALSE(service->transientStatus()) << "no Music line over Spotify";
}

TEST_F(MusicDriverTest, AToggleAnsweredAfterASwitchTouchesNothing)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 30, 200, P));
    music.toggleAnswer = MusicToggleResult::noContext;
    music.toggleDelay = 500ms;
    service->send(PlayerAction::toggle);
    switchTo(PlaybackSource::spotify);
    step(1s);
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 1);
    EXPECT_FALSE(service->transientStatus()) << "no Music line over Spotify";
}

// ---------------------------------------------------------------- track changes the app reports late

TEST_F(MusicDriverTest, AnAutoAdvanceWithTheOldTitleIsProbedUntilTheAppNamesTheNextTrack)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 197.8, 200, P));
    // The app moved on but still names the old track, without an ID, back at
    // the start.
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 0.4, 200);
    ASSERT_TRUE(runUntil([this] { return loggedMusic(u"music auto-next probe started"_qs); }));
    EXPECT_EQ(shown().track.toStdString(), "Song") << "the late reading is not shown";
    music.current = musicReading(u"Late Title"_qs, u"playing"_qs, 0.6, 240, Q);
    ASSERT_TRUE(runUntil([this] { return shown().track == u"Late Title"_qs; }, 1s));
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    for (const PlayerState& state : published) {
        EXPECT_FALSE(state.track == u"Song"_qs && state.position < 5) << "the late reading never showed";
    }
}

TEST_F(MusicDriverTest, ARepeatOneWrapIsProbedThenShownBackAtTheStart)
{
    MusicNowPlaying looping = musicReading(u"Song"_qs, u"playing"_qs, 199.3, 200, P);
    music.repeat = MusicRepeatMode::one;
    startPlaying(looping);
    ASSERT_EQ(service->repeatMode(), RepeatModeState::one);
    // The app loops the track: it starts again and still names it.
    looping.position = 0.6;
    music.current = looping;
    music.positionRuns = true;
    music.positionSince = manual.now();
    ASSERT_TRUE(runUntil([this] { return loggedMusic(u"music auto-next probe started"_qs); }));
    ASSERT_TRUE(runUntil([this] { return !shown().pending && shown().position < 5; }));
    EXPECT_EQ(shown().track.toStdString(), "Song");
    EXPECT_EQ(shown().state.toStdString(), "playing");
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
}

TEST_F(MusicDriverTest, ANewIDWithTheOldTitleIsLookedUpByItsID)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    MusicNowPlaying next = musicReading(u"Next Song"_qs, u"paused"_qs, 0, 180, Q);
    next.artist = QStringLiteral("Other Artist");
    music.library[Q] = next;
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 1, 180, Q);
    ASSERT_TRUE(runUntil([this] { return shown().track == u"Next Song"_qs; }));
    EXPECT_EQ(shown().artist.toStdString(), "Other Artist");
    EXPECT_EQ(shown().url, u"music:"_qs + Q);
    EXPECT_GE(asked(u"fetchTrackMetadata"_qs), 1);
}

TEST_F(MusicDriverTest, ANewIDWithTheOldTitleThatNoLookUpNamesIsHeldForFourSeconds)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    music.current = musicReading(u"Song"_qs, u"playing"_qs, 1, 180, Q);
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music hold stale metadata reason="_qs); }));
    EXPECT_EQ(shown().url, u"music:"_qs + P);
    // After the window the app's word is taken as it is.
    ASSERT_TRUE(runUntil([this] { return shown().url == u"music:"_qs + Q; }, 6s));
    EXPECT_EQ(shown().track.toStdString(), "Song");
}

TEST_F(MusicDriverTest, TenMinutesOfOneTrackPublishItOnceAndNeverLookItUp)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 900, P));
    music.positionRuns = true;
    music.positionSince = manual.now();
    // The cache is written once; a second write would bring the file back.
    service->waitForStateFiles();
    ASSERT_TRUE(QFile::remove(supportFile(QLatin1String(MusicCache::fileName))));
    const auto publishedAfterStart = published.size();
    const int readsBefore = asked(u"fetchNowPlaying"_qs);
    for (int i = 0; i < 600 * 20; ++i) {
        advance(50ms);
    }
    service->waitForStateFiles();
    const int reads = asked(u"fetchNowPlaying"_qs) - readsBefore;
    // The one metadata read is the artwork lookup's, once for the track: the
    // readings themselves never look the track up.
    EXPECT_EQ(asked(u"fetchTrackMetadata"_qs), 1);
    EXPECT_GE(reads, 500);
    EXPECT_FALSE(QFile::exists(supportFile(QLatin1String(MusicCache::fileName))));
    // The reading runs with the ticker: besides the no-artwork placeholder,
    // at most a position nudge per reading, never a whole state again.
    EXPECT_LE(published.size() - publishedAfterStart, static_cast<std::size_t>(reads));
    for (auto i = publishedAfterStart; i < published.size(); ++i) {
        EXPECT_EQ(published[i].track.toStdString(), "Song");
        EXPECT_EQ(published[i].artPath.toStdString(), DriverHost::artworkClearMarker);
    }
}

// ---------------------------------------------------------------- an app that does not answer

TEST_F(MusicDriverTest, OneMissingReadingIsBridgedAndALongStallShowsTheCachedTrackIdle)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // One read that gives nothing: the reading before it stands.
    music.readDelays = {5s};
    step(3500ms);
    EXPECT_EQ(shown().state.toStdString(), "playing");
    music.answersReads = false;
    ASSERT_TRUE(runUntil([this] { return shown().state == u"idle"_qs; }, 10s));
    EXPECT_EQ(shown().track.toStdString(), "Song") << "the cached track";
    EXPECT_TRUE(logged(u"music: no nowPlaying"_qs, u"nowplaying"_qs));
}

TEST_F(MusicDriverTest, ASyncWithoutReadingsEndsAsAPollTimeout)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    music.answersReads = false;
    step(3s);
    service->send(PlayerAction::next);
    ASSERT_TRUE(runUntil([this] { return !musicDriver->isSyncingAction(); }));
    EXPECT_TRUE(logged(u"music sync end reason=timeout"_qs, u"nowplaying"_qs)
                || logged(u"music sync end reason=poll-timeout"_qs, u"nowplaying"_qs));
    ASSERT_TRUE(runUntil([this] { return !shown().pending; }));
}

TEST_F(MusicDriverTest, AnOlderPollThatAnswersLastIsDropped)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // The loop's next read is slow; a seek's read starts after it, when the
    // app already plays another track, and answers first.
    music.readDelays = {900ms};
    const int reads = asked(u"fetchNowPlaying"_qs);
    ASSERT_TRUE(runUntil([&] { return asked(u"fetchNowPlaying"_qs) > reads; }));
    music.current = musicReading(u"Newer"_qs, u"playing"_qs, 5, 200, Q);
    service->seek(5);
    step(400ms);
    ASSERT_EQ(shown().track.toStdString(), "Newer");
    // The slow read answers "Song" last: it is dropped.
    step(1s);
    EXPECT_EQ(shown().track.toStdString(), "Newer");
}

// ---------------------------------------------------------------- a track chosen here

TEST_F(MusicDriverTest, AChosenTrackShowsAtOnceAndOutlastsTheAppsLateReadings)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    musicDriver->registerExpectedMusicSelection(Q, u"Chosen"_qs, u"Artist"_qs, u"Album"_qs, std::nullopt,
                                                u"playlist"_qs);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    EXPECT_TRUE(shown().pending);
    EXPECT_TRUE(loggedMusic(u"music selection expected key=music:00000000000000bb reason=playlist title=Chosen"_qs));
    // The app still plays the old track for a moment.
    step(500ms);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    EXPECT_TRUE(loggedStart(u"music poll stale pid expected=00000000000000bb got=00000000000000aa"_qs));
    music.current = musicReading(u"Chosen"_qs, u"playing"_qs, 0.2, 210, Q);
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music expected matched key=music:00000000000000bb"_qs); }));
    step(200ms);
    EXPECT_EQ(shown().track.toStdString(), "Chosen");
    EXPECT_FALSE(shown().pending);
    // No cover anywhere: the placeholder replaces the loading mark in time.
    ASSERT_TRUE(runUntil([this] { return !shown().metaLoading; }, 6s));
    EXPECT_EQ(shown().artPath.toStdString(), DriverHost::artworkClearMarker);
}

// ---------------------------------------------------------------- artwork

// The artwork sources, each answering after its own delay on the manual
// clock; every question is recorded in order as "source argument".
struct ArtworkAnswers {
    ManualClock* clock = nullptr;
    bool authorized = false;
    QHash<QString, std::optional<QString>> answer;
    QHash<QString, Clock::Duration> delay;
    QStringList asked;

    QCoro::Task<std::optional<QString>> ask(QString source, QString argument)
    {
        asked << source + u' ' + argument;
        const std::optional<QString> reply = answer.value(source);
        if (const Clock::Duration d = delay.value(source, 30ms); d > Clock::Duration(0)) {
            co_await clock->sleep(d);
        }
        co_return reply;
    }

    MusicArtworkChain::Sources sources()
    {
        MusicArtworkChain::Sources s;
        s.appleMusicAuthorized = [this] { return authorized; };
        s.appleMusicArtwork = [this](QString title, QString, QString, int size) {
            return ask(u"musickit"_qs, title + u' ' + QString::number(size));
        };
        s.cachedArtworkURL = [this](QString pid) { return ask(u"library-cache"_qs, pid); };
        s.resolveArtworkURL = [this](QString pid) { return ask(u"library-pid"_qs, pid); };
        s.resolveNowPlayingArtworkURL = [this](QString pid) { return ask(u"nowplaying"_qs, pid); };
        s.webArtwork = [this](QString title, QString artist) { return ask(u"itunes"_qs, title + u' ' + artist); };
        return s;
    }
};

class MusicArtworkTest : public MusicDriverTest {
protected:
    MusicArtworkTest()
    {
        art.clock = &manual;
        musicArtwork = art.sources();
    }

    int linesStarting(const QString& prefix) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& line) {
            return line.message.startsWith(prefix);
        }));
    }
    bool lookupEnded() const
    {
        return loggedStart(u"music artwork resolved via="_qs) || loggedStart(u"music artwork UNRESOLVED"_qs);
    }
    std::optional<MusicCache> cacheFile()
    {
        service->waitForStateFiles();
        QFile file(supportFile(QLatin1String(MusicCache::fileName)));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return MusicCache::fromStoredBytes(file.readAll());
    }
    static QString hashOf(const QString& trackKey) { return Normalizer::stableHash(trackKey); }

    ArtworkAnswers art;
};

TEST_F(MusicArtworkTest, TheSourcesAreAskedInTheirOrderUntilOneAnswersAndOnlyTheLaterOnesAreSaved)
{
    // Not a file: the cache's reader drops a file address whose file is gone.
    const QString url = u"https://art.example/cover.jpg"_qs;
    struct Case {
        const char* name;
        bool authorized;
        QString pid;
        QString answering;  // empty: none answers
        QStringList asked;
        bool saved;
        QString savedPID;
    };
    const QString aa = P;
    const std::vector<Case> cases{
        {"catalogue first", true, aa, u"musickit"_qs, {u"musickit Song 600"_qs}, false, {}},
        {"an extracted file before the app", false, aa, u"library-cache"_qs, {u"library-cache "_qs + aa}, false, {}},
        {"the library by ID", false, aa, u"library-pid"_qs,
         {u"library-cache "_qs + aa, u"library-pid "_qs + aa}, true, aa},
        {"the app's track by ID", false, aa, u"nowplaying"_qs,
         {u"library-cache "_qs + aa, u"library-pid "_qs + aa, u"nowplaying "_qs + aa}, true, aa},
        {"without an ID the current track is asked twice", false, {}, u"itunes"_qs,
         {u"nowplaying "_qs, u"nowplaying "_qs, u"itunes Song Artist"_qs}, true, {}},
        {"without an ID the first answer is not saved", false, {}, u"nowplaying"_qs, {u"nowplaying "_qs}, false, {}},
        {"a catalogue without the song", true, aa, {},
         {u"musickit Song 600"_qs, u"library-cache "_qs + aa, u"library-pid "_qs + aa, u"nowplaying "_qs + aa,
          u"itunes Song Artist"_qs},
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        lines.clear();
        published.clear();
        music.calls.clear();
        art = ArtworkAnswers{};
        art.clock = &manual;
        art.authorized = c.authorized;
        if (!c.answering.isEmpty()) {
            art.answer.insert(c.answering, url);
        }
        musicArtwork = art.sources();
        QFile::remove(supportFile(QLatin1String(MusicCache::fileName)));

        startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, c.pid));
        ASSERT_TRUE(runUntil([this] { return lookupEnded(); }, 2s));
        const QString key = shown().refreshURL;
        const QString hash = hashOf(key);
        EXPECT_TRUE(loggedMusic(u"music artwork resolve start track="_qs + hash + u" pid="_qs
                                + (c.pid.isEmpty() ? u"none"_qs : u"yes"_qs) + u" musicKit="_qs
                                + (c.authorized ? u"authorized"_qs : u"no"_qs)));
        EXPECT_EQ(art.asked, c.asked);
        if (c.answering.isEmpty()) {
            EXPECT_TRUE(loggedMusic(u"music artwork UNRESOLVED (all sources failed) track="_qs + hash
                                    + u" title=\"Song\" artist=\"Artist\""_qs));
            EXPECT_TRUE(shown().metaLoading);
            EXPECT_TRUE(shown().artURL.isEmpty());
            continue;
        }
        const QString via = c.answering == u"nowplaying"_qs && c.pid.isEmpty() ? u"nowplaying-nopid"_qs : c.answering;
        EXPECT_TRUE(loggedMusic(u"music artwork resolved via="_qs + via + u" track="_qs + hash));
        EXPECT_EQ(shown().artURL, url);
        EXPECT_TRUE(shown().artPath.isEmpty());
        EXPECT_FALSE(shown().metaLoading);
        // Before the next reading writes the cache with the cover it now knows.
        const std::optional<MusicCache> file = cacheFile();
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->artURL, c.saved ? url : QString());
        if (c.saved) {
            EXPECT_EQ(file->persistentID.value_or(QString()), c.savedPID);
        }
        EXPECT_EQ(musicDriver->isSyncingAction(), false);
    }
}

TEST_F(MusicArtworkTest, HydrationReplacesOnlyTheFieldsItNames)
{
    MusicNowPlaying known = musicReading(u"Full Title"_qs, u"playing"_qs, 0, 200, P);
    known.artist = u" "_qs;
    known.album = u"Real Album"_qs;
    music.library.insert(P, known);
    art.answer.insert(u"library-cache"_qs, u"file:///art/p.jpg"_qs);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_TRUE(runUntil([this] { return lookupEnded(); }, 2s));
    EXPECT_EQ(shown().track.toStdString(), "Full Title");
    EXPECT_EQ(shown().artist.toStdString(), "Artist");
    EXPECT_EQ(shown().album.toStdString(), "Real Album");
    EXPECT_EQ(shown().artURL.toStdString(), "file:///art/p.jpg");
}

TEST_F(MusicArtworkTest, ATrackWithNoCoverAnywhereIsLookedUpOnceAndShowsThePlaceholderAtFourSeconds)
{
    const qint64 startedAt = manual.nowMs();
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music artwork resolve start"_qs); }, 1s));
    const QString key = shown().refreshURL;
    // The lookup began with the first reading, after about one read's time.
    ASSERT_TRUE(runUntil([this] { return !shown().metaLoading; }, 5s));
    const qint64 shownAt = manual.nowMs() - startedAt;
    EXPECT_GE(shownAt, 4000);
    EXPECT_LE(shownAt, 4000 + 200);
    EXPECT_EQ(shown().artPath.toStdString(), DriverHost::artworkClearMarker);
    EXPECT_TRUE(loggedMusic(u"music artwork timeout key="_qs + key + u"; showing placeholder"_qs));
    // Many readings later, still one lookup: its sources would only fail again.
    step(6s);
    EXPECT_EQ(linesStarting(u"music artwork resolve start"_qs), 1);
    EXPECT_EQ(linesStarting(u"music artwork UNRESOLVED"_qs), 1);
    EXPECT_EQ(shown().artPath.toStdString(), DriverHost::artworkClearMarker);
}

TEST_F(MusicArtworkTest, ACoverFoundAfterThePlaceholderStillReplacesIt)
{
    art.answer.insert(u"itunes"_qs, u"https://art.example/late.jpg"_qs);
    art.delay.insert(u"itunes"_qs, 6s);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_TRUE(runUntil([this] { return !shown().metaLoading; }, 5s));
    EXPECT_EQ(shown().artPath.toStdString(), DriverHost::artworkClearMarker);
    ASSERT_TRUE(runUntil([this] { return !shown().artURL.isEmpty(); }, 4s));
    EXPECT_EQ(shown().artURL.toStdString(), "https://art.example/late.jpg");
    EXPECT_TRUE(shown().artPath.isEmpty());
}

TEST_F(MusicArtworkTest, AnOlderLookupsLateCoverIsDroppedForTheNewerTracks)
{
    art.answer.insert(u"library-cache"_qs, u"file:///art/first.jpg"_qs);
    art.delay.insert(u"library-cache"_qs, 2s);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music artwork resolve start"_qs); }, 1s));
    // The next track comes while the first one's cover is still looked for.
    art.answer.insert(u"library-cache"_qs, u"file:///art/second.jpg"_qs);
    art.delay.insert(u"library-cache"_qs, 100ms);
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 0, 200, Q);
    ASSERT_TRUE(runUntil([this] { return shown().artURL == u"file:///art/second.jpg"_qs; }, 3s));
    step(3s);
    EXPECT_EQ(shown().track.toStdString(), "Other");
    EXPECT_EQ(shown().artURL.toStdString(), "file:///art/second.jpg");
    // Its line is still written: the cover was found, only not shown.
    EXPECT_EQ(linesStarting(u"music artwork resolved via=library-cache"_qs), 2);
}

TEST_F(MusicArtworkTest, ACoverFoundAfterLeavingTheSourceIsNotShown)
{
    art.answer.insert(u"library-cache"_qs, u"file:///art/late.jpg"_qs);
    art.delay.insert(u"library-cache"_qs, 1s);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music artwork resolve start"_qs); }, 1s));
    switchTo(PlaybackSource::localFiles);
    step(2s);
    EXPECT_TRUE(loggedStart(u"music artwork resolved via=library-cache"_qs));
    for (const PlayerState& state : published) {
        EXPECT_NE(state.artURL.toStdString(), "file:///art/late.jpg");
    }
    EXPECT_FALSE(loggedStart(u"music refresh start reason=music-artwork-track-mismatch"_qs));
}

TEST_F(MusicArtworkTest, ATitleThatCleansToNothingStartsNoLookup)
{
    startPlaying(musicReading(u"  "_qs, u"playing"_qs, 10, 200, P));
    step(3s);
    EXPECT_EQ(linesStarting(u"music artwork resolve start"_qs), 0);
    EXPECT_TRUE(art.asked.isEmpty());
}

// ---------------------------------------------------------------- broadcasts

QVariantMap playerInfo(const QString& state, const QString& name, double position, double totalMs,
                       const QString& pid = {})
{
    QVariantMap info{{u"Player State"_qs, state},
                     {u"Name"_qs, name},
                     {u"Artist"_qs, u"Artist"_qs},
                     {u"Player Position"_qs, position},
                     {u"Total Time"_qs, totalMs}};
    if (!pid.isEmpty()) {
        info.insert(u"PersistentID"_qs, pid);
    }
    return info;
}

TEST_F(MusicDriverTest, ABroadcastShowsItsTrackAtOnceAndBeatsAPollStillOnTheOldOne)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 50, 200, P));
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Broadcast"_qs, 0, 185000, Q));
    EXPECT_EQ(shown().track.toStdString(), "Broadcast") << "shown without waiting for a poll";
    EXPECT_EQ(shown().duration, 185);
    // The next poll still reads the old track: the broadcast stands.
    step(1s);
    EXPECT_EQ(shown().track.toStdString(), "Broadcast");
    EXPECT_TRUE(loggedStart(u"music poll preferred recent player-info title=Broadcast over polled=Song"_qs));
}

TEST_F(MusicDriverTest, AStaleBroadcastAtTheWrapIsIgnoredAndTheAppAskedAgain)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 198.9, 200, P));
    const auto reads = asked(u"fetchNowPlaying"_qs);
    musicBroadcasts.post(u"com.apple.iTunes.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Song"_qs, 1, 200000));
    EXPECT_TRUE(loggedMusic(u"music player-info stale ignored state=playing title=Song"_qs));
    step(100ms);
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=music-player-info-stale aggressive=true"_qs));
    EXPECT_GT(asked(u"fetchNowPlaying"_qs), reads);
}

TEST_F(MusicDriverTest, BroadcastsWhileAnotherSourcePlaysChangeNothing)
{
    localFiles.snapshot = track(u"Local"_qs, u"playing"_qs, 1, 100);
    start(PlaybackSource::localFiles);
    step(200ms);
    const auto reads = asked(u"fetchNowPlaying"_qs);
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, playerInfo(u"Playing"_qs, u"Broadcast"_qs, 0, 185000, Q));
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, std::nullopt);
    step(500ms);
    EXPECT_EQ(shown().track.toStdString(), "Local");
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), reads);
}

// ---------------------------------------------------------------- consent

TEST_F(MusicDriverTest, ACommandWhileConsentIsOpenIsDroppedAndThePromptAskedOncePerRun)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::needsPrompt, 0};
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    ASSERT_EQ(musicDriver->automationStatus().kind, MusicAutomationStatus::Kind::needsPrompt);
    EXPECT_EQ(musicDriver->statusMessage().value_or(QString()).toStdString(), "Grant Music control");
    service->send(PlayerAction::next);
    service->send(PlayerAction::next);
    settle();
    EXPECT_EQ(count(MusicScripts::nextTrack()), 0);
    EXPECT_EQ(musicPermissions.prompts, 1);
    EXPECT_EQ(count(MusicScripts::automationProbe()), 1);
    EXPECT_TRUE(logged(u"music sync end reason=missing-automation"_qs, u"nowplaying"_qs)
                || !musicDriver->isSyncingAction());

    // Once allowed, the next command passes.
    musicPermissions.automation = {MusicAutomationStatus::Kind::granted, 0};
    step(4s);
    service->send(PlayerAction::next);
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
}

TEST_F(MusicDriverTest, ARefusedConsentShowsItsLinesAndEveryCommandIsDropped)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::denied, 0};
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    service->send(PlayerAction::toggle);
    service->seek(42);
    EXPECT_EQ(asked(u"togglePlayPause"_qs), 0);
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
    EXPECT_NE(shown().position, 42) << "a refused seek shows nothing";
    EXPECT_TRUE(loggedMusic(u"music automation denied reason=transport-toggle"_qs));
    EXPECT_TRUE(loggedMusic(u"music automation denied reason=seek"_qs));
    const std::optional<StatusDisplay> lines = musicDriver->statusLines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->primary.toStdString(), "Larkspin can't control Music");
    EXPECT_EQ(lines->secondary.value_or(QString()).toStdString(), "Allow in Privacy, Automation");
}

TEST_F(MusicDriverTest, ManyPollsAskForTheConsentAtMostEveryTwoSeconds)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    const int before = musicPermissions.automationReads;
    for (int i = 0; i < 50; ++i) {
        auto poll = musicDriver->poll();
        Q_UNUSED(poll);
    }
    settle();
    EXPECT_LE(musicPermissions.automationReads - before, 1);
}

// ---------------------------------------------------------------- repeat and seek

TEST_F(MusicDriverTest, RepeatIsSetDirectlyAndVerified)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    service->toggleRepeatMode();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all) << "shown at once";
    settle();
    EXPECT_EQ(music.repeat, MusicRepeatMode::all);
    EXPECT_TRUE(loggedMusic(u"music repeat applied directly mode=all"_qs));
    EXPECT_TRUE(loggedMusic(u"music repeat verified mode=all"_qs));
    // The reading that follows still says "off": the mode stands.
    step(1s);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);
}

TEST_F(MusicDriverTest, AnAppThatIgnoresTheDirectSetIsCycledAtMostFiveTimes)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    music.ignoresRepeatSet = true;
    music.cycleStuck = true;
    service->setRepeatModeToggling(RepeatModeState::one);
    settle();
    EXPECT_EQ(asked(u"cycleRepeatMode"_qs), 5);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_TRUE(loggedMusic(u"music repeat fallback cycle attempt=%1 observed=off target=one"_qs.arg(attempt)));
    }
    EXPECT_TRUE(loggedMusic(u"music repeat verify mismatch target=one verified=off"_qs));
    // The target is held for 2.2 s against the app's "off", then the app wins.
    step(1500ms);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
}

TEST_F(MusicDriverTest, ASeekShowsAtOnceAndAQuickPollBringsTheAppsPosition)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    const int reads = asked(u"fetchNowPlaying"_qs);
    service->seek(83);
    EXPECT_EQ(shown().position, 83);
    ASSERT_EQ(argumentsOf(u"setPlayerPosition"_qs), QStringList{u"83"_qs});
    step(190ms);
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), reads + 1);
    EXPECT_NEAR(shown().position, 83, 0.3);
}

// ---------------------------------------------------------------- the source switch

TEST_F(MusicDriverTest, LeavingForAnotherSourcePausesTheAppAndDropsAReadUnderWay)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    music.readDelays = {500ms, 500ms};
    step(1s);
    music.current = musicReading(u"Late"_qs, u"playing"_qs, 10, 200, Q);
    switchTo(PlaybackSource::localFiles);
    step(1s);
    EXPECT_EQ(asked(u"pauseIfPlaying"_qs), 1);
    EXPECT_NE(shown().track.toStdString(), "Late");
    EXPECT_TRUE(logged(u"music sync end reason=source-switch"_qs, u"nowplaying"_qs) || !musicDriver->isSyncingAction());
}

TEST_F(MusicDriverTest, ComingBackShowsTheCachedTrackAndAsksTheAppAtOnce)
{
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    switchTo(PlaybackSource::localFiles);
    step(300ms);
    music.current->state = QStringLiteral("paused");
    const int reads = asked(u"fetchNowPlaying"_qs);
    switchTo(PlaybackSource::music);
    EXPECT_EQ(shown().track.toStdString(), "Song");
    EXPECT_EQ(shown().state.toStdString(), "idle");
    step(300ms);
    EXPECT_TRUE(loggedMusic(u"music refresh start reason=mode-switch aggressive=false"_qs));
    EXPECT_GE(asked(u"fetchNowPlaying"_qs) - reads, 2);
    EXPECT_EQ(shown().state.toStdString(), "paused");
}

TEST_F(MusicDriverTest, FromYouTubeTheSameSongContinuesInTheMusicAppFromItsPosition)
{
    youtubeTab.openTab(test::FakeYouTubeBridge::watchURL(u"aaaaaaaaaaa"_qs), true);
    music.current = musicReading(u"Video aaaaaaaaaaa"_qs, u"paused"_qs, 0, 203, P);
    start(PlaybackSource::youtube);
    step(3s);
    ASSERT_EQ(shown().state.toStdString(), "playing");
    const double position = shown().position;
    switchTo(PlaybackSource::music);
    step(100ms);
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    const QStringList positions = argumentsOf(u"setPlayerPosition"_qs);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_NEAR(positions[0].toDouble(), position, 0.3);
}

TEST_F(MusicDriverTest, AHandOffFromYouTubeThatAnswersAfterAnotherSwitchDoesNothing)
{
    youtubeTab.openTab(test::FakeYouTubeBridge::watchURL(u"aaaaaaaaaaa"_qs), true);
    music.current = musicReading(u"Video aaaaaaaaaaa"_qs, u"paused"_qs, 0, 203, P);
    start(PlaybackSource::youtube);
    step(3s);
    music.readDelays = {1s};
    switchTo(PlaybackSource::music);
    switchTo(PlaybackSource::localFiles);
    step(2s);
    EXPECT_EQ(count(MusicScripts::resume()), 0);
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
}

// ---------------------------------------------------------------- status lines

TEST_F(MusicDriverTest, AnAppThatGivesNoReadingShowsNothingPlayingAndNeverHangs)
{
    musicPermissions.automation = {MusicAutomationStatus::Kind::unavailable, -1};
    start(PlaybackSource::music);
    step(3s);
    const std::optional<StatusDisplay> lines = musicDriver->statusLines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->primary.toStdString(), "Nothing playing in Music");
    EXPECT_TRUE(lines->isIdle);
    EXPECT_FALSE(musicDriver->statusMessage());

    // Play and next go ahead (nothing refused them), then the line returns.
    service->send(PlayerAction::resume);
    service->send(PlayerAction::next);
    EXPECT_EQ(count(MusicScripts::resume()), 1);
    EXPECT_EQ(count(MusicScripts::nextTrack()), 1);
    EXPECT_TRUE(loggedMusic(u"music automation status unavailable code=-1 reason=transport-resume"_qs));
    ASSERT_TRUE(runUntil(
        [this] {
            const std::optional<StatusDisplay> now = musicDriver->statusLines();
            return now && now->primary == u"Nothing playing in Music"_qs;
        },
        8s));
    EXPECT_FALSE(shown().pending);
}

} // namespace larkspin::music_driver_test

namespace larkspin::music_driver_test {

// The in-app Apple Music player as the driver sees it: what it holds is a
// plain field, its commands act on that as a player would unless told not
// to, and every call is recorded.
class FakeInAppMusicEngine final : public InAppMusicEngine {
public:
    bool active = true;
    double activated = 0; // seconds since 1970
    std::optional<MusicKitNowPlaying> holding;
    bool ended = false;
    // False: a play/pause leaves the player as it was.
    bool followsToggle = true;
    mutable QStringList calls;

    bool isActive() const override { return active; }
    double activatedAt() const override { return activated; }
    QString currentTitle() const override { return active && holding ? holding->title : QString(); }
    bool queueHasEnded(double) override { return active && ended; }
    std::optional<MusicKitNowPlaying> snapshot() const override
    {
        calls << u"snapshot"_qs;
        return holding;
    }
    void deactivate(const QString& reason) override
    {
        calls << u"deactivate "_qs + reason;
        active = false;
    }
    void yield(const QString& reason) override
    {
        calls << u"yield "_qs + reason;
        active = false;
    }
    QCoro::Task<> previous() override
    {
        calls << u"previous"_qs;
        co_return;
    }
    QCoro::Task<> toggle() override
    {
        calls << u"toggle"_qs;
        if (followsToggle && holding) {
            holding->state = holding->state == u"playing"_qs ? u"paused"_qs : u"playing"_qs;
        }
        co_return;
    }
    QCoro::Task<> next() override
    {
        calls << u"next"_qs;
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls << u"play"_qs;
        co_return;
    }
    void setRepeatMode(MusicRepeatMode mode) override { calls << u"repeat "_qs + toString(mode); }
    void setPlaybackTime(double seconds) override { calls << u"seek %1"_qs.arg(seconds); }
};

// What the in-app player holds of a catalogue song.
MusicKitNowPlaying inApp(const QString& title, const QString& state, double position, double duration)
{
    MusicKitNowPlaying n;
    n.key = u"music:amcat:"_qs + title.toLower().remove(u' ');
    n.title = title;
    n.artist = u"Artist"_qs;
    n.album = u"Album"_qs;
    n.artURL = u"https://art.example/600x600.jpg"_qs;
    n.appleURL = u"music://music.apple.com/us/album/x/1?app=music"_qs;
    n.duration = duration;
    n.position = position;
    n.state = state;
    return n;
}

class MusicDriverWithEngine : public MusicDriverTest {
protected:
    MusicDriverWithEngine()
    {
        musicEngine = &engine;
        engine.activated = nowSeconds();
        // The Music app answers at once, so that the polls keep their beat.
        music.readTime = 0ms;
    }

    double nowSeconds() const { return static_cast<double>(manual.nowMs()) / 1000.0; }
    int snapshots() const { return static_cast<int>(engine.calls.count(u"snapshot"_qs)); }
    int nowPlayingLines() const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Line& line) {
            return line.message.startsWith(u"music engine=musickit now-playing "_qs);
        }));
    }
    // Steps until the next poll of the in-app player has run.
    bool untilNextPoll()
    {
        const int before = snapshots();
        return runUntil([&] { return snapshots() > before; });
    }

    FakeInAppMusicEngine engine;
};

TEST_F(MusicDriverWithEngine, WhileTheInAppPlayerIsActiveItIsTheSourceAndTheAppIsNotRead)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200.9);
    startPlaying(musicReading(u"Music App Song"_qs, u"playing"_qs, 10, 200, P));
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), 0);
    EXPECT_EQ(shown().track.toStdString(), "In App");
    EXPECT_EQ(shown().refreshURL.toStdString(), "music:amcat:inapp") << "the track key";
    EXPECT_EQ(shown().appleURL.toStdString(), "music://music.apple.com/us/album/x/1?app=music");
    EXPECT_EQ(shown().artURL.toStdString(), "https://art.example/600x600.jpg");
    EXPECT_TRUE(shown().url.isEmpty());
    EXPECT_FALSE(shown().metaLoading);
    EXPECT_FALSE(shown().pending);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit now-playing state=playing duration=200 hasArt=true"_qs));

    service->send(PlayerAction::next);
    service->seek(42);
    service->toggleRepeatMode();
    step(300ms);
    EXPECT_EQ(engine.calls.filter(u"next"_qs).size(), 1);
    EXPECT_TRUE(engine.calls.contains(u"seek 42"_qs));
    EXPECT_TRUE(engine.calls.contains(u"repeat all"_qs));
    EXPECT_TRUE(music.scripts.isEmpty());
    EXPECT_EQ(asked(u"setPlayerPosition"_qs), 0);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit transport action=next"_qs));
}

TEST_F(MusicDriverWithEngine, ASongWithoutArtworkShowsAsLoadingUntilItsArtworkComes)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 61.99);
    engine.holding->artURL.clear();
    start(PlaybackSource::music);
    step(200ms);
    EXPECT_EQ(shown().track.toStdString(), "In App");
    EXPECT_TRUE(shown().metaLoading);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit now-playing state=playing duration=61 hasArt=false"_qs));

    engine.holding->artURL = u"https://art.example/600x600.jpg"_qs;
    ASSERT_TRUE(untilNextPoll());
    step(100ms);
    EXPECT_FALSE(shown().metaLoading);
    EXPECT_EQ(shown().artURL.toStdString(), "https://art.example/600x600.jpg");
    EXPECT_EQ(nowPlayingLines(), 2) << "the artwork makes it a new reading";
}

TEST_F(MusicDriverWithEngine, TheSameSongPublishesOnlyWhatMovedEnough)
{
    // Paused, so that the ticker leaves the shown position alone.
    engine.holding = inApp(u"In App"_qs, u"paused"_qs, 10, 200);
    start(PlaybackSource::music);
    step(200ms);
    ASSERT_EQ(shown().track.toStdString(), "In App");

    struct Case {
        const char* what;
        std::function<void(MusicKitNowPlaying&)> change;
        bool publishes;
        double position;
        double duration;
        const char* state;
    };
    const Case cases[] = {
        {"position 0.15 s on", [](MusicKitNowPlaying& n) { n.position = 10.15; }, false, 10, 200, "paused"},
        {"position 0.2 s on", [](MusicKitNowPlaying& n) { n.position = 10.2; }, true, 10.2, 200, "paused"},
        {"duration 0.2 s longer", [](MusicKitNowPlaying& n) { n.duration = 200.2; }, false, 10.2, 200, "paused"},
        {"duration 0.3 s longer", [](MusicKitNowPlaying& n) { n.duration = 200.3; }, true, 10.2, 200.3, "paused"},
        {"no duration", [](MusicKitNowPlaying& n) { n.duration = 0; }, false, 10.2, 200.3, "paused"},
        {"repeat on", [](MusicKitNowPlaying& n) { n.repeatMode = MusicRepeatMode::all; }, false, 10.2, 200.3,
         "paused"},
        // The state names the reading: a new one, shown whole.
        {"playing", [](MusicKitNowPlaying& n) { n.state = u"playing"_qs; }, true, 10.2, 0, "playing"},
    };
    for (const Case& c : cases) {
        const std::size_t before = published.size();
        const qint64 updatedBefore = shown().updated;
        c.change(*engine.holding);
        ASSERT_TRUE(untilNextPoll()) << c.what;
        step(100ms);
        EXPECT_EQ(published.size() > before, c.publishes) << c.what;
        EXPECT_DOUBLE_EQ(shown().position, c.position) << c.what;
        EXPECT_DOUBLE_EQ(shown().duration, c.duration) << c.what;
        EXPECT_EQ(shown().state.toStdString(), c.state) << c.what;
        EXPECT_EQ(shown().updated > updatedBefore, c.publishes) << c.what;
    }
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all) << "shown though nothing else was published";
    EXPECT_EQ(nowPlayingLines(), 2);
}

TEST_F(MusicDriverWithEngine, ALightUpdateMovesTheReadingStillWaitingNotTheOneOnScreen)
{
    engine.holding = inApp(u"First"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    ASSERT_TRUE(untilNextPoll());
    // A skip whose settle poll comes 20 ms after the next regular poll, which
    // finds the new song and publishes it (shown 80 ms later).
    step(800ms);
    service->send(PlayerAction::next);
    step(100ms);
    engine.holding = inApp(u"Second"_qs, u"playing"_qs, 0, 180);
    ASSERT_TRUE(untilNextPoll());
    engine.holding->position = 0.5;
    step(300ms);
    EXPECT_EQ(shown().track.toStdString(), "Second");
    EXPECT_DOUBLE_EQ(shown().duration, 180);
    step(2s);
    EXPECT_EQ(shown().track.toStdString(), "Second");
}

TEST_F(MusicDriverWithEngine, AnEndedQueueOrAnEmptyPlayerGivesTheSourceBackAndForgetsTheReading)
{
    music.running = false;
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    step(200ms);
    ASSERT_EQ(nowPlayingLines(), 1);

    struct Case {
        const char* reason;
        std::function<void(FakeInAppMusicEngine&)> end;
    };
    const Case cases[] = {
        {"musickit-queue-ended", [](FakeInAppMusicEngine& e) { e.ended = true; }},
        {"musickit-no-entry", [](FakeInAppMusicEngine& e) { e.holding.reset(); }},
    };
    int readings = 1;
    for (const Case& c : cases) {
        const int reads = asked(u"fetchNowPlaying"_qs);
        c.end(engine);
        ASSERT_TRUE(runUntil([this] { return !engine.active; })) << c.reason;
        EXPECT_TRUE(engine.calls.contains(u"deactivate "_qs + QLatin1String(c.reason)));
        EXPECT_GT(asked(u"fetchNowPlaying"_qs), reads) << "the Music app is read again";

        // Back with the very same song, it is a new reading: the old one was
        // forgotten.
        engine.ended = false;
        engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
        engine.active = true;
        ASSERT_TRUE(untilNextPoll());
        EXPECT_EQ(nowPlayingLines(), ++readings) << c.reason;
    }
}

TEST_F(MusicDriverWithEngine, TheMusicAppIsProbedAtMostEveryFourSecondsAndNotInTheFirstOneAndAHalf)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    // The Music app plays the same song: no probe makes the player yield.
    music.current = musicReading(u"In App"_qs, u"playing"_qs, 10, 200, P);
    const qint64 t0 = manual.nowMs();
    // Started a second after the first poll, so that a later poll falls
    // exactly 1.5 s after it.
    engine.activated = static_cast<double>(t0 + 1000) / 1000.0;

    struct Poll {
        qint64 at; // ms since the start
        bool probed;
    };
    std::vector<Poll> polls;
    start(PlaybackSource::music);
    ASSERT_GE(snapshots(), 1) << "the first poll, and the entry's";
    EXPECT_EQ(asked(u"fetchNowPlaying"_qs), 0);
    for (int i = 0; i < 1300; ++i) {
        const int before = snapshots();
        const int reads = asked(u"fetchNowPlaying"_qs);
        advance(10ms);
        if (snapshots() > before) {
            polls.push_back({manual.nowMs() - t0, asked(u"fetchNowPlaying"_qs) > reads});
        }
    }
    std::string seen;
    for (const Poll& p : polls) {
        seen += std::to_string(p.at) + (p.probed ? "* " : " ");
    }
    // Every poll probes exactly when both waits are over.
    std::optional<qint64> lastProbe;
    std::vector<qint64> probes;
    for (const Poll& p : polls) {
        const bool due = (!lastProbe || p.at - *lastProbe >= 4000) && p.at - 1000 >= 1500;
        EXPECT_EQ(p.probed, due) << "poll at " << p.at << " ms of " << seen;
        if (p.probed) {
            lastProbe = p.at;
            probes.push_back(p.at);
        }
    }
    // Both bounds were met to the millisecond, and count as over.
    ASSERT_GE(probes.size(), 2u) << seen;
    EXPECT_EQ(probes[0], 2500) << seen;
    EXPECT_EQ(probes[1] - probes[0], 4000) << seen;
    EXPECT_TRUE(engine.active);
}

TEST_F(MusicDriverWithEngine, TheMusicAppPlayingAnotherSongMakesThePlayerYield)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    engine.activated = nowSeconds() - 10;
    struct Case {
        const char* what;
        std::optional<MusicNowPlaying> app;
        bool yields;
    };
    const Case cases[] = {
        {"same song, written otherwise", musicReading(u"  in app "_qs, u"playing"_qs, 10, 200, P), false},
        {"another song, paused", musicReading(u"Other"_qs, u"paused"_qs, 10, 200, P), false},
        {"not running", std::nullopt, false},
        {"another song, playing", musicReading(u"Other"_qs, u"playing"_qs, 10, 200, Q), true},
        {"a song without a title, playing", musicReading(QString(), u"playing"_qs, 10, 200, Q), true},
    };
    bool started = false;
    for (const Case& c : cases) {
        music.running = c.app.has_value();
        music.current = c.app;
        engine.active = true;
        engine.calls.clear();
        const int reads = asked(u"fetchNowPlaying"_qs);
        if (!started) {
            start(PlaybackSource::music);
            started = true;
        }
        ASSERT_TRUE(runUntil([&] { return asked(u"fetchNowPlaying"_qs) > reads; }, 6s)) << c.what;
        EXPECT_EQ(engine.calls.contains(u"yield music-app-playing"_qs), c.yields) << c.what;
        EXPECT_EQ(engine.active, !c.yields) << c.what;
    }
}

TEST_F(MusicDriverWithEngine, AReadingOfAPlayerThatSteppedDownDuringTheProbeIsDropped)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 10, 200, Q);
    music.readTime = 500ms;
    start(PlaybackSource::music);
    ASSERT_TRUE(runUntil([this] { return asked(u"fetchNowPlaying"_qs) == 1; }));
    // Something else made it step down while the app was read.
    engine.active = false;
    engine.holding = inApp(u"Changed"_qs, u"playing"_qs, 5, 200);
    step(1500ms);
    EXPECT_FALSE(engine.calls.contains(u"yield music-app-playing"_qs));
    for (const PlayerState& state : published) {
        EXPECT_NE(state.track.toStdString(), "Changed");
    }
    EXPECT_EQ(shown().track.toStdString(), "Other") << "the Music app is the source again";
}

TEST_F(MusicDriverWithEngine, ACommandIsFollowedByAPollOnceThePlayerHasSettled)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    ASSERT_TRUE(untilNextPoll());

    // The player follows the pause: the settle poll shows it for real.
    int before = snapshots();
    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "paused") << "the prediction";
    EXPECT_TRUE(engine.calls.contains(u"toggle"_qs));
    step(210ms);
    EXPECT_EQ(snapshots(), before);
    step(20ms);
    EXPECT_EQ(snapshots(), before + 1);
    step(100ms);
    EXPECT_EQ(shown().state.toStdString(), "paused");
    EXPECT_EQ(engine.holding->state.toStdString(), "paused");

    // The player does not follow the play: the settle poll shows it paused again.
    ASSERT_TRUE(untilNextPoll());
    engine.followsToggle = false;
    service->send(PlayerAction::toggle);
    EXPECT_EQ(shown().state.toStdString(), "playing") << "the prediction";
    step(330ms);
    EXPECT_EQ(shown().state.toStdString(), "paused");

    // Neither a panel toggle nor an address does anything but log.
    ASSERT_TRUE(untilNextPoll());
    before = snapshots();
    engine.calls.clear();
    service->send(PlayerAction::panelToggle);
    step(300ms);
    EXPECT_TRUE(loggedMusic(u"music engine=musickit transport action=panel_toggle"_qs));
    EXPECT_EQ(engine.calls.join(u' ').toStdString(), "");

    // A player that stepped down meanwhile is not polled.
    ASSERT_TRUE(untilNextPoll());
    before = snapshots();
    service->send(PlayerAction::next);
    EXPECT_TRUE(engine.calls.contains(u"next"_qs));
    engine.active = false;
    step(300ms);
    EXPECT_EQ(snapshots(), before);
}

TEST_F(MusicDriverWithEngine, TheMusicAppPlayingAnotherSongTakesOverAfterASecondAndAHalf)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    start(PlaybackSource::music);
    step(200ms);
    const QVariantMap info{{u"Player State"_qs, u"Playing"_qs}, {u"Name"_qs, u"Other"_qs}, {u"Artist"_qs, u"A"_qs}};
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, info);
    EXPECT_TRUE(engine.active) << "too soon after it started";
    step(1500ms);
    musicBroadcasts.post(u"com.apple.Music.playerInfo"_qs, info);
    EXPECT_TRUE(engine.calls.contains(u"yield music-app-player-info-playing"_qs));
    EXPECT_EQ(shown().track.toStdString(), "Other");
}

TEST_F(MusicDriverWithEngine, LeavingTheSourceMakesTheInAppPlayerYield)
{
    engine.holding = inApp(u"In App"_qs, u"playing"_qs, 5, 200);
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    switchTo(PlaybackSource::localFiles);
    EXPECT_TRUE(engine.calls.contains(u"yield source-switch"_qs));
}

} // namespace larkspin::music_driver_test
