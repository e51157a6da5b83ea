/*
 * Checks how addresses, video IDs, titles and player states from YouTube tabs are recognised,
 * rewritten, compared and turned into keys. Tests are mostly tables of inputs with expected
 * results, run through one loop that prints the failing row. Each test builds its own inputs, so
 * they share no state and need no order. The rules build on one another: a host must be recognised
 * before an ID is taken from an address, and that ID leads to the canonical address, the track key
 * and the thumbnail. Near misses such as look-alike hosts, other letter case and non-finite
 * numbers fix where each rule stops.
 */
#include "nowplaying/YouTubeURLPolicy.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/Normalizer.h"
#include "core/PlayerState.h"
#include "sources/music/MusicNowPlaying.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace larkspin {
namespace {

using namespace YouTubeURLPolicy;

// Comparisons with NaN are false, even with itself, so a range check alone may let it through or
// drop it depending on how it is written. The rows using it pin the outcome.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Converts to std::string because gtest prints that type as readable text when an expectation
// fails.
std::string urlStr(const QString& s)
{
    return s.toStdString();
}

std::string urlStr(const std::optional<QString>& s)
{
    return s ? s->toStdString() : std::string("<none>");
}

TEST(YouTubeURL, RecognisesTheSiteByWholeDomainLabels)
{
    struct Case {
        const char* text;
        bool youtube;
    };
    // In the last row the text before "@" is user information, so the host is evil.example. The
    // row before it carries the site only inside a query value. A plain search for "youtube.com"
    // would accept both.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
        {"  https://music.youtube.com/watch?v=dQw4w9WgXcQ\n", true},
        {"https://m.youtube.com/", true},
        {"https://YOUTUBE.COM/feed", true},
        {"https://youtu.be/dQw4w9WgXcQ", true},
        {"https://youtube.com./watch", true},
        {"", false},
        {"   ", false},
        {"youtube.com/watch?v=dQw4w9WgXcQ", false}, // no scheme, so no host
        {"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ", false},
        {"https://evilyoutube.com/watch?v=dQw4w9WgXcQ", false},
        {"https://notyoutu.be/dQw4w9WgXcQ", false},
        {"https://youtu.be.evil.example/dQw4w9WgXcQ", false},
        {"https://example.com/?next=https://www.youtube.com/", false},
        {"https://www.youtube.com@evil.example/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isYouTubeURL(QString::fromUtf8(c.text)), c.youtube) << c.text;
    }
}

// The path may hold nothing but slashes, and each query item must be named autoplay in whatever
// letter case. With "?autoplay=1&v=..." the v item is left over, so the page is not bare;
// "/watch?autoplay=1" already fails on its path.
TEST(YouTubeURL, BareHomeIgnoresOnlyAutoplay)
{
    struct Case {
        const char* text;
        bool bare;
    };
    const Case cases[] = {
        {"https://www.youtube.com", true},
        {"https://www.youtube.com/", true},
        {" https://www.youtube.com//?AutoPlay=1 ", true},
        {"https://www.youtube.com/?autoplay=1&AUTOPLAY=0", true},
        {"https://www.youtube.com/?autoplay=1&v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com/?v=dQw4w9WgXcQ", false},
        {"https://www.youtube.com/feed", false},
        {"https://www.youtube.com/watch?autoplay=1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBareYouTubeHome(QString::fromUtf8(c.text)), c.bare) << c.text;
    }
}

TEST(YouTubeURL, CanonicalWatchAddressCarriesOnlyTheID)
{
    struct Case {
        const char* text;
        std::optional<const char*> canonical;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1&t=30s", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"  https://music.youtube.com/watch?v=dQw4w9WgXcQ ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?t=4", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"https://www.youtube.com/shorts/dQw4w9WgXcQ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        // An ID taken from a short link's path is encoded, so it cannot add items.
        {"https://youtu.be/a%26autoplay%3D1", "https://www.youtube.com/watch?v=a%26autoplay%3D1"},
        {"https://www.youtube.com/", std::nullopt},
        {"   ", std::nullopt},
        {"dQw4w9WgXcQ", std::nullopt},
        {"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"https://evilyoutube.com/watch?v=dQw4w9WgXcQ", std::nullopt},
    };
    for (const Case& c : cases) {
        // The explicit optional type gives both branches of the conditional a common type; a plain
        // QString and nullopt have none.
        const std::optional<QString> expected =
            c.canonical ? std::optional<QString>(QString::fromUtf8(*c.canonical)) : std::nullopt;
        EXPECT_EQ(urlStr(canonicalYouTubePlaybackURL(QString::fromUtf8(c.text))), urlStr(expected)) << c.text;
    }
}

// The item's name is matched in any letter case and its value is ignored, so "AutoPlay=0" goes
// too. When it was the only item, the "?" goes with it. Text that does not parse as an address
// comes back unchanged, blanks included.
TEST(YouTubeURL, StripAutoplayKeepsEverythingElse)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?autoplay=1", "https://www.youtube.com/watch"},
        {"https://www.youtube.com/watch?t=5&autoplay=1", "https://www.youtube.com/watch?t=5"},
        {"https://www.youtube.com/watch?v=x&AutoPlay=0&list=y#frag", "https://www.youtube.com/watch?v=x&list=y#frag"},
        // Encoded values are carried over as written, not re-encoded.
        {"https://www.youtube.com/results?search_query=a%2Bb+c&autoplay=1",
         "https://www.youtube.com/results?search_query=a%2Bb+c"},
        {"https://www.youtube.com/watch?v=x", "https://www.youtube.com/watch?v=x"},
        {"  not an address  ", "  not an address  "},
        {"http://[::1", "http://[::1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlStr(stripAutoplayParam(QString::fromUtf8(c.text))), c.stripped) << c.text;
    }
}

// Old t and start items are removed first, then one t item is appended at the end if the rounded
// start is above zero. Thus 0.4 rounds to 0 and leaves no item, while 125.5 gives "t=126s". Item
// names are case-sensitive here, unlike autoplay, so "T=5" stays.
TEST(YouTubeURL, StartTimeReplacesTAndStartItems)
{
    struct Case {
        const char* url;
        double start;
        const char* result;
    };
    // Negative, NaN and infinite starts count as no start, but an old t item is still removed. An
    // address that cannot be parsed is returned trimmed, without a start, whereas
    // stripAutoplayParam keeps its blanks.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=x&t=10&start=3", 0.4, "https://www.youtube.com/watch?v=x"},
        {"https://www.youtube.com/watch?v=x", 125.5, "https://www.youtube.com/watch?v=x&t=126s"},
        {"https://www.youtube.com/watch?v=x", 90.4, "https://www.youtube.com/watch?v=x&t=90s"},
        {"https://www.youtube.com/watch?v=x", 89.5, "https://www.youtube.com/watch?v=x&t=90s"},
        {"https://www.youtube.com/watch?t=10&v=x&list=y&start=3", 60, "https://www.youtube.com/watch?v=x&list=y&t=60s"},
        {" https://youtu.be/x \n", 30, "https://youtu.be/x?t=30s"},
        {"https://www.youtube.com/watch?v=x&T=5", 0, "https://www.youtube.com/watch?v=x&T=5"},
        {"https://www.youtube.com/watch?v=x&t=5", -20, "https://www.youtube.com/watch?v=x"},
        {"https://www.youtube.com/watch?v=x", kNaN, "https://www.youtube.com/watch?v=x"},
        {"https://www.youtube.com/watch?v=x", kInf, "https://www.youtube.com/watch?v=x"},
        {"  http://[::1  ", 30, "http://[::1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlStr(youtubeURLWithStartStatic(QString::fromUtf8(c.url), c.start)), c.result)
            << c.url << " @ " << c.start;
    }
}

// Sets only the two fields that the identity tests depend on; the rest keep their defaults.
YouTubeTabState tabState(std::optional<QString> videoID, const QString& url)
{
    YouTubeTabState state;
    state.videoID = std::move(videoID);
    state.url = url;
    return state;
}

// The state's own ID wins once trimmed, and a blank or missing one falls back to the address
// passed as second argument. That address must pass the host check, so the look-alike yields an
// empty text instead of an ID.
TEST(YouTubeTabIdentity, StateVideoIDAndExpectedVideo)
{
    const QString watch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs;
    EXPECT_EQ(urlStr(stateVideoID(tabState(u" abcdefghijk "_qs, watch), watch)), "abcdefghijk");
    EXPECT_EQ(urlStr(stateVideoID(tabState(u"  "_qs, {}), watch)), "dQw4w9WgXcQ");
    EXPECT_EQ(urlStr(stateVideoID(tabState(std::nullopt, watch), {})), ""); // the state's own url is not read
    EXPECT_EQ(urlStr(stateVideoID(tabState(std::nullopt, {}), u"https://evilyoutube.com/watch?v=dQw4w9WgXcQ"_qs)), "");

    struct Case {
        const char* name;
        std::optional<YouTubeTabState> state;
        std::optional<QString> expected;
        bool matches;
    };
    // No expectation, or a blank one, matches even without a state; a real expectation needs a
    // state with an ID. In "other video" the url holds the expected ID, yet the state's own
    // abcdefghijk takes precedence and the match fails. Here, unlike in the direct stateVideoID
    // call above, the state's url does serve as the fallback.
    const Case cases[] = {
        {"no expectation", std::nullopt, std::nullopt, true},
        {"blank expectation", std::nullopt, u"  "_qs, true},
        {"no state", std::nullopt, u"dQw4w9WgXcQ"_qs, false},
        {"same ID, other case", tabState(u"DQW4W9WGXCQ"_qs, {}), u" dqw4w9wgxcq "_qs, true},
        {"ID from the state's url", tabState(std::nullopt, watch), u"dQw4w9WgXcQ"_qs, true},
        {"other video", tabState(u"abcdefghijk"_qs, watch), u"dQw4w9WgXcQ"_qs, false},
        {"state without any ID", tabState(std::nullopt, u"https://www.youtube.com/"_qs), u"dQw4w9WgXcQ"_qs, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(youtubeStateMatchesExpectedVideo(c.state, c.expected), c.matches) << c.name;
    }
}

// The two answers are not opposites: "Loading" is not generic, yet it is not meaningful either.
// Placeholder texts are compared whole after trimming and ignoring case, so "YouTube Music Awards"
// counts as a real title.
TEST(YouTubeTitles, GenericAndMeaningful)
{
    struct Case {
        const char* title;
        bool generic;
        bool meaningful;
    };
    // Only three ASCII dots make the loading placeholder. The row with the single ellipsis
    // character counts as meaningful, and that character is why the texts go through fromUtf8.
    const Case cases[] = {
        {"", true, false},
        {"  ", true, false},
        {"YouTube", true, false},
        {"  YOUTUBE Music \n", true, false},
        {"Loading", false, false},
        {" LOADING... ", false, false},
        {"Loading…", false, true},
        {"YouTube Music Awards", false, true},
        {"A song", false, true},
    };
    for (const Case& c : cases) {
        PlayerState state;
        state.track = QString::fromUtf8(c.title);
        EXPECT_EQ(isGenericYouTubeTitle(state.track), c.generic) << c.title;
        EXPECT_EQ(hasMeaningfulYouTubeMetadata(state), c.meaningful) << c.title;
    }
}

// Sources are tried in order: video ID, canonical watch address, then artist, title and duration.
// The prefixes yt:, yturl: and ytmeta: keep keys from different sources apart, so the same video
// has another key once its ID becomes known.
TEST(YouTubeTrackKey, VideoThenAddressThenMetadata)
{
    EXPECT_EQ(urlStr(youtubeTrackKey(u" dQw4W9WgXcQ "_qs, u"t"_qs, u"a"_qs, 10, {})), "yt:dqw4w9wgxcq");

    // The canonical address is lowercased before hashing. The t item and the short-link form
    // therefore lead to one key, and a blank ID is treated as missing.
    const QString expectedURLKey =
        u"yturl:"_qs + Normalizer::stableHash(u"https://www.youtube.com/watch?v=dqw4w9wgxcq"_qs);
    EXPECT_EQ(youtubeTrackKey({}, u"t"_qs, u"a"_qs, 10, u"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3"_qs),
              expectedURLKey);
    EXPECT_EQ(youtubeTrackKey(u" "_qs, {}, {}, 0, u"https://youtu.be/dQw4w9WgXcQ"_qs), expectedURLKey);

    // Artist comes before title, both trimmed and lowercased, followed by the rounded duration.
    // 200.4 and 199.6 both become 200, so small differences in reported length keep the same key.
    // NaN becomes 0 instead of reaching the hash.
    const QString meta = u"ytmeta:"_qs + Normalizer::stableHash(u"artist|song|200"_qs);
    EXPECT_EQ(youtubeTrackKey({}, u" Song "_qs, u" ARTIST "_qs, 200.4, {}), meta);
    EXPECT_EQ(youtubeTrackKey({}, u"Song"_qs, u"Artist"_qs, 199.6, u"https://www.youtube.com/"_qs), meta);
    // A look-alike host is no watch address: the key falls back to metadata.
    EXPECT_EQ(youtubeTrackKey({}, u"Song"_qs, u"Artist"_qs, 200,
                              u"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ"_qs),
              meta);
    EXPECT_EQ(youtubeTrackKey({}, u"Song"_qs, u"Artist"_qs, kNaN, {}),
              u"ytmeta:"_qs + Normalizer::stableHash(u"artist|song|0"_qs));
}

// Reasons are compared as they arrive, without trimming or case folding. "yt-navigate" is refused
// although it begins two accepted reasons, so a prefix test would be wrong.
TEST(YouTubeNavigation, ReasonsAreExact)
{
    for (const char* reason : {"yt-navigate-start", "yt-navigate-finish", "yt-page-data-updated", "yt-player-updated",
                               "pushstate", "replacestate", "popstate", "hashchange", "href-change", "video-change"}) {
        EXPECT_TRUE(isYouTubeNavigationReason(QString::fromUtf8(reason))) << reason;
    }
    for (const char* reason : {"", "pushState", " popstate", "timeupdate", "yt-navigate"}) {
        EXPECT_FALSE(isYouTubeNavigationReason(QString::fromUtf8(reason))) << reason;
    }
}

// Titles match when one contains the other, ignoring case, and artists follow the same rule unless
// one is empty. Durations may differ by 5 % of the longer or by 3 s, whichever is larger.
TEST(YouTubeAutoContinue, SameSongOnBothSides)
{
    struct Case {
        const char* name;
        const char* ytTitle;
        const char* ytArtist;
        double ytDuration;
        const char* musicTitle;
        const char* musicArtist;
        double musicDuration;
        bool same;
    };
    // For 200 and 209 the limit is 10.45 and the gap 9; for 211 it is 10.55 and the gap 11. At 40
    // against 42.5, 5 % gives only 2.125, so the 3 s floor admits the gap of 2.5. A gap of 0.5
    // from a zero duration would fit too, but durations must be finite and above zero. Blank
    // titles are refused although an empty text is contained in every text.
    const Case cases[] = {
        {"equal", "Song", "Artist", 200, "song", "artist", 200, true},
        {"youtube title contains music title", "Song Extended Mix", "Artist", 200, "Song", "Artist", 200, true},
        {"music title contains youtube title", "Song", "Artist", 200, "Song Extended Mix", "Artist", 200, true},
        {"other song", "Song", "Artist", 200, "Other", "Artist", 200, false},
        {"artists contain one another", "Song", "The Artist", 200, "Song", "artist", 200, true},
        {"other artist", "Song", "Artist", 200, "Song", "Someone", 200, false},
        {"empty artist skips the test", "Song", "", 200, "Song", "Someone", 200, true},
        {"5 % of the longer", "Song", "", 200, "Song", "", 209, true},
        {"beyond 5 %", "Song", "", 200, "Song", "", 211, false},
        {"3 s floor", "Song", "", 40, "Song", "", 42.5, true},
        {"beyond the floor", "Song", "", 40, "Song", "", 43.5, false},
        {"no youtube duration", "Song", "", 0, "Song", "", 0.5, false},
        {"no music duration", "Song", "", 2, "Song", "", 0, false},
        {"infinite duration", "Song", "", kInf, "Song", "", 200, false},
        {"NaN duration", "Song", "", 200, "Song", "", kNaN, false},
        {"blank titles", "", "", 200, "", "", 200, false},
    };
    for (const Case& c : cases) {
        PlayerState youtube;
        youtube.track = QString::fromUtf8(c.ytTitle);
        youtube.artist = QString::fromUtf8(c.ytArtist);
        youtube.duration = c.ytDuration;
        MusicNowPlaying music{.title = QString::fromUtf8(c.musicTitle), .artist = QString::fromUtf8(c.musicArtist),
                              .duration = c.musicDuration};

        // The same pair is tried in both play states. Only the direction that leaves the playing
        // side may be true, so a matching song cannot trigger both handovers at once. Note that
        // the two functions take their arguments in opposite order.
        youtube.state = u"playing"_qs;
        music.state = u"paused"_qs;
        EXPECT_EQ(shouldAutoContinueFromYouTube(youtube, music), c.same) << c.name;
        EXPECT_FALSE(shouldAutoContinueToYouTube(music, youtube)) << c.name;

        youtube.state = u"paused"_qs;
        music.state = u"playing"_qs;
        EXPECT_EQ(shouldAutoContinueToYouTube(music, youtube), c.same) << c.name;
        EXPECT_FALSE(shouldAutoContinueFromYouTube(youtube, music)) << c.name;
    }
}

// A thumbnail needs an ID of 11 permitted characters: "short" has too few, and "dQw4w9WgXc!" has
// 11 but ends in a character that is refused. The canonical address has no such check and accepts
// other lengths.
TEST(YouTubeArtworkKey, ThumbnailOnlyWithoutOwnArtwork)
{
    struct Case {
        const char* url;
        std::optional<const char*> thumbnail;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"},
        {"https://music.youtube.com/watch?list=x&v=dQw4w9WgXcQ", "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"},
        {"https://youtu.be/dQw4w9WgXcQ", "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?x=1", "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"},
        {"https://www.youtube.com/watch?v=short", std::nullopt},
        {"https://www.youtube.com/watch?v=dQw4w9WgXc!", std::nullopt},
        {"https://evilyoutube.com/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlStr(youtubeThumbnailURL(QString::fromUtf8(c.url))),
                  c.thumbnail ? std::string(*c.thumbnail) : std::string("<none>"))
            << c.url;
    }

    // The key is path|address|thumbnail, with empty slots kept so that the parts cannot be
    // confused. The home page in url yields no ID, so the thumbnail comes from ytTabURL. Either
    // kind of own artwork empties the thumbnail slot.
    PlayerState state;
    state.url = u"https://www.youtube.com/"_qs;
    state.ytTabURL = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs;
    EXPECT_EQ(urlStr(artworkKey(state)), "||https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    state.artURL = u"https://img.example/a.jpg"_qs;
    EXPECT_EQ(urlStr(artworkKey(state)), "|https://img.example/a.jpg|");
    // Must be cleared before the path case, or the address would still fill the middle slot.
    state.artURL.clear();
    state.artPath = u"/tmp/a.png"_qs;
    EXPECT_EQ(urlStr(artworkKey(state)), "/tmp/a.png||");
    EXPECT_EQ(urlStr(artworkKey(PlayerState{})), "||");
}

} // namespace
} // namespace larkspin
