/*
 * Pins down the reference a song is saved under for each playback source and the help text of the
 * heart in each state. The two reference tests build player states and tracks by hand, call the
 * policy while filling a table, then compare each answer with the expected one under the row's
 * name. An empty optional means there is no song that could be saved. The last test does the same
 * for the help text, from four flags.
 */
#include "core/Normalizer.h"
#include "ui/panel/FavoriteHeart.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(FavoriteHeartPolicyTest, EachSourceNamesThePlayingSongByItsOwnReference)
{
    namespace P = FavoriteHeartPolicy;
    // The id is padded with spaces on purpose: the expected reference is
    // "localfile:abc/song.flac", so trackReference has to trim before it adds the prefix. The
    // Subsonic id "42" just gets its own prefix.
    Track local;
    local.id = QStringLiteral(" abc/song.flac ");
    Track subsonic;
    subsonic.id = QStringLiteral("42");
    // Title and artist are filled by default, so an empty URL still leaves a Music song that can
    // be named by its title hash. Only the row that also passes an empty title expects nothing,
    // which shows that the artist "Band" alone is not enough.
    const auto in = [](const QString& url, const QString& title = QStringLiteral("Song")) {
        PlayerState state;
        state.url = url;
        state.track = title;
        state.artist = QStringLiteral("Band");
        return state;
    };
    struct Case {
        const char* name;
        std::optional<QString> reference;
        std::optional<QString> expected;
    } cases[] = {
        {"a video", P::videoReference(in("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), std::nullopt), QString("dQw4w9WgXcQ")},
        {"a video without an ID", P::videoReference(in(""), std::nullopt), std::nullopt},
        {"a Music track", P::musicReference(in("music:00AABBCCDDEEFF11"), std::nullopt), QString("music:00aabbccddeeff11")},
        {"a Music song by title", P::musicReference(in(""), std::nullopt), "music:" + Normalizer::stableHash(u"song|band")},
        {"nothing in Music", P::musicReference(in("", ""), std::nullopt), std::nullopt},
        {"a Spotify track", P::spotifyReference(in(" spotify:track:4uLU6hMCjMI75M1A2tKUQC")),
         QString("spotify:track:4uLU6hMCjMI75M1A2tKUQC")},
        {"a Spotify album", P::spotifyReference(in("spotify:album:4uLU6hMCjMI75M1A2tKUQC")), std::nullopt},
        {"a local file", P::trackReference(PlaybackSource::localFiles, local), QString("localfile:abc/song.flac")},
        {"a Subsonic song", P::trackReference(PlaybackSource::subsonic, subsonic), QString("subsonic:42")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optionals themselves keeps "no reference" apart from an empty string,
        // which would not equal std::nullopt.
        EXPECT_EQ(c.reference, c.expected);
    }
    EXPECT_EQ(P::trackReference(PlaybackSource::localFiles, std::nullopt), std::nullopt);

    // The flags are enabled, isFavorite, pending and syncsToSpotify, in that order. With the heart
    // disabled, pending alone decides between the loading text and the request to play a song.
    EXPECT_EQ(FavoriteHeartPolicy::help(true, false, false, false), "Add to Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(true, true, false, false), "Remove from Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, true, false), "Song details are still loading. One moment");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, false, false), "Play a song to add it to Favourites");
}

// The playlist item in play names the song where the display state cannot:
// a YouTube page without a video, a Music track whose favourite was saved
// under the item's own reference. Each case leaves the rules before it empty.
TEST(FavoriteHeartPolicyTest, ThePlaylistItemInPlayNamesTheSongBeforeTheDisplayGuesses)
{
    namespace P = FavoriteHeartPolicy;
    // Title and artist are the same for each row, so the title hash is available as a last resort
    // throughout. A row that expects something else therefore proves that an earlier rule won.
    const auto shown = [](const QString& url) {
        PlayerState state;
        state.url = url;
        state.track = QStringLiteral("Song");
        state.artist = QStringLiteral("Band");
        return state;
    };
    const auto item = [](const QString& id, const QString& videoID, const QString& sourceURL) {
        Track t;
        t.id = id;
        t.videoID = videoID;
        t.sourceURL = sourceURL;
        return std::optional<Track>(t);
    };
    // This video ID differs from the item's "aaaaaaaaaaa", so the result tells which of the two
    // was used.
    const QString page = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    const QString byTitle = "music:" + Normalizer::stableHash(u"song|band");
    // The Music rows fix an order: the item's sourceURL, its videoID, its id, then the display's
    // URL and last the title hash. The sourceURL row carries Music references in the other fields
    // too, so swapping the order breaks it. Spaces are trimmed from a Music reference, as "
    // music:3333 " shows, but kept in a YouTube video ID.
    struct Case {
        const char* name;
        std::optional<QString> reference;
        std::optional<QString> expected;
    } cases[] = {
        {"the page's video first", P::videoReference(shown(page), item("i", "aaaaaaaaaaa", "")), QString("dQw4w9WgXcQ")},
        {"the item's video, untrimmed", P::videoReference(shown(""), item("i", " aaaaaaaaaaa", "")),
         QString(" aaaaaaaaaaa")},
        {"an item without a video", P::videoReference(shown(""), item("i", "", "")), std::nullopt},
        {"the item's Music link", P::musicReference(shown("music:1111111111111111"),
                                                    item("music:2222222222222222", "music:3333333333333333",
                                                         "music:00AABBCCDDEEFF11")),
         QString("music:00aabbccddeeff11")},
        {"the item's video as a Music reference",
         P::musicReference(shown("music:1111111111111111"), item("music:2222", " music:3333 ", "")),
         QString("music:3333")},
        {"the item's id as a Music reference",
         P::musicReference(shown("music:1111111111111111"), item(" music:2222 ", "abc", "https://x.test/a")),
         QString("music:2222")},
        {"an item of no Music reference leaves the display's",
         P::musicReference(shown("music:1111111111111111"), item("abc", "def", "")),
         QString("music:1111111111111111")},
        {"nor the song's", P::musicReference(shown(""), item("abc", "def", "")), byTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reference, c.expected);
    }
}

TEST(FavoriteHeartPolicyTest, TheHelpSaysWhereTheClickWrites)
{
    // The flags stand in the order of help's parameters, so a row reads like the call it makes.
    struct Case {
        bool enabled, isFavorite, pending, syncsToSpotify;
        const char* help;
    } cases[] = {
        {true, false, false, false, "Add to Favourites"},
        {true, true, false, false, "Remove from Favourites"},
        {true, false, false, true, "Add to your Spotify Liked Songs"},
        {true, true, false, true, "Remove from your Spotify Liked Songs"},
        {false, false, true, false, "Song details are still loading. One moment"},
        {false, true, false, true, "Play a song to add it to Favourites"},
    };
    // The last row is a favourite that syncs to Spotify, yet it expects the request to play a
    // song: being disabled outranks both of those flags.
    for (const Case& c : cases) {
        EXPECT_EQ(FavoriteHeartPolicy::help(c.enabled, c.isFavorite, c.pending, c.syncsToSpotify),
                  QString::fromLatin1(c.help));
    }
}

} // namespace
} // namespace larkspin
