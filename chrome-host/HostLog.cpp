/*
 * Writes each log line straight to standard error, with no buffer of its own.
 */
#include "chrome-host/HostLog.h"

#include <unistd.h>

namespace larkspin::HostLog {

void log(const QString& message)
{
    const QByteArray line = "[larkspin-chrome-host] " + message.toUtf8() + '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.constData() + written,
                                  static_cast<size_t>(line.size() - written));
        // The rest of the line is given up, so a broken standard error does not hold up the
        // caller.
        if (n <= 0) {
            return;
        }
        written += n;
    }
}

} // namespace larkspin::HostLog
