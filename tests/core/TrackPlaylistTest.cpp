/*
 * Checks how tracks and playlists are read from JSON with several spellings of a key, written back
 * under fixed keys, and compared and hashed. Reading is strict about the kind of a value under a
 * known key but ignores unknown keys; a playlist skips and counts the elements that fail instead
 * of failing itself. Equality treats canonically equivalent ids as the same, and the hashes have
 * to agree with it because both types go into sets.
 */
#include "core/json/JsonRead.h"
#include "core/Playlist.h"
#include "core/Track.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

// Text that does not parse is recorded as a failure, but the test goes on with an empty object.
QJsonObject parse(const char* json)
{
    auto object = JsonRead::parseObject(QByteArray(json));
    EXPECT_TRUE(object.has_value()) << json;
    return object.value_or(QJsonObject());
}

// Leave videoID empty for tests of equality. For a round trip pass the same value as the id,
// because just one of the two is written.
Track makeTrack(const QString& id, const QString& videoID = QString())
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("Title ") + id;
    t.artist = QStringLiteral("Artist");
    t.thumbnailURL = QStringLiteral("https://example.invalid/t.jpg");
    t.artworkURL = QStringLiteral("https://example.invalid/a.jpg");
    t.videoID = videoID;
    t.sourceURL = QStringLiteral("https://example.invalid/watch");
    return t;
}

TEST(Track, ReadsKeyVariantsInOrder)
{
    struct Case {
        const char* json;
        Track expected;
    };
    // Expected values stand in the order id, title, artist, thumbnailURL, artworkURL, videoID,
    // sourceURL. Null under a key counts as absent, so the next spelling is tried. An empty string
    // counts as present and stops the search, as with videoID "" before videoId "v". The id is the
    // exception: when empty it is taken from the video id, and a video id with no key at all is
    // taken from the id.
    const Case cases[] = {
        {R"({"videoId":"abc"})", {"abc", "", "", "", "", "abc", ""}},
        {R"({"id":"","videoId":"abc"})", {"abc", "", "", "", "", "abc", ""}},
        {R"({"id":"x","videoId":"abc"})", {"x", "", "", "", "", "abc", ""}},
        {R"({"videoID":"A","videoId":"b"})", {"A", "", "", "", "", "A", ""}},
        {R"({"id":"x"})", {"x", "", "", "", "", "x", ""}},
        {R"({"id":null,"videoID":null,"videoId":"v"})", {"v", "", "", "", "", "v", ""}},
        {R"({"id":"x","videoID":"","videoId":"v"})", {"x", "", "", "", "", "", ""}},
        {R"({"thumbnailURL":"","thumbnailUrl":"t","artworkUrl":"a","url":"u","sourceURL":null})",
         {"", "", "", "", "a", "", "u"}},
        {R"({"thumbnailUrl":"t","artworkURL":"A","artworkUrl":"a","sourceURL":"S","url":"u"})",
         {"", "", "", "t", "A", "", "S"}},
        {R"({"title":"T","artist":"R","extra":{"deep":[1,2]}})", {"", "T", "R", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        const auto read = Track::fromJson(parse(c.json));
        ASSERT_TRUE(read.has_value()) << c.json;
        EXPECT_EQ(*read, c.expected) << c.json << " got id=" << read->id.toStdString()
                                     << " videoID=" << read->videoID.toStdString();
    }
}

TEST(Track, WrongKindUnderAConsultedKeyFailsTheTrack)
{
    // The third case has a usable id and fails all the same: a wrong kind is an error, not a
    // reason to fall back.
    const char* cases[] = {
        R"({"videoId":7})",
        R"({"id":1})",
        R"({"id":"x","videoID":false})",
        R"({"title":["t"]})",
        R"({"artist":{}})",
        R"({"thumbnailUrl":0})",
        R"({"artworkURL":true})",
        R"({"url":1.5})",
    };
    for (const char* json : cases) {
        const auto read = Track::fromJson(parse(json));
        ASSERT_FALSE(read.has_value()) << json;
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error"));
    }
}

TEST(Track, WritesFixedKeysAndStoresIdentityAsVideoId)
{
    Track bare;
    bare.id = QStringLiteral("x");
    bare.title = QStringLiteral("T");
    const QJsonObject minimal = bare.toJson();
    // Qt returns object keys sorted. The empty artist, artwork and source are left out, while
    // thumbnailUrl is written even when empty.
    EXPECT_EQ(minimal.keys(), (QStringList{QStringLiteral("thumbnailUrl"), QStringLiteral("title"),
                                           QStringLiteral("videoId")}));
    EXPECT_EQ(minimal.value(QStringLiteral("videoId")).toString(), QStringLiteral("x"));

    // Empty videoID comes back filled with the id.
    const Track readBare = Track::fromJson(minimal).value();
    EXPECT_EQ(readBare.id, QStringLiteral("x"));
    EXPECT_EQ(readBare.videoID, QStringLiteral("x"));

    // A videoID that differs from id replaces the id.
    const Track split = makeTrack(QStringLiteral("x"), QStringLiteral("abc"));
    const QJsonObject written = split.toJson();
    EXPECT_FALSE(written.contains(QStringLiteral("id")));
    EXPECT_EQ(written.value(QStringLiteral("videoId")).toString(), QStringLiteral("abc"));
    const Track back = Track::fromJson(written).value();
    EXPECT_EQ(back.id, QStringLiteral("abc"));
    EXPECT_NE(back, split);
    EXPECT_EQ(back.id, split.videoID);

    // A track whose id and videoID agree survives unchanged.
    const Track same = makeTrack(QStringLiteral("v"), QStringLiteral("v"));
    EXPECT_EQ(Track::fromJson(same.toJson()).value(), same);
}

TEST(Track, HashAgreesWithCanonicalEquality)
{
    // The copy keeps the title made from the composed id, so the two tracks differ in nothing but
    // the spelling of the id.
    Track composed = makeTrack(QString::fromUtf8("\u00e9"));
    Track decomposed = composed;
    decomposed.id = QString::fromUtf8("e\u0301");
    ASSERT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed, 3), qHash(decomposed, 3));

    Track otherArtwork = composed;
    otherArtwork.artworkURL = QStringLiteral("https://example.invalid/b.jpg");
    EXPECT_NE(otherArtwork, composed);

    // The first two are one member and the other artwork is a second, which makes 2.
    const QSet<Track> set{composed, decomposed, otherArtwork};
    EXPECT_EQ(set.size(), 2);
}

TEST(Playlist, ReadsVariantsAndTakesTheReadingTimeWhenUndated)
{
    // Starts at -1 so that the 0 below proves the count was written, not just left alone.
    qsizetype skipped = -1;
    const auto tracksOnly = Playlist::fromJson(parse(R"({"playlistId":"p","tracks":[]})"), 100.0, &skipped);
    ASSERT_TRUE(tracksOnly.has_value());
    EXPECT_EQ(tracksOnly->id, QStringLiteral("p"));
    EXPECT_TRUE(tracksOnly->items.isEmpty());
    EXPECT_EQ(tracksOnly->fetchedAt, 100.0);
    EXPECT_EQ(skipped, 0);

    // An empty items list is present and wins over tracks, so the track "a" is not read. The null
    // thumbnailURL gives way to thumbnailUrl, and the stored time 5 wins over the reading time
    // 100.
    const QJsonObject both = parse(R"({"id":"i","playlistId":"p","items":[],"tracks":[{"videoId":"a"}],
                                       "thumbnailURL":null,"thumbnailUrl":"t","fetchedAt":5})");
    const Playlist p = Playlist::fromJson(both, 100.0).value();
    EXPECT_EQ(p.id, QStringLiteral("i"));
    EXPECT_TRUE(p.items.isEmpty());
    EXPECT_EQ(p.thumbnailURL, QStringLiteral("t"));
    EXPECT_EQ(p.fetchedAt, 5.0);

    // The reading time is stored in the playlist and counts in equality, so the same JSON read at
    // 100 and at 101 gives two different playlists.
    const QJsonObject undated = parse(R"({"playlistId":"p"})");
    EXPECT_NE(Playlist::fromJson(undated, 100.0).value(), Playlist::fromJson(undated, 101.0).value());

    // Unlike an empty list, a null one falls through to tracks.
    const auto nullItems = Playlist::fromJson(parse(R"({"items":null,"tracks":[{"videoId":"a"}]})"), 0);
    ASSERT_TRUE(nullItems.has_value());
    ASSERT_EQ(nullItems->items.size(), 1);
    EXPECT_EQ(nullItems->items.first().id, QStringLiteral("a"));
}

TEST(Playlist, SkipsAndCountsElementsThatDoNotDecode)
{
    // Five elements fall out: the numeric videoId, the string, the null, the array and the title
    // that is an object. "a" and "c" stay in their order.
    const QJsonObject object = parse(R"({"playlistId":"p","items":[
        {"videoId":"a"}, {"videoId":7}, "b", null, [1], {"title":{"x":1}}, {"videoId":"c"}]})");
    qsizetype skipped = 0;
    const auto read = Playlist::fromJson(object, 0, &skipped);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->items.size(), 2);
    EXPECT_EQ(read->items[0].id, QStringLiteral("a"));
    EXPECT_EQ(read->items[1].id, QStringLiteral("c"));
    EXPECT_EQ(skipped, 5);
}

TEST(Playlist, WrongKindOfAPlaylistFieldFailsTheRecord)
{
    // Leniency ends at the elements: a list that is itself of the wrong kind fails the whole
    // playlist. The last case shows that tracks is held to the same rule once null items have led
    // to it.
    const char* cases[] = {
        R"({"playlistId":1})",
        R"({"id":false,"playlistId":"p"})",
        R"({"title":[]})",
        R"({"thumbnailUrl":3})",
        R"({"fetchedAt":"yesterday"})",
        R"({"fetchedAt":true})",
        R"({"items":{"videoId":"a"}})",
        R"({"items":"a"})",
        R"({"tracks":5})",
        R"({"items":null,"tracks":{}})",
    };
    for (const char* json : cases) {
        qsizetype skipped = -1;
        const auto read = Playlist::fromJson(parse(json), 0, &skipped);
        ASSERT_FALSE(read.has_value()) << json;
        EXPECT_EQ(read.error().code, QStringLiteral("decoding_error")) << json;
    }
}

TEST(Playlist, WritesAllKeysAndRoundTrips)
{
    Playlist p;
    p.id = QStringLiteral("p");
    p.title = QStringLiteral("Mix");
    // A fraction of .25 is exact in a double, so the round trip can be compared for equality.
    p.fetchedAt = 1700000000.25;
    p.items = {makeTrack(QStringLiteral("a"), QStringLiteral("a")), makeTrack(QStringLiteral("b"), QStringLiteral("b"))};

    const QJsonObject written = p.toJson().value();
    EXPECT_EQ(written.keys(), (QStringList{QStringLiteral("fetchedAt"), QStringLiteral("items"),
                                           QStringLiteral("playlistId"), QStringLiteral("thumbnailUrl"),
                                           QStringLiteral("title")}));
    // The reading time 0 differs from the stored one, so a lost fetchedAt would not go unnoticed.
    EXPECT_EQ(Playlist::fromJson(written, 0).value(), p);

    // The order of the items and their number are both part of equality.
    Playlist reordered = p;
    std::swap(reordered.items[0], reordered.items[1]);
    EXPECT_NE(reordered, p);
    Playlist shorter = p;
    shorter.items.removeLast();
    EXPECT_NE(shorter, p);

    // JSON has no way to write NaN or infinity, so toJson returns a result that can be an error.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Playlist broken = p;
        broken.fetchedAt = bad;
        const auto result = broken.toJson();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, QStringLiteral("encoding_error"));
    }
}

TEST(Playlist, HashAgreesWithEquality)
{
    Playlist zero;
    zero.id = QString::fromUtf8("\u00e9");
    // 0.0 and -0.0 compare equal but have different bits, so a hash taken over the raw bits would
    // break the agreement with equality.
    zero.fetchedAt = 0.0;
    zero.items = {makeTrack(QStringLiteral("a"))};
    Playlist negativeZero = zero;
    negativeZero.id = QString::fromUtf8("e\u0301");
    negativeZero.fetchedAt = -0.0;
    ASSERT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero, 11), qHash(negativeZero, 11));

    Playlist later = zero;
    later.fetchedAt = 1.0;
    EXPECT_NE(later, zero);
    // The two zeros are one member, the later playlist the second.
    EXPECT_EQ((QSet<Playlist>{zero, negativeZero, later}).size(), 2);
}

} // namespace
} // namespace larkspin
