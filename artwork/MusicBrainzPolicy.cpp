/*
 * Builds MusicBrainz and Cover Art Archive requests and reads their replies, without doing any
 * network work itself. query and searchUrl form a search, whose reply yields a release identifier;
 * coverArtUrl turns that into an address, and parseCoverArtReply picks a picture link that
 * enforceHTTPS can then adjust. The parsers keep three endings apart: an error for a malformed
 * reply, an empty optional for a sound reply with nothing to offer, and a value.
 */
#include "artwork/MusicBrainzPolicy.h"

#include "core/json/JsonRead.h"

#include <QRegularExpression>
#include <QStringList>

namespace larkspin::MusicBrainzPolicy {

namespace {

// An empty list is a valid answer without an identifier, whereas a single release lacking its id
// fails the call, even after a first one was found.
Result<std::optional<QString>> firstReleaseId(const QJsonArray& releases)
{
    if (releases.isEmpty()) {
        return std::optional<QString>();
    }
    // Every release must carry its identifier, as the reply is read whole.
    std::optional<QString> first;
    for (const QJsonValue& value : releases) {
        auto release = JsonRead::object(value);
        if (!release || !*release) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("release is not an object"));
        }
        auto id = JsonRead::text(**release, u"id");
        if (!id || !*id) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("release lacks id"));
        }
        if (!first) {
            first = **id;
        }
    }
    return first;
}

// Passes on both layers of the read: an error if the body cannot be read, and an empty optional
// that the callers take as nothing found.
Result<std::optional<QJsonArray>> arrayOf(const QByteArray& body, QStringView key)
{
    auto object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    return JsonRead::array(*object, key);
}

} // namespace

// Trims and lowercases each part, so spellings that differ only in case or outer blanks share a
// key. Artist "Band" and title " Song " without an album give "band||song"; an empty album gives
// the same key as none.
QString cacheKey(const QString& title, const QString& artist, const std::optional<QString>& album)
{
    return artist.trimmed().toLower() + QLatin1Char('|') + album.value_or(QString()).trimmed().toLower()
        + QLatin1Char('|') + title.trimmed().toLower();
}

// Puts a backslash before each character that has a meaning in the search syntax, so "AC/DC"
// becomes "AC\/DC". The backslash is in the set itself and gets doubled. Twice the length is the
// most the result can need.
QString escapeTerm(const QString& text)
{
    static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c)) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

// Field "recording", term "Song" and artist "Band" give recording:"Song" AND artist:"Band". Quotes
// inside a term are escaped and cannot end the phrase early. The field goes in as it is, so it
// must be a plain field name; a blank artist leaves out the second clause.
QString query(const QString& field, const QString& term, const QString& artist)
{
    QString text = field + QStringLiteral(":\"") + escapeTerm(term.trimmed()) + QLatin1Char('"');
    const QString trimmedArtist = artist.trimmed();
    if (!trimmedArtist.isEmpty()) {
        text += QStringLiteral(" AND artist:\"") + escapeTerm(trimmedArtist) + QLatin1Char('"');
    }
    return text;
}

QUrl searchUrl(const QUrl& base, const QString& path, const QString& queryText)
{
    QUrl url = base;
    url.setPath(path);
    // The whole query text is encoded, so that an "&" in a title does not start a new parameter.
    url.setQuery(QStringLiteral("query=")
                     + QString::fromLatin1(queryText.toUtf8().toPercentEncoding())
                     + QStringLiteral("&fmt=json&limit=1"),
                 QUrl::StrictMode);
    return url;
}

// Accepts only 1 to 64 letters, digits and hyphens after trimming, which keeps the identifier a
// single path segment: "a1-b2" leads to "/release/a1-b2", while "a/b" gives none.
std::optional<QUrl> coverArtUrl(const QUrl& base, const QString& releaseId)
{
    const QString id = releaseId.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    if (!plain.match(id).hasMatch()) {
        return std::nullopt;
    }
    QUrl url = base;
    url.setPath(QStringLiteral("/release/") + id);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Answers with the first release of the first recording. Later recordings are read only to check
// them: a malformed one fails the reply, but a sound one never stands in for a first recording
// without releases.
Result<std::optional<QString>> parseRecordingReply(const QByteArray& body)
{
    auto recordings = arrayOf(body, u"recordings");
    if (!recordings) {
        return tl::unexpected(recordings.error());
    }
    if (!*recordings || (*recordings)->isEmpty()) {
        return std::optional<QString>();
    }
    std::optional<QString> answer;
    bool first = true;
    for (const QJsonValue& value : **recordings) {
        auto recording = JsonRead::object(value);
        if (!recording || !*recording) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("recording is not an object"));
        }
        auto releases = JsonRead::array(**recording, u"releases");
        if (!releases) {
            return tl::unexpected(releases.error());
        }
        if (*releases) {
            auto id = firstReleaseId(**releases);
            if (!id) {
                return tl::unexpected(id.error());
            }
            if (first) {
                answer = *id;
            }
        }
        first = false;
    }
    return answer;
}

Result<std::optional<QString>> parseReleaseReply(const QByteArray& body)
{
    auto releases = arrayOf(body, u"releases");
    if (!releases) {
        return tl::unexpected(releases.error());
    }
    if (!*releases) {
        return std::optional<QString>();
    }
    return firstReleaseId(**releases);
}

// Chooses one image, the first marked as front or else the first of all, and returns its first
// link in the order of the links array. With thumbnails for "small" and "500" that is the 500 one;
// the full image is the last resort. If the chosen image has no link, the others are not tried.
Result<std::optional<QString>> parseCoverArtReply(const QByteArray& body)
{
    auto images = arrayOf(body, u"images");
    if (!images) {
        return tl::unexpected(images.error());
    }
    if (!*images || (*images)->isEmpty()) {
        return std::optional<QString>();
    }
    struct Image {
        bool front = false;
        std::optional<QString> links[5]; // large, 500, small, 250, image
    };
    QList<Image> parsed;
    for (const QJsonValue& value : **images) {
        auto object = JsonRead::object(value);
        if (!object || !*object) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("image is not an object"));
        }
        Image image;
        auto front = JsonRead::flag(**object, u"front");
        auto full = JsonRead::text(**object, u"image");
        auto thumbnails = JsonRead::object(**object, u"thumbnails");
        if (!front || !full || !thumbnails) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("image has a wrong kind"));
        }
        image.front = front->value_or(false);
        image.links[4] = *full;
        if (*thumbnails) {
            // The order matters: position i here fills links[i], and the links are later tried
            // from the front.
            const char16_t* keys[] = {u"large", u"500", u"small", u"250"};
            for (int i = 0; i < 4; ++i) {
                auto link = JsonRead::text(**thumbnails, QStringView(keys[i]));
                if (!link) {
                    return tl::unexpected(link.error());
                }
                image.links[i] = *link;
            }
        }
        parsed << image;
    }
    // There is at least one image, as an empty list has already returned. The pointer stays valid
    // because nothing is added to parsed from here on.
    const Image* chosen = &parsed.first();
    for (const Image& image : parsed) {
        if (image.front) {
            chosen = &image;
            break;
        }
    }
    for (const auto& link : chosen->links) {
        if (link) {
            return link;
        }
    }
    return std::optional<QString>();
}

// Rewrites a plain http link to https by swapping its first seven characters, unless its host is
// listed in plainHttpHosts, compared without regard to case. Other links come back merely trimmed,
// and a blank one becomes none.
std::optional<QString> enforceHTTPS(const std::optional<QString>& link,
                                    const QStringList& plainHttpHosts)
{
    if (!link) {
        return std::nullopt;
    }
    const QString text = link->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (text.startsWith(QLatin1String("http://"))) {
        if (plainHttpHosts.contains(QUrl(text).host(), Qt::CaseInsensitive)) {
            return text;
        }
        return QStringLiteral("https://") + text.mid(7);
    }
    return text;
}

// Product "App", build "7" and contact "c" without a version give "App/0 (7) (c)": the 0 keeps the
// slash from standing alone, and an empty build drops its brackets.
QString userAgent(const QString& product, const QString& version, const QString& build,
                  const QString& contact)
{
    QString text = product + QLatin1Char('/') + (version.isEmpty() ? QStringLiteral("0") : version);
    if (!build.isEmpty()) {
        text += QStringLiteral(" (") + build + QLatin1Char(')');
    }
    return text + QStringLiteral(" (") + contact + QLatin1Char(')');
}

} // namespace larkspin::MusicBrainzPolicy
