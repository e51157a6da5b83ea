#pragma once

#include "core/async/Result.h"
#include "core/async/Clock.h"
#include "lyrics/LyricsHttpReply.h"

#include <QCoroTask>
#include <QNetworkRequest>

#include <chrono>
#include <stop_token>

class QNetworkAccessManager;

// The one place where the lyrics clients send a request and read its reply:
// the body is streamed under a size cap, idle and total time-outs run on the
// injected clock, and every failure is a typed LyricsProviderError (or the
// cancellation error once the token is stopped).
namespace larkspin::LyricsHttp {

struct Limits {
    qint64 maxBytes = 1'500'000;
    std::chrono::milliseconds idleTimeout{18'000};
    std::chrono::milliseconds totalTimeout{25'000};
};

// A GET request that ignores local caches and cookies.
QNetworkRequest makeGetRequest(const QUrl& url);

// Sends a GET and reads the whole reply. Any HTTP status is a reply; no
// status at all (a transport failure) is an error.
QCoro::Task<Result<LyricsHttpReply>> get(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                                         std::stop_token token, Limits limits = {});

} // namespace larkspin::LyricsHttp
