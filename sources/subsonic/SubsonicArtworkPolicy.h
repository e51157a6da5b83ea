#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin::SubsonicArtworkPolicy {

inline constexpr int coverSize = 320;
inline const QString cacheFolderName = QStringLiteral("navidrome-art");

// The cover-art id of a "subsonic-cover:" marker (trimmed first), or none.
std::optional<QString> parseCoverMarker(const QString& reference);

// The server's default cover: a mostly blue picture of few colours, judged on
// a 24 by 24 sample.
bool isLikelyDefaultSubsonicCoverArt(const QByteArray& data);

// "<stableHash(host|id)>.jpg"; the whole server address stands in for a
// missing host. Ids never reach the file system as they are.
QString cacheFileName(const QUrl& serverURL, const QString& coverArtId);

// The artwork service's key for the catalogue fall-back: by track id, else by
// artist, title and album.
QString fallbackKey(const QString& trackID, const QString& artist, const QString& title, const QString& album);

// Whether the bytes start like a picture the decoder knows (the server sends
// an error document in place of a cover it cannot give).
bool looksLikeImage(const QByteArray& data);

} // namespace larkspin::SubsonicArtworkPolicy
