#include "logging/Logger.h"

#include "logging/LogFile.h"
#include "logging/LogLine.h"
#include "core/async/SerialQueue.h"

#include <QDateTime>
#include <QFile>

#include <cstdlib>
#include <memory>
#include <map>

namespace larkspin {

namespace {

// One queue for every component file, so lines of the same file from
// different owners land in the order they were queued.
SerialQueue& loggerQueue()
{
    // Never destroyed, like the shared log service; queued lines are written
    // out when the process exits.
    static SerialQueue& queue = [] () -> SerialQueue& {
        auto* instance = new SerialQueue(QStringLiteral("Larkspin.logger"));
        std::atexit([] { loggerQueue().waitForIdle(); });
        return *instance;
    }();
    return queue;
}

// The component files, kept open between lines. Used on the queue only, and
// never destroyed, like the queue: several owners write one file, some
// through a logger made for a single line.
LogFile& componentFile(const QString& path)
{
    static auto& files = *new std::map<QString, std::unique_ptr<LogFile>>();
    std::unique_ptr<LogFile>& file = files[path];
    if (!file) {
        file = std::make_unique<LogFile>(path);
    }
    return *file;
}

} // namespace

Logger::Logger(QString path) : path_(std::move(path))
{
    if (LogLine::fileLoggingSwitchIsOn()) {
        return;
    }
    loggerQueue().async([path = path_] { QFile::remove(path); });
}

void Logger::log(const QString& message)
{
    if (!LogLine::fileLoggingSwitchIsOn()) {
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray line =
        (QLatin1Char('[') + stamp + QStringLiteral("] ") + LogLine::prepare(message) + QLatin1Char('\n')).toUtf8();
    loggerQueue().async([path = path_, line] { componentFile(path).append(line); });
}

void Logger::flush()
{
    loggerQueue().waitForIdle();
}

} // namespace larkspin
