/*
 * Builds five parts over the Music app's reader and controller and joins them through callbacks. A
 * play request goes to the play paths, which look up tracks and activate a playlist in the
 * session; the session in turn calls back into the paths to play a track. The artwork part reads
 * playlists from the store and publishes them back to it. Store and session signals are merged
 * into one change signal, and the public methods mostly forward to a part.
 */
#include "app/shell/MusicAppLibrary.h"

#include "core/AppConfig.h"
#include "core/PlayerState.h"
#include "core/async/SerialQueue.h"
#include "library/MusicLibrarySearch.h"
#include "library/MusicPlayPaths.h"
#include "library/MusicPlaylistStore.h"
#include "logging/Logger.h"
#include "sources/music/MusicController.h"
#include "sources/music/MusicLibraryService.h"
#include "sources/music/MusicPlaylistSession.h"

#include <QDir>

namespace larkspin {

namespace {

// Returns a copy of the first playlist with this id, so the result stays valid when the list is
// replaced; an unknown id gives nullopt.
std::optional<Playlist> byID(const QList<Playlist>& playlists, const QString& id)
{
    for (const Playlist& p : playlists) {
        if (p.id == id) {
            return p;
        }
    }
    return std::nullopt;
}

// The pointer and strings are parameters, so they live in the coroutine's frame across the wait
// and don't depend on the hook that started it. The reader itself must stay alive until the lookup
// ends.
QCoro::Task<std::optional<QString>> catalogueLink(MusicLibraryService* reader, QString title,
                                                  std::optional<QString> artist)
{
    const std::optional<MusicLibraryService::AppleMusicMatch> match =
        co_await reader->resolveAppleMusicMatch(std::move(title), std::move(artist));
    // A match without a track link counts as no match, so callers needn't test for an empty
    // string.
    co_return match && !match->trackViewURL.isEmpty() ? std::optional(match->trackViewURL) : std::nullopt;
}

} // namespace

MusicAppLibrary::MusicAppLibrary(Services services, QObject* parent) : QObject(parent), s_(std::move(services))
{
    // One file for every part of the library, not one each.
    if (!s_.musicLog) {
        // std::function needs a copyable callable, and this one is copied into several parts
        // below. The shared pointer lets the copies write through one logger, which lives until
        // the last of them is gone.
        auto file = std::make_shared<Logger>(QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log")));
        s_.musicLog = [file](const QString& message) { file->log(message); };
    }
    MusicLibraryService* reader = &s_.reader;
    MusicController* musicApp = &s_.musicApp;

    // The callbacks capture this and read artwork_ when they run, so the store can be wired before
    // the artwork part exists. Nothing may trigger them during construction: until artwork_ is set
    // they would go through a null pointer.
    store_ = std::make_unique<MusicPlaylistStore>(MusicPlaylistStore::Services{
        .library =
            {
                .queue = reader->queue(),
                .fetchPlaylists = [reader] { return reader->fetchPlaylists(); },
                .fetchTracks = [reader](const QString& id) { return reader->fetchTracks(id); },
            },
        .orders = s_.orders,
        .clock = s_.clock,
        .removeDuplicateQueues = [musicApp](const QString& name) { musicApp->removeDuplicateQueues(name); },
        .musicLog = s_.musicLog,
        .log = s_.log,
        .listLoaded = [this](const QList<Playlist>& playlists) { artwork_->prefetchPlaylistThumbnails(playlists); },
        .tracksLoaded = [this](const QList<Track>& tracks,
                               const QString& playlistID) { artwork_->prefetchArtwork(tracks, playlistID); },
    });

    // Session and play paths call each other, so the one built first has to reach the other late:
    // the play hook reads paths_ when it runs, not now.
    MusicPlaylistSession::Hooks hooks;
    hooks.customPlaylist = [this](const QString& id) -> std::optional<Playlist> {
        const auto found = store_->customPlaylists().constFind(id);
        return found == store_->customPlaylists().cend() ? std::nullopt : std::optional(*found);
    };
    hooks.listedPlaylist = [this](const QString& id) { return byID(store_->playlists(), id); };
    hooks.selectedPlaylist = [this] { return store_->selectedPlaylist(); };
    hooks.play = [this](const Track& track, const Playlist& playlist, std::optional<qsizetype> index) {
        paths_->play(track, playlist, index);
    };
    hooks.setShuffle = [musicApp](bool enabled) { musicApp->setShuffle(enabled); };
    hooks.musicLog = s_.musicLog;
    hooks.log = s_.log;
    hooks.draw = s_.draw;
    session_ = std::make_unique<MusicPlaylistSession>(s_.clock, std::move(hooks));

    MusicPlayPaths::Hooks paths;
    paths.resolvePersistentID = [reader](QString title, std::optional<QString> artist) {
        return reader->resolvePersistentID(std::move(title), std::move(artist));
    };
    paths.resolveCatalogueLink = [reader](QString title, std::optional<QString> artist) {
        return catalogueLink(reader, std::move(title), std::move(artist));
    };
    // timedTrackReader() is called right here, once, so store_ has to be built before this point.
    // The reading itself runs on the reader's queue, and the inner lambda copies the function and
    // the id so that the queued work owns what it uses.
    paths.fetchTracks = [reader, read = store_->timedTrackReader()](QString playlistID) -> QCoro::Task<QList<Track>> {
        co_return co_await reader->queue().run([read, playlistID] { return read(playlistID); });
    };
    paths.loadedPlaylists = [this] { return loadedPlaylists(); };
    paths.replacePublishedPlaylist = [this](const Playlist& playlist) { store_->replacePlaylist(playlist); };
    paths.activateAt = [this](const Playlist& playlist, qsizetype start) { session_->activatePlaylist(playlist, start); };
    paths.activateOn = [this](const Playlist& playlist, const Track& track) {
        session_->activatePlaylist(playlist, track);
    };
    paths.setPendingSelection = [this](const QString& trackID, Clock::Duration window) {
        session_->setPendingSelection(trackID, window);
    };
    paths.registerExpected = s_.registerExpected;
    paths.musicLog = s_.musicLog;
    paths_ = std::make_unique<MusicPlayPaths>(s_.musicApp, s_.orders, s_.clock, std::move(paths));

    // Closes the loop with the store, whose load callbacks start prefetching here. The playlists
    // are read from the store at each call, so the artwork part works from the current list rather
    // than one taken at construction.
    artwork_ = std::make_unique<MusicPlaylistArtwork>(MusicPlaylistArtwork::Services{
        .library =
            {
                .fetchPlaylistPreview = [reader](QString id) { return reader->fetchPlaylistPreviewAsync(std::move(id)); },
                .cachedArtworkURL = [reader](const QString& id) { return reader->cachedArtworkURL(id); },
                .resolveArtworkURL = [reader](QString id) { return reader->resolveArtworkURL(std::move(id)); },
            },
        .appleMusic = s_.appleMusic,
        .resolveArtwork = s_.resolveArtwork,
        .store =
            {
                .playlists = [this] { return store_->playlists(); },
                .selectedPlaylist = [this] { return store_->selectedPlaylist(); },
                .publishPlaylists = [this](QList<Playlist> playlists) { store_->publishPlaylists(std::move(playlists)); },
                .publishSelection = [this](Playlist playlist) { store_->publishSelection(std::move(playlist)); },
            },
        .clock = s_.clock,
        .musicLog = s_.musicLog,
    });

    // Shares the reader's queue with the store and the timed track reads, so script searches are
    // ordered with that work.
    search_ = std::make_unique<MusicLibrarySearch>(MusicLibrarySearch::Services{
        .appleMusic = s_.appleMusic,
        .workspace = s_.workspace,
        .queue = reader->queue(),
        .scriptSearch = [reader](const QString& query) { return reader->searchLibrary(query); },
        .log = s_.log,
    });

    // The loop works because the three signals share one member-pointer type. The merged signal
    // doesn't say what changed, so receivers have to read the state again.
    for (auto signal : {&MusicPlaylistStore::playlistsChanged, &MusicPlaylistStore::selectionChanged,
                        &MusicPlaylistStore::loadingChanged}) {
        connect(store_.get(), signal, this, &MusicAppLibrary::changed);
    }
    for (auto signal : {&MusicPlaylistSession::activePlaylistIdChanged, &MusicPlaylistSession::activeTrackIdChanged,
                        &MusicPlaylistSession::isShuffleEnabledChanged}) {
        connect(session_.get(), signal, this, &MusicAppLibrary::changed);
    }
}

// The fill-in and the paths go before the store and the context their
// hooks reach.
MusicAppLibrary::~MusicAppLibrary()
{
    search_.reset();
    artwork_.reset();
    paths_.reset();
    session_.reset();
    store_.reset();
}

// Gathers the playlists the play paths may look through: selected, active, listed, then custom.
// Duplicates are kept: with A selected and active, and A and B listed, the result is A, A, A, B,
// so a first-match search by id finds the selected copy.
QList<Playlist> MusicAppLibrary::loadedPlaylists() const
{
    QList<Playlist> loaded;
    if (const std::optional<Playlist>& selected = store_->selectedPlaylist()) {
        loaded.append(*selected);
    }
    if (std::optional<Playlist> active = session_->activePlaylist()) {
        loaded.append(std::move(*active));
    }
    loaded.append(store_->playlists());
    loaded.append(store_->customPlaylists().values());
    return loaded;
}

std::optional<Playlist> MusicAppLibrary::activePlaylist() const { return session_->activePlaylist(); }
std::optional<QString> MusicAppLibrary::activePlaylistId() const { return session_->activePlaylistId(); }
std::optional<QString> MusicAppLibrary::activeTrackId() const { return session_->activeTrackId(); }
bool MusicAppLibrary::isShuffleEnabled() const { return session_->isShuffleEnabled(); }
std::optional<Track> MusicAppLibrary::peekNextTrack() const { return session_->peekNextTrack(); }

std::optional<Track> MusicAppLibrary::advance(const Playlist& playlist, int direction)
{
    return session_->advance(playlist, direction);
}

void MusicAppLibrary::play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex)
{
    paths_->play(track, playlist, playlistIndex);
}

// Quick search counts in int, the play paths in qsizetype: index 3 becomes qsizetype 3, and a
// missing index stays missing instead of turning into 0.
void MusicAppLibrary::play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    paths_->play(track, playlist, playlistIndex ? std::optional<qsizetype>(*playlistIndex) : std::nullopt);
}

void MusicAppLibrary::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    store_->applyUserReorder(playlistID, orderedTrackIDs);
}

void MusicAppLibrary::deactivatePlayback(const QString& reason) { session_->deactivatePlayback(reason); }

void MusicAppLibrary::setCustomPlaylist(const Playlist& playlist) { store_->setCustomPlaylist(playlist); }

void MusicAppLibrary::playPlaylist(const Playlist& playlist) { paths_->playPlaylist(playlist); }

void MusicAppLibrary::toggleShuffle() { session_->toggleShuffle(); }

QCoro::Task<AppleMusicSearchPolicy::LibrarySearch> MusicAppLibrary::searchLibrary(QString query)
{
    return search_->searchLibrary(std::move(query));
}

// The denial flag is read from the controller now and isn't part of the search result, so ask for
// the line right after the search it belongs to.
std::optional<QString> MusicAppLibrary::fallbackLine(const AppleMusicSearchPolicy::LibrarySearch& found) const
{
    return AppleMusicSearchPolicy::fallbackLine(found.route, found.musicRunning, s_.musicApp.lastAutomationDenied());
}

void MusicAppLibrary::syncWithPlayback(const PlayerState& state, PlaybackSource playbackSource,
                                       const QString& repeatModeRaw)
{
    session_->syncWithPlayback(state, playbackSource, repeatModeRaw);
}

} // namespace larkspin
