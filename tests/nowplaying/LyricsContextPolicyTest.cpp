/*
 * Checks how the display's song and a browser tab's report are combined into the track whose
 * lyrics are looked up. Each test builds a display and, where needed, a tab of a chosen age, sends
 * both through contextFor and inspects the result. Together they fix the order of trust: the
 * display's own details come first, a tab on the same video fills gaps, and a tab alone counts
 * only while its report is fresh.
 */
#include "nowplaying/LyricsContextPolicy.h"
#include "tests/nowplaying/PlayingDisplay.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

// A fixed present makes the ages exact, so no result depends on when the test runs.
constexpr qint64 kNow = 1'700'000'000'000;
const QString kWatch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs;
const QString kOtherWatch = u"https://www.youtube.com/watch?v=abcdefghijk"_qs;

std::string str(const std::optional<QString>& s)
{
    return s ? s->toStdString() : std::string("<none>");
}

std::optional<LyricsTrackContext> contextFor(const PlayerState& display,
                                             const std::optional<YouTubeTabState>& tab = std::nullopt)
{
    return LyricsContextPolicy::youtubeContext(display, tab, kNow, YouTubeURLPolicy::kMusicHost);
}

using test::playingDisplay;

// The title and channel carry stray spaces and site wording on purpose, to show what gets cleaned.
// A negative age puts the report in the future: -1 gives kNow + 1.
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

TEST(LyricsContext, NothingToLookUp)
{
    EXPECT_FALSE(contextFor(playingDisplay({}, {}, {}, 0)));
    // The tab has a title, but a report 15 s old is not fresh enough to match.
    EXPECT_FALSE(contextFor(playingDisplay({}, {}, {}, 0), tab(kWatch, 15000)));
    // A report from the future is not fresh either.
    EXPECT_FALSE(contextFor(playingDisplay({}, {}, {}, 0), tab(kWatch, -1)));
    // Nor is one whose address is not YouTube's.
    EXPECT_FALSE(contextFor(playingDisplay({}, {}, {}, 0),
                            tab(u"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ"_qs, 100)));
}

TEST(LyricsContext, YouTubeDisplayWinsOverATabOnAnotherVideo)
{
    const auto context = contextFor(playingDisplay(u"Display Song"_qs, u"Display Artist"_qs, kWatch, 0),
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
    // At 10 s the report still stands in for an empty display, while the test above refuses one of
    // 15 s, so the limit lies between the two.
    const auto context = contextFor(playingDisplay({}, {}, {}, 0), tab(kWatch, 10000));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, kWatch);
    EXPECT_EQ(str(context->videoID), "dQw4w9WgXcQ");
    // The raw title loses just its outer spaces; the site's name is removed from the cleaned title
    // only.
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs);
    EXPECT_FALSE(context->title.isEmpty());
    EXPECT_FALSE(context->title.contains(u"YouTube"_qs));
    EXPECT_EQ(str(context->artist), "Artist");
    EXPECT_EQ(context->duration, 245.0);
}

TEST(LyricsContext, YouTubeMatchingTabFillsWhatTheDisplayLacks)
{
    // The display knows the video; the tab on the same video gives its title and length.
    auto context = contextFor(playingDisplay(u"Song"_qs, {}, kWatch, 0), tab(kWatch, 60000));
    // This report is 60 s old, far past what an empty display accepts; being on the same video is
    // what makes it usable.
    ASSERT_TRUE(context);
    EXPECT_EQ(context->title, u"Song"_qs);
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs);
    // The display named no artist, so this one was derived from the tab.
    EXPECT_TRUE(context->artist);
    EXPECT_EQ(context->duration, 245.0);

    // A display address without an ID matches a tab on the same address and
    // takes the tab's ID; a stated empty ID is believed over the address.
    const QString home = u"https://www.youtube.com/"_qs;
    // The home address holds no video ID, so the match has to come from the equal addresses, and
    // the tab's stated ID is taken without its spaces.
    YouTubeTabState sameAddress = tab(home, 60000);
    sameAddress.videoID = u" abcdefghijk "_qs;
    context = contextFor(playingDisplay(u"Song"_qs, {}, home, 0), sameAddress);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, home);
    EXPECT_EQ(str(context->videoID), "abcdefghijk");

    // With an empty ID stated, the tab can match only by address. The ID in the result then comes
    // from the display's own address.
    YouTubeTabState emptyID = tab(kWatch, 100);
    emptyID.videoID = QString();
    context = contextFor(playingDisplay(u"Song"_qs, {}, kWatch, 0), emptyID);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->url, kWatch);
    EXPECT_EQ(str(context->videoID), "dQw4w9WgXcQ");
    EXPECT_EQ(context->rawTitle, u"Artist - Tab Song (Official Video) - YouTube"_qs); // same address still matches

    // Here the display has no ID and the addresses differ, so nothing is borrowed: the raw title
    // stays "Song" and the ID stays absent, although the tab is fresh.
    context = contextFor(playingDisplay(u"Song"_qs, {}, home, 0), tab(kWatch, 100));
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
    // The whole host must match, ignoring case. An address whose host merely begins with the music
    // host, or text that is no address, falls back to plain YouTube.
    const Case cases[] = {
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtubeMusic},
        {"https://MUSIC.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtubeMusic},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", LyricsSource::youtube},
        {"https://music.youtube.com.evil.example/watch?v=dQw4w9WgXcQ", LyricsSource::youtube},
        {"not an address", LyricsSource::youtube},
    };
    for (const Case& c : cases) {
        const auto context =
            contextFor(playingDisplay(u"Song"_qs, {}, QString::fromUtf8(c.url), 200));
        // Even the unreadable address must give a context, because the display has a title to look
        // up.
        ASSERT_TRUE(context) << c.url;
        EXPECT_EQ(context->source, c.source) << c.url;
    }
}

} // namespace
} // namespace larkspin
