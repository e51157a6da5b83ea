/*
 * Checks the rules behind Subsonic lyrics and cover art on hand-made values, with no server
 * running. Lyrics tests sort client errors into misses and real failures, then turn structured or
 * plain text into timed or untimed results. The chain test feeds fixed answers through
 * CompositeLyricsProvider to see which one wins. Artwork tests hand PNG bytes drawn in memory to
 * the policy, then check its markers, file names and keys.
 */
#include "lyrics/CompositeLyricsProvider.h"
#include "lyrics/LyricsProviderError.h"
#include "sources/subsonic/SubsonicArtworkPolicy.h"
#include "sources/subsonic/SubsonicLyricsProvider.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using Kind = SubsonicClientError::Kind;

TEST(SubsonicLyrics, MissRuleAndLabels)
{
    struct Case {
        SubsonicClientError error;
        bool miss;
        QString label;
    };
    // A miss means there are no lyrics to be had here, so HTTP 404 and 501, API code 70 and an
    // undecodable reply count. HTTP 500, API code 40, an API error without a code and an untrusted
    // certificate are real failures.
    const QList<Case> cases{
        {SubsonicClientError::status(404), true, "subsonic-http(404)"},
        {SubsonicClientError::status(501), true, "subsonic-http(501)"},
        {SubsonicClientError::status(500), false, "subsonic-http(500)"},
        {SubsonicClientError::api(70, std::nullopt), true, "subsonic-api(70)"},
        {SubsonicClientError::api(40, std::nullopt), false, "subsonic-api(40)"},
        {SubsonicClientError::api(std::nullopt, std::nullopt), false, "subsonic-api(nil)"},
        {SubsonicClientError::make(Kind::decodingFailed), true, "subsonic-decodingFailed"},
        {SubsonicClientError::make(Kind::certificateNotTrusted), false, "subsonic-certificateNotTrusted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubsonicLyricsProvider::isMiss(c.error), c.miss) << c.label.toStdString();
        EXPECT_EQ(SubsonicLyricsProvider::debugLabel(c.error), c.label);
    }
    const auto error = SubsonicLyricsProvider::providerError(SubsonicClientError::api(40, std::nullopt));
    ASSERT_TRUE(error);
    EXPECT_EQ(LyricsProviderError::fromError(*error), LyricsProviderError::network("subsonic-api(40)"));
}

SubsonicLyricLine line(std::optional<qint64> start, const QString& value)
{
    return SubsonicLyricLine{start, value};
}

TEST(SubsonicLyrics, StructuredLyricsOffsetBrokenTimingAndBlankLines)
{
    SubsonicStructuredLyrics lyrics;
    lyrics.synced = true;
    lyrics.offset = 500; // a positive offset shows the lines sooner
    lyrics.line = QList<SubsonicLyricLine>{line(1000, " one "), line(3000, "two")};
    auto result = SubsonicLyricsProvider::result(lyrics, "Fallback");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isSynced);
    EXPECT_EQ(result->title, "Fallback");
    // 1000 ms less the 500 ms offset is 500 ms, given in seconds as 0.5, which a double holds
    // exactly, so plain equality will do.
    EXPECT_EQ(result->lines[0].timeSeconds, 0.5);
    EXPECT_EQ(result->lines[0].text, "one");
    EXPECT_EQ(result->lines[1].id, "sub-1");

    // A text line without a start, or times that run backwards: plain.
    for (const auto& lines : {QList<SubsonicLyricLine>{line(1000, "a"), line(std::nullopt, "b")},
                              QList<SubsonicLyricLine>{line(5000, "a"), line(1000, "b")}}) {
        // synced stays true and the offset stays 500 from above, so the line times alone turn
        // these results plain.
        lyrics.line = lines;
        result = SubsonicLyricsProvider::result(lyrics, "F");
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->isSynced);
        EXPECT_EQ(result->lines.size(), 2);
        // A plain result drops its times: in the second list this line started at 1000 ms and
        // would otherwise give 0.5.
        EXPECT_EQ(result->lines[1].timeSeconds, 0);
    }
    // Blank lines do not count, timed or not, and with no text left there is no result at all
    // rather than an empty one.
    lyrics.line = QList<SubsonicLyricLine>{line(1000, "  "), line(std::nullopt, "")};
    EXPECT_FALSE(SubsonicLyricsProvider::result(lyrics, "F"));
}

TEST(SubsonicLyrics, PlainTextBecomesSyncedOnlyWithTwoTimedLines)
{
    auto synced = SubsonicLyricsProvider::resultFromPlainText("[00:01.00]a\n[00:02.00]b", "T", std::nullopt);
    ASSERT_TRUE(synced);
    EXPECT_TRUE(synced->isSynced);
    // Both tags read zero, so the text counts as plain and the tags stay in it. The empty line is
    // dropped before numbering, which makes c the third line, sub-plain-2.
    auto plain = SubsonicLyricsProvider::resultFromPlainText("[00:00.00]a\n[00:00.00]b\n\n  c ", "T", "A");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isSynced);
    EXPECT_EQ(plain->lines.size(), 3);
    EXPECT_EQ(plain->lines[2].id, "sub-plain-2");
    EXPECT_EQ(plain->lines[0].text, "[00:00.00]a");
    EXPECT_FALSE(SubsonicLyricsProvider::resultFromPlainText(" \n ", "T", std::nullopt));
}

// Gives the same fixed answer on each call, whatever the track or stop token, and counts the calls
// so a test can tell whether the chain reached it.
class ScriptedProvider final : public LyricsProviding {
public:
    explicit ScriptedProvider(LyricsFetchResult answer) : answer_(std::move(answer)) {}
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext, std::stop_token) override
    {
        ++calls;
        co_return LyricsFetchResult(answer_); // a copy: the promise would move from the member
    }
    int calls = 0;

private:
    LyricsFetchResult answer_;
};

LyricsResult oneLine(const QString& text)
{
    LyricsResult r;
    r.lines.append(LyricLine{"x", 0, text, std::nullopt, std::nullopt});
    return r;
}

TEST(CompositeLyrics, FirstResultWithLinesWinsAndTheLastErrorSurvivesOnlyWithoutOne)
{
    const Error network = LyricsProviderError::network("subsonic-api(40)").toError();
    struct Case {
        const char* name;
        QList<LyricsFetchResult> answers;
        std::optional<QString> expectedText; // result text
        std::optional<QString> expectedError;
        int callsOfLast;
    };
    // An error is kept while the chain goes on: later lyrics replace it, but if the rest find
    // nothing it becomes the answer. A result without lines counts as nothing found. Cancellation
    // ends the chain at once, so the second provider is not asked.
    const QList<Case> cases{
        {"error then lyrics", {tl::unexpected(network), oneLine("b")}, "b", std::nullopt, 1},
        {"error then nothing", {tl::unexpected(network), std::optional<LyricsResult>()}, std::nullopt,
         network.code, 1},
        {"empty result then lyrics", {LyricsResult{}, oneLine("b")}, "b", std::nullopt, 1},
        {"lyrics first", {oneLine("a"), oneLine("b")}, "a", std::nullopt, 0},
        {"cancelled", {tl::unexpected(LyricsCancellation::error()), oneLine("b")}, std::nullopt,
         LyricsCancellation::kCode, 0},
    };
    for (const Case& c : cases) {
        QList<std::shared_ptr<LyricsProviding>> providers;
        std::shared_ptr<ScriptedProvider> last;
        for (const auto& answer : c.answers) {
            last = std::make_shared<ScriptedProvider>(answer);
            providers.append(last);
        }
        CompositeLyricsProvider chain(providers);
        const LyricsFetchResult got = QCoro::waitFor(chain.fetchLyrics(LyricsTrackContext{}, {}));
        if (c.expectedError) {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().code, *c.expectedError) << c.name;
        } else {
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(got->has_value(), c.expectedText.has_value()) << c.name;
            // The check above does not stop the test when it fails, so the optional is tested
            // again before it is read.
            if (c.expectedText && *got) {
                EXPECT_EQ((*got)->lines.first().text, *c.expectedText) << c.name;
            }
        }
        EXPECT_EQ(last->calls, c.callsOfLast) << c.name;
    }
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A blue picture with a lighter blue note shape and soft edges: the kind of
// default cover a server sends, with a dozen or so colour keys.
QImage placeholderLike()
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Twelve discs share one centre, with radii from 118 down to 19, so each leaves a ring in
    // view. Red stays below 60 and blue at 170 or more, which keeps every disc blue; i = 1 gives
    // (7, 73, 207).
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor((i * 7) % 60, 50 + (i * 23) % 70, 170 + (i * 37) % 80));
        painter.drawEllipse(QPointF(120, 120), 118 - i * 9, 118 - i * 9);
    }
    return image;
}

TEST(SubsonicArtwork, PlaceholderDetectorJudgesColoursNotContent)
{
    EXPECT_TRUE(SubsonicArtworkPolicy::isLikelyDefaultSubsonicCoverArt(png(placeholderLike())));

    QImage flatBlue(64, 64, QImage::Format_RGB32);
    flatBlue.fill(QColor(30, 90, 200)); // one colour key: too few
    QImage transparent(64, 64, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QImage warm = placeholderLike();
    // The temporary painter is destroyed at the end of this statement, so painting is over before
    // the image is encoded. The orange top half breaks the all-blue look.
    QPainter(&warm).fillRect(0, 0, 240, 120, QColor(220, 120, 40));
    QImage noisy(64, 64, QImage::Format_RGB32); // every pixel its own colour
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Blue is at least 150 and green at most 129, so blue leads in each pixel; this case
            // turns on the spread of colours, not on the hue.
            noisy.setPixelColor(x, y, QColor((x * 37) % 60, 50 + (y * 13) % 80, 150 + (x * y) % 100));
        }
    }
    for (const QImage& image : {flatBlue, transparent, warm, noisy}) {
        EXPECT_FALSE(SubsonicArtworkPolicy::isLikelyDefaultSubsonicCoverArt(png(image)));
    }
    EXPECT_FALSE(SubsonicArtworkPolicy::isLikelyDefaultSubsonicCoverArt(QByteArray("{\"error\":1}")));
    EXPECT_FALSE(SubsonicArtworkPolicy::looksLikeImage(QByteArray("{\"subsonic-response\":{}}")));
    EXPECT_TRUE(SubsonicArtworkPolicy::looksLikeImage(png(flatBlue)));
}

TEST(SubsonicArtwork, MarkersCacheNamesAndFallbackKeys)
{
    EXPECT_EQ(SubsonicArtworkPolicy::parseCoverMarker("  subsonic-cover:al-1 \n"), std::optional<QString>("al-1"));
    EXPECT_FALSE(SubsonicArtworkPolicy::parseCoverMarker("subsonic-cover:"));
    EXPECT_FALSE(SubsonicArtworkPolicy::parseCoverMarker("https://example.invalid/a.jpg"));

    // The addresses differ in scheme, port and path, yet the names must match. The id's slashes
    // must not reach the file system, so the name is made only of 16 hex digits and .jpg.
    const QString a = SubsonicArtworkPolicy::cacheFileName(QUrl("https://music.lan:4533/"), "../../etc/passwd");
    const QString b = SubsonicArtworkPolicy::cacheFileName(QUrl("http://music.lan/sub"), "../../etc/passwd");
    EXPECT_EQ(a, b); // same host shares files
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}\\.jpg$").match(a).hasMatch());

    EXPECT_NE(SubsonicArtworkPolicy::fallbackKey("id1", "A", "T", "L"),
              SubsonicArtworkPolicy::fallbackKey("", "A", "T", "L"));
    // Without an id the key rests on the three texts; their case does not matter, nor do the
    // spaces around the first one.
    EXPECT_EQ(SubsonicArtworkPolicy::fallbackKey("", " A ", "t", "l"), SubsonicArtworkPolicy::fallbackKey("", "a", "T", "L"));
}

} // namespace
} // namespace larkspin
