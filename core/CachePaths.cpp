#include "core/CachePaths.h"

#include "core/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace larkspin::CachePaths {

QStringList subfolderNames()
{
    return {QStringLiteral("art"),           QStringLiteral("meta"),
            QStringLiteral("music-art"),     QStringLiteral("navidrome-art"),
            QStringLiteral("localfiles-art"), QStringLiteral("playlists")};
}

QStringList cacheDirectories()
{
    const QString base = AppConfig::cacheDir();
    QStringList folders;
    for (const QString& name : subfolderNames()) {
        folders << base + QLatin1Char('/') + name;
    }
    return folders;
}

void ensureCacheDirectories()
{
    for (const QString& folder : cacheDirectories()) {
        QDir().mkpath(folder); // a failure leaves the writer of that folder to fail later
    }
}

bool isUsableCachedFile(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    struct stat info {};
    // lstat: a symbolic link is not a cached file, even when it points at one.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISREG(info.st_mode) && info.st_size > 0;
}

bool isDeadLocalArtworkReference(const QString& reference)
{
    const QString text = reference.trimmed();
    if (text.isEmpty()) {
        return false;
    }
    if (text.startsWith(QLatin1String("file://"), Qt::CaseSensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) {
            return true;
        }
        return !isUsableCachedFile(url.toLocalFile());
    }
    if (text.startsWith(QLatin1Char('/'))) {
        return !isUsableCachedFile(text);
    }
    return false;
}

} // namespace larkspin::CachePaths
