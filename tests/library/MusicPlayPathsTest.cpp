/*
 * Checks the play paths from end to end: a request goes through the real controller to a scripted
 * runner, and the tests compare the scripts sent, the hooks called and the lines logged. A single
 * track climbs down a ladder of routes, a mix becomes a scratch queue, and a playlist is started
 * by its first track. Queue work and main-thread answers alternate, so a test has to drain before
 * it looks at results. Scripts and reads pile up over a test, which is why the loops compare only
 * what came after a count taken earlier.
 */
#include "library/MusicPlayPaths.h"

#include "library/PlaylistOrderStore.h"
#include "sources/music/MusicPlayScripts.h"
#include "sources/music/MusicQueuePolicy.h"
#include "sources/music/MusicReadScripts.h"
#include "sources/music/MusicScripts.h"
#include "tests/sources/music/MusicControllerFixture.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <mutex>

using namespace std::chrono_literals;

namespace larkspin::test {

namespace {

const QString kSong = QStringLiteral("Blue River");
const QString kBand = QStringLiteral("The Tides");
// Persistent IDs in the form the paths keep them (scripts upper-case them).
const QString kA1 = QStringLiteral("aaaa000000000001");
const QString kA2 = QStringLiteral("aaaa000000000002");
const QString kA3 = QStringLiteral("aaaa000000000003");
// Eight fields parted by |||, in the same layout as the playing readings further down: the state
// comes first, title and artist follow, and the persistent ID is fifth. Here those are empty, so
// this reading matches no track.
const QString kStopped = QStringLiteral("stopped|||||||||||||||0|||0|||off");

// The source URL comes before the video ID here, unlike the order of the fields in Track; since
// both are strings, swapping them would compile without a warning.
Track track(const QString& id, const QString& title, const QString& artist, const QString& sourceURL = {},
            const QString& videoID = {})
{
    return Track{.id = id, .title = title, .artist = artist, .videoID = videoID, .sourceURL = sourceURL};
}

// Without items the list stands for one whose tracks are not loaded yet, which makes playPlaylist
// fetch them.
Playlist playlist(const QString& id, QList<Track> items = {})
{
    return Playlist{.id = id, .title = QStringLiteral("List ") + id, .items = std::move(items)};
}

// Lists compared as text, so that a failure shows the lines.
std::string lines(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

// What was logged but the existence probes, which run on their own.
QStringList withoutProbes(QStringList logged)
{
    // Lines that say probe=pending stay, because they are written in step with the play; only the
    // later result of a probe can land anywhere among the others.
    logged.removeIf([](const QString& line) { return line.endsWith(u" probe=missing"_qs); });
    return logged;
}

// The play paths over a real controller on a scripted runner. The runner
// answers existence checks from `library` and the now-playing read from
// `nowPlaying`; the hooks answer lookups from tables and record, in order,
// what they were told.
class MusicPlayPathsTest : public MusicControllerFixture {
protected:
    void SetUp() override
    {
        // The base class comes first because it provides the controller that the paths are built
        // on. The app is marked as running and the runner is given its answers before the paths
        // exist, so no request can meet an unprepared runner.
        MusicControllerFixture::SetUp();
        workspace.setRunning(kMusic, kMusicPid);
        runner.answerBy([this](const QString& source) { return answer(source); });
        orders = std::make_unique<PlaylistOrderStore>(root(), clock);
        paths = std::make_unique<MusicPlayPaths>(*music, *orders, clock, hooks());
    }
    void TearDown() override
    {
        // The order matters: jobs in flight may still call into the paths, so they finish first.
        // The paths go before the order store they refer to, the store's writes are waited for
        // before it goes, and the base class takes down the controller last.
        drain();
        paths.reset();
        orders->waitForWrites();
        orders.reset();
        MusicControllerFixture::TearDown();
    }

    Answer answer(const QString& source)
    {
        // Scripts may be answered on the queue's thread while the test changes the library or the
        // reading, hence the lock here and in both setters.
        std::lock_guard lock(stateMutex_);
        if (source.contains(MusicReadScripts::nowPlaying())) {
            return Answer::reply(nowPlaying_);
        }
        for (const QString& id : library_) {
            // A check is recognised by the script text built for each known ID. An ID outside the
            // library matches none of them and gets the empty reply below, as do the play scripts
            // themselves.
            if (source.contains(*MusicPlayScripts::trackExists(id))) {
                return Answer::reply(QStringLiteral("1"));
            }
        }
        return Answer::reply(QString());
    }
    void setLibrary(QSet<QString> ids)
    {
        std::lock_guard lock(stateMutex_);
        library_ = std::move(ids);
    }
    void setNowPlaying(const QString& reply)
    {
        std::lock_guard lock(stateMutex_);
        nowPlaying_ = reply;
    }

    MusicPlayPaths::Hooks hooks()
    {
        MusicPlayPaths::Hooks h;
        // A coroutine lambda reads its captures from the closure and not from its own frame, so
        // the closure has to live until the lookup is done; TearDown drains before it lets go of
        // the paths.
        h.resolvePersistentID = [this](QString title,
                                       std::optional<QString> artist) -> QCoro::Task<std::optional<QString>> {
            // Recorded before the table is searched, so failed lookups show up too. Without an
            // artist the entry ends in the bar.
            lookups.append(title + u'|' + artist.value_or(QString()));
            const auto found = byTitle.constFind(title);
            co_return found == byTitle.cend() ? std::nullopt : std::optional(*found);
        };
        h.resolveCatalogueLink = [this](QString title,
                                        std::optional<QString> artist) -> QCoro::Task<std::optional<QString>> {
            // Catalogue questions are not recorded, so the lookups list counts questions to the
            // library only.
            Q_UNUSED(artist);
            const auto found = catalogue.constFind(title);
            co_return found == catalogue.cend() ? std::nullopt : std::optional(*found);
        };
        h.fetchTracks = [this](QString playlistID) -> QCoro::Task<QList<Track>> {
            events.append(u"fetch "_qs + playlistID);
            // A playlist missing from the table yields an empty list, which is how a test stands
            // for one that has no tracks at all.
            co_return fetched.value(playlistID);
        };
        h.loadedPlaylists = [this] { return loaded; };
        h.replacePublishedPlaylist = [this](const Playlist& p) { replaced.append(p); };
        // Keeps the whole list besides the event line, so that a test can compare the order of its
        // tracks and its fetch time.
        h.activateAt = [this](const Playlist& p, qsizetype start) {
            activated.append(p);
            events.append(QStringLiteral("activate %1 at %2").arg(p.id).arg(start));
        };
        h.activateOn = [this](const Playlist& p, const Track& t) {
            events.append(QStringLiteral("activate %1 on %2").arg(p.id, t.id));
        };
        h.setPendingSelection = [this](const QString& id, Clock::Duration window) {
            events.append(QStringLiteral("pending %1 %2ms")
                              .arg(id)
                              .arg(std::chrono::duration_cast<std::chrono::milliseconds>(window).count()));
        };
        h.registerExpected = [this](const QString& pid, const QString& title, const QString& artist,
                                    const std::optional<QString>& artworkURL, const QString& reason) {
            Q_UNUSED(artworkURL);
            // An empty ID leaves two spaces after "expected"; the tests rely on this to see a
            // registration made without an ID.
            events.append(QStringLiteral("expected %1 %2/%3 %4").arg(pid, title, artist, reason));
        };
        h.musicLog = [this](const QString& message) { musicLines.append(message); };
        return h;
    }

    // Every job the paths queued has run and every answer reached the main
    // thread: a play's ladder takes several turns between the two, and an
    // existence check waits on the main thread to learn that the app runs,
    // so the main thread keeps handling its events while the queue works.
    void drain()
    {
        // One idle moment proves little, since an event handled right after it may queue the next
        // step. Five quiet rounds in a row end the loop, and any busy one starts the count again.
        // The upper limit stops a job that never finishes from hanging the test.
        int quiet = 0;
        for (int i = 0; i < 20000 && quiet < 5; ++i) {
            const bool idle = MusicController::queue().waitForIdle(1ms);
            QCoreApplication::sendPostedEvents();
            quiet = idle ? quiet + 1 : 0;
        }
    }
    void wait(Clock::Duration d)
    {
        // Draining first lets the play reach the point where it sets its timers, so the time is
        // counted from there; draining again runs whatever came due.
        drain();
        advance(d);
        drain();
    }
    // Both drain first: the fixture's sent() waits for the queue without
    // handling the main thread's events.
    qsizetype reads()
    {
        drain();
        // Counts every read since the test began, so callers compare the difference between two
        // calls.
        return sent().count(MusicReadScripts::nowPlaying());
    }
    QStringList playScripts()
    {
        // Also brings the play to rest, so a count taken from this list right after a play already
        // includes the script that play sent.
        drain();
        QStringList plays;
        for (const QString& s : sent()) {
            // Not the checks and reads the paths ask along the way.
            const bool check = s.contains(u"return \"1\""_qs) || s.contains(u"set out to \"\""_qs);
            if (!check && s != MusicReadScripts::nowPlaying()) {
                plays.append(s);
            }
        }
        return plays;
    }

    std::unique_ptr<PlaylistOrderStore> orders;
    std::unique_ptr<MusicPlayPaths> paths;

    QHash<QString, QString> byTitle;
    QHash<QString, QString> catalogue;
    QHash<QString, QList<Track>> fetched;
    QList<Playlist> loaded;
    QList<Playlist> replaced;
    QList<Playlist> activated;
    QStringList lookups;
    QStringList events;
    QStringList musicLines;

private:
    // Guards the two members below; everything else here is not covered by it.
    std::mutex stateMutex_;
    QSet<QString> library_;
    QString nowPlaying_ = kStopped;
};


TEST_F(MusicPlayPathsTest, OneTrackTakesTheFirstRouteThatWorksAndLogsIt)
{
    const QString messy = QStringLiteral("Blue River (Official Video)");
    const QString link = QStringLiteral("https://music.apple.com/us/album/blue-river/123?i=456");
    // The cases follow the ladder from the first route to the last. Where a case fills a table for
    // a lower route too, such as kA3 in the first one, it shows that the lower route was not used.
    // The library holds the IDs the app knows, and the expected lookups prove how far the search
    // had to go.
    struct Case {
        const char* name;
        Track track;
        QSet<QString> library;
        QHash<QString, QString> byTitle;
        QHash<QString, QString> catalogue;
        QList<Playlist> loaded;
        QStringList routeLines;
        QStringList lookups;
        std::optional<QString> script;
    } cases[] = {
        {"the source URL's ID, known to the library, without any lookup",
         track(u"t1"_qs, kSong, kBand, u"music:"_qs + kA1), {kA1}, {{kSong, kA3}}, {}, {},
         {u"play via direct persistentID "_qs + kA1}, {}, MusicPlayScripts::playTrack(kA1, kSong, kBand)},
        {"the video ID when the source URL's ID is unknown",
         track(u"t1"_qs, kSong, kBand, u"music:"_qs + kA1, kA2), {kA2}, {}, {}, {},
         {u"play via direct persistentID "_qs + kA2}, {}, MusicPlayScripts::playTrack(kA2, kSong, kBand)},
        {"a loaded playlist's track by cleaned title and artist",
         track(u"yt-1"_qs, messy, kBand), {kA2}, {{messy, kA3}}, {},
         {playlist(u"PL1"_qs, {track(u"x"_qs, kSong, u"the tides "_qs, u"music:"_qs + kA2)})},
         {u"play via loaded-playlist persistentID "_qs + kA2}, {}, MusicPlayScripts::playTrack(kA2, messy, kBand)},
        {"a loaded track the library does not have is passed over",
         track(u"yt-1"_qs, kSong, kBand), {}, {{kSong, kA3}}, {},
         {playlist(u"PL1"_qs, {track(u"x"_qs, kSong, kBand, u"music:"_qs + kA2)})},
         {u"resolved library persistentID "_qs + kA3}, {kSong + u'|' + kBand},
         MusicPlayScripts::playTrack(kA3, kSong, kBand)},
        {"the library lookup", track(u"yt-1"_qs, kSong, kBand), {}, {{kSong, kA3}}, {}, {},
         {u"resolved library persistentID "_qs + kA3}, {kSong + u'|' + kBand},
         MusicPlayScripts::playTrack(kA3, kSong, kBand)},
        {"the lookup by cleaned title", track(u"yt-1"_qs, messy, kBand), {}, {{kSong, kA3}}, {}, {},
         {u"resolved cleaned-title persistentID "_qs + kA3}, {messy + u'|' + kBand, kSong + u'|' + kBand},
         MusicPlayScripts::playTrack(kA3, messy, kBand)},
        {"a catalogue link opened in the app, a clean title asked once", track(u"yt-1"_qs, kSong, kBand), {}, {},
         {{kSong, link}}, {},
         {u"catalogue track: playing by URL url=music://music.apple.com/us/album/blue-river/123?i=456&app=music"_qs},
         {kSong + u'|' + kBand},
         MusicScripts::openAndPlay(QUrl(u"music://music.apple.com/us/album/blue-river/123?i=456&app=music"_qs))},
        {"the last resort by title and artist", track(u"yt-1"_qs, messy, kBand), {}, {}, {}, {},
         {u"no Apple Music match found"_qs, u"fallback play by title/artist"_qs},
         {messy + u'|' + kBand, kSong + u'|' + kBand}, MusicPlayScripts::playTrack(QString(), messy, kBand)},
    };
    for (const Case& c : cases) {
        setLibrary(c.library);
        byTitle = c.byTitle;
        catalogue = c.catalogue;
        loaded = c.loaded;
        lookups.clear();
        musicLines.clear();
        // Earlier cases have left their scripts in the record, so only what follows this count
        // belongs to the current one.
        const qsizetype before = playScripts().size();
        paths->play(c.track, false);
        drain();
        // The script builders return an optional, and the expected text is dereferenced just
        // below.
        ASSERT_TRUE(c.script) << c.name;
        EXPECT_EQ(lines(playScripts().mid(before)), lines({*c.script})) << c.name;
        // The request line is common to all the cases and comes first; the route lines follow it.
        EXPECT_EQ(lines(musicLines),
                  lines(QStringList{QStringLiteral("play request title=\"%1\" artist=\"%2\" videoID=\"%3\"")
                                        .arg(c.track.title, c.track.artist, c.track.videoID)} +
                        c.routeLines))
            << c.name;
        EXPECT_EQ(lines(lookups), lines(c.lookups)) << c.name;
        EXPECT_TRUE(events.isEmpty()) << c.name << ": nothing registered unless asked";
        advance(3s);
    }
}

TEST_F(MusicPlayPathsTest, AnExpectedIDTheLibraryLacksIsRegisteredAgainWithoutIt)
{
    // With the ID known there is one registration. Without it the same song is registered again
    // with an empty ID, so that a later reading is not held against an ID the app cannot report.
    for (const bool known : {true, false}) {
        setLibrary(known ? QSet<QString>{kA1} : QSet<QString>{});
        events.clear();
        musicLines.clear();
        // The title carries spaces at both ends, and the registration is expected to hold it
        // without them.
        paths->play(track(u"t1"_qs, u" Blue River "_qs, kBand, u"music:"_qs + kA1), true);
        drain();
        QStringList expected{u"expected %1 Blue River/The Tides direct-play"_qs.arg(kA1)};
        if (!known) {
            expected.append(u"expected  Blue River/The Tides direct-play"_qs);
        }
        EXPECT_EQ(lines(events), lines(expected)) << known;
        EXPECT_TRUE(musicLines.contains(
            u"expected nowPlaying key reason=direct-play id=\"%1\" title=\"Blue River\" artist=\"The Tides\" probe=pending"_qs
                .arg(kA1)));
        EXPECT_EQ(musicLines.contains(u"expected nowPlaying key reason=direct-play id=\"%1\" probe=missing"_qs.arg(kA1)),
                  !known);
    }
}

TEST_F(MusicPlayPathsTest, AMixTrackArmsItsSelectionFirstEntersTheContextAndPlaysTheScratchQueue)
{
    // Three tracks, three outcomes: the first brings its own ID, the picked one gets kA2 from a
    // lookup, and the last is found nowhere. The queue therefore holds two of three, and the
    // picked track stays at index 1.
    const Track first = track(u"m1"_qs, u"First"_qs, kBand, u"music:"_qs + kA1);
    const Track picked = track(u"m2"_qs, kSong, kBand);
    const Track lost = track(u"m3"_qs, u"Nowhere"_qs, kBand);
    const Playlist mix = playlist(u"mix-1"_qs, {first, picked, lost});
    setLibrary({kA1, kA2});
    byTitle = {{kSong, kA2}};

    paths->play(picked, mix, 1);
    // Checked before anything is drained, so both events must have happened inside the call
    // itself. The selection is armed with the track's own ID, as its persistent ID is not known
    // yet.
    EXPECT_EQ(lines(events), lines({u"pending m2 8000ms"_qs, u"activate mix-1 on m2"_qs}))
        << "before the app has been asked anything";
    drain();
    // Once the lookup has answered, the selection is armed again under the persistent ID, the one
    // a reading from the app would carry.
    EXPECT_EQ(lines(events.mid(2)),
              lines({u"pending %1 8000ms"_qs.arg(kA2),
                     u"expected %1 Blue River/The Tides transient-playlist-track-mix-1"_qs.arg(kA2)}));
    EXPECT_TRUE(musicLines.contains(u"play transient queue track playlist=mix-1 startIndex=1 count=2"_qs))
        << musicLines.join(u'\n').toStdString();
    // The expected script is built from the same policy the paths use, so this checks that the
    // right IDs, index and target were handed over and not how the plan is laid out.
    const auto plan = MusicQueuePolicy::planQueue({kA1, kA2}, 1, kA2);
    ASSERT_TRUE(plan);
    EXPECT_EQ(lines(playScripts()), lines({MusicPlayScripts::playQueue(*plan, u"Larkspin Queue"_qs, {})}));
}

TEST_F(MusicPlayPathsTest, AMixWithNothingResolvableLogsItAndPlaysTheTrackDirectly)
{
    const Track picked = track(u"m1"_qs, kSong, kBand);
    const Playlist mix = playlist(u"mix-2"_qs, {picked, track(u"m2"_qs, u"Nowhere"_qs, kBand)});

    paths->play(picked, mix, 0);
    drain();
    // Only the lines after this one are compared, so the lines logged while the IDs were being
    // resolved do not matter here.
    const qsizetype failed =
        musicLines.indexOf(u"transient queue resolve failed reason=no-resolvable-ids playlist=mix-2 items=2"_qs);
    ASSERT_GE(failed, 0) << musicLines.join(u'\n').toStdString();
    // The registration falls back on the track's own ID, m1, because no persistent ID was found.
    // Results of existence probes are left out, as their place among these lines is not fixed.
    EXPECT_EQ(lines(withoutProbes(musicLines.mid(failed + 1))),
              lines({u"expected nowPlaying key reason=transient-playlist-track-mix-2 id=\"m1\" title=\"Blue River\" "
                           u"artist=\"The Tides\" probe=pending"_qs,
                           u"transient queue track resolution failed; fallback direct play playlist=mix-2"_qs,
                           u"play request title=\"Blue River\" artist=\"The Tides\" videoID=\"\""_qs,
                           u"no Apple Music match found"_qs, u"fallback play by title/artist"_qs}));
    EXPECT_EQ(lines(playScripts()), lines({*MusicPlayScripts::playTrack(QString(), kSong, kBand)}));
}

TEST_F(MusicPlayPathsTest, AWholePlaylistFetchesItsTracksPlaysTheFirstAndRewritesItsEntry)
{
    const Track x = track(u"x"_qs, kSong, kBand, u"music:"_qs + kA1);
    const Track y = track(u"y"_qs, u"Second"_qs, kBand, u"music:"_qs + kA2);
    const Track z = track(u"z"_qs, u"Third"_qs, kBand, u"music:"_qs + kA3);
    // Both lists get the same saved order of z and x. PL1 is published as z, x, y, with the
    // unlisted y after the listed ones, while music-library keeps the order in which its tracks
    // were fetched.
    struct Case {
        QString id;
        std::optional<QString> script;
        QStringList publishedOrder;
    } cases[] = {
        {u"PL1"_qs, MusicPlayScripts::playPlaylistTrack(u"PL1"_qs, kA1, kSong, kBand, std::nullopt), {u"z"_qs, u"x"_qs, u"y"_qs}},
        {u"music-library"_qs, MusicPlayScripts::playLibraryTrack(kA1, kSong, kBand, std::nullopt),
         {u"x"_qs, u"y"_qs, u"z"_qs}},
    };
    setLibrary({kA1});
    for (const Case& c : cases) {
        orders->setOrder({u"z"_qs, u"x"_qs}, u"music:"_qs + c.id);
        fetched = {{c.id, {x, y, z}}};
        events.clear();
        replaced.clear();
        activated.clear();
        const qsizetype before = playScripts().size();
        // The list is passed without tracks, so the fetch has to be the first event. The
        // registration follows before the context is entered.
        paths->playPlaylist(playlist(c.id));
        drain();
        ASSERT_TRUE(c.script);
        EXPECT_EQ(lines(playScripts().mid(before)), lines({*c.script})) << c.id.toStdString();
        EXPECT_EQ(lines(events), lines({u"fetch "_qs + c.id,
                                        u"expected %1 Blue River/The Tides playlist-start-%2"_qs.arg(kA1, c.id),
                                        u"activate %1 at 0"_qs.arg(c.id)}));
        ASSERT_EQ(replaced.size(), 1);
        QStringList published;
        for (const Track& t : replaced.front().items) {
            published.append(t.id);
        }
        EXPECT_EQ(lines(published), lines(c.publishedOrder)) << c.id.toStdString();
        ASSERT_EQ(activated.size(), 1);
        // The context keeps the fetched order even where the published entry was rearranged. Start
        // 0 therefore means x, the track whose script was sent, and not z.
        EXPECT_EQ(activated.front().items, (QList<Track>{x, y, z}));
        // The clock counts in milliseconds while a playlist's time is in seconds.
        EXPECT_EQ(activated.front().fetchedAt, double(clock.nowMs()) / 1000.0);
    }
}

TEST_F(MusicPlayPathsTest, APlaylistWithNoTracksAtAllStartsTheAppsOwnListAndStillEntersTheContext)
{
    // With no track to start from, the app's own list is started instead; two different IDs lead
    // to the same favourites script.
    const struct {
        QString id;
        std::optional<QString> script;
    } cases[] = {
        {u"music-library"_qs, MusicPlayScripts::playLibraryFromStart()},
        {u"music-favorites"_qs, MusicPlayScripts::playFavorites()},
        {u"favorites-music"_qs, MusicPlayScripts::playFavorites()},
        {u"PL9"_qs, MusicPlayScripts::playPlaylist(u"PL9"_qs)},
    };
    for (const auto& c : cases) {
        events.clear();
        const qsizetype before = playScripts().size();
        paths->playPlaylist(playlist(c.id));
        drain();
        ASSERT_TRUE(c.script);
        EXPECT_EQ(lines(playScripts().mid(before)), lines({*c.script})) << c.id.toStdString();
        EXPECT_EQ(lines(events), lines({u"fetch "_qs + c.id, u"activate %1 at 0"_qs.arg(c.id)}));
    }
    // Nothing was fetched, so no published entry may be overwritten with an empty list.
    EXPECT_TRUE(replaced.isEmpty());
}

TEST_F(MusicPlayPathsTest, AVerifiedSwitchEndsTheChecksAndAMissedOneIsPlayedDirectlyOnce)
{
    const Track picked = track(u"p"_qs, u"Blue River (Official Video)"_qs, kBand, u"music:"_qs + kA1);
    const QString fallbackLine = u"playlist track play did not switch Music app track; fallback to direct play "
                                 u"playlist=PL1 title=\"Blue River (Official Video)\""_qs;
    // The second reading has a foreign ID but is accepted, since "Blue River" is within its title
    // and "The Tides" within its artist. The third has the right artist and the wrong title, which
    // is not enough.
    const struct {
        const char* name;
        QString reading;
        bool fallback;
    } cases[] = {
        {"the expected ID", u"playing|||Other|||Other Band|||Record|||%1|||3|||200|||off"_qs.arg(kA1), false},
        {"the same song by cleaned title within and artist within",
         u"playing|||Blue River Extended|||The Tides & Co|||Record|||%1|||3|||200|||off"_qs.arg(kA2), false},
        {"another song", u"playing|||Other|||The Tides|||Record|||%1|||3|||200|||off"_qs.arg(kA2), true},
    };
    setLibrary({kA1});
    for (const auto& c : cases) {
        setNowPlaying(c.reading);
        musicLines.clear();
        paths->play(picked, playlist(u"PL1"_qs), 2);
        // Taken after the play has started, so its own script is already counted and anything
        // later can only be the fallback.
        const qsizetype before = playScripts().size();
        const qsizetype readsBefore = reads();
        // The check is due 850ms after the start: nothing may be read at 849ms, and one
        // millisecond more brings the read.
        wait(849ms);
        EXPECT_EQ(reads(), readsBefore) << c.name;
        wait(1ms);
        EXPECT_EQ(reads(), readsBefore + 1) << c.name;
        wait(10s);
        EXPECT_EQ(reads(), readsBefore + 1) << c.name << ": one check for a playlist";
        EXPECT_EQ(musicLines.contains(fallbackLine), c.fallback) << c.name;
        EXPECT_EQ(lines(playScripts().mid(before)),
                  lines(c.fallback ? QStringList{*MusicPlayScripts::playTrack(kA1, picked.title, kBand)}
                                   : QStringList{}))
            << c.name;
    }
}

TEST_F(MusicPlayPathsTest, AScratchQueueIsCheckedThreeTimesBeforeItsFallback)
{
    const Track picked = track(u"m1"_qs, kSong, kBand, u"music:"_qs + kA1);
    setLibrary({kA1});
    // The reading is left at its stopped default, so each check misses and the whole schedule is
    // run through.
    paths->play(picked, playlist(u"mix-3"_qs, {picked}), 0);
    drain();
    // Drops what the start itself registered, so that only the events of the fallback are compared
    // at the end.
    events.clear();
    const qsizetype before = playScripts().size();
    // These are gaps and not times from the start: each counts from the check before, so the
    // checks fall at 1650ms, 2500ms and 3550ms.
    for (const auto delay : {1650ms, 850ms, 1050ms}) {
        const qsizetype readsBefore = reads();
        wait(delay - 1ms);
        EXPECT_EQ(reads(), readsBefore);
        EXPECT_EQ(playScripts().size(), before) << "no fallback before the last check";
        wait(1ms);
        EXPECT_EQ(reads(), readsBefore + 1);
    }
    // The fallback arms the selection and registers the song once more, with a reason of its own,
    // before it plays the track directly.
    EXPECT_EQ(lines(events), lines({u"pending %1 8000ms"_qs.arg(kA1),
                                    u"expected %1 Blue River/The Tides playlist-fallback-mix-3"_qs.arg(kA1)}));
    EXPECT_EQ(lines(playScripts().mid(before)), lines({*MusicPlayScripts::playTrack(kA1, kSong, kBand)}));
}

TEST_F(MusicPlayPathsTest, AnOlderPlaySendsNothingMoreOnceANewerOneBegan)
{
    setLibrary({kA1, kA2});
    // The older play's existence check is under way when the newer pick comes.
    runner.answerNext(Answer::reply(u"1"_qs).heldUntilReleased());
    paths->play(track(u"t1"_qs, u"Old"_qs, kBand, u"music:"_qs + kA1), false);
    // The check first asks the main thread whether the app runs.
    bool held = false;
    // drain() is of no use here, as the queue cannot become idle while a reply is held. The loop
    // handles main-thread events itself until the runner reports the held script.
    for (int i = 0; i < 20000 && !held; ++i) {
        QCoreApplication::sendPostedEvents();
        held = runner.waitUntilHeld(1, 1ms);
    }
    ASSERT_TRUE(held);
    paths->play(track(u"t2"_qs, u"New"_qs, kBand, u"music:"_qs + kA2), false);
    // The older check now learns that its track exists, so a play that failed to notice the newer
    // one would go on to send kA1's script.
    runner.release();
    drain();
    EXPECT_EQ(lines(playScripts()), lines({*MusicPlayScripts::playTrack(kA2, u"New"_qs, kBand)}));

    // Nor does an older playlist play's check, nor its fallback.
    setNowPlaying(kStopped);
    paths->play(track(u"t1"_qs, u"Old"_qs, kBand, u"music:"_qs + kA1), playlist(u"PL1"_qs), 0);
    paths->play(track(u"t2"_qs, u"New"_qs, kBand, u"music:"_qs + kA2), playlist(u"PL2"_qs), 0);
    // Both playlist plays are already counted here, so the single script expected below is the
    // fallback of the newer one.
    const qsizetype before = playScripts().size();
    const qsizetype readsBefore = reads();
    wait(10s);
    EXPECT_EQ(reads(), readsBefore + 1) << "only the newer play is checked";
    EXPECT_EQ(lines(playScripts().mid(before)), lines({*MusicPlayScripts::playTrack(kA2, u"New"_qs, kBand)}));
}

} // namespace

} // namespace larkspin::test
