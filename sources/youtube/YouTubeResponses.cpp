/*
 * Turns JSON answers into plain structs, or into an error if any part breaks the expected shape.
 * Each public decoder hands decode a lambda that fills its struct through an ObjectReader; items,
 * nested and thumbnails do the shared parts. Every nested object gets a reader of its own with its
 * own error state, so a fault must be passed up by hand, level by level, until decode sees it on
 * the top reader. A new nested object needs the same ok() check and failWith, or its faults go
 * unnoticed.
 */
#include "sources/youtube/YouTubeResponses.h"

#include "core/json/ObjectReader.h"

#include <QJsonArray>
#include <QJsonObject>

namespace larkspin::YouTubeResponses {

namespace {

using JsonRead::ObjectReader;

// A nested object under `key`: required ones must be there.
std::optional<QJsonObject> nested(ObjectReader& reader, const char* key, bool required)
{
    std::optional<QJsonObject> object = reader.optionalObject(key);
    // The ok() check separates the two reasons for having no object: a value of the wrong kind has
    // already failed the reader, and must not be reported as missing.
    if (required && !object && reader.ok()) {
        reader.failWith(key, QStringLiteral("missing."));
    }
    return object;
}

// A size present in the object must carry a "url" text.
std::optional<QString> thumb(ObjectReader& reader, const char* key)
{
    const std::optional<QJsonObject> object = reader.optionalObject(key);
    // An absent size is no fault here; one of the wrong kind has already marked `reader`, which
    // thumbnails checks.
    if (!object) {
        return std::nullopt;
    }
    ObjectReader size(*object, QStringLiteral("Thumbnail \"%1\"").arg(QLatin1String(key)));
    QString url = size.requiredText("url");
    if (!size.ok()) {
        reader.failWith(size.error());
        return std::nullopt;
    }
    return url;
}

// With `required` false, an absent "thumbnails" gives three empty sizes and no failure.
Thumbnails thumbnails(ObjectReader& parent, bool required)
{
    const std::optional<QJsonObject> object = nested(parent, "thumbnails", required);
    if (!object) {
        return {};
    }
    ObjectReader reader(*object, QStringLiteral("Thumbnails"));
    // Braces evaluate their parts from left to right, so the sizes are read in the order default,
    // medium, high, which must match the order of the fields in Thumbnails.
    Thumbnails out{thumb(reader, "default"), thumb(reader, "medium"), thumb(reader, "high")};
    if (!reader.ok()) {
        parent.failWith(reader.error());
    }
    return out;
}

// The required "items" list, each element an object read by `read`.
template <typename Item, typename Read>
QList<Item> items(ObjectReader& reader, Read read)
{
    // An absent or null list fails the answer, while an empty array is a valid result with no
    // items.
    const std::optional<QJsonArray> array = reader.optionalArray("items");
    if (!array) {
        if (reader.ok()) {
            reader.failWith("items", QStringLiteral("missing."));
        }
        return {};
    }
    QList<Item> out;
    out.reserve(array->size());
    for (const QJsonValue& value : *array) {
        // One bad element discards the whole list: with 20 items and a fault in the third, the
        // caller gets an error, not the other 19.
        if (!value.isObject()) {
            reader.failWith("items", QStringLiteral("an element is %1, not an object.").arg(JsonRead::kindName(value)));
            return {};
        }
        const QJsonObject object = value.toObject();
        ObjectReader element(object, QStringLiteral("Item"));
        Item item = read(element);
        // `read` returns an Item even when it met a fault, so the item counts only once its reader
        // is found ok.
        if (!element.ok()) {
            reader.failWith(element.error());
            return {};
        }
        out.append(std::move(item));
    }
    return out;
}

// Runs `read` over the body's top-level object. The struct it returns may be half filled after a
// fault, so it is handed out only if the reader is still ok; otherwise the reader's error takes
// its place.
template <typename T, typename Read>
Result<T> decode(const QByteArray& body, Read read)
{
    Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object);
    T out = read(reader);
    if (!reader.ok()) {
        return tl::unexpected(reader.error());
    }
    return out;
}

} // namespace

Result<SearchList> decodeSearchList(const QByteArray& body)
{
    return decode<SearchList>(body, [](ObjectReader& top) {
        return SearchList{items<SearchItem>(top, [](ObjectReader& item) {
            SearchItem out;
            // A search result's "id" is an object, unlike the plain text id of a video or
            // playlist. The object must be there, but its "videoId" may be absent, and the item is
            // then kept without one.
            if (const auto id = nested(item, "id", true)) {
                ObjectReader idReader(*id, QStringLiteral("Search id"));
                out.videoId = idReader.optionalText("videoId");
                if (!idReader.ok()) {
                    item.failWith(idReader.error());
                }
            }
            if (const auto snippet = nested(item, "snippet", true)) {
                ObjectReader s(*snippet, QStringLiteral("Snippet"));
                out.title = s.requiredText("title");
                out.channelTitle = s.optionalText("channelTitle");
                out.thumbnails = thumbnails(s, true);
                // Covers the thumbnails too, since thumbnails passes its faults to `s`.
                if (!s.ok()) {
                    item.failWith(s.error());
                }
            }
            return out;
        })};
    });
}

Result<VideosList> decodeVideosList(const QByteArray& body)
{
    return decode<VideosList>(body, [](ObjectReader& top) {
        VideosList out;
        out.items = items<VideoItem>(top, [](ObjectReader& item) {
            VideoItem video;
            // Without an id the answer fails, whereas a search result may lack its videoId.
            video.id = item.requiredText("id");
            if (const auto snippet = nested(item, "snippet", true)) {
                ObjectReader s(*snippet, QStringLiteral("Snippet"));
                video.title = s.requiredText("title");
                video.channelTitle = s.optionalText("channelTitle");
                video.thumbnails = thumbnails(s, true);
                if (!s.ok()) {
                    item.failWith(s.error());
                }
            }
            return video;
        });
        // An absent token is left empty and is no fault; a token that isn't text fails the answer
        // even when all its items were good.
        out.nextPageToken = top.optionalText("nextPageToken");
        return out;
    });
}

Result<PlaylistList> decodePlaylistList(const QByteArray& body)
{
    return decode<PlaylistList>(body, [](ObjectReader& top) {
        PlaylistList out;
        // The snippet is required for its title and thumbnails; no channel title is read for a
        // playlist.
        out.items = items<PlaylistItem>(top, [](ObjectReader& item) {
            PlaylistItem playlist;
            playlist.id = item.requiredText("id");
            if (const auto snippet = nested(item, "snippet", true)) {
                ObjectReader s(*snippet, QStringLiteral("Snippet"));
                playlist.title = s.requiredText("title");
                playlist.thumbnails = thumbnails(s, true);
                if (!s.ok()) {
                    item.failWith(s.error());
                }
            }
            return playlist;
        });
        out.nextPageToken = top.optionalText("nextPageToken");
        return out;
    });
}

Result<PlaylistItems> decodePlaylistItems(const QByteArray& body)
{
    return decode<PlaylistItems>(body, [](ObjectReader& top) {
        PlaylistItems out;
        out.items = items<PlaylistEntry>(top, [](ObjectReader& item) {
            PlaylistEntry entry;
            if (const auto snippet = nested(item, "snippet", true)) {
                ObjectReader s(*snippet, QStringLiteral("Snippet"));
                entry.title = s.requiredText("title");
                entry.channelTitle = s.optionalText("channelTitle");
                entry.videoOwnerChannelTitle = s.optionalText("videoOwnerChannelTitle");
                entry.thumbnails = thumbnails(s, true);
                // Both "resourceId" and the "videoId" in it may be absent, leaving entry.videoId
                // empty. One of the wrong kind still fails, climbing from `r` to `s` to `item` and
                // on to the top.
                if (const auto resource = nested(s, "resourceId", false)) {
                    ObjectReader r(*resource, QStringLiteral("Resource"));
                    entry.videoId = r.optionalText("videoId");
                    if (!r.ok()) {
                        s.failWith(r.error());
                    }
                }
                // Must come after the resource block, or a fault taken over from `r` would stop at
                // `s`.
                if (!s.ok()) {
                    item.failWith(s.error());
                }
            }
            return entry;
        });
        out.nextPageToken = top.optionalText("nextPageToken");
        return out;
    });
}

Result<Chart> decodeChart(const QByteArray& body)
{
    return decode<Chart>(body, [](ObjectReader& top) {
        Chart out;
        out.region = top.requiredText("region");
        out.title = top.requiredText("title");
        // Chart entries are flat: the thumbnail is one text beside the title, and all four fields
        // are required, so there is no nested reader to check.
        out.items = items<ChartItem>(top, [](ObjectReader& item) {
            ChartItem chartItem;
            chartItem.videoId = item.requiredText("videoId");
            chartItem.title = item.requiredText("title");
            chartItem.artist = item.requiredText("artist");
            chartItem.thumbnail = item.requiredText("thumbnail");
            return chartItem;
        });
        return out;
    });
}

// A body without "error" decodes to an empty message rather than failing, so callers must check
// the message as well as the result. An "error" that is text instead of an object does fail.
Result<GoogleErrorBody> decodeGoogleError(const QByteArray& body)
{
    return decode<GoogleErrorBody>(body, [](ObjectReader& top) {
        GoogleErrorBody out;
        if (const auto inner = nested(top, "error", false)) {
            ObjectReader reader(*inner, QStringLiteral("Error"));
            out.message = reader.optionalText("message");
            if (!reader.ok()) {
                top.failWith(reader.error());
            }
        }
        return out;
    });
}

// All four keys are optional and "error" is text here, not an object. `{}` therefore decodes, and
// backendError then fills in its own default code and message.
Result<BackendErrorBody> decodeBackendError(const QByteArray& body)
{
    return decode<BackendErrorBody>(body, [](ObjectReader& top) {
        BackendErrorBody out;
        out.error = top.optionalText("error");
        out.errorDescription = top.optionalText("error_description");
        out.message = top.optionalText("message");
        out.scope = top.optionalText("scope");
        return out;
    });
}

} // namespace larkspin::YouTubeResponses
