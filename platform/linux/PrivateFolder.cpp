#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin::PrivateFolder {

namespace {

constexpr mode_t privateMode = S_IRWXU;
// The access bits; the set-group-id bit a parent folder passes on, and the
// sticky bit, let no one in.
constexpr mode_t accessBits = 0777;

tl::unexpected<Error> refuse(const QString& path, const QString& why)
{
    return fail(QStringLiteral("private_folder"),
                QStringLiteral("%1 is not a private folder of this user: %2").arg(path, why));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result<QString> ensure(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    const QByteArray native = QFile::encodeName(absolute);
    const bool created = ::mkdir(native.constData(), privateMode) == 0;
    if (!created && errno != EEXIST) {
        return refuse(absolute, QStringLiteral("cannot create it (%1)").arg(errnoText(errno)));
    }
    // Checked through one descriptor that does not follow a link, so what is
    // checked is what is there, and the mode is set on that same folder.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const int error = errno;
        return refuse(absolute, error == ELOOP || error == ENOTDIR
                                    ? QStringLiteral("it is a link or not a folder")
                                    : QStringLiteral("cannot open it (%1)").arg(errnoText(error)));
    }
    struct stat info {};
    QString problem;
    if (::fstat(folder, &info) != 0) {
        problem = QStringLiteral("cannot read its owner (%1)").arg(errnoText(errno));
    } else if (info.st_uid != ::geteuid()) {
        problem = QStringLiteral("it belongs to user id %1").arg(info.st_uid);
    } else if (created && (info.st_mode & accessBits) != privateMode
               && ::fchmod(folder, (info.st_mode & ~accessBits & 07777) | privateMode) == 0) {
        // The creation mode went through the umask.
        info.st_mode = (info.st_mode & ~accessBits) | privateMode;
    }
    if (problem.isEmpty() && (info.st_mode & accessBits) != privateMode) {
        problem = QStringLiteral("its mode is %1, not 0700").arg(info.st_mode & accessBits, 4, 8, QLatin1Char('0'));
    }
    ::close(folder);
    if (!problem.isEmpty()) {
        return refuse(absolute, problem);
    }
    return absolute;
}

} // namespace larkspin::PrivateFolder
