/*
 * Plays tracks through the driver on a manual clock and checks how a missing cover is looked up,
 * shown, saved or dropped. ArtworkAnswers stands in for the artwork sources and records what was
 * asked; the fixture hands it to the driver before playback starts. A test then sets answers and
 * delays, starts a track, moves time forward, and reads the result from the log lines, the
 * published states and the cache file. Lookups run beside the readings, so several tests change
 * the track or the source while an answer is still on its way.
 */
#include "tests/nowplaying/MusicDriverFixture.h"

namespace larkspin::music_driver_test {

// ---------------------------------------------------------------- artwork

// The artwork sources, each answering after its own delay on the manual
// clock; every question is recorded in order as "source argument".
struct ArtworkAnswers {
    // Must be set before a question that waits, because ask dereferences it.
    ManualClock* clock = nullptr;
    bool authorized = false;
    // A source with no entry yields an empty optional, which is how a test makes it fail.
    QHash<QString, std::optional<QString>> answer;
    // A source with no entry waits 30 ms. An explicit zero answers at once, without suspending.
    QHash<QString, Clock::Duration> delay;
    QStringList asked;

    // Takes its strings by value because the coroutine outlives the call that started it;
    // references could dangle once it suspends.
    QCoro::Task<std::optional<QString>> ask(QString source, QString argument)
    {
        asked << source + u' ' + argument;
        // The answer is picked before the wait, so changing the table later does not alter a
        // question already asked. The test with an older lookup depends on this: its first
        // question still returns first.jpg after the entry has become second.jpg.
        const std::optional<QString> reply = answer.value(source);
        if (const Clock::Duration d = delay.value(source, 30ms); d > Clock::Duration(0)) {
            co_await clock->sleep(d);
        }
        co_return reply;
    }

    MusicArtworkChain::Sources sources()
    {
        // The functions capture this object's address, so it must stay in place while they are in
        // use. Assigning a fresh value to it is fine, because the address stays the same.
        MusicArtworkChain::Sources s;
        s.appleMusicAuthorized = [this] { return authorized; };
        s.appleMusicArtwork = [this](QString title, QString, QString, int size) {
            return ask(u"musickit"_qs, title + u' ' + QString::number(size));
        };
        // With an empty ID the recorded text ends in a space, as in "nowplaying ", and the
        // expected lists spell it that way.
        s.cachedArtworkURL = [this](QString pid) { return ask(u"library-cache"_qs, pid); };
        s.resolveArtworkURL = [this](QString pid) { return ask(u"library-pid"_qs, pid); };
        s.resolveNowPlayingArtworkURL = [this](QString pid, QString) { return ask(u"nowplaying"_qs, pid); };
        s.webArtwork = [this](QString title, QString artist) { return ask(u"itunes"_qs, title + u' ' + artist); };
        return s;
    }
};

class MusicArtworkTest : public MusicDriverTest {
protected:
    MusicArtworkTest()
    {
        // Set in the constructor, so a test body can add answers and start playing without further
        // setup.
        art.clock = &manual;
        musicArtwork = art.sources();
    }

    int linesStarting(const QString& prefix) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& line) {
            return line.message.startsWith(prefix);
        }));
    }
    // True for either outcome. It looks through all the lines collected so far, so a test that
    // runs several lookups in turn has to clear them in between.
    bool lookupEnded() const
    {
        return loggedStart(u"music artwork resolved via="_qs) || loggedStart(u"music artwork UNRESOLVED"_qs);
    }
    std::optional<MusicCache> cacheFile()
    {
        // Waits for pending writes first; otherwise the file could be missing or hold an older
        // record.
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
    // With an ID the order is library-cache, library-pid, nowplaying, itunes, with musickit in
    // front when it is authorized. Without one, both library sources are skipped and nowplaying is
    // asked twice. The first of those two answers is not saved, and neither are musickit's or
    // library-cache's.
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
        // Run by hand so that each row starts with a new driver; gtest calls it once more after
        // the test. It therefore has to cope with being called before anything has played.
        TearDown();
        lines.clear();
        published.clear();
        music.calls.clear();
        // Forgets the previous row's questions, answers and delays, but also the clock, which must
        // be set again before the next lookup.
        art = ArtworkAnswers{};
        art.clock = &manual;
        art.authorized = c.authorized;
        if (!c.answering.isEmpty()) {
            art.answer.insert(c.answering, url);
        }
        musicArtwork = art.sources();
        // A cover saved by an earlier row could otherwise be read back and hide what this row
        // does.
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
            // Failure alone does not end the loading state. Five sources at 30 ms each take about
            // 150 ms, long before the placeholder is due at four seconds.
            EXPECT_TRUE(shown().metaLoading);
            EXPECT_TRUE(shown().artURL.isEmpty());
            continue;
        }
        // The log gives the first question without an ID its own name, which tells an unsaved
        // answer from the saved one found by ID.
        const QString via = c.answering == u"nowplaying"_qs && c.pid.isEmpty() ? u"nowplaying-nopid"_qs : c.answering;
        EXPECT_TRUE(loggedMusic(u"music artwork resolved via="_qs + via + u" track="_qs + hash));
        EXPECT_EQ(shown().artURL, url);
        EXPECT_TRUE(shown().artPath.isEmpty());
        EXPECT_FALSE(shown().metaLoading);
        // Before the next reading writes the cache with the cover it now knows.
        const std::optional<MusicCache> file = cacheFile();
        ASSERT_TRUE(file.has_value());
        // The record is written in either case; an unsaved cover shows as an empty address in it,
        // not as a missing file.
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
    // A blank artist in the library does not count as known, so the reading's "Artist" must remain
    // while title and album are replaced.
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
    // Taken before playback starts, so the measured time also covers the first reading. The 200 ms
    // of slack below allows for that.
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
    // The three sources before it take about 90 ms, so this cover arrives after roughly 6.1
    // seconds: past the placeholder at four, and within the second wait, which reaches to about
    // eight.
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
    // The newer track's answer overtakes the older one, which is still waiting out its two
    // seconds.
    art.delay.insert(u"library-cache"_qs, 100ms);
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 0, 200, Q);
    ASSERT_TRUE(runUntil([this] { return shown().artURL == u"file:///art/second.jpg"_qs; }, 3s));
    // Runs past the moment when the first cover arrives. Without this step the checks below would
    // pass even if it then replaced the second.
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
    // The lookup is already under way and goes on to its end, as its log line shows; what must not
    // happen is that its result reaches the player.
    switchTo(PlaybackSource::localFiles);
    step(2s);
    EXPECT_TRUE(loggedStart(u"music artwork resolved via=library-cache"_qs));
    // Goes through all published states, not just the last, since a cover shown briefly and then
    // replaced would be missed.
    for (const PlayerState& state : published) {
        EXPECT_NE(state.artURL.toStdString(), "file:///art/late.jpg");
    }
    // The late cover belongs to a track no longer shown, and dropping it must not set off a new
    // reading either.
    EXPECT_FALSE(loggedStart(u"music refresh start reason=music-artwork-track-mismatch"_qs));
}

// The library's already extracted file is the reading's own cover: the
// first publication shows it, and no lookup is started for the track.
TEST_F(MusicArtworkTest, TheLibrarysExtractedFileIsShownWithTheFirstReadingBeforeAnyLookup)
{
    QStringList libraryAsked;
    musicLibraryArtwork = [&libraryAsked](const QString& pid) -> std::optional<QString> {
        libraryAsked << pid;
        return pid == P ? std::optional(u"file:///art/p.jpg"_qs) : std::nullopt;
    };
    startPlaying(musicReading(u"Song"_qs, u"playing"_qs, 10, 200, P));
    // Searches for the earliest state with this track: the latest one could have gained its cover
    // from a later reading.
    const auto first = std::find_if(published.begin(), published.end(),
                                    [](const PlayerState& state) { return state.track == u"Song"_qs; });
    ASSERT_NE(first, published.end());
    EXPECT_EQ(first->artURL.toStdString(), "file:///art/p.jpg");
    EXPECT_FALSE(first->metaLoading);
    // Gives a needless lookup time to start, so that the count of zero means something.
    step(2s);
    EXPECT_EQ(linesStarting(u"music artwork resolve start"_qs), 0);
    EXPECT_TRUE(art.asked.isEmpty());

    // A track without an ID has no file of its own to ask for.
    libraryAsked.clear();
    // The empty ID also leaves the track without a cover, so this time the ordinary lookup has to
    // start.
    music.current = musicReading(u"Other"_qs, u"playing"_qs, 0, 200, QString());
    ASSERT_TRUE(runUntil([this] { return loggedStart(u"music artwork resolve start"_qs); }, 2s));
    EXPECT_TRUE(libraryAsked.isEmpty());
}

TEST_F(MusicArtworkTest, ATitleThatCleansToNothingStartsNoLookup)
{
    // The ID is present, so the blank title alone must hold the lookup back.
    startPlaying(musicReading(u"  "_qs, u"playing"_qs, 10, 200, P));
    step(3s);
    EXPECT_EQ(linesStarting(u"music artwork resolve start"_qs), 0);
    EXPECT_TRUE(art.asked.isEmpty());
}

} // namespace larkspin::music_driver_test
