#include "ui/setup/CacheClearer.h"

#include "library/FavoritesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin {

CacheClearer::CacheClearer(Services services) : services_(std::move(services)) {}

Result<void> CacheClearer::renewFolder(const QString& path)
{
    // An empty or relative path would name the working folder, and the root
    // holds everything: neither is a cache folder.
    if (path.isEmpty() || QDir::isRelativePath(path) || QDir(path).isRoot()) {
        return fail(QStringLiteral("bad_path"), QStringLiteral("No cache folder to clear."));
    }
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        // Never followed: the link (or a stray file) goes, its target stays.
        QFile item(path);
        if (!item.remove()) {
            return fail(QStringLiteral("remove_failed"), item.errorString());
        }
    } else if (info.exists()) {
        // Entries that are links are deleted as links, never entered. A
        // folder that vanishes meanwhile counts as removed.
        QDir folder(path);
        if (!folder.removeRecursively() && QFileInfo::exists(path)) {
            return fail(QStringLiteral("remove_failed"), QStringLiteral("Could not remove %1.").arg(path));
        }
    }
    if (!QDir().mkpath(path)) {
        return fail(QStringLiteral("create_failed"), QStringLiteral("Could not create %1.").arg(path));
    }
    return {};
}

QCoro::Task<Result<void>> CacheClearer::clear()
{
    if (services_.clearMemoryCaches) {
        services_.clearMemoryCaches();
    }
    const Result<void> folder = co_await queue_.run([path = services_.cacheDir] { return renewFolder(path); });
    if (!folder) {
        co_return folder;
    }
    co_return co_await services_.favorites.reset();
}

} // namespace larkspin
