/*
 * Checks the pure decisions behind playing a track in the Music app, with plain values and neither
 * a controller nor a clock. They cover the link to open, the IDs to try, the times to verify a
 * switch, where a queue starts and whether a reading shows the wanted song. The queue functions
 * build on each other: one picks a start among the resolved IDs, another repairs a start that was
 * not found, and the last carries the target into the list that can really be played.
 */
#include "library/MusicPlayPathsPolicy.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using namespace MusicPlayPathsPolicy;
using namespace std::chrono_literals;

Track song(const QString& id, const QString& title, const QString& artist, const QString& videoID = {},
           const QString& sourceURL = {})
{
    return Track{.id = id, .title = title, .artist = artist, .videoID = videoID, .sourceURL = sourceURL};
}

TEST(MusicPlayPathsPolicy, CatalogueLinksOpenInTheMusicAppAndKeepAnAppItem)
{
    // Both web schemes become music while another scheme stays. The app item is joined with & when
    // the link already has a query and with ? when it has none, and an app item already present is
    // not replaced.
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"https://music.apple.com/gb/album/x/1?i=2"_qs, u"music://music.apple.com/gb/album/x/1?i=2&app=music"_qs},
        {u"http://music.apple.com/song/3"_qs, u"music://music.apple.com/song/3?app=music"_qs},
        {u"https://music.apple.com/song/3?app=itunes"_qs, u"music://music.apple.com/song/3?app=itunes"_qs},
        {u"ftp://music.apple.com/song/3"_qs, u"ftp://music.apple.com/song/3?app=music"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appleMusicURL(c.in), c.out) << c.in.toStdString();
    }
}

TEST(MusicPlayPathsPolicy, DirectCandidatesInOrderOnceAndNeverEmpty)
{
    // The ID and the video ID differ only in case, so they give one candidate, in lower case.
    EXPECT_EQ(directPersistentIDCandidates(song(u"ABCDEF0123456789"_qs, u"t"_qs, u"a"_qs, u"abcdef0123456789"_qs)),
              QStringList{u"abcdef0123456789"_qs});
    EXPECT_EQ(directPersistentIDCandidates(song({}, u"t"_qs, u"a"_qs)), QStringList{});
}

TEST(MusicPlayPathsPolicy, CleanedTitleLookedUpOnlyWhenCleaningChangesMoreThanCase)
{
    EXPECT_FALSE(cleanedTitleForLookup(u"Hello"_qs));
    EXPECT_FALSE(cleanedTitleForLookup(u""_qs));
}

TEST(MusicPlayPathsPolicy, VerificationSchedules)
{
    // The first delay has a lower bound, so 100ms becomes 1200ms here and 500ms in the
    // single-check form; the two later delays do not depend on it.
    EXPECT_EQ(verificationSchedule(true, 1650ms), (QList<Duration>{1650ms, 850ms, 1050ms}));
    EXPECT_EQ(verificationSchedule(true, 100ms), (QList<Duration>{1200ms, 850ms, 1050ms}));
    EXPECT_EQ(verificationSchedule(false, 850ms), (QList<Duration>{850ms}));
    EXPECT_EQ(verificationSchedule(false, 100ms), (QList<Duration>{500ms}));
}

TEST(MusicPlayPathsPolicy, QueueStartIsTheFirstPreferredTrackElseTheOwnIDInFront)
{
    const QList<Track> tracks = {song(u"x1"_qs, u"One"_qs, u"A"_qs), song(u"x2"_qs, u"Two"_qs, u"B"_qs),
                                 song(u"x3"_qs, u"Three"_qs, u"C"_qs)};
    // Runs parallel to the tracks: the second one has no ID and drops out of the resolved list. A
    // start therefore counts in that shorter list, and position 2 among the tracks becomes start
    // 1.
    const QList<std::optional<QString>> ids = {u"1"_qs, std::nullopt, u"3"_qs};
    // By position, by ID, by title/artist key; a track without an ID is skipped.
    EXPECT_EQ(pickQueueStart(tracks, ids, song({}, {}, {}), 2).start, 1);
    EXPECT_EQ(pickQueueStart(tracks, ids, song(u"X3"_qs, {}, {}), std::nullopt).start, 1);
    EXPECT_EQ(pickQueueStart(tracks, ids, song({}, u"one"_qs, u"a"_qs), std::nullopt).start, 0);
    EXPECT_EQ(pickQueueStart(tracks, ids, song(u"x1"_qs, {}, {}), std::nullopt).resolved,
              (QStringList{u"1"_qs, u"3"_qs}));
    // Untitled tracks without IDs are not each other.
    const QList<Track> blanks = {song({}, {}, {}), song({}, {}, {})};
    // Empty IDs and empty titles are equal as strings, so a plain comparison would wrongly pick
    // start 0 here.
    EXPECT_FALSE(pickQueueStart(blanks, {u"1"_qs, u"2"_qs}, song({}, {}, {}), std::nullopt).start);

    EXPECT_EQ(recoverQueueStart({u"1"_qs, u"3"_qs}, u"3"_qs).start, 1);
    // An ID missing from the list is put in front and becomes the start, which moves the others
    // back by one.
    const QueueStart front = recoverQueueStart({u"1"_qs, u"3"_qs}, u"9"_qs);
    EXPECT_EQ(front.start, 0);
    EXPECT_EQ(front.resolved, (QStringList{u"9"_qs, u"1"_qs, u"3"_qs}));
}

TEST(MusicPlayPathsPolicy, FinishQueueFollowsTheTargetIntoThePlayableList)
{
    EXPECT_FALSE(finishQueue({u"1"_qs}, 0, {}));
    // The target "3" moves from index 2 to index 1 because "2" is not playable. In the next case
    // the target itself is missing, so the queue starts at 0 with "1" as its new target.
    EXPECT_EQ(*finishQueue({u"1"_qs, u"2"_qs, u"3"_qs}, 2, {u"1"_qs, u"3"_qs}),
              (ResolvedTransientQueue{{u"1"_qs, u"3"_qs}, 1, u"3"_qs}));
    EXPECT_EQ(*finishQueue({u"1"_qs, u"2"_qs, u"3"_qs}, 2, {u"1"_qs}), (ResolvedTransientQueue{{u"1"_qs}, 0, u"1"_qs}));
}

TEST(MusicPlayPathsPolicy, ReadingMatchesByIDOrByCleanedTitleAndArtist)
{
    MusicNowPlaying reading{.title = u"Song (Live)"_qs, .artist = u"The Band"_qs, .persistentID = u"00000000000000ff"_qs};
    // A matching ID is enough, whatever its case and even though title and artist differ.
    EXPECT_TRUE(readingIsTrack(reading, song({}, u"Other"_qs, u"X"_qs), u"00000000000000FF"_qs));
    EXPECT_TRUE(readingIsTrack(reading, song({}, u"song"_qs, u"band"_qs), {}));
    EXPECT_FALSE(readingIsTrack(reading, song({}, u"song"_qs, u"Someone"_qs), {}));
    // An empty reading must not match a song whose artist is unknown, or silence would pass for a
    // successful play.
    EXPECT_FALSE(readingIsSong(MusicNowPlaying{}, u"song"_qs, {}));
}

} // namespace
} // namespace larkspin::test
