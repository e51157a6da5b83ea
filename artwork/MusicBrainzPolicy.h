#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Requests to the MusicBrainz web service and the Cover Art Archive, and the
// reading of their replies. Pure functions.
namespace larkspin::MusicBrainzPolicy {

// artist|album|title, trimmed and lower-cased.
QString cacheKey(const QString& title, const QString& artist, const std::optional<QString>& album);

// Backslash before every character the search syntax treats specially, so a
// name cannot leave its quoted term.
QString escapeTerm(const QString& text);
// field:"term", with ` AND artist:"…"` when the trimmed artist is not empty.
QString query(const QString& field, const QString& term, const QString& artist);
QUrl searchUrl(const QUrl& base, const QString& path, const QString& queryText);
// None unless the identifier is a plain MusicBrainz identifier
// (letters, digits and hyphens), so it cannot change the address's path.
std::optional<QUrl> coverArtUrl(const QUrl& base, const QString& releaseId);

// The first release of the first recording; none when there is none.
Result<std::optional<QString>> parseRecordingReply(const QByteArray& body);
Result<std::optional<QString>> parseReleaseReply(const QByteArray& body);
// The front image (else the first) in the order large, 500, small, 250,
// image; not yet made https.
Result<std::optional<QString>> parseCoverArtReply(const QByteArray& body);

// "http://" becomes "https://"; other texts are only trimmed. Hosts named in
// plainHttpHosts keep plain http.
std::optional<QString> enforceHTTPS(const std::optional<QString>& link,
                                    const QStringList& plainHttpHosts = {});

QString userAgent(const QString& product, const QString& version, const QString& build,
                  const QString& contact);

} // namespace larkspin::MusicBrainzPolicy
