#include "core/Normalizer.h"
#include "ui/panel/FavoriteHeart.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(FavoriteHeartPolicyTest, EachSourceNamesThePlayingSongByItsOwnReference)
{
    namespace P = FavoriteHeartPolicy;
    Track local;
    local.id = QStringLiteral(" abc/song.flac ");
    Track subsonic;
    subsonic.id = QStringLiteral("42");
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
        {"a video", P::videoReference(in("https://www.youtube.com/watch?v=dQw4w9WgXcQ")), QString("dQw4w9WgXcQ")},
        {"a video without an ID", P::videoReference(in("")), std::nullopt},
        {"a Music track", P::musicReference(in("music:00AABBCCDDEEFF11")), QString("music:00aabbccddeeff11")},
        {"a Music song by title", P::musicReference(in("")), "music:" + Normalizer::stableHash(u"song|band")},
        {"nothing in Music", P::musicReference(in("", "")), std::nullopt},
        {"a Spotify track", P::spotifyReference(in(" spotify:track:4uLU6hMCjMI75M1A2tKUQC")),
         QString("spotify:track:4uLU6hMCjMI75M1A2tKUQC")},
        {"a Spotify album", P::spotifyReference(in("spotify:album:4uLU6hMCjMI75M1A2tKUQC")), std::nullopt},
        {"a local file", P::trackReference(PlaybackSource::localFiles, local), QString("localfile:abc/song.flac")},
        {"a Subsonic song", P::trackReference(PlaybackSource::subsonic, subsonic), QString("subsonic:42")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reference, c.expected);
    }
    EXPECT_EQ(P::trackReference(PlaybackSource::localFiles, std::nullopt), std::nullopt);

    EXPECT_EQ(FavoriteHeartPolicy::help(true, false, false), "Add to Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(true, true, false), "Remove from Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, true), "Song details are still loading. One moment");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, false), "Play a song to add it to Favourites");
}

} // namespace
} // namespace larkspin
