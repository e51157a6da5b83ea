/*
 * Reads, replaces and sets aside whole files. read examines the path, opens it, examines the
 * descriptor and collects the bytes under the cap. write goes through DocumentFiles in a fixed
 * order: folders, target, a new copy, write, sync, close, rename; a failure before the rename
 * leaves the old document in place. keepAside renames a document out of the way, and the load
 * template reaches it through detail::setAside when reading or decoding fails.
 */
#include "core/StoredDocument.h"

#include "core/DocumentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin::StoredDocument {

namespace {

// Completes the sentence that why continues, so why starts with a verb and has no full stop: "is a
// folder" for /a/state.json gives "state.json is a folder."
Result<QByteArray> refuse(const QString& path, const QString& why)
{
    return fail(QStringLiteral("read_failed"), QStringLiteral("%1 %2.").arg(QFileInfo(path).fileName(), why));
}

// The mode comes from stat, which follows links, so a link is described by what it leads to.
QString describe(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("is a folder");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("is a FIFO");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("is a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("is a socket");
    }
    return QStringLiteral("is not a regular file");
}

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

Result<QByteArray> read(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat first: a device or FIFO is judged by its kind and never opened.
    if (::stat(name.constData(), &info) != 0) {
        // Saved because the lstat below may overwrite errno. stat gives ENOENT for an empty place
        // and for a dangling link alike; lstat does not follow the link, so it still succeeds when
        // the link itself is there.
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(name.constData(), &link) != 0) {
            return fail(QStringLiteral("not_found"), QStringLiteral("There is no %1.").arg(QFileInfo(path).fileName()));
        }
        return refuse(path, error == ENOENT ? QStringLiteral("is a link to nothing")
                                            : QStringLiteral("could not be examined: %1")
                                                  .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(path, describe(info.st_mode));
    }
    // Turns an oversized file away before it is opened; exactly maxBytes is allowed, here and in
    // the loop below.
    if (info.st_size > maxBytes) {
        return refuse(path, QStringLiteral("is larger than %1 bytes").arg(maxBytes));
    }
    // Non-blocking, and checked again once open: what was examined may have
    // been replaced in between.
    const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        return refuse(path, QStringLiteral("could not be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return refuse(path, QStringLiteral("is not a regular file"));
    }
    QByteArray bytes;
    char chunk[64 * 1024];
    // One read may deliver less than a full chunk, so only 0 marks the end of the file; a read
    // interrupted by a signal is repeated.
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return refuse(path, QStringLiteral("could not be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0) {
            return bytes;
        }
        // A file that grows while it is read is held to the same cap.
        if (bytes.size() + n > maxBytes) {
            return refuse(path, QStringLiteral("is larger than %1 bytes").arg(maxBytes));
        }
        bytes.append(chunk, n);
    }
}

QString asideName(const QString& path, const QDateTime& at)
{
    const QString base =
        path + QStringLiteral(".bad-") + at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString candidate = base;
    // exists follows links and answers false for a dangling one, so isSymLink is asked too;
    // otherwise the rename in keepAside would replace that link. The stamp has whole seconds, so a
    // second document set aside under the same name in one second gets "-2", a third "-3".
    for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = base + QLatin1Char('-') + QString::number(n);
    }
    return candidate;
}

Result<QString> keepAside(const QString& path, const QDateTime& at)
{
    const QString target = asideName(path, at);
    // rename(2) itself: it moves a dangling link or a FIFO as readily as a file.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        return fail(QStringLiteral("keep_aside_failed"),
                    QStringLiteral("Could not move %1 to %2.")
                        .arg(QFileInfo(path).fileName(), QFileInfo(target).fileName()));
    }
    return target;
}

namespace {

tl::unexpected<Error> refuseWrite(const QString& path, const QString& why)
{
    return fail(QStringLiteral("write_refused"),
                QStringLiteral("%1 was not saved: %2.").arg(QFileInfo(path).fileName(), why));
}

// Where the new copy goes and the mode it gets: the path itself, or the
// regular file a link there leads to.
struct Target {
    QString path;
    mode_t mode;
};

// Decides by what stands at path: nothing gives the path with newFileMode, a regular file keeps
// its own mode, a link gives the path and mode of the file at its end. Handing back the resolved
// path makes the rename in write replace that file and leave the link in place.
Result<Target> targetOf(DocumentFiles& files, const QString& path, mode_t newFileMode)
{
    const std::optional<DocumentFiles::Standing> standing = files.examine(path);
    if (!standing) {
        return Target{path, newFileMode};
    }
    if (standing->regular) {
        return Target{path, standing->mode};
    }
    if (!standing->link) {
        return refuseWrite(path, QStringLiteral("something that is not a file stands in its place"));
    }
    const std::optional<QString> resolved = files.resolve(path);
    const std::optional<DocumentFiles::Standing> end = resolved ? files.examine(*resolved) : std::nullopt;
    if (!end || !end->regular) {
        return refuseWrite(path, QStringLiteral("it is a link that does not lead to a file"));
    }
    return Target{*resolved, end->mode};
}

// The handle stays open whichever step fails; write closes it.
Result<void> writeCopy(DocumentFiles& files, int handle, const QByteArray& bytes)
{
    if (Result<void> written = files.write(handle, bytes); !written) {
        return written;
    }
    return files.sync(handle);
}

} // namespace

Result<void> write(const QString& path, const QByteArray& bytes, const WriteOptions& options)
{
    DocumentFiles& files = options.files ? *options.files : systemDocumentFiles();
    if (Result<void> folder = files.makeFolders(QFileInfo(path).absolutePath(), 0700); !folder) {
        return folder;
    }
    const Result<Target> target = targetOf(files, path, options.newFileMode);
    if (!target) {
        return tl::unexpected(target.error());
    }
    const QFileInfo place(target->path);
    // The copy lies in the target's own folder because a rename cannot cross file systems. The
    // random number, in base 36, keeps the copies of separate writes apart: 71 gives
    // ".state.json.1z.new".
    const QString copy = place.absoluteDir().filePath(
        QStringLiteral(".%1.%2.new").arg(place.fileName()).arg(QRandomGenerator::global()->generate64(), 0, 36));
    const Result<int> handle = files.create(copy, target->mode);
    if (!handle) {
        return tl::unexpected(handle.error());
    }
    const Result<void> written = writeCopy(files, *handle, bytes);
    const Result<void> closed = files.close(*handle);
    // close has run even after a failed write, to release the handle. Its result counts because a
    // file system may report a lost write only then; when both fail, the write's error is
    // returned.
    if (!written || !closed) {
        files.remove(copy);
        return written ? closed : written;
    }
    if (Result<void> renamed = files.rename(copy, target->path); !renamed) {
        files.remove(copy);
        return renamed;
    }
    return {};
}

bool makeFolder(const QString& path)
{
    return systemDocumentFiles().makeFolders(path, 0700).has_value();
}

namespace detail {

// The code is read_failed whether or not the move works; only the message differs. reason must be
// a full sentence, since another one is added after it.
Error setAside(const QString& path, const QDateTime& at, const QString& reason)
{
    const Result<QString> moved = keepAside(path, at);
    return Error{QStringLiteral("read_failed"),
                 moved ? QStringLiteral("%1 It was kept aside as %2.").arg(reason, QFileInfo(*moved).fileName())
                       : QStringLiteral("%1 %2").arg(reason, moved.error().message)};
}

} // namespace detail

} // namespace larkspin::StoredDocument
