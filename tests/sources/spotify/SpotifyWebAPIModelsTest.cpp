/*
 * Feeds hand-written JSON bodies to the Web API decoders and checks which ones are accepted and
 * what the accepted ones turn into. Decoding and conversion are separate stages: a decoder gives a
 * value or a failure for the whole body, and toTracks or toTrack then turns decoded entries into
 * tracks and leaves out unusable ones. Most track bodies are built with trackJson, so a row
 * differs from a good track in one detail. The tests share no changing state and can run in any
 * order.
 */
#include "sources/spotify/SpotifyWebAPIModels.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SpotifyWebAPIModels;

// Both addresses use https and i.scdn.co, which the conversion lets through; the refused rows
// further down change the scheme or the host.
const QByteArray kImageA = "https://i.scdn.co/image/a";
const QByteArray kImageB = "https://i.scdn.co/image/b";

// extra is pasted straight after the quoted name, so it must be empty or start with a comma, as in
// ,"is_local":true. Nothing is escaped, so both arguments must already be valid inside JSON.
QByteArray trackJson(const QByteArray& extra = {}, const QByteArray& uri = "spotify:track:abcdefgh12")
{
    return "{\"uri\":\"" + uri + "\",\"name\":\"Song\"" + extra + "}";
}

TEST(SpotifyWebAPIModelsTest, PagesDecodeStrictly)
{
    // A row can decode and still give no tracks: ok judges the decoder, tracks judges toTracks.
    // This separates an entry that is skipped, such as a null track or a local file, from one that
    // spoils the page, such as a track without a uri.
    struct Row {
        const char* what;
        QByteArray body;
        bool ok;
        qsizetype tracks; // converted
    };
    const std::vector<Row> rows{
        {"no items key", R"({"total":3})", true, 0},
        {"next null", R"({"items":[],"next":null})", true, 0},
        {"null track skipped", R"({"items":[{"track":null},{"track":)" + trackJson() + "}]}", true, 1},
        {"local file dropped", R"({"items":[{"track":)" + trackJson(",\"is_local\":true") + "}]}", true, 0},
        {"playlist URI dropped", R"({"items":[{"track":)" + trackJson({}, "spotify:playlist:abcdefgh12") + "}]}", true, 0},
        {"episode kept", R"({"items":[{"track":)" + trackJson({}, "spotify:episode:abcdefgh12") + "}]}", true, 1},
        {"track without uri fails the page", R"({"items":[{"track":{"name":"x"}}]})", false, 0},
        {"wrong kind of total", R"({"items":[],"total":"3"})", false, 0},
        {"items not a list", R"({"items":{}})", false, 0},
        {"an element that is no object", R"({"items":[3]})", false, 0},
        {"artist without name", R"({"items":[{"track":)" + trackJson(",\"artists\":[{}]") + "}]}", false, 0},
        {"not JSON", "<html>", false, 0},
        {"a JSON array", "[]", false, 0},
    };
    for (const Row& row : rows) {
        const auto page = decodeSavedTrackPage(row.body);
        EXPECT_EQ(page.has_value(), row.ok) << row.what;
        // A failed decode has no items to convert, so the 0 in the failing rows is a filler and is
        // not compared.
        if (page) {
            EXPECT_EQ(toTracks(page->items).size(), row.tracks) << row.what;
        }
    }
    // A next address on another host does not fail the decode and is still reported as present, so
    // acceptance here says nothing about the host.
    const auto page = decodeSavedTrackPage(R"({"items":[],"total":7,"next":"https://elsewhere.invalid/x"})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 7);
    EXPECT_TRUE(page->next.has_value());
}

TEST(SpotifyWebAPIModelsTest, AHugeItemListDecodesOrFailsWhole)
{
    // The list is left open so that two endings can be tried on it: a plain close, and a bad last
    // entry followed by the close.
    QByteArray body = R"({"items":[)";
    for (int i = 0; i < 100'000; ++i) {
        // The first entry goes without a leading comma, since JSON allows none after the opening
        // bracket.
        body += i == 0 ? "{\"track\":null}" : ",{\"track\":null}";
    }
    const auto page = decodeSavedTrackPage(body + "]}");
    ASSERT_TRUE(page);
    // entryCount includes the null entries that toTracks drops, so the same page counts 100,000
    // here and converts to nothing below.
    EXPECT_EQ(page->entryCount(), 100'000);
    EXPECT_TRUE(toTracks(page->items).isEmpty());
    // One bad entry at the very end fails all of them.
    EXPECT_FALSE(decodeSavedTrackPage(body + R"(,{"track":{"uri":"spotify:track:abcdefgh"}}]})"));
}

TEST(SpotifyWebAPIModelsTest, PlaylistItemsTakeTrackBeforeItem)
{
    const QByteArray one = trackJson({}, "spotify:track:11111111");
    const QByteArray two = trackJson({}, "spotify:track:22222222");
    struct Row {
        const char* what;
        QByteArray item;
        // An empty uri together with ok means that the page decodes but its entry holds no track,
        // as in the "neither" row. The two failing rows also have an empty uri, but there it is
        // not compared.
        std::optional<QString> uri;
        bool ok = true;
    };
    const std::vector<Row> rows{
        {"under item only", "{\"item\":" + one + "}", QStringLiteral("spotify:track:11111111")},
        {"both keys", "{\"track\":" + one + ",\"item\":" + two + "}", QStringLiteral("spotify:track:11111111")},
        {"track null", "{\"track\":null,\"item\":" + two + "}", QStringLiteral("spotify:track:22222222")},
        {"neither", "{}", std::nullopt},
        {"item does not decode", "{\"item\":{\"uri\":3,\"name\":\"x\"}}", std::nullopt, false},
        {"track wrong kind", "{\"track\":\"x\",\"item\":" + two + "}", std::nullopt, false},
    };
    for (const Row& row : rows) {
        const auto page = decodePlaylistTrackPage("{\"items\":[" + row.item + "]}");
        ASSERT_EQ(page.has_value(), row.ok) << row.what;
        if (page) {
            // Each body wraps exactly one entry, so first() has something to return whenever the
            // page decodes.
            const auto& item = page->items->first();
            EXPECT_EQ(item.track ? std::optional<QString>(item.track->uri) : std::nullopt, row.uri) << row.what;
        }
    }
}

TEST(SpotifyWebAPIModelsTest, TheConversionChoosesTheSecondSafeImage)
{
    struct Row {
        const char* what;
        QByteArray album;
        // One expected address serves both artworkURL and thumbnailURL. An empty string means no
        // image was accepted, which leaves the track itself intact.
        QString artwork;
    };
    const std::vector<Row> rows{
        {"three images", R"({"images":[{"url":"https://x.invalid/0"},{"url":")" + kImageB + R"("},{"url":"z"}]})",
         QString::fromLatin1(kImageB)},
        {"one image", R"({"images":[{"url":")" + kImageA + R"("}]})", QString::fromLatin1(kImageA)},
        {"no images", R"({"images":[]})", QString()},
        {"no album key", {}, QString()},
        {"plain http", R"({"images":[{"url":"http://i.scdn.co/image/a"}]})", QString()},
        {"another host", R"({"images":[{"url":"https://evil.example/a.jpg"}]})", QString()},
    };
    for (const Row& row : rows) {
        // An empty album leaves the key out altogether, which is a different input from an album
        // with an empty image list.
        const QByteArray extra = row.album.isEmpty() ? QByteArray() : ",\"album\":" + row.album;
        const auto tracks = decodeSearchTracks("{\"tracks\":{\"items\":[" + trackJson(extra) + "]}}");
        ASSERT_TRUE(tracks) << row.what;
        const std::optional<Track> track = toTrack(tracks->first());
        ASSERT_TRUE(track) << row.what;
        EXPECT_EQ(track->artworkURL, row.artwork) << row.what;
        EXPECT_EQ(track->thumbnailURL, row.artwork) << row.what;
        // The id form is not fixed here, only that id and videoID agree; sourceURL keeps the full
        // Spotify URI.
        EXPECT_EQ(track->id, track->videoID);
        EXPECT_EQ(track->sourceURL, QStringLiteral("spotify:track:abcdefgh12"));
    }
    // The second track has no artists key, so its line must come out empty, while two names are
    // joined with a comma and a space.
    const auto artists = decodeSearchTracks("{\"tracks\":{\"items\":[" + trackJson(R"(,"artists":[{"name":"A"},{"name":"B"}])")
                                            + "," + trackJson() + "]}}");
    ASSERT_TRUE(artists);
    EXPECT_EQ(artists->at(0).artistLine(), QStringLiteral("A, B"));
    EXPECT_EQ(artists->at(1).artistLine(), QString());
    // A missing tracks object, or one without items, is an empty result and not a failure.
    EXPECT_EQ(decodeSearchTracks("{}")->size(), 0);
    EXPECT_EQ(decodeSearchTracks(R"({"tracks":{}})")->size(), 0);
}

TEST(SpotifyWebAPIModelsTest, ProfilesFlagsAndErrorBodies)
{
    // Only id is needed: a profile without display_name decodes, one without id does not.
    EXPECT_FALSE(decodeUserProfile(R"({"id":"u"})")->display_name.has_value());
    EXPECT_EQ(decodeUserProfile(R"({"id":"u","display_name":"Ada"})")->display_name, QStringLiteral("Ada"));
    EXPECT_FALSE(decodeUserProfile(R"({"display_name":"Ada"})"));

    EXPECT_EQ(decodeSavedFlags("[true,false]"), Result<QList<bool>>(QList<bool>{true, false}));
    // Numbers are not taken as flags: 1 fails the decode and does not count as true.
    EXPECT_FALSE(decodeSavedFlags("[1]"));
    EXPECT_FALSE(decodeSavedFlags("{}"));

    EXPECT_EQ(errorBodyMessage(R"({"error":{"message":"Nope"}})"), QStringLiteral("Nope"));
    // A message is found only as text inside an error object. A lone status, an error that is
    // itself a string, and a body that is not JSON give no message.
    EXPECT_EQ(errorBodyMessage(R"({"error":{"status":403}})"), std::nullopt);
    EXPECT_EQ(errorBodyMessage(R"({"error":"Nope"})"), std::nullopt);
    EXPECT_EQ(errorBodyMessage("Nope"), std::nullopt);
}

TEST(SpotifyWebAPIModelsTest, PlaylistObjects)
{
    const auto page = decodePlaylistPage(
        R"({"items":[{"id":"p","name":"Mix","owner":{"id":"me"},"collaborative":true,"tracks":{"total":12},
            "images":[{"url":"https://mosaic.scdn.co/x"}]},{"id":"q","name":"Bare"}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items->at(0).tracks->total, 12);
    EXPECT_EQ(page->items->at(0).owner->id, QStringLiteral("me"));
    // The second playlist carries just id and name, so the owner stays unset and does not become
    // an empty object.
    EXPECT_FALSE(page->items->at(1).owner.has_value());
    // A missing name, or an owner id of the wrong kind, fails the page even though the other
    // fields are good.
    EXPECT_FALSE(decodePlaylistPage(R"({"items":[{"id":"p"}]})"));
    EXPECT_FALSE(decodePlaylistPage(R"({"items":[{"id":"p","name":"x","owner":{"id":5}}]})"));
}

} // namespace
} // namespace larkspin
