#pragma once

#include <QString>

namespace larkspin {

// A component log file at a path chosen by its owner ("Larkspin-music.log",
// "Larkspin-audio.log"). Lines are prepared and redacted on the caller's
// thread; the file work runs on one queue, "Larkspin.logger", shared by all
// loggers. Nothing is written unless "LARKSPIN_ENABLE_LOGS" is "1" at the call.
class Logger {
public:
    // With the file-log switch off, schedules the removal of the file.
    explicit Logger(QString path);

    void log(const QString& message);

    const QString& path() const { return path_; }

    // Blocks until every file job queued so far has run.
    static void flush();

private:
    QString path_;
};

} // namespace larkspin
