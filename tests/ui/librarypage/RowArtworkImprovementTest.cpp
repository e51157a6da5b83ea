/*
 * Checks when a song row replaces its own title and cover with an answer of the artwork service,
 * and when it refuses the answer or does not ask. A test opens the page, scripts the answers,
 * makes a row for a track and then moves the manual clock. An answer takes 100 ms and a retry
 * waits another 900 ms, so a test can stop between any two stages. The recorded asks are checked
 * along with the row, since a row that stays unimproved may have asked twice or not at all.
 * Source, artwork preference and panel visibility decide whether a row asks.
 */
#include "tests/ui/librarypage/LibraryPageFixture.h"
#include "ui/librarypage/RowArtworkImprovement.h"
#include "ui/librarypage/RowArtworkLookup.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The artwork service's caches and resolve: every ask recorded; a resolve
// answers after 100 ms on the manual clock with the next scripted answer.
class ScriptedArtworkLookup final : public RowArtworkLookup {
public:
    // The fields stand in the order of resolve()'s parameters, because resolve() fills them by
    // position.
    struct Ask {
        QString title;
        std::optional<QString> channel;
        std::optional<QString> key;
        bool allowCacheMiss = false;
        bool bypassCacheHit = false;
    };

    explicit ScriptedArtworkLookup(ManualClock& clock) : clock_(clock) {}

    // Given for any cache read, whatever the title; empty means nothing is cached.
    std::optional<ArtworkResult> cached;
    // Taken from the front, one for each resolve. When the list has run out, the answer is
    // "nothing found".
    QList<std::optional<ArtworkResult>> answers;
    QList<Ask> resolves;
    int cacheReads = 0;

    std::optional<ArtworkResult> cachedResult(const QString&, const std::optional<QString>&,
                                              const std::optional<QString>&) override
    {
        ++cacheReads;
        return cached;
    }
    // The arguments are taken by value because the coroutine is suspended for 100 ms, and
    // references could outlive what they refer to.
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, std::optional<QString> channel,
                                                      std::optional<QString> key, bool allowCacheMiss,
                                                      bool bypassCacheHit) override
    {
        // The ask is recorded and its answer taken before the wait, so a run that is cancelled
        // later still counts and still uses up its answer.
        resolves.append({title, channel, key, allowCacheMiss, bypassCacheHit});
        std::optional<ArtworkResult> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        co_await clock_.sleep(100ms);
        co_return answer;
    }

private:
    ManualClock& clock_;
};

ArtworkResult apple(const QString& title, const QString& artist)
{
    return ArtworkResult{title, artist, QStringLiteral("file:///cache/") + title + QStringLiteral(".jpg"),
                         QStringLiteral("https://music.apple.com/x"), ArtworkSourceKind::appleMusic};
}

// The ID serves as the video ID too. The tests pass eleven characters, the length of a YouTube
// video ID.
Track video(const QString& id, const QString& title, const QString& artist)
{
    Track t;
    t.id = id;
    t.videoID = id;
    t.title = title;
    t.artist = artist;
    t.thumbnailURL = QStringLiteral("https://i.ytimg.com/vi/") + id + QStringLiteral("/hq.jpg");
    return t;
}

// A song row's improvement over the real page (on screen, in playlist mode)
// and settings, with the artwork service scripted.
class RowArtworkImprovementTest : public LibraryPageFixture {
protected:
    std::unique_ptr<ScriptedArtworkLookup> lookup;

    // The look-up must exist before build(), which hands it to the page; the preference comes
    // after, since build() makes the settings. The panel is made visible because a row off screen
    // does not send its retry.
    void open(PlaybackSource source, ArtworkSource preference = ArtworkSource::apple)
    {
        lookup = std::make_unique<ScriptedArtworkLookup>(manual);
        artworkLookup = lookup.get();
        build(source);
        settings->setArtworkSource(preference);
        panelState.setPanelVisible(true);
        showPage();
    }

    // The row borrows the page and is destroyed at the end of the test body, before the page.
    // Tests settle or advance the clock before they read what it asked.
    std::unique_ptr<RowArtworkImprovement> row(const Track& track)
    {
        auto r = std::make_unique<RowArtworkImprovement>();
        r->setPage(page.get());
        r->setTrack(track);
        return r;
    }
};

// On the clock: asked at 0 ms, "Other Song" refused at 100 ms, asked again at 1000 ms, accepted at
// 1100 ms. The match holds although the video's title has "(Official Video)" and its channel
// "VEVO" added.
TEST_F(RowArtworkImprovementTest, AYouTubeRowTakesAMatchingAppleAnswerAfterOneRetryByTitleAlone)
{
    open(PlaybackSource::youtube);
    // The first answer is another song; the retry finds it.
    lookup->answers = {apple(QStringLiteral("Other Song"), QStringLiteral("Band")),
                       apple(QStringLiteral("Night Drive"), QStringLiteral("The Band"))};
    const Track t = video(QStringLiteral("abcdefghijk"), QStringLiteral("Night Drive (Official Video)"),
                          QStringLiteral("The Band VEVO"));
    auto r = row(t);
    settle();
    ASSERT_EQ(lookup->resolves.size(), 1);
    EXPECT_EQ(lookup->resolves[0].channel, std::optional<QString>(QStringLiteral("The Band VEVO")));
    EXPECT_TRUE(lookup->resolves[0].allowCacheMiss);
    EXPECT_FALSE(lookup->resolves[0].bypassCacheHit) << "nothing was cached";
    advance(100ms);
    EXPECT_FALSE(r->improved());
    // 100 + 899 = 999 ms: one millisecond short of the retry.
    advance(899ms);
    EXPECT_EQ(lookup->resolves.size(), 1) << "the retry waits 0.9 s";
    advance(1ms);
    ASSERT_EQ(lookup->resolves.size(), 2);
    // The retry drops the channel but keeps the key, so it has to bypass the cache, or the answer
    // just refused could come straight back.
    EXPECT_EQ(lookup->resolves[1].channel, std::nullopt);
    EXPECT_TRUE(lookup->resolves[1].bypassCacheHit);
    EXPECT_EQ(lookup->resolves[1].key, lookup->resolves[0].key);
    advance(100ms);
    ASSERT_TRUE(r->improved());
    EXPECT_EQ(r->displayTitle(), QStringLiteral("Night Drive"));
    EXPECT_EQ(r->artURL(), QStringLiteral("file:///cache/Night Drive.jpg"));
    advance(5s);
    EXPECT_EQ(lookup->resolves.size(), 2) << "one look-up and one retry per reset";

    // The track's own new artwork drops the answer and asks nothing again.
    Track own = t;
    own.artworkURL = QStringLiteral("https://i.ytimg.com/own.jpg");
    r->setTrack(own);
    // Longer than the 1100 ms that a look-up with its retry takes, so a new round would have shown
    // up by now.
    advance(2s);
    EXPECT_FALSE(r->improved());
    EXPECT_EQ(lookup->resolves.size(), 2);
}

TEST_F(RowArtworkImprovementTest, OnlyAnAcceptedAnswerOfTheRowsOwnSongLands)
{
    struct Row {
        const char* what;
        ArtworkSource preference;
        PlaybackSource source;
        std::optional<ArtworkResult> cached;
        QList<std::optional<ArtworkResult>> answers;
        // Resolves expected: 2 stands for a look-up and its one retry, 0 for a row that never
        // asks.
        int resolves;
        bool improved;
    };
    // Title and artist are right on purpose, so the unknown origin is the one reason left to
    // refuse it.
    ArtworkResult unknownKind = apple(QStringLiteral("Night Drive"), QStringLiteral("The Band"));
    unknownKind.source = ArtworkSourceKind::unknown;
    unknownKind.appleURL.clear();
    unknownKind.artworkURL = QStringLiteral("https://elsewhere.example/a.jpg");
    const ArtworkResult match = apple(QStringLiteral("Night Drive"), QStringLiteral("The Band"));
    // The last two cases offer a matching answer both cached and on request. The row would improve
    // if it looked at either, so staying plain shows that the preference or the source stopped it.
    const std::vector<Row> rows{
        {"a matching cached answer asks nothing", ArtworkSource::apple, PlaybackSource::youtube, match, {}, 0, true},
        {"an answer of unknown origin is never taken", ArtworkSource::apple, PlaybackSource::youtube, std::nullopt,
         {unknownKind, unknownKind}, 2, false},
        {"the YouTube preference keeps the video's own cover", ArtworkSource::youtube, PlaybackSource::youtube,
         match, {match}, 0, false},
        {"local files show their own covers", ArtworkSource::apple, PlaybackSource::localFiles, match, {match}, 0,
         false},
    };
    open(PlaybackSource::youtube);
    for (const Row& c : rows) {
        // One page serves the four cases, so the settings are switched and settled before each row
        // is made. The row ends with its turn of the loop and cannot ask during the next case.
        settings->setPlaybackSource(c.source);
        settings->setArtworkSource(c.preference);
        settle();
        lookup->cached = c.cached;
        lookup->answers = c.answers;
        lookup->resolves.clear();
        auto r = row(video(QStringLiteral("abcdefghijk"), QStringLiteral("Night Drive"), QStringLiteral("The Band")));
        // Well past the 1100 ms a look-up and its retry need, so the counts are final.
        advance(3s);
        EXPECT_EQ(lookup->resolves.size(), c.resolves) << c.what;
        EXPECT_EQ(r->improved(), c.improved) << c.what;
    }
}

TEST_F(RowArtworkImprovementTest, ACancelledRunWritesNothingToItsRow)
{
    open(PlaybackSource::youtube);
    // One answer is scripted, for the first song. The second song's ask finds the list empty and
    // gets nothing.
    lookup->answers = {apple(QStringLiteral("First Song"), QStringLiteral("Band"))};
    auto r = row(video(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("First Song"), QStringLiteral("Band")));
    settle();
    // The first ask must be under way before the track changes, or there would be no late answer
    // to ignore.
    ASSERT_EQ(lookup->resolves.size(), 1);
    // The row now shows another song before the first answer arrives.
    r->setTrack(video(QStringLiteral("bbbbbbbbbbb"), QStringLiteral("Second Song"), QStringLiteral("Band")));
    advance(100ms);
    EXPECT_FALSE(r->improved()) << "the first song's answer is late";
    EXPECT_EQ(r->displayTitle(), QStringLiteral("Second Song"));

    // The second song's answer refuses too; off screen, its retry is never made.
    advance(100ms);
    ASSERT_EQ(lookup->resolves.size(), 2);
    EXPECT_EQ(lookup->resolves[1].title, QStringLiteral("Second Song"));
    // Hidden after the second answer has come back but before the 900 ms wait is over, so the
    // retry falls due off screen.
    panelState.setPanelVisible(false);
    advance(5s);
    EXPECT_EQ(lookup->resolves.size(), 2);
    EXPECT_FALSE(r->improved());
}

// A Music row asks without a key and does not allow a cache miss, unlike a YouTube row, and it
// takes the cover from the answer.
TEST_F(RowArtworkImprovementTest, AMusicRowAsksTheArtworkServiceOnce)
{
    open(PlaybackSource::music);
    lookup->answers = {apple(QStringLiteral("Song"), QStringLiteral("Singer"))};
    Track t;
    t.id = QStringLiteral("music:ABC");
    t.title = QStringLiteral("Song");
    t.artist = QStringLiteral("Singer");
    auto r = row(t);
    advance(100ms);
    ASSERT_EQ(lookup->resolves.size(), 1);
    EXPECT_FALSE(lookup->resolves[0].allowCacheMiss);
    EXPECT_EQ(lookup->resolves[0].key, std::nullopt);
    EXPECT_EQ(r->artURL(), QStringLiteral("file:///cache/Song.jpg"));
    EXPECT_EQ(r->displayTitle(), QStringLiteral("Song")) << "a Music cover keeps the row's title";
    // Far beyond the 900 ms after which a YouTube row would try again.
    advance(3s);
    EXPECT_EQ(lookup->resolves.size(), 1);

    // A row drawn with the library icon asks nothing.
    auto icon = std::make_unique<RowArtworkImprovement>();
    // Set before the page and the track, so the row already knows it shows an icon when it gets
    // something to ask about.
    icon->setLibraryIcon(true);
    icon->setPage(page.get());
    Track other = t;
    // A new ID, so the silence cannot come from this song having been looked up by the first row.
    other.id = QStringLiteral("music:DEF");
    icon->setTrack(other);
    advance(3s);
    EXPECT_EQ(lookup->resolves.size(), 1);
    EXPECT_FALSE(icon->improved());
}

} // namespace
} // namespace larkspin::test
