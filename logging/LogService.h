#pragma once

#include "logging/LogFile.h"
#include "logging/LogRedaction.h"
#include "logging/Logger.h"

#include <QString>

#include <memory>

namespace larkspin {

class SystemLog;
class SerialQueue;

// The application's one logging entry point. Each message is cut, flattened
// onto one line and redacted, then written to the system log and, when
// "LARKSPIN_ENABLE_LOGS" was "1" at construction, appended to "larkspin.log"
// in the logs folder. All of that happens on the serial queue
// "Larkspin.LogService"; log() only captures and enqueues.
class LogService {
public:
    static constexpr char fileName[] = "larkspin.log";

    // The process-wide instance: the real system log and AppConfig::logsDir().
    static LogService& shared();

    // An instance with its own log file and system log (tests inject both).
    // The system log must outlive this object.
    LogService(QString logFilePath, SystemLog& systemLog);
    ~LogService();
    LogService(const LogService&) = delete;
    LogService& operator=(const LogService&) = delete;

    // Returns at once; never fails. The category is written unchanged.
    void log(const QString& message, const QString& category);

    const QString& url() const { return url_; }
    bool fileLoggingEnabled() const { return fileLoggingEnabled_; }

    // Blocks until every line logged so far has been written.
    void flush();

private:
    QString url_;
    SystemLog& systemLog_;
    bool fileLoggingEnabled_;
    // Used on the queue only; declared first, so it outlives the queue's
    // last lines.
    LogFile file_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace larkspin
