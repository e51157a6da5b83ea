#pragma once

#include "core/Track.h"
#include "sources/music/AppleMusicSearchPolicy.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <stop_token>

namespace larkspin {

class MusicKitController;
class SerialQueue;
class Workspace;

// The user's own Music library searched for the library page and quick
// search: through the system's music framework while Apple Music may be
// used, else (or when the framework fails) by a script inside the Music app.
// The answer names the road taken and whether the Music app ran, which is
// what the surfaces need to explain a thin script result. Main thread.
class MusicLibrarySearch {
public:
    static constexpr int frameworkLimit = 25;

    struct Services {
        MusicKitController& appleMusic;
        // Asked whether the Music app runs.
        const Workspace& workspace;
        // The library reader's queue, where its blocking search runs.
        SerialQueue& queue;
        // The Music app's own search (blocking; no rows on any failure).
        std::function<QList<Track>(const QString& query)> scriptSearch;
        // The app log: (message, category).
        std::function<void(const QString& message, const QString& category)> log;
    };

    explicit MusicLibrarySearch(Services services);
    ~MusicLibrarySearch();

    // Never fails; the query goes on as given (the callers decide how short
    // is too short).
    QCoro::Task<AppleMusicSearchPolicy::LibrarySearch> searchLibrary(QString query);

private:
    QCoro::Task<AppleMusicSearchPolicy::LibrarySearch> scriptRoute(QString query, QString reason);
    void log(const QString& message) const;

    Services s_;
    // Stopped first thing in the destructor: a search that resumes later sees
    // it gone and touches nothing of this object.
    std::stop_source lifetime_;
};

} // namespace larkspin
