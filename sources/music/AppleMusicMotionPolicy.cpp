/*
 * Turns a storefront and album ID into a request address, and the answer's bytes into plain
 * structs from which a video is chosen. Decoding goes down one level at a time, from
 * decodeEnvelope() to attributesOf() to editorialVideo(), each with its own ObjectReader. An error
 * found below is handed to the reader above, so one bad value refuses the whole answer. The
 * matching, choosing and failure-sorting functions work on their arguments alone and can be called
 * in any order.
 */
#include "sources/music/AppleMusicMotionPolicy.h"

#include "titles/TitleCleaner.h"
#include "core/json/ObjectReader.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <array>

namespace larkspin::AppleMusicMotionPolicy {

namespace {

using JsonRead::ObjectReader;

// An empty result means either that there is no map or that reading failed; the caller tells them
// apart by asking the passed reader's ok(). A map that is present but empty comes back as an empty
// map, not as nullopt.
std::optional<QMap<QString, EditorialVideoAsset>> editorialVideo(ObjectReader& attributes)
{
    const std::optional<QJsonObject> map = attributes.optionalObject("editorialVideo");
    if (!map) {
        return std::nullopt;
    }
    if (map->size() > kMaxVideoAssets) {
        attributes.failWith("editorialVideo", QStringLiteral("more than %1 assets.").arg(kMaxVideoAssets));
        return std::nullopt;
    }
    QMap<QString, EditorialVideoAsset> assets;
    for (auto it = map->begin(); it != map->end(); ++it) {
        // Tested before the messages below quote the name, so an overlong one never gets into an
        // error text.
        if (it.key().size() > kMaxAssetNameLength) {
            attributes.failWith("editorialVideo",
                                QStringLiteral("an asset name is longer than %1 characters.").arg(kMaxAssetNameLength));
            return std::nullopt;
        }
        if (!it.value().isObject()) {
            attributes.failWith("editorialVideo", QStringLiteral("asset \"%1\" is %2, not an object.")
                                                      .arg(it.key(), JsonRead::kindName(it.value())));
            return std::nullopt;
        }
        const QJsonObject object = it.value().toObject();
        ObjectReader asset(object, QStringLiteral("Asset"));
        EditorialVideoAsset read{asset.optionalText("video")};
        if (!asset.ok()) {
            // The asset has a reader of its own, so its error must be copied to the outer one or
            // the caller would take the failure for an absent map.
            attributes.failWith(asset.error());
            return std::nullopt;
        }
        assets.insert(it.key(), std::move(read));
    }
    return assets;
}

std::optional<AlbumAttributes> attributesOf(ObjectReader& item)
{
    const std::optional<QJsonObject> object = item.optionalObject("attributes");
    if (!object) {
        return std::nullopt;
    }
    ObjectReader reader(*object, QStringLiteral("Attributes"));
    AlbumAttributes out;
    out.url = reader.optionalText("url");
    out.name = reader.optionalText("name");
    out.artistName = reader.optionalText("artistName");
    out.editorialVideo = editorialVideo(reader);
    // One test covers all the reads above, including a failure that editorialVideo() recorded in
    // this reader.
    if (!reader.ok()) {
        item.failWith(reader.error());
        return std::nullopt;
    }
    return out;
}

bool isLoopbackName(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A path segment that cannot climb out of its place or vanish.
std::optional<QString> pathSegment(const QString& text)
{
    // Percent-encoding leaves dots as they are, so ".." would still mean the parent folder. With
    // two dots in two characters it is refused, while "a.b" has one in three and passes.
    if (text.isEmpty() || text.count(u'.') == text.size()) {
        return std::nullopt;
    }
    // A slash becomes %2F here, so the text stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

Result<CatalogAlbumsEnvelope> decodeEnvelope(const QByteArray& body)
{
    if (body.size() > kMaxEnvelopeBytes) {
        return fail(QString(JsonRead::kDecodingError),
                    QStringLiteral("The catalogue's answer is larger than %1 bytes.").arg(kMaxEnvelopeBytes));
    }
    const Result<QJsonObject> top = JsonRead::parseObject(body);
    if (!top) {
        return tl::unexpected(top.error());
    }
    ObjectReader reader(*top, QStringLiteral("Albums"));
    const std::optional<QJsonArray> data = reader.optionalArray("data");
    if (!data) {
        // No array and no error means that the key was absent, which is a failure for this key
        // alone. A value of the wrong kind has already set an error, and that one is kept.
        if (reader.ok()) {
            reader.failWith("data", QStringLiteral("missing."));
        }
        return tl::unexpected(reader.error());
    }
    CatalogAlbumsEnvelope out;
    out.data.reserve(data->size());
    for (const QJsonValue& value : *data) {
        if (!value.isObject()) {
            reader.failWith("data", QStringLiteral("an element is %1, not an object.").arg(JsonRead::kindName(value)));
            return tl::unexpected(reader.error());
        }
        const QJsonObject object = value.toObject();
        ObjectReader item(object, QStringLiteral("Album"));
        // An album without attributes is not an error: it stays in the list with attributes empty,
        // so positions match the answer's.
        CatalogAlbumItem read{attributesOf(item)};
        if (!item.ok()) {
            return tl::unexpected(item.error());
        }
        out.data.append(std::move(read));
    }
    return out;
}

std::optional<QString> preferredMotionVideo(const AlbumAttributes& attributes)
{
    if (!attributes.editorialVideo) {
        return std::nullopt;
    }
    const QMap<QString, EditorialVideoAsset>& assets = *attributes.editorialVideo;
    static const std::array<QString, 4> preferred = {
        QStringLiteral("motionSquareVideo1x1"),
        QStringLiteral("motionDetailSquare"),
        QStringLiteral("motionTallVideo3x4"),
        QStringLiteral("motionDetailTall"),
    };
    for (const QString& name : preferred) {
        const auto it = assets.constFind(name);
        // An asset with a missing or empty video is passed over, not taken as the answer: if
        // "motionSquareVideo1x1" is empty and "motionDetailTall" has a text, the latter is
        // returned.
        if (it != assets.constEnd() && it->video && !it->video->isEmpty()) {
            return it->video;
        }
    }
    for (const EditorialVideoAsset& asset : assets) {
        if (asset.video && !asset.video->isEmpty()) {
            return asset.video;
        }
    }
    return std::nullopt;
}

// An empty map gives an empty string, which keeps it apart from "none" for no map at all.
QString offeredAssets(const AlbumAttributes& attributes)
{
    if (!attributes.editorialVideo) {
        return QStringLiteral("none");
    }
    // QMap's keys come sorted already.
    return attributes.editorialVideo->keys().join(u',');
}

QString identityKey(const QString& text)
{
    // Decomposing has to come before the filter below: "é" becomes "e" plus a combining accent,
    // and only the accent is dropped. Without it the whole letter would go, and "Café" would give
    // "caf" instead of "cafe".
    const QString decomposed = TitleCleaner::clean(text).normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            key.append(QChar(u - u'A' + u'a'));
        } else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            key.append(c);
        }
    }
    return key;
}

bool identityMatches(const QString& lhsTitle, const std::optional<QString>& lhsArtist, const QString& rhsTitle,
                     const QString& rhsArtist)
{
    const QString lt = identityKey(lhsTitle);
    // Titles written wholly in a script without ASCII forms all have the empty key, so two
    // different ones would count as equal without the isEmpty() test.
    if (lt.isEmpty() || lt != identityKey(rhsTitle)) {
        return false;
    }
    if (!lhsArtist) {
        return false;
    }
    const QString la = identityKey(*lhsArtist);
    const QString ra = identityKey(rhsArtist);
    if (la.isEmpty() || ra.isEmpty()) {
        return false;
    }
    if (la == ra) {
        return true;
    }
    // Containment works both ways round, so "Queen" matches "Queen & David Bowie" whichever side
    // is the wanted one: "queen" lies inside "queendavidbowie". The length limit keeps short keys
    // such as "u2" from matching inside unrelated names; those must be equal. Word boundaries are
    // gone from the keys, so a match may also start in the middle of a word.
    const bool wantedIsShorter = la.size() <= ra.size();
    const QString& shorter = wantedIsShorter ? la : ra;
    const QString& longer = wantedIsShorter ? ra : la;
    return shorter.size() >= 4 && longer.contains(shorter);
}

QString motionFailureKind(const MusicCatalogError& error)
{
    switch (error.kind) {
    case MusicCatalogError::Kind::httpStatus:
        if (error.httpStatus == 401 || error.httpStatus == 403) {
            return QStringLiteral("entitlement-or-token");
        }
        if (error.httpStatus == 404) {
            return QStringLiteral("not-found");
        }
        if (error.httpStatus == 429) {
            return QStringLiteral("rate-limited");
        }
        if (error.httpStatus >= 500 && error.httpStatus <= 599) {
            return QStringLiteral("server-error");
        }
        // Statuses not named above keep their number, so a 408 is logged as "http-408" although
        // isTemporaryFailure() counts it as temporary.
        return QStringLiteral("http-%1").arg(error.httpStatus);
    case MusicCatalogError::Kind::decoding:
        return QStringLiteral("decode");
    case MusicCatalogError::Kind::urlLoading:
        return QStringLiteral("network");
    case MusicCatalogError::Kind::tokenRequest:
    case MusicCatalogError::Kind::other:
        break;
    }
    return QStringLiteral("unknown");
}

// A failed token request is not temporary here, and neither is an answer that could not be
// decoded.
bool isTemporaryFailure(const MusicCatalogError& error)
{
    switch (error.kind) {
    case MusicCatalogError::Kind::httpStatus:
        return error.httpStatus == 408 || error.httpStatus == 429
            || (error.httpStatus >= 500 && error.httpStatus <= 599);
    case MusicCatalogError::Kind::urlLoading:
        return true;
    case MusicCatalogError::Kind::decoding:
    case MusicCatalogError::Kind::tokenRequest:
    case MusicCatalogError::Kind::other:
        break;
    }
    return false;
}

std::optional<QUrl> albumRequestURL(const QUrl& origin, const QString& storefront, const QString& albumID)
{
    if (!origin.isValid() || origin.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = origin.scheme();
    // Plain http is let through only for this machine, so a request to any other host has to be
    // encrypted.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackName(origin.host()))) {
        return std::nullopt;
    }
    const std::optional<QString> country = pathSegment(storefront);
    const std::optional<QString> album = pathSegment(albumID);
    if (!country || !album) {
        return std::nullopt;
    }
    // Built from scheme, host and port only: a path, query or user name in the origin is not
    // carried over. An origin without a port gives -1, which setPort() takes as none.
    QUrl url;
    url.setScheme(scheme);
    url.setHost(origin.host());
    url.setPort(origin.port());
    // The two-argument arg() fills both places in one pass. Chained calls would take the "%2" of
    // an encoded "%2F" in the storefront for the second placeholder.
    url.setPath(QStringLiteral("/v1/catalog/%1/albums/%2").arg(*country, *album), QUrl::StrictMode);
    url.setQuery(QStringLiteral("extend=editorialVideo"), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> videoURL(const QString& text)
{
    // Strict mode refuses malformed text where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::AppleMusicMotionPolicy
