/*
 * Asks the drivers that the coordinator fixture builds for their poll interval, play log key, log
 * column and lyrics context, and compares the answers with tables of expected values. Each test
 * starts the coordinator on local files and then fetches the driver of the source in question, so
 * a source need not be the active one to be asked. The lyrics tests also set the current track of
 * the fake in-app stores, because that identifier can end up in the context beside the fields of
 * the shown state.
 */
#include "core/Normalizer.h"
#include "tests/nowplaying/PlayingDisplay.h"
#include "nowplaying/PollIntervalPolicy.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QString>

#include <optional>

namespace larkspin::test {
namespace {

std::string text(const std::optional<QString>& s)
{
    return s ? s->toStdString() : std::string("<none>");
}

// What every source's driver answers the coordinator, the play log and the
// lyrics engine, asked of the drivers the coordinator really gets.
class SourceDriverAnswers : public CoordinatorFixture {
protected:
    void SetUp() override { start(PlaybackSource::localFiles); }

    // The lyrics context of a display, with the in-app stores' current
    // track set to `activeTrackId`.
    std::optional<LyricsTrackContext> contextFor(PlaybackSource source, const PlayerState& shown,
                                                 const std::optional<QString>& activeTrackId = std::nullopt)
    {
        // Both stores get the same identifier, so a driver that wrongly read the stores would show
        // it even when another source is asked.
        subsonic.trackId = activeTrackId;
        localFiles.trackId = activeTrackId;
        return driverOf(source).lyricsContext(shown, manual.nowMs());
    }
};

TEST_F(SourceDriverAnswers, PollIntervalsFollowEachSourcesRow)
{
    struct Case {
        PlaybackSource source;
        const char* state;
        bool lyrics;
        bool musicSyncing;
        double seconds;
    };
    // The interval depends on source, state text, lyrics and sync together. For YouTube, playing
    // with lyrics gives 1.0 s, but the same state without lyrics gives 2.5 s. For Music, a running
    // sync gives 0.55 s both when paused and when idle with lyrics, so there it takes precedence
    // over the slower intervals.
    const Case cases[] = {
        {PlaybackSource::youtube, "playing", true, false, 1.0},
        {PlaybackSource::youtube, "paused", true, false, 2.5},
        {PlaybackSource::youtube, "playing", false, false, 2.5},
        {PlaybackSource::spotify, "playing", true, false, 1.0},
        {PlaybackSource::spotify, "paused", true, false, 4.5},
        {PlaybackSource::spotify, "playing", false, false, 2.5},
        {PlaybackSource::music, "playing", true, false, 1.0},
        {PlaybackSource::music, "paused", false, true, 0.55},
        {PlaybackSource::music, "idle", true, true, 0.55},
        {PlaybackSource::music, "paused", false, false, 2.0},
        {PlaybackSource::music, "stopped", false, false, 2.5},
        {PlaybackSource::subsonic, "playing", true, false, 2.5},
        {PlaybackSource::subsonic, "paused", false, false, 4.5},
        {PlaybackSource::localFiles, "stopped", false, false, 12.0},
        {PlaybackSource::localFiles, "idle", false, false, 12.0},
        // The texts are compared exactly.
        {PlaybackSource::localFiles, "Playing", false, false, 12.0},
    };
    for (const Case& c : cases) {
        PlayerState state;
        state.state = QString::fromLatin1(c.state);
        // The driver supplies only its row of numbers; the shared policy function picks the
        // interval from that row, so a failure here can come from either side.
        const PollIntervalPolicy::PollRow row = driverOf(c.source).pollRow();
        EXPECT_DOUBLE_EQ(PollIntervalPolicy::interval(row, state, c.lyrics, c.musicSyncing), c.seconds)
            << toString(c.source).toStdString() << " " << c.state << " lyrics=" << c.lyrics;
    }
}

TEST_F(SourceDriverAnswers, PlayLogKeysFollowEachSourcesRule)
{
    // Builds the expected key from a prefix and the hash of already normalized text, artist first:
    // "a|song" stands for the artist "A" and the title " Song ". The tables therefore show the
    // normalized form, while the hash itself comes from the production function.
    const auto hashed = [](const char* prefix, const char* text) {
        return QString::fromUtf8(prefix) + Normalizer::stableHash(QString::fromUtf8(text));
    };
    // Leaves the other fields of the state at their defaults, so a key can come only from the
    // title, the artist and the three address fields given here.
    const auto state = [](const char* track, const char* artist, const char* url, const char* refreshURL,
                          std::optional<QString> tabURL = std::nullopt) {
        PlayerState s;
        s.track = QString::fromUtf8(track);
        s.artist = QString::fromUtf8(artist);
        s.url = QString::fromUtf8(url);
        s.refreshURL = QString::fromUtf8(refreshURL);
        s.ytTabURL = std::move(tabURL);
        return s;
    };
    struct Case {
        const char* name;
        PlayerState state;
        PlaybackSource source;
        std::optional<QString> key;
    };
    // The YouTube rows show the order of precedence. A video address wins over the stored key
    // "yt:other", the tab address serves when the main one is empty, then a stored "yt:" key is
    // trimmed and lowercased, so " yt:AbC " becomes "yt:abc". A stored "ytmeta:" value is not
    // reused: the hash is computed afresh from artist and title. With a blank title and no address
    // there is no key at all.
    const Case cases[] = {
        {"youtube by url", state("Song", "A", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "yt:other"),
         PlaybackSource::youtube, u"yt:dqw4w9wgxcq"_qs},
        {"youtube by tab url", state("Song", "A", "", "", u"https://youtu.be/dQw4w9WgXcQ"_qs), PlaybackSource::youtube,
         u"yt:dqw4w9wgxcq"_qs},
        {"youtube by stored key", state("Song", "A", "", " yt:AbC "), PlaybackSource::youtube, u"yt:abc"_qs},
        {"youtube by metadata", state(" Song ", " A ", "", "ytmeta:zzz"), PlaybackSource::youtube,
         hashed("ytmeta:", "a|song")},
        {"youtube with nothing", state("  ", "A", "", ""), PlaybackSource::youtube, std::nullopt},
        // A site name for a title is no song, whatever the address says...
        {"youtube generic title", state(" YouTube Music ", "A", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", ""),
         PlaybackSource::youtube, std::nullopt},
        // ...but only on YouTube.
        {"music titled youtube", state("YouTube", "A", "", ""), PlaybackSource::music,
         hashed("musicmeta:", "a|youtube")},
        {"music by id", state("Song", "A", "music:ABCDEF0123456789", ""), PlaybackSource::music,
         u"music:abcdef0123456789"_qs},
        {"music by stored key", state("Song", "A", "", " music:XYZ "), PlaybackSource::music, u"music:xyz"_qs},
        {"music by metadata", state("Song", "A", "", ""), PlaybackSource::music, hashed("musicmeta:", "a|song")},
        {"subsonic by id", state("Song", "A", " Subsonic:ID-1 ", ""), PlaybackSource::subsonic, u"subsonic:id-1"_qs},
        {"subsonic legacy id", state("Song", "A", "navidrome:x", ""), PlaybackSource::subsonic, u"navidrome:x"_qs},
        {"subsonic by metadata", state("Song", "A", "https://host/x", ""), PlaybackSource::subsonic,
         hashed("subsonicmeta:", "a|song")},
        {"local by address", state("Song", "A", " localfile:/Music/X.flac ", ""), PlaybackSource::localFiles,
         u"localfile:/music/x.flac"_qs},
        // Local tags are taken raw: bracketed parts stay in the hash.
        {"local by raw title", state(" Song (Live) ", "A", "", ""), PlaybackSource::localFiles,
         hashed("localfilemeta:", "a|song (live)")},
        {"local with nothing", state("", "A", "", ""), PlaybackSource::localFiles, std::nullopt},
        {"spotify never", state("Song", "A", "spotify:track:1", "yt:x"), PlaybackSource::spotify, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both sides go through text(), so a missing key and an unexpected one are both readable
        // in the failure output, next to the name of the case.
        EXPECT_EQ(text(driverOf(c.source).playLogKey(c.state)), text(c.key)) << c.name;
    }
    const SourceDriver& local = driverOf(PlaybackSource::localFiles);
    // The hash row above fixes one value; this check states the consequence, that a live version
    // and the plain song are logged as two different songs.
    EXPECT_NE(local.playLogKey(state("Song (Live)", "A", "", "")), local.playLogKey(state("Song", "A", "", "")));
}

TEST_F(SourceDriverAnswers, EachSourceLogsUnderItsOwnColumn)
{
    // The play log's source column, which the per-source scrobble switches
    // and the history read back.
    const std::pair<PlaybackSource, const char*> cases[] = {
        {PlaybackSource::youtube, "youtube"},   {PlaybackSource::music, "music"},
        {PlaybackSource::subsonic, "subsonic"}, {PlaybackSource::spotify, "spotify"},
        {PlaybackSource::localFiles, "local_files"},
    };
    // The column text is part of stored data, so changing one would separate new entries from
    // those already written. Note the underscore in "local_files".
    for (const auto& [source, column] : cases) {
        EXPECT_EQ(rawValue(driverOf(source).playLogSource()).toStdString(), column) << toString(source).toStdString();
    }
}

TEST_F(SourceDriverAnswers, LyricsOfTheOtherSourcesTakeTheDisplay)
{
    // The padding and the zero duration are deliberate: the context must come back with trimmed
    // texts, and a duration of 0 must turn into no duration, not a song of zero length.
    PlayerState music = playingDisplay(u" Song "_qs, u" Artist "_qs, u"music:abcdef0123456789"_qs, 0);
    // An album of blanks only counts as missing, so it must not reach the lookup as a search term.
    music.album = u"   "_qs;
    // The helper returns a playing state; this override makes the context report that the song is
    // not playing.
    music.state = u"paused"_qs;
    const auto context = contextFor(PlaybackSource::music, music);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->source, LyricsSource::appleMusic);
    EXPECT_EQ(context->title, u"Song"_qs);
    EXPECT_EQ(context->rawTitle, u"Song"_qs);
    EXPECT_EQ(text(context->artist), "Artist");
    // The "music:" address is an identifier, not a web address, so the context leaves its url
    // empty instead of passing it on.
    EXPECT_EQ(context->url, QString());
    EXPECT_EQ(context->videoID, std::nullopt);
    EXPECT_EQ(context->duration, std::nullopt);
    EXPECT_EQ(context->album, std::nullopt);
    EXPECT_FALSE(context->isPlaying);

    PlayerState local = playingDisplay(u"Song"_qs, {}, {}, 181);
    local.album = u"Album"_qs;
    // The shown state has no address here, so the track identifier can come only from the store,
    // as "track-7".
    const auto localContext = contextFor(PlaybackSource::localFiles, local, u"track-7"_qs);
    ASSERT_TRUE(localContext);
    EXPECT_EQ(localContext->source, LyricsSource::localFiles);
    EXPECT_EQ(text(localContext->videoID), "track-7");
    // An empty artist becomes a missing one, which tells the lookup that nothing is known about
    // it.
    EXPECT_EQ(localContext->artist, std::nullopt);
    EXPECT_EQ(text(localContext->album), "Album");
    EXPECT_EQ(localContext->duration, 181.0);
    EXPECT_TRUE(localContext->isPlaying);

    // The same display is asked of another driver: the source and the identifier change to that
    // driver's own, though the shown fields are identical.
    const auto subsonicContext = contextFor(PlaybackSource::subsonic, local, u"so-1"_qs);
    ASSERT_TRUE(subsonicContext);
    EXPECT_EQ(subsonicContext->source, LyricsSource::subsonic);
    EXPECT_EQ(text(subsonicContext->videoID), "so-1");
    // Only the two stores' sources carry a track identifier.
    const auto spotify = contextFor(PlaybackSource::spotify, local, u"so-1"_qs);
    ASSERT_TRUE(spotify);
    EXPECT_EQ(spotify->videoID, std::nullopt);
}

// The stores name their next track as soon as they move on; the shown state
// follows a publish later. Until it does, the lyrics stay with the song shown,
// whose title and position the context carries.
TEST_F(SourceDriverAnswers, InAppLyricsFollowTheShownSongNotTheStoresNextOne)
{
    struct Case {
        PlaybackSource source;
        const char* address;
        std::optional<QString> storeTrack;
        const char* expectedTrack;
    };
    // In the first two rows the shown song is A and the store is already on B. The identifier is
    // cut out of the shown address, so "localfile:/Music/A.flac" gives "/Music/A.flac", with its
    // letter case kept, unlike the lowercased play log key.
    const Case cases[] = {
        {PlaybackSource::localFiles, "localfile:/Music/A.flac", u"/Music/B.flac"_qs, "/Music/A.flac"},
        {PlaybackSource::subsonic, "subsonic:song-a", u"song-b"_qs, "song-a"},
        // A shown state that names no track of the store leaves the store's.
        {PlaybackSource::localFiles, "", u"/Music/B.flac"_qs, "/Music/B.flac"},
    };
    for (const Case& c : cases) {
        const PlayerState shown = playingDisplay(u"Song A"_qs, u"Artist"_qs, QString::fromUtf8(c.address), 45);
        const auto context = contextFor(c.source, shown, c.storeTrack);
        ASSERT_TRUE(context) << c.address;
        EXPECT_EQ(text(context->videoID), c.expectedTrack) << c.address;
    }
}

TEST_F(SourceDriverAnswers, LyricsHaveNothingToLookUpWithoutARealTitle)
{
    // The placeholder title is recognised despite the spaces around it. In the next check a blank
    // title yields no context although an artist and a duration are present, so neither can stand
    // in for the title.
    EXPECT_FALSE(contextFor(PlaybackSource::spotify, playingDisplay(u" Playing on Spotify "_qs, {}, {}, 0)));
    EXPECT_FALSE(contextFor(PlaybackSource::music, playingDisplay(u"  "_qs, u"Artist"_qs, {}, 200)));
}

} // namespace
} // namespace larkspin::test
