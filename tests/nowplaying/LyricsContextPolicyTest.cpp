#include "nowplaying/LyricsContextPolicy.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

constexpr qint64 kNow = 1'700'000'000'000;
const QString kWatch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs;
const QString kOtherWatch = u"https://www.youtube.com/watch?v=abcdefghijk"_qs;

std::string str(const std::optional<QString>& s)
{
    return s ? s->toStdString() : std::string("<none>");
}

std::optional<LyricsTrackContext> contextFor(PlaybackSource source, const PlayerState& display,
                                             const std::optional<YouTubeTabState>& tab = std::nullopt,
                                             const std::optional<QString>& activeTrackId = std::nullopt)
{
    return LyricsContextPolicy::lyricsTrackContext(source, display, activeTrackId, tab, kNow,
                                                   YouTubeURLPolicy::kMusicHost);
}

PlayerState display(const QString& track, const QString& artist, const QString& url, double duration)
{
    PlayerState state;
    state.track = track;
    state.artist = artist;
    state.url = url;
    state.duration = duration;
    state.state = u"playing"_qs;
    return state;
}

YouTubeTabState tab(const QString& url, qint64 ageMs)
{
    YouTubeTabState state;
    state.url = url;
    state.title = u"  Artist - Tab Song (Official Video) - YouTube "_qs;
    state.channel = u" Artist - Topic "_qs;
    state.duration = 245;
    state.updatedAtMs = kNow - ageMs;
    return state;
}

TEST(LyricsContext, OtherSourcesTakeTheDisplay)
{
    PlayerState music = display(u" Song "_qs, u" Artist "_qs, u"music:abcdef0123456789"_qs, 0);
    music.album = u"   "_qs;
    music.state = u"paused"_qs;
    const auto context = contextFor(PlaybackSource::music, music);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->source, LyricsSource::appleMusic);
    EXPECT_EQ(context->title, u"Song"_qs);
    EXPECT_EQ(context->rawTitle, u"Song"_qs);
    EXPECT_EQ(str(context->artist), "Artist");
    EXPECT_EQ(context->url, QString());
    EXPECT_EQ(context->videoID, std::nullopt);
    EXPECT_EQ(context->duration, std::nullopt);
    EXPECT_EQ(context->album, std::nullopt);
    EXPECT_FALSE(context->isPlaying);

    PlayerState local = display(u"Song"_qs, {}, {}, 181);
    local.album = u"Album"_qs;
    const auto localContext = contextFor(PlaybackSource::localFiles, local, std::nullopt, u"track-7"_qs);
    ASSERT_TRUE(localContext);
    EXPECT_EQ(localContext->source, LyricsSource::localFiles);
    EXPECT_EQ(str(localContext->videoID), "track-7");
    EXPECT_EQ(localContext->artist, std::nullopt);
    EXPECT_EQ(str(localContext->album), "Album");
    EXPECT_EQ(localContext->duration, 181.0);
    EXPECT_TRUE(localContext->isPlaying);

    const auto subsonic = contextFor(PlaybackSource::subsonic, local, std::nullopt, u"so-1"_qs);
    ASSERT_TRUE(subsonic);
    EXPECT_EQ(subsonic->source, LyricsSource::subsonic);
    EXPECT_EQ(str(subsonic->videoID), "so-1");
    // Only the two stores' sources carry a track identifier.
    const auto spotify = contextFor(PlaybackSource::spotify, local, std::nullopt, u"so-1"_qs);
    ASSERT_TRUE(spotify);
    EXPECT_EQ(spotify->videoID, std::nullopt);
}

TEST(LyricsContext, NothingToLookUp)
{
    EXPECT_FALSE(contextFor(PlaybackSource::spotify, display(u" Playing on Spotify "_qs, {}, {}, 0)));
    EXPECT_FALSE(contextFor(PlaybackSource::music, display(u"  "_qs, u"Artist"_qs, {}, 200)));
    EXPECT_FALSE(contextFor(PlaybackSource::youtube, display({}, {}, {}, 0)));
    // The tab has a title, but a report 15 s old is not fresh enough to match.
    EXPECT_FALSE(contextFor(PlaybackSource::youtube, display({}, {}, {}, 0), tab(kWatch, 15000)));
    // A report from the future is not fresh either.
    EXPECT_FALSE(contextFor(PlaybackSource::youtube, display({}, {}, {}, 0), tab(kWatch, -1)));
    // Nor is one whose address is not YouTube's.
    EXPECT_FALSE(contextFor(PlaybackSource::youtube, display({}, {}, {}, 0),
                            tab(u"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ"_qs, 100)));
}

TEST(LyricsContext, YouTubeDisplayWinsOverATabOnAnotherVideo)
{
    const auto context = contextFor(PlaybackSource::youtube, display(u"Display Song"_qs, u"Display Artist"_qs, kWatch, 0),
                                    tab(kOtherWatch, 100));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->source, LyricsSource::youtube);
    EXPECT_EQ(context->title, u"Display Song"_qs);
    EXPECT_EQ(context->rawTitle, u"Display Song"_qs);
    EXPECT_EQ(str(context->artist), "Display Artist");
    EXPECT_EQ(context->url, kWatch);
    EXPECT_EQ(str(context->videoID), "dQw4w9WgXcQ");
    EXPECT_EQ(context->duration, std::nullopt); // the other tab's length is not taken
    EXPECT_EQ(context->album, std::nullopt);
}

TEST(LyricsContext, YouTubeEmptyDisplayTakesAFreshTab)
{
    const auto context = contextFor(PlaybackSource::youtube, display({}, {}, {}, 0), tab(kWatch, 10000));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, kWatch);
    EXPECT_EQ(str(context->videoID), "dQw4w9WgXcQ");
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs);
    EXPECT_FALSE(context->title.isEmpty());
    EXPECT_FALSE(context->title.contains(u"YouTube"_qs));
    EXPECT_EQ(str(context->artist), "Artist");
    EXPECT_EQ(context->duration, 245.0);
}

TEST(LyricsContext, YouTubeMatchingTabFillsWhatTheDisplayLacks)
{
    // The display knows the video; the tab on the same video gives its title and length.
    auto context = contextFor(PlaybackSource::youtube, display(u"Song"_qs, {}, kWatch, 0), tab(kWatch, 60000));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->title, u"Song"_qs);
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs);
    EXPECT_TRUE(context->artist);
    EXPECT_EQ(context->duration, 245.0);

    // A display address without an ID matches a tab on the same address and
    // takes the tab's ID; a stated empty ID is believed over the address.
    const QString home = u"https://www.youtube.com/"_qs;
    YouTubeTabState sameAddress = tab(home, 60000);
    sameAddress.videoID = u" abcdefghijk "_qs;
    context = contextFor(PlaybackSource::youtube, display(u"Song"_qs, {}, home, 0), sameAddress);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, home);
    EXPECT_EQ(str(context->videoID), "abcdefghijk");

    YouTubeTabState emptyID = tab(kWatch, 100);
    emptyID.videoID = QString();
    context = contextFor(PlaybackSource::youtube, display(u"Song"_qs, {}, kWatch, 0), emptyID);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, kWatch);
    EXPECT_EQ(str(context->videoID), "dQw4w9WgXcQ");
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs); // same address still matches

    context = contextFor(PlaybackSource::youtube, display(u"Song"_qs, {}, home, 0), tab(kWatch, 100));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, home);
    EXPECT_EQ(context->videoID, std::nullopt);
    EXPECT_EQ(context->rawTitle, u"Song"_qs);
}

TEST(LyricsContext, YouTubeMusicHostSelectsItsSource)
{
    struct Case {
        const char* url;
        LyricsSource source;
    };
    const Case cases[] = {
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtubeMusic},
        {"https://MUSIC.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtubeMusic},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtube},
        {"https://music.youtube.com.evil.example/watch?v=dQw4w9WgXcQ", LyricsSource::youtube},
        {"not an address", LyricsSource::youtube},
    };
    for (const Case& c : cases) {
        const auto context =
            contextFor(PlaybackSource::youtube, display(u"Song"_qs, {}, QString::fromUtf8(c.url), 200));
        ASSERT_TRUE(context) << c.url;
        EXPECT_EQ(context->source, c.source) << c.url;
    }
}

} // namespace
} // namespace larkspin
