/*
 * Carries out the steps of a document write as direct system calls and turns the errno of a failed
 * one into an Error with the code write_failed. The descriptor that create returns belongs to the
 * caller, who passes it to write and sync and ends it with close. The shared object has no fields,
 * so only that descriptor and the paths link one step to the next.
 */
#include "core/DocumentFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin {

namespace {

// Shows only the last path component, so "/a/list.json" reads as "list.json". The single arg call
// fills the three places in one pass, so a "%3" inside a file name is left as it is.
Error systemError(const char* step, const QString& path, int error)
{
    return Error{QStringLiteral("write_failed"),
                 QStringLiteral("Could not %1 %2: %3.")
                     .arg(QString::fromLatin1(step), QFileInfo(path).fileName(),
                          QString::fromLocal8Bit(std::strerror(error)))};
}

Error handleError(const char* step, int error)
{
    return Error{QStringLiteral("write_failed"), QStringLiteral("Could not %1 the new copy: %2.")
                                                     .arg(QString::fromLatin1(step),
                                                          QString::fromLocal8Bit(std::strerror(error)))};
}

class SystemDocumentFiles final : public DocumentFiles {
public:
    std::optional<Standing> examine(const QString& path) override
    {
        struct stat info {};
        // Any lstat failure gives none, not only a missing file.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            return std::nullopt;
        }
        // The mask drops the file type bits: 0100644 becomes 0644.
        return Standing{S_ISREG(info.st_mode), S_ISLNK(info.st_mode), static_cast<mode_t>(info.st_mode & 07777)};
    }

    std::optional<QString> resolve(const QString& path) override
    {
        const QString target = QFileInfo(path).canonicalFilePath();
        return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    }

    // Works upwards until it meets a folder that exists, then creates on the way back: for
    // "/a/b/c" with only "/a" there, "b" is made first and "c" second. stat follows links, so a
    // link to a folder counts as one.
    Result<void> makeFolders(const QString& path, mode_t mode) override
    {
        const QString folder = QFileInfo(path).absoluteFilePath();
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                return {};
            }
            return tl::unexpected(systemError("create the folder", folder, ENOTDIR));
        }
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent != folder) {
            if (Result<void> made = makeFolders(parent, mode); !made) {
                return made;
            }
        }
        // EEXIST is accepted because another process may have made the folder since the stat
        // above.
        if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0 && errno != EEXIST) {
            return tl::unexpected(systemError("create the folder", folder, errno));
        }
        return {};
    }

    Result<int> create(const QString& path, mode_t mode) override
    {
        // O_EXCL makes an existing name an error, so no other file is emptied or written over.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            return tl::unexpected(systemError("create", path, errno));
        }
        // The creation mode went through the umask; the document gets exactly its own.
        if (::fchmod(fd, mode) != 0) {
            // Kept before the clean-up, because close and unlink may overwrite errno.
            const int error = errno;
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return tl::unexpected(systemError("set the mode of", path, error));
        }
        return fd;
    }

    Result<void> write(int handle, const QByteArray& bytes) override
    {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        // The system may take fewer bytes than offered: if 4 of 10 are written, the next turn
        // offers the other 6. Empty input succeeds without a call.
        while (left > 0) {
            const ssize_t written = ::write(handle, data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                // A return of 0 sets no errno, so EIO stands in for it.
                return tl::unexpected(handleError("write", written < 0 ? errno : EIO));
            }
            data += written;
            left -= written;
        }
        return {};
    }

    Result<void> sync(int handle) override
    {
        if (::fdatasync(handle) != 0) {
            return tl::unexpected(handleError("store", errno));
        }
        return {};
    }

    Result<void> close(int handle) override
    {
        // Not retried on EINTR: the descriptor is gone either way on Linux.
        if (::close(handle) != 0) {
            return tl::unexpected(handleError("close", errno));
        }
        return {};
    }

    Result<void> rename(const QString& from, const QString& to) override
    {
        // An existing target is replaced in one step, but both paths must be on the same file
        // system or the call fails.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            return tl::unexpected(systemError("replace", to, errno));
        }
        return {};
    }

    // The result is dropped, so a missing file passes silently.
    void remove(const QString& path) override { ::unlink(QFile::encodeName(path).constData()); }
};

} // namespace

DocumentFiles& systemDocumentFiles()
{
    static SystemDocumentFiles files;
    return files;
}

} // namespace larkspin
