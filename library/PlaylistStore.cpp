/*
 * Builds the parts behind the playlist page and ties them together. The constructor creates them
 * in the order they need each other: the lists, the run over them, the overlay over both, and last
 * the account session, which can stop the run. Their change signals are passed on as the store's
 * own. Cached lists are already in place when the account session is built. A user's reorder is
 * handed to the lists and then logged.
 */
#include "library/PlaylistStore.h"

#include "library/LibraryStore.h"
#include "logging/LogService.h"

#include <QRandomGenerator>

namespace larkspin {

PlaylistStore::PlaylistStore(Clock& clock, Dependencies deps, QObject* parent)
    : QObject(parent)
    , log_(deps.log ? std::move(deps.log)
                    : Log([](const QString& message, const QString& category) {
                          LogService::shared().log(message, category);
                      }))
    , signInAvailable_(deps.signInAvailable)
    , lists_(std::make_unique<PlaylistLists>(deps.order))
{
    // The callback reads log_ through this, so run and overlay write to the same log under the
    // "queue" category.
    const auto queueLog = [this](const QString& message) { log_(message, QStringLiteral("queue")); };
    Random random = deps.random ? std::move(deps.random) : Random([](qsizetype bound) {
        return qsizetype(QRandomGenerator::global()->bounded(quint64(bound)));
    });
    // The run is built before the overlay that its dropOverlay callback uses. The callback looks
    // up overlay_ only when called, so nothing may trigger it until the overlay has been created
    // below.
    run_ = std::make_unique<PlaylistRun>(PlaylistRun::Dependencies{
        .clock = clock,
        .lists = *lists_,
        .random = std::move(random),
        .log = queueLog,
        .dropOverlay = [this] { overlay_->clear(); },
    });
    overlay_ = std::make_unique<UpNextOverlay>(UpNextOverlay::Dependencies{
        .clock = clock,
        .lists = *lists_,
        .run = *run_,
        .log = queueLog,
    });
    connect(lists_.get(), &PlaylistLists::playlistsChanged, this, &PlaylistStore::playlistsChanged);
    connect(lists_.get(), &PlaylistLists::selectedPlaylistChanged, this, &PlaylistStore::selectedPlaylistChanged);
    connect(run_.get(), &PlaylistRun::runChanged, this, &PlaylistStore::runChanged);
    connect(run_.get(), &PlaylistRun::shuffleChanged, this, &PlaylistStore::shuffleChanged);
    connect(overlay_.get(), &UpNextOverlay::sourceChanged, this, &PlaylistStore::queueSourceChanged);

    if (deps.library) {
        // Lists are sorted for display first, then the user's saved track orders are laid over
        // them. The clock's milliseconds become seconds for the cache, 1500 giving 1.5.
        lists_->setPlaylists(lists_->withLocalOrder(PlaylistRunPolicy::orderedForDisplay(
            deps.library->loadCachedPlaylists(double(clock.nowMs()) / 1000.0))));
    }
    account_ = std::make_unique<PlaylistAccountSession>(PlaylistAccountSession::Dependencies{
        .clock = clock,
        .lists = *lists_,
        .library = deps.library,
        .account = deps.account,
        .clearArtworkMemory = std::move(deps.clearArtworkMemory),
        .localeRegion = std::move(deps.localeRegion),
        .confirm = std::move(deps.confirm),
        .log = log_,
        .stopRun = [this](const QString& reason) { run_->deactivate(reason); },
    });
    connect(account_.get(), &PlaylistAccountSession::loadingChanged, this, &PlaylistStore::loadingChanged);
    connect(account_.get(), &PlaylistAccountSession::accountChanged, this, &PlaylistStore::accountChanged);
    connect(account_.get(), &PlaylistAccountSession::authErrorChanged, this, &PlaylistStore::authErrorChanged);
}

PlaylistStore::~PlaylistStore() = default;

void PlaylistStore::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    // Edits to the overlay belong to its private copy, so no saved order is written for its key.
    if (playlistID == QLatin1String(PlaylistRunPolicy::overlayID)) {
        return;
    }
    lists_->reorder(playlistID, orderedTrackIDs);
    log_(QStringLiteral("queue reorder persisted source=youtube playlist=%1 tracks=%2")
             .arg(playlistID)
             .arg(orderedTrackIDs.size()),
         QStringLiteral("queue"));
}

} // namespace larkspin
