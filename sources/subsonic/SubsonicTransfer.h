#pragma once

#include "net/HttpTransfer.h"
#include "sources/subsonic/SubsonicClientError.h"

#include <QByteArray>
#include <QUrl>

namespace larkspin {

class SubsonicTrustCoordinator;

// How a Subsonic request runs on the shared HttpTransfer and what its end
// means to the client.
namespace SubsonicTransfer {

// The body cap and the deadline on the injected clock; a refused status ends
// the transfer before any byte of its body is read.
HttpOptions options(qint64 maxBytes, int limitMs);

// A status outside 2xx is badStatus; a TLS failure, or a cancellation of a
// host whose certificate waits for the user's decision, is
// certificateNotTrusted; the session's own inactivity limit is timedOut.
SubsonicResult<QByteArray> toResult(HttpResult result, const QUrl& url, const SubsonicTrustCoordinator* trust);

} // namespace SubsonicTransfer

} // namespace larkspin
