#include "logging/LogService.h"

#include "logging/LogLine.h"
#include "core/AppConfig.h"
#include "core/async/SerialQueue.h"
#include "platform/SystemLog.h"
#include "platform/linux/SyslogSystemLog.h"

#include <QDateTime>
#include <QFile>

#include <cstdlib>

namespace larkspin {

LogService& LogService::shared()
{
    // Any thread may log until the very end, static destructors included, so
    // the shared service is never destroyed; the lines queued when the
    // process exits are written out first.
    static LogService& service = [] () -> LogService& {
        auto* systemLog = new SyslogSystemLog(AppConfig::bundleIdentifier());
        auto* instance = new LogService(AppConfig::logsDir() + QLatin1Char('/') + QLatin1String(fileName), *systemLog);
        std::atexit([] { LogService::shared().flush(); });
        return *instance;
    }();
    return service;
}

LogService::LogService(QString logFilePath, SystemLog& systemLog)
    : url_(std::move(logFilePath)),
      systemLog_(systemLog),
      fileLoggingEnabled_(LogLine::fileLoggingSwitchIsOn()),
      file_(url_),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.LogService")))
{
    if (!fileLoggingEnabled_) {
        // The previous run's file goes when file logging is off.
        queue_->async([path = url_] { QFile::remove(path); });
    }
}

// The queue's destructor runs every line already queued before it stops.
LogService::~LogService() = default;

void LogService::log(const QString& message, const QString& category)
{
    const QDateTime now = QDateTime::currentDateTime();
    queue_->async([this, message, category, now] {
        const QString prepared = LogLine::prepare(message);
        systemLog_.write(category, prepared);
        if (!fileLoggingEnabled_) {
            return;
        }
        const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const QString line = QLatin1Char('[') + stamp + QStringLiteral("] [") + category + QStringLiteral("] ") +
                             prepared + QLatin1Char('\n');
        file_.append(line.toUtf8());
    });
}

void LogService::flush()
{
    queue_->waitForIdle();
}

} // namespace larkspin
