/*
 * Feeds literal values to the rules for finding an album's motion video and compares the results
 * with fixed expectations. The tests cover building the catalog request, decoding its answer,
 * matching the album by title and artist, choosing among the offered videos, and naming a failure.
 * Most run a table of cases through one function and print the failing case's name or input. The
 * helpers supply the two forms of input: one builds decoded attributes directly, so choosing a
 * video is tested without the decoder, and the other builds JSON bytes of a chosen size for the
 * decoder's limits. The tests share no state and can run in any order.
 */
#include "sources/music/AppleMusicMotionPolicy.h"

#include "core/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

namespace MotionPolicy = AppleMusicMotionPolicy;

// The literals hold accented and Japanese letters as UTF-8, so they must be read as such: Latin-1
// would turn the two bytes of "é" into two wrong characters and change the key. Text known to be
// ASCII goes through fromLatin1 elsewhere.
QString motionText(const char* text) { return QString::fromUtf8(text); }

// A key keeps only lower-case ASCII letters and digits, and an accented letter counts as its base
// letter. "Café Tacuba" loses its accent, its space and its capitals and becomes "cafetacuba".
TEST(AppleMusicMotionIdentity, FoldsDecomposableLettersAndDropsTheRest)
{
    struct Case {
        const char* text;
        const char* key;
    };
    // The bare word in "AC/DC — Live!" stays in the key, while the bracketed "(Live)" in the
    // matching table below is dropped: the cleaner removes a descriptor, not the word wherever it
    // stands.
    const Case cases[] = {
        {"Café Tacuba", "cafetacuba"},
        {"ÀÉÎÕÜ ç ñ", "aeioucn"},
        // Compatibility forms decompose to ASCII too.
        {"ﬁve Ｍ²", "fivem2"},
        // No decomposition: these letters vanish instead of becoming o, ss, l.
        {"Mø", "m"},
        {"Straße", "strae"},
        {"Łódź", "odz"},
        {"Ølvegr ß ł", "lvegr"},
        // A script without ASCII letters normalises to nothing.
        {"東京事変", ""},
        {"AC/DC — Live!", "acdclive"},
        // The title cleaner runs first.
        {"Song (Official Video)", "song"},
    };
    for (const Case& c : cases) {
        // The key becomes a std::string so that its contents are compared with the C string, not
        // two pointers.
        EXPECT_EQ(MotionPolicy::identityKey(motionText(c.text)).toStdString(), c.key) << c.text;
    }
}

// Title keys must be equal. Artist keys may be equal, or one may contain the other if the
// contained key has at least four characters: "abba" is found in "abbafriends", but "abc" in
// "abctrio" is refused. An empty key on either side is no match, even when both titles are the
// same text, as with "東京".
TEST(AppleMusicMotionIdentity, MatchesOnTitleAndArtistAsFolded)
{
    struct Case {
        const char* name;
        const char* wantedTitle;
        // Absent is kept apart from a name that folds to nothing, such as "!!!". Both must be
        // refused, since a title alone does not identify an album.
        std::optional<const char*> wantedArtist;
        const char* title;
        const char* artist;
        bool matches;
    };
    // Dropping "ø" works both ways. "Mø" and "M" both give "m" and match by equality, while
    // "Røyksopp" gives "ryksopp", which neither equals nor lies within "royksopp".
    const Case cases[] = {
        {"same names", "Blue Train", "John Coltrane", "Blue Train", "John Coltrane", true},
        {"case, accents, spaces, punctuation in the title", "Cafe-Tacuba!", "Artist", "CAFÉ TACUBA", "Artist", true},
        {"a kept edition word makes titles differ", "Album", "Artist", "Album (Deluxe Edition)", "Artist", false},
        {"a dropped descriptor does not", "Album", "Artist", "Album (Live)", "Artist", true},
        {"other title", "Album", "Artist", "Another Album", "Artist", false},
        {"no wanted artist", "Album", std::nullopt, "Album", "Artist", false},
        {"wanted artist folds to nothing", "Album", "!!!", "Album", "Artist", false},
        {"candidate artist folds to nothing", "Album", "Artist", "Album", "東京", false},
        {"wanted title folds to nothing", "東京", "Artist", "東京", "Artist", false},
        {"artists differ only in accents and punctuation", "Album", "Beyoncé", "Album", "BEYONCE.", true},
        {"three letters match only equal", "Album", "Abc", "Album", "Abc Trio", false},
        {"three letters equal", "Album", "A.B.C.", "Album", "abc", true},
        {"four letters inside the candidate", "Album", "Abba", "Album", "Abba & Friends", true},
        {"candidate of four inside the wanted", "Album", "The Band Orchestra", "Album", "Band", true},
        {"candidate of three inside the wanted", "Album", "Sun Ra Arkestra", "Album", "Sun", false},
        {"unrelated artists", "Album", "Someone", "Album", "Another", false},
        {"ø dropped on both sides", "Album", "Mø", "Album", "M", true},
        {"ø against o differs", "Album", "Røyksopp", "Album", "Royksopp", false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> artist =
            c.wantedArtist ? std::optional<QString>(motionText(*c.wantedArtist)) : std::nullopt;
        EXPECT_EQ(
            MotionPolicy::identityMatches(motionText(c.wantedTitle), artist, motionText(c.title), motionText(c.artist)),
            c.matches)
            << c.name;
    }
}

// Builds attributes that have an asset map, from name and video pairs. A video of nullopt is an
// asset without one, and "" is a video that is present but empty; the choice must pass over both.
MotionPolicy::AlbumAttributes assetMap(std::initializer_list<std::pair<const char*, std::optional<const char*>>> assets)
{
    MotionPolicy::AlbumAttributes attributes;
    // QMap sorts by name, so the order in which a case lists its assets has no effect on the
    // result.
    QMap<QString, MotionPolicy::EditorialVideoAsset> map;
    for (const auto& [name, video] : assets) {
        map.insert(QString::fromLatin1(name),
                   {video ? std::optional<QString>(QString::fromLatin1(*video)) : std::nullopt});
    }
    // Set even when the list is empty: assetMap({}) means an empty map, while default attributes
    // mean no map at all, and offeredAssets tells the two apart.
    attributes.editorialVideo = map;
    return attributes;
}

// The known names are tried in a fixed order of preference, with motionSquareVideo1x1 first and
// motionDetailSquare ahead of motionTallVideo3x4. Only when no known name has a usable video are
// the other names tried, in sorted order.
TEST(AppleMusicMotionVideo, TakesTheNamedAssetsInOrderThenAnyByName)
{
    struct Case {
        const char* name;
        MotionPolicy::AlbumAttributes attributes;
        std::optional<const char*> video;
    };
    // In the case of other names, the sorted order is alpha, beta, zeta; alpha is empty, so beta's
    // "b" is taken. In the next case "aaa" sorts ahead of motionDetailTall and still loses,
    // because known names come before sorting.
    const Case cases[] = {
        {"no map", MotionPolicy::AlbumAttributes{}, std::nullopt},
        {"empty map", assetMap({}), std::nullopt},
        {"only the detail tall one", assetMap({{"motionDetailTall", "tall"}}), "tall"},
        {"the square one always wins",
         assetMap({{"motionDetailTall", "tall"},
                   {"motionDetailSquare", "dsq"},
                   {"motionSquareVideo1x1", "sq"},
                   {"motionTallVideo3x4", "t34"}}),
         "sq"},
        {"detail square before tall 3x4", assetMap({{"motionTallVideo3x4", "t34"}, {"motionDetailSquare", "dsq"}}),
         "dsq"},
        {"an empty named video is passed over",
         assetMap({{"motionSquareVideo1x1", ""}, {"motionDetailSquare", std::nullopt}, {"motionDetailTall", "tall"}}),
         "tall"},
        {"other names in name order", assetMap({{"zeta", "z"}, {"alpha", ""}, {"beta", "b"}}), "b"},
        {"named before other names", assetMap({{"aaa", "a"}, {"motionDetailTall", "tall"}}), "tall"},
        {"every video empty", assetMap({{"a", ""}, {"b", std::nullopt}}), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> video = MotionPolicy::preferredMotionVideo(c.attributes);
        // No usable video must come back as nullopt; an empty string would not compare equal to
        // it.
        EXPECT_EQ(video, c.video ? std::optional<QString>(QString::fromLatin1(*c.video)) : std::nullopt) << c.name;
    }
    // "none" stands for a missing map and an empty text for a map without entries. The list names
    // every asset offered, including those whose video is empty, because it tells what the answer
    // held and not what could be played.
    EXPECT_EQ(MotionPolicy::offeredAssets(MotionPolicy::AlbumAttributes{}), QStringLiteral("none"));
    EXPECT_EQ(MotionPolicy::offeredAssets(assetMap({})), QString());
    const auto offered = assetMap({{"motionTallVideo3x4", ""}, {"motionDetailSquare", ""}, {"b", ""}});
    EXPECT_EQ(MotionPolicy::offeredAssets(offered), QStringLiteral("b,motionDetailSquare,motionTallVideo3x4"));
}

TEST(AppleMusicMotionFailure, NamesEachKindOfFailure)
{
    struct Case {
        MusicCatalogError error;
        const char* kind;
    };
    // The statuses sit on the edges of the server-error range: 500 and 599 are inside it, while
    // 499 and 600 fall through to "http-" and the number. 401 and 403 share one kind. Errors that
    // are neither HTTP, decoding nor loading failures end as "unknown".
    const Case cases[] = {
        {MusicCatalogError::http(401), "entitlement-or-token"},
        {MusicCatalogError::http(403), "entitlement-or-token"},
        {MusicCatalogError::http(404), "not-found"},
        {MusicCatalogError::http(429), "rate-limited"},
        {MusicCatalogError::http(500), "server-error"},
        {MusicCatalogError::http(599), "server-error"},
        {MusicCatalogError::http(600), "http-600"},
        {MusicCatalogError::http(499), "http-499"},
        {MusicCatalogError::http(302), "http-302"},
        {MusicCatalogError::decode(), "decode"},
        {MusicCatalogError::loading(), "network"},
        {MusicCatalogError::token(MusicCatalogError::TokenCase::developerTokenRequestFailed), "unknown"},
        {MusicCatalogError::otherError(QStringLiteral("SomeDomain"), 7), "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MotionPolicy::motionFailureKind(c.error).toStdString(), c.kind) << c.error.httpStatus;
    }
}

TEST(AppleMusicMotionRequest, BuildsTheAlbumAddressOnlyForASafeOrigin)
{
    struct Case {
        const char* origin;
        const char* storefront;
        const char* album;
        std::optional<const char*> url;
    };
    // A slash inside a value is encoded as %2F, so "us/../../x" remains one segment. A value that
    // is just "." or ".." is refused outright, because percent-encoding leaves dots as they are
    // and the segment would still mean a step in the path.
    const Case cases[] = {
        {"https://api.example", "us", "1440", "https://api.example/v1/catalog/us/albums/1440?extend=editorialVideo"},
        {"https://api.example:8443/ignored/path?q=1", "gb", "9",
         "https://api.example:8443/v1/catalog/gb/albums/9?extend=editorialVideo"},
        {"http://127.0.0.1:5000", "us", "1", "http://127.0.0.1:5000/v1/catalog/us/albums/1?extend=editorialVideo"},
        {"http://localhost", "us", "1", "http://localhost/v1/catalog/us/albums/1?extend=editorialVideo"},
        {"http://[::1]:81", "us", "1", "http://[::1]:81/v1/catalog/us/albums/1?extend=editorialVideo"},
        // Odd values stay inside their segment.
        {"https://api.example", "us/../../x", "a?b#c d",
         "https://api.example/v1/catalog/us%2F..%2F..%2Fx/albums/"
         "a%3Fb%23c%20d?extend=editorialVideo"},
        {"https://api.example", "us", "..", std::nullopt},
        {"https://api.example", ".", "1", std::nullopt},
        {"https://api.example", "", "1", std::nullopt},
        {"https://api.example", "us", "", std::nullopt},
        {"http://api.example", "us", "1", std::nullopt},
        {"http://10.0.0.1", "us", "1", std::nullopt},
        {"ftp://127.0.0.1", "us", "1", std::nullopt},
        {"file:///tmp", "us", "1", std::nullopt},
        {"", "us", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = MotionPolicy::albumRequestURL(
            QUrl(QString::fromLatin1(c.origin)), QString::fromLatin1(c.storefront), motionText(c.album));
        if (!c.url) {
            EXPECT_FALSE(url) << c.origin << " " << c.storefront << " " << c.album;
            continue;
        }
        ASSERT_TRUE(url) << c.origin << " " << c.storefront << " " << c.album;
        // FullyEncoded keeps escapes such as %20 in the text; the default form would show some of
        // them decoded and hide whether the value had been encoded.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), *c.url);
    }
}

TEST(AppleMusicMotionRequest, TakesOnlyWebAddressesAsVideos)
{
    EXPECT_TRUE(MotionPolicy::videoURL(QStringLiteral("https://video.example/a.m3u8")));
    EXPECT_TRUE(MotionPolicy::videoURL(QStringLiteral("http://video.example/a.mp4")));
    for (const char* text : {"file:///etc/passwd", "data:video/mp4;base64,AAAA", "relative/path.mp4", "https://",
                             "not a url at all %%", ""}) {
        EXPECT_FALSE(MotionPolicy::videoURL(QString::fromLatin1(text))) << text;
    }
}

// The decoder ignores keys it does not know but is strict about the ones it reads. A null counts
// as absent for attributes, yet is an error for data and for an asset. One wrong element anywhere
// fails the whole answer, even after good ones.
TEST(AppleMusicMotionEnvelope, ReadsWhatItNeedsAndRefusesWrongKinds)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool ok;
    };
    const Case cases[] = {
        {"empty data", QByteArray(R"({"data":[]})"), true},
        {"item without attributes", QByteArray(R"({"data":[{"id":"1"}]})"), true},
        {"unknown keys ignored",
         QByteArray(R"({"data":[{"attributes":{"x":1,"editorialVideo":{"a":{"y":2}}}}],"z":[]})"), true},
        {"null attributes are absent", QByteArray(R"({"data":[{"attributes":null}]})"), true},
        {"missing data", QByteArray(R"({"results":[]})"), false},
        {"null data", QByteArray(R"({"data":null})"), false},
        {"data not a list", QByteArray(R"({"data":{}})"), false},
        {"element not an object", QByteArray(R"({"data":[1]})"), false},
        {"attributes not an object", QByteArray(R"({"data":[{"attributes":"x"}]})"), false},
        {"name not a text", QByteArray(R"({"data":[{"attributes":{"name":5}}]})"), false},
        {"url not a text", QByteArray(R"({"data":[{"attributes":{"url":[]}}]})"), false},
        {"editorialVideo not a map", QByteArray(R"({"data":[{"attributes":{"editorialVideo":[]}}]})"), false},
        {"asset not an object", QByteArray(R"({"data":[{"attributes":{"editorialVideo":{"a":"x"}}}]})"), false},
        {"null asset", QByteArray(R"({"data":[{"attributes":{"editorialVideo":{"a":null}}}]})"), false},
        {"video not a text", QByteArray(R"({"data":[{"attributes":{"editorialVideo":{"a":{"video":1}}}}]})"), false},
        {"a later element of the wrong kind", QByteArray(R"({"data":[{},{"attributes":{"name":false}}]})"), false},
        {"truncated", QByteArray(R"({"data":[{"attributes":{"name":"A)"), false},
        {"not an object", QByteArray(R"([])"), false},
        {"empty body", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const Result<MotionPolicy::CatalogAlbumsEnvelope> decoded = MotionPolicy::decodeEnvelope(c.body);
        EXPECT_EQ(decoded.has_value(), c.ok) << c.name;
        if (!decoded) {
            // Each refusal must carry the decoding code, whether the JSON was broken or merely of
            // the wrong shape.
            EXPECT_EQ(decoded.error().code, QString(JsonRead::kDecodingError)) << c.name;
        }
    }

    const Result<MotionPolicy::CatalogAlbumsEnvelope> full = MotionPolicy::decodeEnvelope(
        QByteArray(R"({"data":[{"attributes":{"url":"https://music.example/album/1","name":"N","artistName":"A",)"
                   R"("editorialVideo":{"motionDetailTall":{"video":"https://v.example/t.m3u8"},"other":{}}}},{}]})"));
    ASSERT_TRUE(full);
    // Asserted, not expected, because the lines below index both elements and read through the
    // optionals.
    ASSERT_EQ(full->data.size(), 2);
    ASSERT_TRUE(full->data[0].attributes);
    const MotionPolicy::AlbumAttributes& attributes = *full->data[0].attributes;
    EXPECT_EQ(attributes.url, QStringLiteral("https://music.example/album/1"));
    EXPECT_EQ(attributes.name, QStringLiteral("N"));
    EXPECT_EQ(attributes.artistName, QStringLiteral("A"));
    ASSERT_TRUE(attributes.editorialVideo);
    EXPECT_EQ(attributes.editorialVideo->keys(),
              (QStringList{QStringLiteral("motionDetailTall"), QStringLiteral("other")}));
    // An asset without a video stays in the map with an absent video, so it can still be listed as
    // offered.
    EXPECT_EQ(attributes.editorialVideo->value(QStringLiteral("other")).video, std::nullopt);
    EXPECT_FALSE(full->data[1].attributes);
}

// An answer whose asset map has `assets` entries with names of `nameLength`, padded with
// white space to `padTo` bytes.
QByteArray envelopeWithAssets(int assets, qsizetype padTo = 0, int nameLength = 4)
{
    QJsonObject map;
    for (int i = 0; i < assets; ++i) {
        QString name = QStringLiteral("a%1").arg(i);
        // leftJustified pads with "x" but never shortens, so 0 gives "a0xx" and 19999 stays
        // "a19999". The names remain distinct, which matters because a repeated key would replace
        // its entry and lower the count.
        name = name.leftJustified(nameLength, u'x');
        map.insert(name, QJsonObject{{QStringLiteral("video"), QStringLiteral("https://v.example/%1").arg(i)}});
    }
    const QJsonObject item{{QStringLiteral("attributes"), QJsonObject{{QStringLiteral("editorialVideo"), map}}}};
    const QJsonObject top{{QStringLiteral("data"), QJsonArray{item}}};
    QByteArray body = QJsonDocument(top).toJson(QJsonDocument::Compact);
    // A body already as long as padTo is left alone, so the default of 0 adds nothing.
    if (padTo > body.size()) {
        // White space after the document is still valid JSON.
        body.append(QByteArray(padTo - body.size(), ' '));
    }
    return body;
}

// Each limit is tried at its exact value, which must pass, and at one more, which must fail, so
// that an off-by-one in either direction shows.
TEST(AppleMusicMotionEnvelope, BoundsTheBodyAndTheAssetMap)
{
    EXPECT_TRUE(MotionPolicy::decodeEnvelope(envelopeWithAssets(1, MotionPolicy::kMaxEnvelopeBytes)));
    const Result<MotionPolicy::CatalogAlbumsEnvelope> tooLarge =
        MotionPolicy::decodeEnvelope(envelopeWithAssets(1, MotionPolicy::kMaxEnvelopeBytes + 1));
    ASSERT_FALSE(tooLarge);
    // The padded body is valid JSON, so the message is checked to show that its size was the
    // reason for the refusal.
    EXPECT_TRUE(tooLarge.error().message.contains(QStringLiteral("larger than")));

    EXPECT_TRUE(MotionPolicy::decodeEnvelope(envelopeWithAssets(int(MotionPolicy::kMaxVideoAssets))));
    EXPECT_FALSE(MotionPolicy::decodeEnvelope(envelopeWithAssets(int(MotionPolicy::kMaxVideoAssets) + 1)));
    EXPECT_FALSE(MotionPolicy::decodeEnvelope(envelopeWithAssets(20'000)));

    // One asset and no padding keep the other two limits out of play; only the name "a0", filled
    // out with "x", reaches its limit.
    EXPECT_TRUE(MotionPolicy::decodeEnvelope(envelopeWithAssets(1, 0, int(MotionPolicy::kMaxAssetNameLength))));
    EXPECT_FALSE(MotionPolicy::decodeEnvelope(envelopeWithAssets(1, 0, int(MotionPolicy::kMaxAssetNameLength) + 1)));
}

} // namespace
} // namespace larkspin
