/*
 * Puts one interface over two Apple Music backends. Access, subscription, catalogue search and row
 * play go to the controller; playlists, their playback and reordering go to the Music app's
 * library when one was given. Library search prefers the Music app and otherwise asks the
 * controller. With a null musicApp_ the playlist getters return empty values and the playlist
 * commands do nothing, so callers needn't check for the app first.
 */
#include "app/shell/MusicKitAdapters.h"

#include "app/shell/MusicAppLibrary.h"
#include "library/MusicPlaylistStore.h"

namespace larkspin {

namespace {

// The library search's limit, as the Music library's own search asks it.
constexpr int librarySearchLimit = 25;

} // namespace

MusicKitLibraryAccess::MusicKitLibraryAccess(MusicKitController& controller, MusicAppLibrary* musicApp,
                                             QObject* parent)
    : MusicLibraryAccess(parent), controller_(controller), musicApp_(musicApp)
{
    // Access, subscription and playlist changes all arrive as the one changed signal, so a
    // listener has to read again whatever it shows.
    connect(&controller_, &MusicKitController::statusChanged, this, &MusicLibraryAccess::changed);
    connect(&controller_, &MusicKitController::canPlayCatalogContentChanged, this, &MusicLibraryAccess::changed);
    if (musicApp_) {
        connect(musicApp_, &MusicAppLibrary::changed, this, &MusicLibraryAccess::changed);
    }
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new status. A value outside the four falls through to denied, the answer that grants nothing.
MusicLibraryAccess::AppleMusicStatus MusicKitLibraryAccess::statusOf(MusicKitController::Status status)
{
    switch (status) {
    case MusicKitController::Status::notDetermined:
        return AppleMusicStatus::notDetermined;
    case MusicKitController::Status::denied:
        return AppleMusicStatus::denied;
    case MusicKitController::Status::restricted:
        return AppleMusicStatus::restricted;
    case MusicKitController::Status::authorized:
        return AppleMusicStatus::authorized;
    }
    return AppleMusicStatus::denied;
}

MusicLibraryAccess::AppleMusicStatus MusicKitLibraryAccess::status() const { return statusOf(controller_.status()); }

std::optional<bool> MusicKitLibraryAccess::canPlayCatalogContent() const { return controller_.canPlayCatalogContent(); }

QCoro::Task<bool> MusicKitLibraryAccess::requestAuthorization(QString reason)
{
    co_return co_await controller_.requestAuthorization(std::move(reason));
}

QCoro::Task<> MusicKitLibraryAccess::refreshSubscription() { co_await controller_.refreshSubscription(); }

QCoro::Task<MusicLibraryAccess::LibrarySearch> MusicKitLibraryAccess::searchLibrary(QString query)
{
    if (musicApp_) {
        // The local copy lives in the coroutine's frame, so the code after the wait reaches the
        // library without reading a member of this adapter.
        MusicAppLibrary* musicApp = musicApp_;
        AppleMusicSearchPolicy::LibrarySearch found = co_await musicApp->searchLibrary(std::move(query));
        // Made before the rows are moved out, since it takes the whole result; after the move
        // below, found.rows can't be relied on.
        std::optional<QString> line = musicApp->fallbackLine(found);
        co_return LibrarySearch{std::move(found.rows), std::move(line)};
    }
    const AppleMusicSearchPolicy::LibrarySearchOutcome found =
        co_await controller_.searchLibrary(std::move(query), librarySearchLimit);
    LibrarySearch out;
    // A failed search leaves the track list empty; the line below is set in both cases.
    if (found.isRows()) {
        out.tracks = found.rows();
    }
    // This route doesn't go through the Music app, so its running and automation-denied states are
    // fixed values here rather than measured ones.
    out.fallbackLine = AppleMusicSearchPolicy::fallbackLine(AppleMusicSearchPolicy::LibraryRoute::musicKit, true, false);
    co_return out;
}

QCoro::Task<MusicLibraryAccess::CatalogueSearch> MusicKitLibraryAccess::searchCatalog(QString query, int limit,
                                                                                      QList<Track> excluding)
{
    // The excluding list is a by-value parameter, so it is still there after the wait, when the
    // found rows are put through the controller with it. Success carries rows and no line; failure
    // carries a line and no rows.
    const AppleMusicSearchPolicy::CatalogueSearchOutcome found =
        co_await controller_.searchCatalog(std::move(query), limit);
    if (!found.isRows()) {
        co_return CatalogueSearch{{}, AppleMusicSearchPolicy::line(found.failure())};
    }
    co_return CatalogueSearch{controller_.catalogueRows(found.rows(), excluding), std::nullopt};
}

// Turns the play outcome into an optional line for the page; MusicKitCatalogPlayback::playRow
// makes the same controller call but hands back the outcome itself.
QCoro::Task<std::optional<QString>> MusicKitLibraryAccess::playRow(Track track, QList<Track> list)
{
    co_return AppleMusicSearchPolicy::line(co_await controller_.playRow(std::move(track), std::move(list)));
}

// ---------------------------------------------------------------- the Music app's playlists

QList<Playlist> MusicKitLibraryAccess::playlists() const
{
    return musicApp_ ? musicApp_->store().playlists() : QList<Playlist>{};
}

std::optional<Playlist> MusicKitLibraryAccess::selectedPlaylist() const
{
    return musicApp_ ? musicApp_->store().selectedPlaylist() : std::nullopt;
}

void MusicKitLibraryAccess::select(const Playlist& playlist)
{
    if (musicApp_) {
        musicApp_->store().select(playlist);
    }
}

void MusicKitLibraryAccess::clearSelection()
{
    if (musicApp_) {
        musicApp_->store().clearSelection();
    }
}

// Without the Music app both loading flags read false, so the page doesn't wait for playlists that
// can't come.
bool MusicKitLibraryAccess::isLoading() const { return musicApp_ && musicApp_->store().isLoading(); }

bool MusicKitLibraryAccess::isLibraryLoading() const { return musicApp_ && musicApp_->store().isLibraryLoading(); }

std::optional<QString> MusicKitLibraryAccess::activeTrackId() const
{
    return musicApp_ ? musicApp_->activeTrackId() : std::nullopt;
}

std::optional<QString> MusicKitLibraryAccess::activePlaylistId() const
{
    return musicApp_ ? musicApp_->activePlaylistId() : std::nullopt;
}

void MusicKitLibraryAccess::loadPlaylists()
{
    if (musicApp_) {
        musicApp_->store().loadPlaylists();
    }
}

void MusicKitLibraryAccess::setCustomPlaylist(const Playlist& playlist)
{
    if (musicApp_) {
        musicApp_->setCustomPlaylist(playlist);
    }
}

void MusicKitLibraryAccess::play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    if (musicApp_) {
        musicApp_->play(track, playlist, playlistIndex);
    }
}

void MusicKitLibraryAccess::playPlaylist(const Playlist& playlist)
{
    if (musicApp_) {
        musicApp_->playPlaylist(playlist);
    }
}

void MusicKitLibraryAccess::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    if (musicApp_) {
        musicApp_->applyUserReorder(playlistID, orderedTrackIDs);
    }
}

void MusicKitLibraryAccess::deactivatePlayback(const QString& reason)
{
    if (musicApp_) {
        musicApp_->deactivatePlayback(reason);
    }
}

QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> MusicKitCatalogPlayback::playRow(Track track, QList<Track> rows)
{
    co_return co_await controller_.playRow(std::move(track), std::move(rows));
}

} // namespace larkspin
