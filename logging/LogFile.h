#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace larkspin {

// One log file kept open from line to line. A line costs a look at the path
// and the write: the folder is made, the file opened and its permissions
// narrowed only when the file is first opened, and again when the file at
// the path is no longer the one held (removed, or rotated away by a move).
// Not thread-safe: each file is used from its writer's queue only.
class LogFile {
public:
    explicit LogFile(QString path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const QString& path() const { return path_; }

    // Appends one line, creating its folder and the file (owner read and
    // write only) as needed; a line that would carry the file past 1,000,000
    // bytes empties it first. Answers true only when every byte was written.
    bool append(const QByteArray& line);

private:
    // The size of the file at the path when it is the one held, else -1.
    qint64 heldFileSize() const;
    // Opens the file at the path; `narrowed` tells whether its permissions
    // could be set to owner-only, `size` is what it holds.
    bool open(bool& narrowed, qint64& size);
    void close();

    QString path_;
    QByteArray encodedPath_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace larkspin
