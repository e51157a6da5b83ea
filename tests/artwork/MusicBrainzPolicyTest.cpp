/*
 * Checks the text rules around MusicBrainz and the cover archive with literal input and no
 * network: building search queries, addresses and cache keys, reading the two search replies and
 * the cover listing, and tidying links. A recurring distinction is between a reply that can't be
 * read and a readable one that holds nothing, and the tables test the two separately.
 */
#include "artwork/MusicBrainzPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::MusicBrainzPolicy;

TEST(MusicBrainzPolicy, QueryEscapesSearchSyntaxInsideQuotes)
{
    EXPECT_EQ(query("recording", " Paper Moon ", ""), "recording:\"Paper Moon\"");
    // Quotes, brackets and slashes each get a backslash, so the text stays inside its quoted
    // phrase. The doubled backslashes are C++ spelling; the query itself reads AC\/DC.
    EXPECT_EQ(query("recording", "Say \"Hi\" (Live)", "AC/DC"),
              "recording:\"Say \\\"Hi\\\" \\(Live\\)\" AND artist:\"AC\\/DC\"");
    const QUrl url = MusicBrainzPolicy::searchUrl(QUrl("https://mb.example"), "/ws/2/recording", "recording:\"a&b\"");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "https://mb.example/ws/2/recording?query=recording%3A%22a%26b%22&fmt=json&limit=1");
    // The absent third argument leaves the middle slot empty but keeps both bars. Trimming and
    // lower case make differently typed names share one key.
    EXPECT_EQ(cacheKey(" Paper MOON ", " June Tides", std::nullopt), "june tides||paper moon");
}

TEST(MusicBrainzPolicy, CoverArtAddressTakesOnlyPlainIdentifiers)
{
    EXPECT_EQ(coverArtUrl(QUrl("https://caa.example"), " 1b2c-3d ")->toString(),
              "https://caa.example/release/1b2c-3d");
    // The identifier becomes part of the path, so anything that could change the path or start a
    // query gives no address at all.
    for (const char* bad : {"", "  ", "../admin", "a/b", "a?b=c", "x y"}) {
        EXPECT_FALSE(coverArtUrl(QUrl("https://caa.example"), bad).has_value()) << bad;
    }
}

TEST(MusicBrainzPolicy, ReadsReleaseIdentifiers)
{
    struct Case {
        const char* body;
        bool recording;
        std::optional<QString> id;
        bool readable;
    };
    // Only the first recording counts: the second row finds nothing although a later recording has
    // "r2". A missing list is a readable "nothing", while a release without a text identifier
    // makes the reply unreadable.
    const Case cases[] = {
        {R"({"recordings":[{"releases":[{"id":"r1"},{"id":"r2"}]}]})", true, QString("r1"), true},
        {R"({"recordings":[{"title":"x"},{"releases":[{"id":"r2"}]}]})", true, std::nullopt, true},
        {R"({"recordings":[]})", true, std::nullopt, true},
        {R"({})", true, std::nullopt, true},
        {R"({"recordings":[{"releases":[{"title":"no id"}]}]})", true, std::nullopt, false},
        {R"({"recordings":"many"})", true, std::nullopt, false},
        {R"({"releases":[{"id":"a1"}]})", false, QString("a1"), true},
        {R"({"releases":[{"id":7}]})", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto parsed = c.recording ? parseRecordingReply(c.body) : parseReleaseReply(c.body);
        ASSERT_EQ(parsed.has_value(), c.readable) << c.body;
        // The identifier is compared only for readable replies, where it may itself be empty.
        if (parsed) {
            EXPECT_EQ(*parsed, c.id) << c.body;
        }
    }
}

TEST(MusicBrainzPolicy, PicksFrontImageAndLargestThumbnail)
{
    struct Case {
        const char* body;
        std::optional<QString> link;
    };
    // The first image marked as front wins, or else the first in the list. Within it "large" is
    // preferred to "500", and a thumbnail to the full image, so "t250" beats "i".
    const Case cases[] = {
        {R"({"images":[{"image":"a"},{"front":true,"image":"b"},{"front":true,"image":"c"}]})", QString("b")},
        {R"({"images":[{"front":false,"image":"a"},{"image":"b"}]})", QString("a")},
        {R"({"images":[{"front":true,"image":"i","thumbnails":{"500":"t500","large":"tl"}}]})", QString("tl")},
        {R"({"images":[{"front":true,"image":"i","thumbnails":{"250":"t250"}}]})", QString("t250")},
        {R"({"images":[{"front":true}]})", std::nullopt},
        {R"({"images":[]})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseCoverArtReply(c.body).value(), c.link) << c.body;
    }
    // Wrong types are unreadable here too: "front" must be a boolean and "thumbnails" an object.
    EXPECT_FALSE(parseCoverArtReply(R"({"images":[{"front":"yes"}]})").has_value());
    EXPECT_FALSE(parseCoverArtReply(R"({"images":[{"thumbnails":[]}]})").has_value());

    EXPECT_EQ(enforceHTTPS(QString("http://caa.example/x.jpg")), QString("https://caa.example/x.jpg"));
    EXPECT_EQ(enforceHTTPS(QString("  https://caa.example/x.jpg ")), QString("https://caa.example/x.jpg"));
    EXPECT_EQ(enforceHTTPS(QString("HTTP://caa.example/x.jpg")), QString("HTTP://caa.example/x.jpg"));
    EXPECT_EQ(enforceHTTPS(QString("ftp://x")), QString("ftp://x"));
    EXPECT_EQ(enforceHTTPS(QString("  ")), std::nullopt);
    // An empty version becomes "0", and an empty build number drops its brackets entirely.
    EXPECT_EQ(userAgent("Larkspin", "", "", "me@example.com"), "Larkspin/0 (me@example.com)");
    EXPECT_EQ(userAgent("Larkspin", "1.2", "77", "me@example.com"), "Larkspin/1.2 (77) (me@example.com)");
}
