#pragma once

#include "net/HttpTransfer.h"

#include <QString>
#include <QUrl>

// What the two scrobbling clients share about talking to their services.
namespace larkspin::ScrobbleServicePolicy {

// "Larkspin/<version> (Linux)"; version "1" when the build has none.
QString userAgent(const QString& version);
// The build's version, "1" when it has none.
QString version(const QString& applicationVersion);
// Where a service may be reached: https, or plain http to this machine's
// loopback (the test peers). Anything else is refused before sending.
bool isAllowedAddress(const QUrl& address);
// A reply is small: 1 MiB at most, no byte for 15 s or 60 s in all ends it.
HttpLimits limits();

} // namespace larkspin::ScrobbleServicePolicy
