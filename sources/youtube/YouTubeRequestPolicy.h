#pragma once

#include "sources/youtube/YouTubeError.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// The pure rules of the catalogue requests: where a route goes, how an error
// answer reads, when to move on to the next backend, and what a failed
// search stands for.
namespace larkspin::YouTubeRequestPolicy {

using QueryItems = QList<QPair<QString, QString>>;

inline constexpr char remainingHeader[] = "x-larkspin-searches-remaining";
inline constexpr char backendRoutePrefix[] = "/api/youtube/";

// The route's addresses with the query set on each. `bases` are the backend's
// route addresses, or the one Data API address. Every value is encoded but
// the unreserved characters, so "+" goes as "%2B"; no items, no query.
QList<QUrl> withQuery(const QList<QUrl>& bases, const QueryItems& items);
// The Data API's address of a route ("search" under ".../youtube/v3/").
std::optional<QUrl> dataApiURL(const QUrl& dataApiBase, const QString& path);

// An error answer read, and the diagnostic line it is worth, if any.
struct ErrorVerdict {
    YouTubeError error;
    std::optional<QString> logLine;
};

// A non-2xx answer of the backend, in the order: missing route, unreadable
// body, beta refusal, search quota words, quota status or code, 401, else.
ErrorVerdict backendError(int status, const QByteArray& body, const QUrl& address);
// A non-2xx answer of the Data API.
ErrorVerdict dataApiError(int status, const QByteArray& body);

// Whether a failed backend request may try the next address.
bool shouldRetryBackend(const YouTubeError& error);
// A superseded request, whose failure is dropped silently.
bool isCancellation(const YouTubeError& error);
// What a failed search stands for; never nothing.
YouTubeSearchFallbackPolicy::Refusal searchRefusal(const YouTubeError& error);

} // namespace larkspin::YouTubeRequestPolicy
