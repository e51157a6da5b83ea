#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace larkspin::test {

// Counts how often one file in an existing folder was written whole, as
// StoredDocument::write writes it: a new file moved into place under the name.
// Read on demand, so a count taken after the writer's queue is idle is exact.
class FileReplacements {
public:
    FileReplacements(const QString& folder, const QString& name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(QFile::encodeName(name))
    {
        if (fd_ >= 0) {
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE);
        }
    }
    ~FileReplacements()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    bool isWatching() const { return fd_ >= 0; }

    int count()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                return count_;
            }
            for (ssize_t at = 0; at < n;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof(inotify_event);
                if (event.len > 0 && name_ == QByteArray(name)) {
                    ++count_;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            }
        }
    }

private:
    int fd_;
    QByteArray name_;
    int count_ = 0;
};

} // namespace larkspin::test
