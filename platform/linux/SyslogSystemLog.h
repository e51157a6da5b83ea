#pragma once

#include "platform/SystemLog.h"

#include <QByteArray>

namespace larkspin {

// The system log through syslog(3), which journald also collects. Lines go
// out as "[category] message" at notice level under the given identifier.
// Syslog has no notion of a private argument: the message must already be
// redacted by the caller. Where no system logger listens when the first
// instance is made, lines go nowhere: syslog(3) would open a socket and try
// to connect again for every line.
class SyslogSystemLog : public SystemLog {
public:
    explicit SyslogSystemLog(const QString& identifier);

    void write(const QString& category, const QString& message) override;

    // Whether a logger takes connections on the socket at the path, the way
    // syslog(3) connects: as a datagram socket, else as a stream.
    static bool loggerListensAt(const QByteArray& socketPath);

private:
    bool listening_;
};

} // namespace larkspin
