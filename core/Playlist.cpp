/*
 * Compares, hashes, writes and reads a playlist with its tracks. Equality and the hash must change
 * together, because equal playlists have to hash alike. Reading accepts more key names than
 * writing produces. An error in the playlist's own fields ends the read, while a bad track only
 * shortens the list.
 */
#include "core/Playlist.h"

#include "core/json/JsonRead.h"
#include "core/Text.h"

#include <QHashFunctions>
#include <QJsonArray>

#include <bit>
#include <cmath>

namespace larkspin {

bool operator==(const Playlist& a, const Playlist& b)
{
    return Text::canonicalEqual(a.id, b.id) && Text::canonicalEqual(a.title, b.title)
        && Text::canonicalEqual(a.thumbnailURL, b.thumbnailURL) && a.fetchedAt == b.fetchedAt
        && a.items == b.items;
}

std::size_t qHash(const Playlist& p, std::size_t seed) noexcept
{
    // 0 and -0 are equal, so they must hash alike; NaN equals nothing and may
    // hash however its bits fall.
    const double fetchedAt = p.fetchedAt == 0 ? 0.0 : p.fetchedAt;
    std::size_t h = qHashMulti(seed, Text::canonicalHash(p.id), Text::canonicalHash(p.title),
                               Text::canonicalHash(p.thumbnailURL),
                               std::bit_cast<quint64>(fetchedAt), p.items.size());
    // Each track's hash seeds the next, so the order of the tracks counts, as it does in equality.
    for (const Track& track : p.items) {
        h = qHash(track, h);
    }
    return h;
}

Result<QJsonObject> Playlist::toJson() const
{
    if (!std::isfinite(fetchedAt)) {
        return fail(QStringLiteral("encoding_error"),
                    QStringLiteral("A fetch time that is not a finite number cannot be written "
                                   "as JSON."));
    }
    QJsonArray tracks;
    for (const Track& track : items) {
        tracks.append(track.toJson());
    }
    QJsonObject o;
    o.insert(QStringLiteral("playlistId"), id);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("thumbnailUrl"), thumbnailURL);
    o.insert(QStringLiteral("fetchedAt"), fetchedAt);
    o.insert(QStringLiteral("items"), tracks);
    return o;
}

Result<Playlist> Playlist::fromJson(const QJsonObject& o, double nowSeconds,
                                    qsizetype* skippedItems)
{
    using JsonRead::firstText;
    // Cleared before the first possible return, so the caller finds 0 after a failed read or when
    // there is no list.
    if (skippedItems) {
        *skippedItems = 0;
    }
    Playlist p;

    auto id = firstText(o, {u"id", u"playlistId"});
    if (!id) {
        return tl::unexpected<Error>(id.error());
    }
    p.id = id->value_or(QString());

    auto title = firstText(o, {u"title"});
    if (!title) {
        return tl::unexpected<Error>(title.error());
    }
    p.title = title->value_or(QString());

    auto thumbnail = firstText(o, {u"thumbnailURL", u"thumbnailUrl"});
    if (!thumbnail) {
        return tl::unexpected<Error>(thumbnail.error());
    }
    p.thumbnailURL = thumbnail->value_or(QString());

    auto fetchedAt = JsonRead::number(o, u"fetchedAt");
    if (!fetchedAt) {
        return tl::unexpected<Error>(fetchedAt.error());
    }
    // Parsed JSON never holds a non-finite number; one built in memory is
    // treated as missing so that the playlist can be written again.
    p.fetchedAt = fetchedAt->has_value() && std::isfinite(**fetchedAt) ? **fetchedAt : nowSeconds;

    std::optional<QJsonArray> elements;
    // "items" goes first and ends the search when present: an empty "items" beside a filled
    // "tracks" gives an empty playlist. A wrongly typed "items" fails before "tracks" is looked
    // at.
    for (QStringView key : {QStringView(u"items"), QStringView(u"tracks")}) {
        auto array = JsonRead::array(o, key);
        if (!array) {
            return tl::unexpected<Error>(array.error());
        }
        if (array->has_value()) {
            elements = std::move(*array);
            break;
        }
    }
    // With neither key present the playlist is still valid and has no tracks.
    if (elements) {
        p.items.reserve(elements->size());
        qsizetype skipped = 0;
        for (const QJsonValue& element : *elements) {
            std::optional<Track> track;
            // Without this test, toObject would turn a number or text into an empty object and
            // pass that to Track::fromJson.
            if (element.isObject()) {
                if (auto read = Track::fromJson(element.toObject())) {
                    track = std::move(*read);
                }
            }
            // The order of the good elements is kept: a readable track, the number 7 and another
            // readable track give two tracks and one skipped.
            if (track) {
                p.items.append(std::move(*track));
            } else {
                ++skipped;
            }
        }
        if (skippedItems) {
            *skippedItems = skipped;
        }
    }
    return p;
}

} // namespace larkspin
