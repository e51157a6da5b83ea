#include "sources/localfiles/LocalRowCovers.h"

#include "core/CachePaths.h"
#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalCoverArt.h"

#include <QSet>
#include <QUrl>

namespace larkspin {

// Touched on the main thread only, but held by every waiting row, which may
// resume after the store that made it is gone.
struct LocalRowCovers::Shared {
    SerialQueue queue{QStringLiteral("Larkspin.LocalRowCovers")};
    QSet<QString> withoutCover;
};

LocalRowCovers::LocalRowCovers(PathOf pathOf)
    : pathOf_(std::move(pathOf))
    , shared_(std::make_shared<Shared>())
{
}

LocalRowCovers::~LocalRowCovers() = default;

QCoro::Task<std::optional<QString>> LocalRowCovers::coverURL(QString trackId)
{
    const QString cachePath = LocalCoverArt::cacheFilePath(trackId);
    if (CachePaths::isUsableCachedFile(cachePath)) {
        co_return QUrl::fromLocalFile(cachePath).toString();
    }
    const std::shared_ptr<Shared> shared = shared_;
    const std::optional<QString> audioPath = pathOf_ ? pathOf_(trackId) : std::nullopt;
    if (!audioPath || shared->withoutCover.contains(trackId)) {
        co_return std::nullopt;
    }
    const LocalCoverArt::Outcome outcome = co_await shared->queue.run([path = *audioPath, cachePath] {
        // Another row of the same song may have made it meanwhile.
        if (CachePaths::isUsableCachedFile(cachePath)) {
            return LocalCoverArt::Outcome::Written;
        }
        return LocalCoverArt::makeCover(path, cachePath);
    });
    if (outcome == LocalCoverArt::Outcome::Written) {
        co_return QUrl::fromLocalFile(cachePath).toString();
    }
    if (outcome == LocalCoverArt::Outcome::NotFound) {
        shared->withoutCover.insert(trackId);
    }
    co_return std::nullopt;
}

void LocalRowCovers::waitForIdle()
{
    shared_->queue.waitForIdle();
}

} // namespace larkspin
