#include "core/Normalizer.h"
#include "ui/panel/FavoriteHeart.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(FavoriteHeartPolicyTest, EachSourceNamesThePlayingSongByItsOwnReference)
{
    Track local;
    local.id = QStringLiteral(" abc/song.flac ");
    Track subsonic;
    subsonic.id = QStringLiteral("42");
    const auto in = [&](PlaybackSource source, const QString& url, const QString& title = QStringLiteral("Song")) {
        HeartInputs i;
        i.source = source;
        i.state.url = url;
        i.state.track = title;
        i.state.artist = QStringLiteral("Band");
        i.localCurrent = local;
        i.subsonicCurrent = subsonic;
        return i;
    };
    struct Case {
        const char* name;
        HeartInputs inputs;
        std::optional<QString> expected;
    } cases[] = {
        {"a video", in(PlaybackSource::youtube, "https://www.youtube.com/watch?v=dQw4w9WgXcQ"), QString("dQw4w9WgXcQ")},
        {"a video without an ID", in(PlaybackSource::youtube, ""), std::nullopt},
        {"a Music track", in(PlaybackSource::music, "music:00AABBCCDDEEFF11"), QString("music:00aabbccddeeff11")},
        {"a Music song by title", in(PlaybackSource::music, ""), "music:" + Normalizer::stableHash(u"song|band")},
        {"nothing in Music", in(PlaybackSource::music, "", ""), std::nullopt},
        {"a Spotify track", in(PlaybackSource::spotify, " spotify:track:4uLU6hMCjMI75M1A2tKUQC"),
         QString("spotify:track:4uLU6hMCjMI75M1A2tKUQC")},
        {"a Spotify album", in(PlaybackSource::spotify, "spotify:album:4uLU6hMCjMI75M1A2tKUQC"), std::nullopt},
        {"a local file", in(PlaybackSource::localFiles, "localfile:x"), QString("localfile:abc/song.flac")},
        {"a Subsonic song", in(PlaybackSource::subsonic, ""), QString("subsonic:42")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FavoriteHeartPolicy::favoriteVideoID(c.inputs), c.expected);
    }
    HeartInputs nothingPlays = in(PlaybackSource::localFiles, "");
    nothingPlays.localCurrent.reset();
    EXPECT_EQ(FavoriteHeartPolicy::favoriteVideoID(nothingPlays), std::nullopt);

    EXPECT_EQ(FavoriteHeartPolicy::help(true, false, false), "Add to Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(true, true, false), "Remove from Favourites");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, true), "Song details are still loading. One moment");
    EXPECT_EQ(FavoriteHeartPolicy::help(false, false, false), "Play a song to add it to Favourites");
}

} // namespace
} // namespace larkspin
