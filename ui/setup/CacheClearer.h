#pragma once

#include "core/async/Result.h"
#include "core/async/SerialQueue.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace larkspin {

class FavoritesStore;

// Deletes the application's cache folder and the user's favourites in one
// step: the in-memory caches first, then the folder (removed and made
// again, empty) on a queue of its own so the main thread never waits on the
// disk, then the favourites through their store, which drops its list and
// deletes its file behind its own queued writes. Settings, sign-ins and every
// other file stay. A cache folder that is a symbolic link is removed as a
// link; nothing outside it is touched.
class CacheClearer {
public:
    struct Services {
        QString cacheDir;
        FavoritesStore& favorites;
        // Empties the artwork lookups and the decoded images.
        std::function<void()> clearMemoryCaches;
    };

    explicit CacheClearer(Services services);

    // The first failing step ends the clearing; later steps do not run.
    QCoro::Task<Result<void>> clear();

    // The folder step alone, on the caller's thread.
    static Result<void> renewFolder(const QString& path);

private:
    Services services_;
    SerialQueue queue_{QStringLiteral("Larkspin.cache-clearing")};
};

} // namespace larkspin
