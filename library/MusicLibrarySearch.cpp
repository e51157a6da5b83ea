/*
 * Searches the music library by one of two routes and logs which one answered. The framework is
 * tried when access is ready; without access, or when it reports a failure, the query goes to a
 * script search on a serial queue. Both coroutines hold a stop token across their waits and return
 * an empty result once the owner is gone.
 */
#include "library/MusicLibrarySearch.h"

#include "core/Text.h"
#include "core/async/SerialQueue.h"
#include "platform/Workspace.h"
#include "sources/music/MusicAppProcess.h"
#include "sources/music/MusicKitController.h"

namespace larkspin {

using AppleMusicSearchPolicy::LibraryRoute;
using AppleMusicSearchPolicy::LibrarySearch;

MusicLibrarySearch::MusicLibrarySearch(Services services) : s_(std::move(services)) {}

MusicLibrarySearch::~MusicLibrarySearch() { lifetime_.request_stop(); }

void MusicLibrarySearch::log(const QString& message) const
{
    if (s_.log) {
        s_.log(message, QStringLiteral("music"));
    }
}

QCoro::Task<LibrarySearch> MusicLibrarySearch::searchLibrary(QString query)
{
    // Taken before the first wait: the token shares ownership of the stop state, so it can still
    // be asked after this object is destroyed.
    const std::stop_token alive = lifetime_.get_token();
    const AppleMusicSearchPolicy::Access access = MusicKitController::access(s_.appleMusic.status());
    if (access != AppleMusicSearchPolicy::Access::ready) {
        co_return co_await scriptRoute(query, QStringLiteral("not-authorised-") + AppleMusicSearchPolicy::caseName(access));
    }
    const AppleMusicSearchPolicy::LibrarySearchOutcome found =
        co_await s_.appleMusic.searchLibrary(query, frameworkLimit);
    if (alive.stop_requested()) {
        co_return LibrarySearch{};
    }
    if (found.isRows()) {
        log(QStringLiteral("music library search route=musickit-library results=%1 termLength=%2")
                .arg(found.rows().size())
                .arg(Text::graphemeCount(query)));
        // The last field is the running flag, set to true here without asking the workspace.
        co_return LibrarySearch{found.rows(), LibraryRoute::musicKit, true};
    }
    log(QStringLiteral("music library search route=musickit-library failed detail=") + found.reason() +
        QStringLiteral("; falling back to applescript"));
    co_return co_await scriptRoute(query, QStringLiteral("musickit-failed"));
}

QCoro::Task<LibrarySearch> MusicLibrarySearch::scriptRoute(QString query, QString reason)
{
    const std::stop_token alive = lifetime_.get_token();
    // Asked once, before the search: the script's own answer when the app is
    // closed is no rows, and the surfaces tell that apart by this flag.
    const bool running = s_.workspace.runningProcess(QString::fromLatin1(MusicAppProcess::bundleID)).has_value();
    // The function and the query are copied into the job, so it needs nothing of this object while
    // it runs on the queue.
    QList<Track> rows = co_await s_.queue.run([search = s_.scriptSearch, query] {
        return search ? search(query) : QList<Track>{};
    });
    // Checked before the log call, which reads s_.
    if (alive.stop_requested()) {
        co_return LibrarySearch{};
    }
    log(QStringLiteral("music library search route=applescript reason=%1 musicRunning=%2 results=%3 termLength=%4")
            .arg(reason, running ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(rows.size())
            .arg(Text::graphemeCount(query)));
    co_return LibrarySearch{std::move(rows), LibraryRoute::appleScript, running};
}

} // namespace larkspin
