/*
 * Turns the bytes of Web API answers into typed records, and those records into the shared Track
 * values. A body decoder parses the top level, and an ObjectReader for each nested object pulls
 * out the keys. The record decoders take a QJsonValue and return a Result, so readList and
 * readRecord can use them as callbacks. A failing nested record hands its error to the reader
 * above it, and finished lets a record out only if its reader is still good. The conversions at
 * the end work on decoded records and report no errors: they skip entries that give no track.
 */
#include "sources/spotify/SpotifyWebAPIModels.h"

#include "core/json/ObjectReader.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <QJsonDocument>

namespace larkspin {

using JsonRead::ObjectReader;

QString SpotifyTrackObject::artistLine() const
{
    // A missing list and an empty one both give an empty string, so toTrack can call this without
    // testing artists first.
    if (!artists) {
        return {};
    }
    QStringList names;
    names.reserve(artists->size());
    for (const SpotifyArtist& artist : *artists) {
        names << artist.name;
    }
    return names.join(QStringLiteral(", "));
}

namespace SpotifyWebAPIModels {

namespace {

// Reads an optional list element by element; the first element that fails
// fails the list.
template <typename T, typename Decode>
std::optional<QList<T>> readList(ObjectReader& reader, const char* key, Decode decode)
{
    const std::optional<QJsonArray> array = reader.optionalArray(key);
    // Absent is kept apart from empty: no array gives nullopt, while [] gives a list of size 0.
    if (!array) {
        return std::nullopt;
    }
    QList<T> out;
    out.reserve(array->size());
    for (const QJsonValue& element : *array) {
        Result<T> item = decode(element);
        if (!item) {
            // The return value is the same nullopt as for an absent list, so the error has to be
            // stored in the reader, where finished finds it. The elements decoded so far are
            // dropped.
            reader.failWith(item.error());
            return std::nullopt;
        }
        out.push_back(std::move(*item));
    }
    return out;
}

Result<QJsonObject> requiredObject(const QJsonValue& value, const char* what)
{
    // The kind is checked before toObject, which would turn any other value into an empty object
    // and hide the mismatch, above all in records whose keys are all optional.
    if (!value.isObject()) {
        return fail(QString(JsonRead::kDecodingError),
                    QStringLiteral("%1: expected an object, found %2.")
                        .arg(QLatin1String(what), JsonRead::kindName(value)));
    }
    return value.toObject();
}

// A nested optional record: absent or null is none, anything but an object
// or a failing record fails the reader.
template <typename T, typename Decode>
std::optional<T> readRecord(ObjectReader& reader, const char* key, Decode decode)
{
    const std::optional<QJsonObject> object = reader.optionalObject(key);
    if (!object) {
        return std::nullopt;
    }
    // The object is wrapped as a QJsonValue again so that the same decoders serve list elements
    // and nested records.
    Result<T> record = decode(QJsonValue(*object));
    if (!record) {
        reader.failWith(record.error());
        return std::nullopt;
    }
    return std::move(*record);
}

// The last step of a record decoder. The keys are read without a check after each one, so a record
// may hold the leftovers of a failed read until it has passed through here. The reader given must
// be the one that filled the record: a failure in a nested reader counts only if it was passed up
// with failWith.
template <typename T>
Result<T> finished(const ObjectReader& reader, T value)
{
    if (!reader.ok()) {
        return tl::unexpected(reader.error());
    }
    return value;
}

// An image without a url fails, and through readList and readRecord the album, the track and the
// whole page fail with it.
Result<SpotifyImage> decodeImage(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "image");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("image"));
    SpotifyImage image{reader.requiredText("url")};
    return finished(reader, std::move(image));
}

Result<SpotifyArtist> decodeArtist(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "artist");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("artist"));
    SpotifyArtist artist{reader.requiredText("name")};
    return finished(reader, std::move(artist));
}

// Both keys are optional, so {} decodes to an album with no name and no images; toTrack then
// leaves the artwork empty.
Result<SpotifyAlbum> decodeAlbum(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "album");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("album"));
    SpotifyAlbum album;
    album.name = reader.optionalText("name");
    album.images = readList<SpotifyImage>(reader, "images", decodeImage);
    return finished(reader, std::move(album));
}

// The uri and name are required even for tracks that toTrack drops later, such as local files: one
// entry lacking either fails the page that holds it.
Result<SpotifyTrackObject> decodeTrack(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "track");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("track"));
    SpotifyTrackObject track;
    track.uri = reader.requiredText("uri");
    track.name = reader.requiredText("name");
    track.artists = readList<SpotifyArtist>(reader, "artists", decodeArtist);
    track.album = readRecord<SpotifyAlbum>(reader, "album", decodeAlbum);
    track.is_local = reader.optionalFlag("is_local");
    return finished(reader, std::move(track));
}

// A null or missing track is no error here. The entry stays in the list without one, so it still
// counts in entryCount, and entryTracks skips it later.
Result<SpotifySavedTrackItem> decodeSavedItem(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "saved track");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("saved track"));
    SpotifySavedTrackItem item{readRecord<SpotifyTrackObject>(reader, "track", decodeTrack)};
    return finished(reader, std::move(item));
}

Result<SpotifyPlaylistTrackItem> decodePlaylistItem(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "playlist item");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("playlist item"));
    SpotifyPlaylistTrackItem item{readRecord<SpotifyTrackObject>(reader, "track", decodeTrack)};
    // Reached when "track" is absent, null or failing. In the last case the reader has already
    // failed, so a good "item" does not rescue the entry: finished still returns the error.
    if (!item.track) {
        item.track = readRecord<SpotifyTrackObject>(reader, "item", decodeTrack);
    }
    return finished(reader, std::move(item));
}

Result<SpotifyPlaylistObject> decodePlaylist(const QJsonValue& value)
{
    const Result<QJsonObject> object = requiredObject(value, "playlist");
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("playlist"));
    SpotifyPlaylistObject playlist;
    playlist.id = reader.requiredText("id");
    playlist.name = reader.requiredText("name");
    playlist.images = readList<SpotifyImage>(reader, "images", decodeImage);
    playlist.owner = readRecord<SpotifyPlaylistOwner>(reader, "owner", [](const QJsonValue& owner) {
        // No kind check is needed before toObject: readRecord calls this with a value it built
        // from an object.
        const QJsonObject object = owner.toObject();
        ObjectReader inner(object, QStringLiteral("owner"));
        SpotifyPlaylistOwner out{inner.optionalText("id")};
        return finished(inner, std::move(out));
    });
    playlist.collaborative = reader.optionalFlag("collaborative");
    playlist.tracks = readRecord<SpotifyPlaylistObject::TracksRef>(reader, "tracks", [](const QJsonValue& tracks) {
        const QJsonObject object = tracks.toObject();
        ObjectReader inner(object, QStringLiteral("tracks"));
        // A tracks object without a total gives a TracksRef holding no number, which is distinct
        // from a playlist with no tracks object at all.
        SpotifyPlaylistObject::TracksRef out{inner.optionalInteger("total")};
        return finished(inner, std::move(out));
    });
    return finished(reader, std::move(playlist));
}

// The shape shared by the paged answers; decode handles one entry. All three keys are optional, so
// {} is a valid page without a list, and its entryCount is 0.
template <typename T, typename Decode>
Result<SpotifyPage<T>> decodePage(const QByteArray& body, Decode decode)
{
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("page"));
    SpotifyPage<T> page;
    page.items = readList<T>(reader, "items", decode);
    page.total = reader.optionalInteger("total");
    page.next = reader.optionalText("next");
    return finished(reader, std::move(page));
}

} // namespace

Result<SpotifyUserProfile> decodeUserProfile(const QByteArray& body)
{
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("profile"));
    SpotifyUserProfile profile;
    profile.id = reader.requiredText("id");
    // A null or missing display name leaves the profile valid; only the id is required.
    profile.display_name = reader.optionalText("display_name");
    return finished(reader, std::move(profile));
}

Result<SpotifyPage<SpotifySavedTrackItem>> decodeSavedTrackPage(const QByteArray& body)
{
    return decodePage<SpotifySavedTrackItem>(body, decodeSavedItem);
}

Result<SpotifyPage<SpotifyPlaylistTrackItem>> decodePlaylistTrackPage(const QByteArray& body)
{
    return decodePage<SpotifyPlaylistTrackItem>(body, decodePlaylistItem);
}

Result<SpotifyPage<SpotifyPlaylistObject>> decodePlaylistPage(const QByteArray& body)
{
    return decodePage<SpotifyPlaylistObject>(body, decodePlaylist);
}

Result<QList<SpotifyTrackObject>> decodeSearchTracks(const QByteArray& body)
{
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    ObjectReader reader(*object, QStringLiteral("search"));
    std::optional<QList<SpotifyTrackObject>> items;
    const std::optional<QJsonObject> tracks = reader.optionalObject("tracks");
    if (tracks) {
        ObjectReader inner(*tracks, QStringLiteral("tracks"));
        items = readList<SpotifyTrackObject>(inner, "items", decodeTrack);
        // This inner reader is separate, and its failure does not reach the outer one by itself.
        // Without this check a broken track would come out as an empty search result.
        if (!inner.ok()) {
            return tl::unexpected(inner.error());
        }
    }
    // The outer reader is still checked here, because a "tracks" of the wrong kind skips the block
    // above and must not pass for a search without matches.
    return finished(reader, items.value_or(QList<SpotifyTrackObject>{}));
}

// The body is an array at the top level, so it is parsed here and not with parseObject. The flags
// carry no IDs and their position is the only link to the request, so an element of another kind
// fails the list; skipping it would shift the later flags. [true, false] gives two flags, [true,
// 1] an error. The length is not compared with the number of IDs.
Result<QList<bool>> decodeSavedFlags(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return fail(QString(JsonRead::kDecodingError), QStringLiteral("Expected a JSON array of flags."));
    }
    const QJsonArray array = document.array();
    QList<bool> flags;
    flags.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isBool()) {
            return fail(QString(JsonRead::kDecodingError),
                        QStringLiteral("Expected a flag, found %1.").arg(JsonRead::kindName(value)));
        }
        flags << value.toBool();
    }
    return flags;
}

// A refusal's body can be anything, so a parse or kind failure becomes nullopt and does not
// replace the refusal with a decoding error. forbiddenReason relies on this to fall back to the
// plain text.
std::optional<QString> errorBodyMessage(const QByteArray& body)
{
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return std::nullopt;
    }
    ObjectReader reader(*object, QStringLiteral("error body"));
    const std::optional<QJsonObject> error = reader.optionalObject("error");
    if (!reader.ok() || !error) {
        return std::nullopt;
    }
    ObjectReader inner(*error, QStringLiteral("error"));
    const std::optional<QString> message = inner.optionalText("message");
    return inner.ok() ? message : std::nullopt;
}

std::optional<Track> toTrack(const SpotifyTrackObject& object)
{
    // A missing is_local counts as not local, so the URI check then decides alone.
    if (object.is_local.value_or(false) || !SpotifyAppPolicy::isValidTrackURI(object.uri)) {
        return std::nullopt;
    }
    std::optional<QString> chosen;
    if (object.album && object.album->images) {
        const QList<SpotifyImage>& images = *object.album->images;
        if (images.size() >= 2) {
            chosen = images[1].url;
        } else if (images.size() == 1) {
            chosen = images[0].url;
        }
    }
    // When the chosen address is refused, no other image of the album is tried: the track goes out
    // with empty artwork.
    const QString artwork = chosen ? SpotifyAppPolicy::safeArtworkURL(*chosen).value_or(QString()) : QString();
    // The values are positional and must follow the order of Track's fields; the artwork fills two
    // of them and the URI three.
    return Track{object.uri, object.name, object.artistLine(), artwork, artwork, object.uri, object.uri};
}

// The result can be shorter than the input: 50 objects with 2 local files give 48 tracks. Its size
// is therefore no measure of how far a paging offset should move; entryCount is.
QList<Track> toTracks(const QList<SpotifyTrackObject>& objects)
{
    QList<Track> out;
    out.reserve(objects.size());
    for (const SpotifyTrackObject& object : objects) {
        if (std::optional<Track> track = toTrack(object)) {
            out.push_back(std::move(*track));
        }
    }
    return out;
}

namespace {

// Works for an entry type with an optional member named track, which lets both overloads below
// share it. An absent list gives the same empty result as an empty one.
template <typename Item>
QList<Track> entryTracks(const std::optional<QList<Item>>& items)
{
    QList<Track> out;
    if (!items) {
        return out;
    }
    out.reserve(items->size());
    for (const Item& item : *items) {
        if (!item.track) {
            continue;
        }
        if (std::optional<Track> track = toTrack(*item.track)) {
            out.push_back(std::move(*track));
        }
    }
    return out;
}

} // namespace

QList<Track> toTracks(const std::optional<QList<SpotifySavedTrackItem>>& items)
{
    return entryTracks(items);
}

// Whether an entry came as "track" or "item" no longer matters here, since decodePlaylistItem has
// put either into the one member.
QList<Track> toTracks(const std::optional<QList<SpotifyPlaylistTrackItem>>& items)
{
    return entryTracks(items);
}

} // namespace SpotifyWebAPIModels

} // namespace larkspin
