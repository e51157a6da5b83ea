#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace larkspin::test {

// Keeps the warnings Qt prints while it lives, from any thread, so that a
// test can say a warning of Qt's own did not come. One at a time.
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings()
    {
        qInstallMessageHandler(previous_);
        const std::lock_guard lock(mutex());
        lines().clear();
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The warnings so far that contain text.
    QStringList containing(const QString& text) const
    {
        const std::lock_guard lock(mutex());
        return lines().filter(text);
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg) {
            const std::lock_guard lock(mutex());
            lines().append(message);
        }
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList seen;
        return seen;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace larkspin::test
