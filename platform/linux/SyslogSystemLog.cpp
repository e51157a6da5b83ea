#include "platform/linux/SyslogSystemLog.h"

#include <mutex>

#include <syslog.h>

namespace larkspin {

namespace {

// openlog keeps the identifier's pointer, and its settings belong to the
// whole process, so it is opened once with storage that lives as long.
void openOnce(const QString& identifier)
{
    static std::once_flag once;
    static QByteArray ident;
    std::call_once(once, [&] {
        ident = identifier.toUtf8();
        ::openlog(ident.constData(), LOG_PID | LOG_NDELAY, LOG_USER);
    });
}

} // namespace

SyslogSystemLog::SyslogSystemLog(const QString& identifier)
{
    openOnce(identifier);
}

void SyslogSystemLog::write(const QString& category, const QString& message)
{
    // The texts are arguments, never the format.
    ::syslog(LOG_NOTICE, "[%s] %s", category.toUtf8().constData(), message.toUtf8().constData());
}

} // namespace larkspin
