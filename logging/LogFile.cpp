#include "logging/LogFile.h"

#include "logging/LogLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin {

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

LogFile::LogFile(QString path) : path_(std::move(path)), encodedPath_(QFile::encodeName(path_)) {}

LogFile::~LogFile()
{
    close();
}

bool LogFile::append(const QByteArray& line)
{
    bool ok = true;
    qint64 size = heldFileSize();
    if (size < 0) {
        close();
        bool narrowed = false;
        if (!open(narrowed, size)) {
            return false;
        }
        ok = narrowed;
    }
    if (size + line.size() > LogLine::maxFileBytes) {
        // Emptying in place: a reader sees either the old file or an empty one.
        if (::ftruncate(fd_, 0) != 0) {
            ok = false;
        }
    }
    if (!writeAll(fd_, line.constData(), line.size())) {
        ok = false;
    }
    if (!ok) {
        // The next line starts again from the path, and narrows it again.
        close();
    }
    return ok;
}

qint64 LogFile::heldFileSize() const
{
    if (fd_ < 0) {
        return -1;
    }
    // lstat: a symbolic link put in the file's place is another file, which
    // the open then refuses to follow.
    struct stat info {};
    if (::lstat(encodedPath_.constData(), &info) != 0 || info.st_dev != device_ || info.st_ino != inode_) {
        return -1;
    }
    return static_cast<qint64>(info.st_size);
}

bool LogFile::open(bool& narrowed, qint64& size)
{
    QDir().mkpath(QFileInfo(path_).absolutePath()); // a failure shows up at the open below

    // Created owner-only from the start, so no line is ever readable by
    // others, and never through a symbolic link planted in the folder.
    const int fd = ::open(encodedPath_.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    // A file left behind with wider permissions is narrowed before anything is added.
    narrowed = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    size = static_cast<qint64>(info.st_size);
    return true;
}

void LogFile::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace larkspin
