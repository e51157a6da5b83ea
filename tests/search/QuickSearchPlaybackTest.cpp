/*
 * Checks what happens when a quick search result is chosen: the whole result list and the chosen
 * index go to the player, which passes them to the store of that source. The recording fakes keep
 * the requests in order, and the player's log lines are gathered beside them. An empty return
 * means that there is nothing to tell the user, while a text is the reason playback was refused.
 * The last test checks on its own how the YouTube address of a track is chosen and encoded.
 */
#include "search/QuickSearchPlayback.h"

#include "core/async/ManualClock.h"
#include "tests/search/QuickSearchFakes.h"

#include <QCoroTask>
#include <QStringList>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::ids;
using test::RecordingTargets;

// Title and artist come from the id, so each recorded field shows which track it belongs to.
// Artwork stays empty, which is why the plain Spotify line ends in a bare separator.
Track playbackTrack(const QString& id, const QString& videoID = {})
{
    Track track;
    track.id = id;
    track.title = id + QStringLiteral(" title");
    track.artist = id + QStringLiteral(" artist");
    track.videoID = videoID;
    return track;
}

class QuickSearchPlaybackTest : public ::testing::Test {
protected:
    // Log lines are stored as "category: message", the form the tests compare. The callback
    // captures the fixture, so the player must not outlive it.
    QuickSearchPlayback playback(bool withMusic = true)
    {
        return QuickSearchPlayback(fakes.targets(withMusic), clock, [this](const QString& message, const QString& category) {
            fakes.logs << category + QStringLiteral(": ") + message;
        });
    }
    std::optional<QString> run(int index, const QList<Track>& tracks, PlaybackSource source, bool withMusic = true)
    {
        // The temporary player lives to the end of this expression, so it outlasts the task that
        // waitFor blocks on. The fakes have no catalogue clock here, so nothing waits for the
        // manual clock to move.
        return QCoro::waitFor(playback(withMusic).play(index, tracks, source));
    }

    ManualClock clock;
    RecordingTargets fakes;
};

TEST_F(QuickSearchPlaybackTest, eachSourceHandsTheListToItsStoreAndLogsOneQueueLine)
{
    const QList<Track> tracks{playbackTrack(u"a"_qs, u"vidA"_qs), playbackTrack(u"b"_qs, u"vidB"_qs)};
    struct Case {
        PlaybackSource source;
        QStringList calls;
    };
    // Index 1 picks track b. The self-hosted and local stores take the whole queue in one call,
    // Spotify has its queue cleared and then gets a single track, and YouTube needs its list set
    // and activated before the address is played.
    const Case cases[] = {
        {PlaybackSource::subsonic, {u"subsonic.playQueue a,b @1 Search"_qs}},
        {PlaybackSource::localFiles, {u"local.playQueue a,b @1 Search"_qs}},
        {PlaybackSource::spotify,
         {u"spotifyQueue.clear quick-search"_qs, u"nowPlaying.spotify vidB|b title|b artist|"_qs}},
        {PlaybackSource::youtube,
         {u"custom mix-search Search a,b"_qs, u"youtube.activate mix-search b @1"_qs,
          u"nowPlaying.play https://www.youtube.com/watch?v=vidB focus=1"_qs}},
        {PlaybackSource::music,
         {u"custom mix-search Search a,b"_qs, u"music.play b in a,b @1"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.source).toStdString());
        // The fakes are shared by all the cases, so both records are emptied before each run.
        fakes.calls.clear();
        fakes.logs.clear();
        EXPECT_EQ(run(1, tracks, c.source), std::nullopt);
        EXPECT_EQ(fakes.calls, c.calls);
        // Reading with value gives an empty text when nothing was logged, so the check fails
        // instead of reading past the end.
        EXPECT_EQ(fakes.logs.value(0),
                  QStringLiteral("queue: queue track-set source=%1 reason=quick-search index=1 count=2")
                      .arg(toString(c.source)));
    }
    // The list is stamped in seconds while the clock counts milliseconds. The manual clock does
    // not move during the test, so the two can be compared exactly.
    EXPECT_EQ(fakes.lastFetchedAt, double(clock.nowMs()) / 1000.0);
}

TEST_F(QuickSearchPlaybackTest, anIndexOutsideTheListPlaysNothing)
{
    const QList<Track> tracks{playbackTrack(u"a"_qs), playbackTrack(u"b"_qs)};
    // Covers one below the start, the size itself, which is the first index past the end, and a
    // far larger one.
    for (int index : {-1, 2, 100}) {
        for (PlaybackSource source : allPlaybackSources())
            EXPECT_EQ(run(index, tracks, source), std::nullopt);
    }
    EXPECT_EQ(run(0, {}, PlaybackSource::youtube), std::nullopt);
    EXPECT_TRUE(fakes.calls.isEmpty());
    EXPECT_TRUE(fakes.logs.isEmpty());
}

TEST_F(QuickSearchPlaybackTest, aMixedMusicListPlaysLibraryRowsInTheAppAndCatalogueRowsInProcess)
{
    // The id prefix decides the route: music: rows are played by the app, amcat: and amlib: rows
    // through the catalogue.
    const QList<Track> tracks{playbackTrack(u"amcat:1"_qs), playbackTrack(u"music:aa"_qs),
                              playbackTrack(u"amlib:2"_qs), playbackTrack(u"music:bb"_qs)};

    // The app gets just its own rows, so the index is counted again: position 3 of four becomes
    // position 1 of music:aa and music:bb.
    EXPECT_EQ(run(3, tracks, PlaybackSource::music), std::nullopt);
    EXPECT_EQ(fakes.calls, (QStringList{u"custom mix-search Search music:aa,music:bb"_qs,
                                        u"music.play music:bb in music:aa,music:bb @1"_qs}));
    EXPECT_TRUE(fakes.logs.contains(u"music: music route=applescript play index=1 count=2 reason=quick-search"_qs));

    fakes.calls.clear();
    fakes.catalogueOutcome = AppleMusicSearchPolicy::PlayOutcome::subscriptionNeeded;
    const auto line = run(0, tracks, PlaybackSource::music);
    // The catalogue gets the full mixed list, unlike the app, and is given the chosen track rather
    // than an index.
    EXPECT_EQ(fakes.calls, QStringList{u"catalogue.playRow amcat:1 in amcat:1,music:aa,amlib:2,music:bb"_qs});
    // Stops the test when no refusal came back, because the lines below read the text.
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(u"Apple Music subscription needed"));
    EXPECT_EQ(fakes.logs.last(), u"queue: quick search: Apple Music playback refused: "_qs + *line);

    fakes.catalogueOutcome = AppleMusicSearchPolicy::PlayOutcome::played;
    EXPECT_EQ(run(2, tracks, PlaybackSource::music), std::nullopt);
}

TEST_F(QuickSearchPlaybackTest, musicWithoutAMusicAppRefusesInsteadOfClaimingToPlay)
{
    const QList<Track> tracks{playbackTrack(u"amcat:1"_qs), playbackTrack(u"music:aa"_qs)};
    // One row of each route, since both must be refused with the same line and neither may reach a
    // store.
    for (int index : {0, 1})
        EXPECT_EQ(run(index, tracks, PlaybackSource::music, false), QuickSearchPlayback::musicUnavailableLine());
    EXPECT_TRUE(fakes.calls.isEmpty());
}

TEST_F(QuickSearchPlaybackTest, spotifyRefusesWhenItCannotPlayAndFallsBackToTheThumbnail)
{
    Track track = playbackTrack(u"s"_qs, u"spotify:track:s"_qs);
    track.thumbnailURL = u"https://thumb"_qs;
    fakes.spotifyUnavailable = true;
    EXPECT_EQ(run(0, {track}, PlaybackSource::spotify), u"Spotify isn't ready for playback. Open Spotify."_qs);
    EXPECT_TRUE(fakes.calls.isEmpty());

    fakes.spotifyUnavailable = false;
    EXPECT_EQ(run(0, {track}, PlaybackSource::spotify), std::nullopt);
    EXPECT_EQ(fakes.calls.last(), u"nowPlaying.spotify spotify:track:s|s title|s artist|https://thumb"_qs);
    // With both pictures set the artwork is used; the thumbnail served above because the artwork
    // was empty.
    track.artworkURL = u"https://art"_qs;
    run(0, {track}, PlaybackSource::spotify);
    EXPECT_EQ(fakes.calls.last(), u"nowPlaying.spotify spotify:track:s|s title|s artist|https://art"_qs);
}

TEST(QuickSearchPlaybackAddress, youtubeURLPrefersTheVideoThenTheSourceAddressThenTheID)
{
    struct Case {
        QString id, videoID, sourceURL, expected;
    };
    // A video id is trimmed and comes first. One that is blank counts as absent, and the trimmed
    // source address is then used as it stands. With neither, the track id is used. Ids are
    // percent-encoded, so in "a&b=c#d" the & cannot begin another parameter and the # cannot cut
    // the address short.
    const Case cases[] = {
        {u"x"_qs, u" dQw4w9WgXcQ\n"_qs, u"https://other"_qs, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs},
        {u"x"_qs, u"  "_qs, u"  https://www.youtube.com/watch?v=abc&list=L \n"_qs,
         u"https://www.youtube.com/watch?v=abc&list=L"_qs},
        {u"yt id"_qs, {}, u" "_qs, u"https://www.youtube.com/watch?v=yt%20id"_qs},
        {u"x"_qs, u"a&b=c#d"_qs, {}, u"https://www.youtube.com/watch?v=a%26b%3Dc%23d"_qs},
    };
    for (const Case& c : cases) {
        Track track;
        track.id = c.id;
        track.videoID = c.videoID;
        track.sourceURL = c.sourceURL;
        EXPECT_EQ(QuickSearchPlayback::youtubeURL(track), c.expected) << c.id.toStdString();
    }
}

} // namespace
} // namespace larkspin
