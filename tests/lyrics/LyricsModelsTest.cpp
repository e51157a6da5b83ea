/*
 * Pins down three separate pieces of the lyrics code: the key a track context yields, the line
 * chosen for a playback time, and the codes and sentences of provider errors. Small helpers build
 * contexts and line lists, so that the tables spell out only the fields a case turns on. The tests
 * share no state, so each can be run or changed alone.
 */
#include "lyrics/LyricsProviderError.h"
#include "lyrics/LyricsSync.h"
#include "lyrics/LyricsTrackContext.h"

#include "core/Normalizer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;

namespace {

// The source is fixed to youtube, which is why the expected keys start with "youtube:". Fields not
// listed here, such as the album and the playing flag, keep their defaults.
LyricsTrackContext context(std::optional<QString> videoID, QString url, std::optional<QString> artist, QString title,
                           std::optional<double> duration)
{
    LyricsTrackContext c;
    c.source = LyricsSource::youtube;
    c.videoID = std::move(videoID);
    c.url = std::move(url);
    c.artist = std::move(artist);
    c.title = std::move(title);
    c.duration = duration;
    return c;
}

// Starts are kept in the order given and repeats are allowed. The first field is the start written
// as text, so two lines at 10 share it too.
QList<LyricLine> linesAt(std::initializer_list<double> starts)
{
    QList<LyricLine> lines;
    for (double s : starts) {
        lines.append(LyricLine{QString::number(s), s, QStringLiteral("x"), std::nullopt, std::nullopt});
    }
    return lines;
}

} // namespace

TEST(LyricsSongKey, ThreeFormsInOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        LyricsTrackContext ctx;
        QString expected;
    };
    // The rows fall through three forms. A video ID wins once trimmed and lower-cased; a blank one
    // counts as missing and the trimmed, lower-cased URL is hashed; with neither,
    // artist|title|seconds is hashed. Seconds round half up, so 199.5 gives 200 and 2.5 gives 3,
    // and a missing duration gives 0. The 1e300 row is finite but beyond the integer types, so its
    // digits must come from the double itself.
    const Case cases[] = {
        {context(QStringLiteral(" AbC123xyz_0 "), QStringLiteral("https://x"), {}, QStringLiteral("S"), {}),
         QStringLiteral("youtube:abc123xyz_0")},
        {context(QStringLiteral("  "), QStringLiteral(" HTTPS://Host/Watch "), {}, QStringLiteral("S"), {}),
         QStringLiteral("youtube:url:") + Normalizer::stableHash(u"https://host/watch")},
        {context({}, QString(), {}, QStringLiteral("Song"), 199.5),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(u"|song|200")},
        {context({}, QString(), {}, QStringLiteral("Song"), {}),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(u"|song|0")},
        {context({}, QString(), QStringLiteral(" Artist "), QStringLiteral("Song"), 2.5),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(u"artist|song|3")},
        // Non-finite durations count as absent instead of reaching an integer conversion.
        {context({}, QString(), {}, QStringLiteral("Song"), nan),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(u"|song|0")},
        {context({}, QString(), {}, QStringLiteral("Song"), inf),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(u"|song|0")},
        {context({}, QString(), {}, QStringLiteral("Song"), 1e300),
         QStringLiteral("youtube:meta:") + Normalizer::stableHash(QStringLiteral("|song|") + QString::number(1e300, 'f', 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ctx.songKey(), c.expected);
    }
    // Playing state and album count for equality but not for the key, so pausing a song or
    // learning its album late does not make it another song.
    auto a = context({}, QString(), {}, QStringLiteral("Song"), 10);
    auto b = a;
    b.isPlaying = true;
    b.album = QStringLiteral("Album");
    EXPECT_EQ(a.songKey(), b.songKey());
    EXPECT_NE(a, b);
}

TEST(LyricsSync, ActiveIndexIsLastLineAtOrBeforeTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QList<LyricLine> lines;
        double time;
        double offset;
        qint64 expected;
    };
    // The offset is added to the time before comparing: 9.5 + 0.5 reaches the line at 10, while
    // 9.4 + 0.5 = 9.9 gives -1. Of two lines at 10 the later index wins. NaN in either number
    // selects no line, but an infinite time selects the last.
    const Case cases[] = {
        {linesAt({10, 10, 20}), 10, 0, 1},
        {linesAt({10, 10, 20}), 9.99, 0, -1},
        {linesAt({10, 10, 20}), 25, 0, 2},
        {linesAt({10, 20}), 9.5, 0.5, 0},
        {linesAt({10, 20}), 9.4, 0.5, -1},
        {linesAt({}), 100, 0, -1},
        {linesAt({10, 20}), nan, 0, -1},
        {linesAt({10, 20}), 15, nan, -1},
        {linesAt({10, 20}), std::numeric_limits<double>::infinity(), 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LyricsSync::getActiveLyricIndex(c.lines, c.time, c.offset), c.expected) << c.time;
    }
}

TEST(LyricsProviderError, CodesAndSentences)
{
    const auto network = LyricsProviderError::network(QStringLiteral("timed out"));
    EXPECT_EQ(network.shortCode(), QStringLiteral("network(timed out)"));
    EXPECT_EQ(network.description(), QStringLiteral("The lyrics service could not be reached."));
    EXPECT_EQ(LyricsProviderError::invalidResponse().shortCode(), QStringLiteral("invalid-response (decode or non-2xx)"));
    EXPECT_EQ(LyricsProviderError::responseTooLarge().shortCode(), QStringLiteral("response-too-large"));
    // Turning an error into the general error type and back must give an equal value.
    for (const auto& e : {network, LyricsProviderError::invalidRequest(), LyricsProviderError::invalidResponse(),
                          LyricsProviderError::responseTooLarge()}) {
        EXPECT_EQ(LyricsProviderError::fromError(e.toError()), e);
    }
    // A cancellation is not a provider failure, so the conversion comes back empty.
    EXPECT_FALSE(LyricsProviderError::fromError(LyricsCancellation::error()));
    EXPECT_EQ(lyricsSourceFromString(u"youtube_music"), LyricsSource::youtubeMusic);
    EXPECT_FALSE(lyricsSourceFromString(u"YouTube"));
}
