/*
 * Checks the decoders that turn JSON bodies into typed responses. The first test runs small bodies
 * through all of them and asks just whether they decode, which fixes the required fields and
 * accepted kinds. The second looks at the decoded values and shows that text is handed on
 * unchanged and that absent stays distinct from empty.
 */
#include "sources/youtube/YouTubeResponses.h"

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

using namespace YouTubeResponses;

// One decoder run over a body: whether it decodes.
using Decoder = std::function<bool(const QByteArray&)>;
// Wraps a decoder so that functions with different result types fit in one table. The value and
// the error message are dropped; what remains is success or failure. The function is captured by
// value because the wrapper outlives this call.
template <typename F>
Decoder decoder(F decode)
{
    return [decode](const QByteArray& body) { return decode(body).has_value(); };
}

// The rules behind the rows: a required field that is missing or null fails the body; an optional
// one may be missing or null, but a wrong kind still fails. Failure is never partial, so one
// playlist without thumbnails rejects the whole list. Fields the decoder does not read may hold
// anything, as the number under maxres shows.
TEST(YouTubeResponses, RequiredOptionalAndWrongKindAsTheShapesSay)
{
    const Decoder search = decoder(&decodeSearchList);
    const Decoder videos = decoder(&decodeVideosList);
    const Decoder playlists = decoder(&decodePlaylistList);
    const Decoder entries = decoder(&decodePlaylistItems);
    const Decoder chart = decoder(&decodeChart);
    // The two error decoders read the same key differently: Google's error must be an object, the
    // backend's a text. A body of one form therefore fails in the other decoder instead of passing
    // as an empty error.
    const Decoder google = decoder(&decodeGoogleError);
    const Decoder backend = decoder(&decodeBackendError);
    const struct {
        const char* name;
        Decoder decode;
        QByteArray body;
        bool decodes;
    } cases[] = {
        {"search: a channel result has no videoId", search,
         R"({"items":[{"id":{"kind":"c"},"snippet":{"title":"T","thumbnails":{}}}]})", true},
        {"search: snippet without thumbnails", search, R"({"items":[{"id":{},"snippet":{"title":"T"}}]})", false},
        {"search: null title", search, R"({"items":[{"id":{},"snippet":{"title":null,"thumbnails":{}}}]})", false},
        {"search: null channelTitle is absent", search,
         R"({"items":[{"id":{},"snippet":{"title":"T","channelTitle":null,"thumbnails":{}}}]})", true},
        {"search: numeric channelTitle", search,
         R"({"items":[{"id":{},"snippet":{"title":"T","channelTitle":4,"thumbnails":{}}}]})", false},
        {"search: thumb without url", search,
         R"({"items":[{"id":{},"snippet":{"title":"T","thumbnails":{"high":{}}}}]})", false},
        {"search: other thumbnail sizes ignored", search,
         R"({"items":[{"id":{},"snippet":{"title":"T","thumbnails":{"maxres":5}}}]})", true},
        {"search: items missing", search, R"({})", false},
        {"search: an item is a string", search, R"({"items":["x"]})", false},
        {"videos: null page token is the last page", videos, R"({"items":[],"nextPageToken":null})", true},
        {"videos: numeric page token", videos, R"({"items":[],"nextPageToken":7})", false},
        {"videos: id as an object", videos,
         R"({"items":[{"id":{"v":"x"},"snippet":{"title":"T","thumbnails":{}}}]})", false},
        {"playlists: one snippet lacks thumbnails", playlists,
         R"({"items":[{"id":"a","snippet":{"title":"A","thumbnails":{}}},{"id":"b","snippet":{"title":"B"}}]})",
         false},
        {"entries: no resourceId and empty thumbnails", entries,
         R"({"items":[{"snippet":{"title":"T","thumbnails":{}}}]})", true},
        {"entries: resourceId as text", entries,
         R"({"items":[{"snippet":{"title":"T","thumbnails":{},"resourceId":"v"}}]})", false},
        {"chart: empty thumbnail text", chart,
         R"({"region":"US","title":"Top","items":[{"videoId":"v","title":"t","artist":"a","thumbnail":""}]})", true},
        {"chart: item without artist", chart,
         R"({"region":"US","title":"Top","items":[{"videoId":"v","title":"t","thumbnail":""}]})", false},
        {"chart: null region", chart, R"({"region":null,"title":"Top","items":[]})", false},
        {"backend error: quota with scope", backend, R"({"error":"quota_exceeded","scope":"user"})", true},
        {"backend error: empty object", backend, R"({})", true},
        {"backend error: error is an object", backend, R"({"error":{"message":"x"}})", false},
        {"google error: error is a text", google, R"({"error":"quota_exceeded","scope":"user"})", false},
        {"google error: message only is read", google, R"({"error":{"code":403,"errors":[1]}})", true},
        {"google error: a list at the top", google, R"([{"error":{}}])", false},
        {"html page", search, "<html><body>Sign in to the hotel network</body></html>", false},
        {"invalid UTF-8", search, "{\"items\":[{\"id\":{},\"snippet\":{\"title\":\"\xff\xfe\",\"thumbnails\":{}}}]}",
         false},
        {"deep nesting", backend, QByteArray(5000, '[') + QByteArray(5000, ']'), false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since the comparison itself would show nothing but two
        // booleans.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decode(c.body), c.decodes);
    }
}

// Decoding does not tidy up: spaces and entities stay in the title, so cleaning is left to whoever
// uses the result.
TEST(YouTubeResponses, FieldsAreReadAsReceived)
{
    const Result<PlaylistItems> items = decodePlaylistItems(R"({"items":[
        {"snippet":{"title":" A &amp; B ","videoOwnerChannelTitle":"Owner","channelTitle":"Mine",
                    "thumbnails":{"default":{"url":"d"},"high":{"url":""}},"resourceId":{"videoId":"v1"}}},
        {"snippet":{"title":"No video","thumbnails":{},"resourceId":{}}}],"nextPageToken":"p2"})");
    // Stops the test on failure, because the lines below dereference the result; the message tells
    // why decoding failed.
    ASSERT_TRUE(items) << items.error().message.toStdString();
    ASSERT_EQ(items->items.size(), 2);
    EXPECT_EQ(items->items[0].title, QStringLiteral(" A &amp; B "));
    EXPECT_EQ(items->items[0].videoId, QStringLiteral("v1"));
    // The sizes are in the order default, medium, high. Medium was not sent and is absent, while
    // high was sent as "" and stays present but empty. The thumbnail choice in the catalog policy
    // depends on this difference.
    EXPECT_EQ(items->items[0].thumbnails, (Thumbnails{QStringLiteral("d"), std::nullopt, QString()}));
    EXPECT_EQ(items->items[0].videoOwnerChannelTitle, QStringLiteral("Owner"));
    // An empty resourceId object is accepted and leaves the id absent, so users of an entry must
    // be ready for one without a video.
    EXPECT_EQ(items->items[1].videoId, std::nullopt);
    EXPECT_EQ(items->nextPageToken, QStringLiteral("p2"));

    const Result<BackendErrorBody> error = decodeBackendError(R"({"error":"quota_exceeded","scope":"user"})");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, QStringLiteral("quota_exceeded"));
    EXPECT_EQ(error->scope, QStringLiteral("user"));
    // Fields that were not sent are absent, not empty texts, which lets a caller fall back to
    // another line.
    EXPECT_FALSE(error->errorDescription);
    EXPECT_FALSE(error->message);
}

} // namespace
} // namespace larkspin
