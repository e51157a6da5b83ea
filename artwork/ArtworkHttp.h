#pragma once

#include "core/async/Result.h"
#include "core/async/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <stop_token>

class QNetworkAccessManager;

// One GET with the limits every artwork request has (through the shared
// HttpTransfer): a time limit on the injected clock, a body cap, and https
// only, on every redirect hop too (plain http just for the hosts a source
// names). The status is handed back; callers decide what it means.
namespace larkspin::ArtworkHttp {

// Error codes.
inline constexpr char kInvalidUrl[] = "invalid_url";
inline constexpr char kInsecureUrl[] = "insecure_url";
inline constexpr char kTimeout[] = "timeout";
inline constexpr char kTooLarge[] = "response_too_large";
inline constexpr char kNetwork[] = "network";
inline constexpr char kCancelled[] = "cancelled";

struct Limits {
    Clock::Duration timeout{4000};
    qint64 maxBytes = 20LL * 1000 * 1000;
    QStringList plainHttpHosts;
};

struct Reply {
    int status = 0; // 0 when the answer was not HTTP
    QByteArray body;
};

// https, or http to one of the named hosts; nothing else.
bool isAllowedUrl(const QUrl& url, const QStringList& plainHttpHosts);

QCoro::Task<Result<Reply>> get(QNetworkAccessManager& network, Clock& clock, QNetworkRequest request,
                               Limits limits, std::stop_token stop = {});

} // namespace larkspin::ArtworkHttp
