#pragma once

#include "platform/SystemLog.h"

#include <QByteArray>

namespace larkspin {

// The system log through syslog(3), which journald also collects. Lines go
// out as "[category] message" at notice level under the given identifier.
// Syslog has no notion of a private argument: the message must already be
// redacted by the caller.
class SyslogSystemLog : public SystemLog {
public:
    explicit SyslogSystemLog(const QString& identifier);

    void write(const QString& category, const QString& message) override;
};

} // namespace larkspin
