#include "logging/LogLine.h"

#include "logging/LogRedaction.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin::LogLine {

QString prepare(const QString& message)
{
    QString line = Text::scalarLeft(message, maxScalars);
    for (QChar& c : line) {
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    return LogRedaction::redact(line);
}

bool fileLoggingSwitchIsOn()
{
    return qgetenv("LARKSPIN_ENABLE_LOGS") == "1";
}

namespace {

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool appendToFile(const QString& path, const QByteArray& line)
{
    QDir().mkpath(QFileInfo(path).absolutePath()); // a failure shows up at the open below

    // Created owner-only from the start, so no line is ever readable by
    // others, and never through a symbolic link planted in the folder.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    // A file left behind with wider permissions is narrowed before anything is added.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;

    struct stat info {};
    const qint64 size = ::fstat(fd, &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
    if (size + line.size() > maxFileBytes) {
        // Emptying in place: a reader sees either the old file or an empty one.
        if (::ftruncate(fd, 0) != 0) {
            ok = false;
        }
    }
    if (!writeAll(fd, line.constData(), line.size())) {
        ok = false;
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

} // namespace larkspin::LogLine
