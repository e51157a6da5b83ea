#pragma once

#include "core/async/Result.h"
#include "platform/MusicCatalog.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The rules of an album's motion video from the Apple Music web interface:
// the album request's address, the reader of its answer, which video asset is
// taken, whether a catalogue album is the one asked for, and the kind word a
// failure is logged with. Pure.
namespace larkspin::AppleMusicMotionPolicy {

// An answer larger than this is refused before it is parsed.
inline constexpr qsizetype kMaxEnvelopeBytes = 1024 * 1024;
// An album offers a handful of video assets; a map past these bounds is a
// broken answer, refused whole, and can never flood the log's offered list.
inline constexpr qsizetype kMaxVideoAssets = 64;
inline constexpr qsizetype kMaxAssetNameLength = 128;

struct EditorialVideoAsset {
    std::optional<QString> video;
    bool operator==(const EditorialVideoAsset&) const = default;
};

struct AlbumAttributes {
    std::optional<QString> url;
    std::optional<QString> name;
    std::optional<QString> artistName;
    // Asset name to asset. A JSON object's members come out ordered by name,
    // so that is the map's own order too.
    std::optional<QMap<QString, EditorialVideoAsset>> editorialVideo;
    bool operator==(const AlbumAttributes&) const = default;
};

struct CatalogAlbumItem {
    std::optional<AlbumAttributes> attributes;
    bool operator==(const CatalogAlbumItem&) const = default;
};

struct CatalogAlbumsEnvelope {
    QList<CatalogAlbumItem> data;
    bool operator==(const CatalogAlbumsEnvelope&) const = default;
};

// Reads an answer to the album request. "data" is required; every other key
// is optional; a value of the wrong kind, a body over kMaxEnvelopeBytes or
// an asset map past its bounds fails with JsonRead's decoding error.
Result<CatalogAlbumsEnvelope> decodeEnvelope(const QByteArray& body);

// The video of the first of "motionSquareVideo1x1", "motionDetailSquare",
// "motionTallVideo3x4", "motionDetailTall" that has one, else the first
// non-empty video in the map's order (by asset name); none without a map.
std::optional<QString> preferredMotionVideo(const AlbumAttributes& attributes);

// The asset names in ascending order joined with ","; "none" without a map.
QString offeredAssets(const AlbumAttributes& attributes);

// The text two album names or artists are compared on: the cleaned title,
// decomposed (NFKD), ASCII letters lower-cased, then only [a-z0-9] kept.
// Letters that do not decompose to ASCII go: "ø", "ß" and "ł" are dropped.
QString identityKey(const QString& text);

// Whether a catalogue album (rhs) is the one wanted (lhs): equal title keys,
// and a wanted artist whose key equals the candidate's, or where the shorter
// key of four or more characters lies inside the longer one.
bool identityMatches(const QString& lhsTitle, const std::optional<QString>& lhsArtist, const QString& rhsTitle,
                     const QString& rhsArtist);

// "entitlement-or-token", "not-found", "rate-limited", "server-error",
// "http-<status>", "decode", "network" or "unknown".
QString motionFailureKind(const MusicCatalogError& error);

// A failure that says nothing of the album: a rate limit (429), a time-out
// (408), a server error (5xx) or no answer at all. The album is asked again
// once the pause below has passed; any other answer stands for the run.
bool isTemporaryFailure(const MusicCatalogError& error);
// The same pause a rate-limited reply without a usable Retry-After gets.
inline constexpr std::chrono::seconds temporaryFailurePause{30};

// origin + "/v1/catalog/<storefront>/albums/<albumID>?extend=editorialVideo",
// both segments percent-encoded. None when the origin is neither https nor
// plain http to a loopback host, or a segment is empty or only dots.
std::optional<QUrl> albumRequestURL(const QUrl& origin, const QString& storefront, const QString& albumID);

// A video text that is a web address (http or https with a host).
std::optional<QUrl> videoURL(const QString& text);

} // namespace larkspin::AppleMusicMotionPolicy
