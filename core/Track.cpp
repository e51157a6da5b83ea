/*
 * Compares, hashes and converts Track records. Equality and hash both work on the composed form of
 * the texts, so equal tracks hash alike. fromJson reads the keys toJson writes and other spellings
 * too, and fills id and videoID from each other.
 */
#include "core/Track.h"

#include "core/json/JsonRead.h"
#include "core/Text.h"

#include <QHashFunctions>

namespace larkspin {

bool operator==(const Track& a, const Track& b)
{
    return Text::canonicalEqual(a.id, b.id) && Text::canonicalEqual(a.title, b.title)
        && Text::canonicalEqual(a.artist, b.artist)
        && Text::canonicalEqual(a.thumbnailURL, b.thumbnailURL)
        && Text::canonicalEqual(a.artworkURL, b.artworkURL)
        && Text::canonicalEqual(a.videoID, b.videoID)
        && Text::canonicalEqual(a.sourceURL, b.sourceURL);
}

std::size_t qHash(const Track& t, std::size_t seed) noexcept
{
    return qHashMulti(seed, Text::canonicalHash(t.id), Text::canonicalHash(t.title),
                      Text::canonicalHash(t.artist), Text::canonicalHash(t.thumbnailURL),
                      Text::canonicalHash(t.artworkURL), Text::canonicalHash(t.videoID),
                      Text::canonicalHash(t.sourceURL));
}

QJsonObject Track::toJson() const
{
    QJsonObject o;
    // With an empty videoID the id is stored instead: id "s42" is written as "s42" and comes back
    // in both fields.
    o.insert(QStringLiteral("videoId"), videoID.isEmpty() ? id : videoID);
    o.insert(QStringLiteral("title"), title);
    if (!artist.isEmpty()) {
        o.insert(QStringLiteral("artist"), artist);
    }
    // Written even when empty, like title; artist, artworkURL and sourceURL are left out when
    // empty and read back as empty.
    o.insert(QStringLiteral("thumbnailUrl"), thumbnailURL);
    if (!artworkURL.isEmpty()) {
        o.insert(QStringLiteral("artworkUrl"), artworkURL);
    }
    if (!sourceURL.isEmpty()) {
        o.insert(QStringLiteral("url"), sourceURL);
    }
    return o;
}

Result<Track> Track::fromJson(const QJsonObject& o)
{
    using JsonRead::firstText;
    Track t;

    // Key variants in the order the producers are trusted; the first present
    // one wins even when it holds the empty text.
    auto id = firstText(o, {u"id", u"videoID", u"videoId"});
    if (!id) {
        return tl::unexpected<Error>(id.error());
    }
    t.id = id->value_or(QString());

    // These four have no fallback but the empty text, unlike id and videoID.
    const struct {
        QString* field;
        std::initializer_list<QStringView> keys;
    } plain[] = {
        {&t.title, {u"title"}},
        {&t.artist, {u"artist"}},
        {&t.thumbnailURL, {u"thumbnailURL", u"thumbnailUrl"}},
        {&t.artworkURL, {u"artworkURL", u"artworkUrl"}},
    };
    for (const auto& entry : plain) {
        auto value = firstText(o, entry.keys);
        if (!value) {
            return tl::unexpected<Error>(value.error());
        }
        *entry.field = value->value_or(QString());
    }

    auto videoID = firstText(o, {u"videoID", u"videoId"});
    if (!videoID) {
        return tl::unexpected<Error>(videoID.error());
    }
    t.videoID = videoID->value_or(t.id);

    auto sourceURL = firstText(o, {u"sourceURL", u"url"});
    if (!sourceURL) {
        return tl::unexpected<Error>(sourceURL.error());
    }
    t.sourceURL = sourceURL->value_or(QString());

    // Must follow the reading of videoID. An id that is absent or empty takes its value: {"id":
    // "", "videoID": "v1"} gives "v1" in both fields. With no identifier at all both stay empty
    // and the record is still accepted.
    if (t.id.isEmpty()) {
        t.id = t.videoID;
    }
    return t;
}

} // namespace larkspin
