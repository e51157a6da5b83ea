#include "platform/linux/SyslogSystemLog.h"

#include <cstring>
#include <mutex>

#include <paths.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace larkspin {

namespace {

bool connects(int type, const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// openlog keeps the identifier's pointer, and its settings belong to the
// whole process, so it is opened once with storage that lives as long.
// Answers whether the system logger listens.
bool openOnce(const QString& identifier)
{
    static std::once_flag once;
    static QByteArray ident;
    static bool listening = false;
    std::call_once(once, [&] {
        listening = SyslogSystemLog::loggerListensAt(QByteArrayLiteral(_PATH_LOG));
        if (listening) {
            // Connected at once and kept; syslog(3) connects again by itself
            // when a write fails (the logger restarted).
            ident = identifier.toUtf8();
            ::openlog(ident.constData(), LOG_PID | LOG_NDELAY, LOG_USER);
        }
    });
    return listening;
}

} // namespace

bool SyslogSystemLog::loggerListensAt(const QByteArray& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || std::size_t(socketPath.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    return connects(SOCK_DGRAM, address) || connects(SOCK_STREAM, address);
}

SyslogSystemLog::SyslogSystemLog(const QString& identifier) : listening_(openOnce(identifier)) {}

void SyslogSystemLog::write(const QString& category, const QString& message)
{
    if (!listening_) {
        return;
    }
    // The texts are arguments, never the format.
    ::syslog(LOG_NOTICE, "[%s] %s", category.toUtf8().constData(), message.toUtf8().constData());
}

} // namespace larkspin
