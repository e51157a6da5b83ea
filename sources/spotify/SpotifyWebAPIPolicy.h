#pragma once

#include "core/async/Clock.h"
#include "sources/spotify/SpotifyAPIError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The pure rules of the Web API client: addresses, what an answer means, the
// pauses between attempts and the endpoint families that moved.
namespace larkspin::SpotifyWebAPIPolicy {

using QueryItems = QList<QPair<QString, QString>>;

// The Web API's origin and "/v1", a build setting (LARKSPIN_SPOTIFY_API_URL).
QUrl apiBase();

// Pages are 50 entries; a search asks for 10 tracks.
inline constexpr int pageLimit = 50;
inline constexpr int searchLimit = 10;
// The whole request, and the longest silence within it.
inline constexpr Clock::Duration requestTimeout{60000};
// An answer above this is refused: the largest page of 50 full track
// objects is a few hundred kilobytes.
inline constexpr qint64 bodyCap = 8LL * 1024 * 1024;

// The base with the path appended segment by segment and the items (when
// there are any) as the query; every name and value byte other than an ASCII
// letter, digit or one of "-._~" is percent-encoded, so "+", "&", "=" and "#"
// inside a value reach the server as themselves. None when no URL forms.
std::optional<QUrl> buildURL(const QUrl& base, const QString& path, const QueryItems& query);

// "uris" = each ID prefixed with "spotify:track:", joined by ",".
QPair<QString, QString> trackURIsQuery(const QStringList& ids);

// Retry-After as decimal seconds (digits with an optional fraction, the whole
// text); a missing header or any other text (an HTTP date) gives 5; a value
// below 1 gives 1.
double retryAfterSeconds(const std::optional<QString>& header);

// A 403's reason: the error body's message; else the trimmed UTF-8 text cut
// to 240 characters, unless it is empty, not UTF-8, or starts with "{" or "<"
// (then "http_403").
QString forbiddenReason(const QByteArray& body);

// What one attempt's outcome means for the call.
struct Step {
    enum class Kind {
        done,           // a 2xx: the body is the answer
        retryAfterPause,
        refreshAndRetry, // a first 401: ask for a refreshed token, no pause
        fail,
    };
    Kind kind = Kind::fail;
    SpotifyAPIError error; // fail
};
// An answer with this status; attempt counts from 1, and refreshForced says
// whether this call has already forced a token refresh.
Step judgeStatus(int status, const std::optional<QString>& retryAfter, const QByteArray& body, int attempt,
                 bool refreshForced);
// A transport failure (time-out, cancellation, connection) with its text.
Step judgeTransportFailure(const QString& description, int attempt);

// The pause before the next attempt after attempt 1 or 2 failed: 0.5 s or
// 1.5 s plus jitter (0 to 1) times 0.4 s.
Clock::Duration retryPause(int failedAttempt, double jitter);

// A failure of an older endpoint that sends the family to its newer one.
bool isRetiredEndpoint(const SpotifyAPIError& error);
QString retiredLine(const QString& code, const QString& olderPath, const QString& newerPath);

} // namespace larkspin::SpotifyWebAPIPolicy
