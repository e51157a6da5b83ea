/*
 * Holds the playlist list, the selection and the custom playlists, and fills them from blocking
 * reads run as jobs on the library's queue. A load has two halves: a coroutine that awaits the
 * read and checks the stop token, then an apply method that changes state and emits. Loading the
 * list ends by starting a separate read of Favourites; selecting a playlist reads its tracks when
 * it comes with none. The list, the selection and the custom map hold separate copies of a
 * playlist, so a change has to be written to each place that shows it.
 */
#include "library/MusicPlaylistStore.h"

#include "core/async/Clock.h"
#include "core/async/SerialQueue.h"
#include "library/PlaylistOrderStore.h"

#include <QElapsedTimer>

#include <cmath>

namespace larkspin {

namespace {

// Saving and applying an order both build their key here; if the two differed, a saved order would
// not be found again.
QString musicOrderKey(const QString& playlistID) { return QStringLiteral("music:") + playlistID; }

// Whole milliseconds, halves away from zero.
QString elapsedMs(const QElapsedTimer& timer)
{
    // For example 2,500,000 ns is 2.5 and gives "3", while 400,000 ns gives "0".
    return QString::number(std::llround(static_cast<double>(timer.nsecsElapsed()) / 1e6));
}

// One read of a playlist's tracks, timed into the Music log. Takes copies of
// what it calls, so a job on the library's queue never reaches the store.
QList<Track> timedTracks(const std::function<QList<Track>(const QString&)>& fetch,
                         const std::function<void(const QString&)>& log, const QString& playlistID)
{
    QElapsedTimer timer;
    timer.start();
    // A missing reader counts as an empty list and is still logged, with count=0.
    QList<Track> tracks = fetch ? fetch(playlistID) : QList<Track>{};
    if (log) {
        const QString kind = playlistID == QLatin1String(MusicPlaylistStore::libraryID) ? QStringLiteral("library")
                                                                                          : QStringLiteral("tracks");
        log(QStringLiteral("music library fetch kind=%1 count=%2 ms=%3").arg(kind).arg(tracks.size()).arg(elapsedMs(timer)));
    }
    return tracks;
}

} // namespace

MusicPlaylistStore::MusicPlaylistStore(Services services, QObject* parent) : QObject(parent), s_(std::move(services))
{
}

// The stop state is shared with the tokens the coroutines hold, so they can still ask it once this
// object is gone.
MusicPlaylistStore::~MusicPlaylistStore() { lifetime_.request_stop(); }

bool MusicPlaylistStore::isBuiltIn(const QString& playlistID)
{
    return playlistID == QLatin1String(favouritesID) || playlistID == QLatin1String(libraryID);
}

// Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5.
double MusicPlaylistStore::nowSeconds() const { return static_cast<double>(s_.clock.nowMs()) / 1000.0; }

// The entry starts without tracks, so selecting it as it is starts a read.
Playlist MusicPlaylistStore::builtIn(const char* id, const QString& title) const
{
    Playlist p;
    p.id = QString::fromLatin1(id);
    p.title = title;
    p.fetchedAt = nowSeconds();
    return p;
}

Playlist MusicPlaylistStore::withLocalOrder(const Playlist& playlist) const
{
    return isBuiltIn(playlist.id) ? playlist : s_.orders.apply(playlist, musicOrderKey(playlist.id));
}

// The list is searched before the custom map, so a listed playlist wins when both hold the id. The
// answer is a copy; changing it changes nothing here.
std::optional<Playlist> MusicPlaylistStore::playlist(const QString& id) const
{
    for (const Playlist& p : playlists_) {
        if (p.id == id) {
            return p;
        }
    }
    const auto custom = custom_.constFind(id);
    return custom == custom_.constEnd() ? std::nullopt : std::optional<Playlist>(*custom);
}

// Both flags share one signal, sent once even when both change. A caller that means to change one
// flag passes the other's current value.
void MusicPlaylistStore::setLoading(bool isLoading, bool isLibraryLoading)
{
    if (isLoading != isLoading_ || isLibraryLoading != isLibraryLoading_) {
        isLoading_ = isLoading;
        isLibraryLoading_ = isLibraryLoading;
        emit loadingChanged();
    }
}

// ---------------------------------------------------------------- the list

void MusicPlaylistStore::loadPlaylists()
{
    setLoading(true, true);
    // Nobody waits for this task; the coroutine runs on by itself and publishes its own result.
    fetchPlaylists();
}

QCoro::Task<> MusicPlaylistStore::fetchPlaylists()
{
    // Taken before the first wait, because afterwards the member may no longer exist.
    const std::stop_token alive = lifetime_.get_token();
    // The job captures copies of the two functions and not the store, since it may run after the
    // store is gone.
    QList<Playlist> fetched = co_await s_.library.queue.run([read = s_.library.fetchPlaylists, log = s_.musicLog] {
        QElapsedTimer timer;
        timer.start();
        QList<Playlist> found = read ? read() : QList<Playlist>{};
        if (log) {
            log(QStringLiteral("music library fetch kind=playlists count=%1 ms=%2").arg(found.size()).arg(elapsedMs(timer)));
        }
        return found;
    });
    if (alive.stop_requested()) {
        co_return;
    }
    applyPlaylists(std::move(fetched));
}

void MusicPlaylistStore::applyPlaylists(QList<Playlist> fetched)
{
    // The library flag goes off here, while the general one stays on until the new list has been
    // published below.
    setLoading(isLoading_, false);
    const QString scratch = QString::fromLatin1(transientQueueName);
    const qsizetype copies =
        std::count_if(fetched.cbegin(), fetched.cend(), [&](const Playlist& p) { return p.title == scratch; });
    // A single scratch playlist is normal and left alone. The logged number counts all copies:
    // three of them give duplicates=3.
    if (copies >= 2) {
        if (s_.musicLog) {
            s_.musicLog(QStringLiteral("music scratch queue duplicates=%1; removing extras").arg(copies));
        }
        if (s_.removeDuplicateQueues) {
            s_.removeDuplicateQueues(scratch);
        }
    }
    QList<Playlist> list{builtIn(favouritesID, QStringLiteral("Favourites")), builtIn(libraryID, QStringLiteral("Library"))};
    for (Playlist& p : fetched) {
        // Both built-ins were put in above, so a fetched entry with one of their ids would be a
        // second one.
        if (isBuiltIn(p.id) || p.title == scratch) {
            continue;
        }
        // Tracks already loaded for this playlist stay with it across a reload.
        if (p.items.isEmpty()) {
            // The lookup still sees the old list, as playlists_ is replaced only after this loop.
            if (const std::optional<Playlist> known = playlist(p.id); known && !known->items.isEmpty()) {
                p.items = known->items;
                // The time travels with the tracks, so it tells their age and not that of the
                // reload.
                p.fetchedAt = known->fetchedAt;
            }
        }
        list.append(withLocalOrder(p));
    }
    // The loaded favourites stay until the snapshot below brings newer ones.
    if (const std::optional<Playlist> known = playlist(QString::fromLatin1(favouritesID))) {
        // Index 0 is Favourites by the order the list was started in above; changing that order
        // breaks this line.
        list[0].items = known->items;
    }
    playlists_ = std::move(list);
    emit playlistsChanged();
    // Loading ends after the list is in place, so whoever hears the signal finds the new entries.
    setLoading(false, isLibraryLoading_);
    if (s_.listLoaded) {
        s_.listLoaded(playlists_);
    }
    refreshFavouritesSnapshot();
}

// ---------------------------------------------------------------- selection

void MusicPlaylistStore::select(const Playlist& playlist)
{
    const bool listed =
        std::any_of(playlists_.cbegin(), playlists_.cend(), [&](const Playlist& p) { return p.id == playlist.id; });
    // Without an entry in the custom map, applyTracks would have no place besides the selection to
    // keep the tracks.
    if (!listed) {
        custom_.insert(playlist.id, playlist);
    }
    selected_ = playlist;
    emit selectionChanged();
    // The selection has already been announced without tracks; they follow in a second signal. A
    // playlist that brings tracks is shown as it is and not read again.
    if (playlist.items.isEmpty()) {
        setLoading(true, isLibraryLoading_);
        loadTracks(playlist);
    }
}

void MusicPlaylistStore::clearSelection()
{
    // A track read under way is not stopped: its result still reaches the list, but applyTracks
    // leaves the cleared selection alone.
    if (selected_) {
        selected_.reset();
        emit selectionChanged();
    }
}

std::function<QList<Track>(const QString& playlistID)> MusicPlaylistStore::timedTrackReader() const
{
    return [fetch = s_.library.fetchTracks, log = s_.musicLog](const QString& playlistID) {
        return timedTracks(fetch, log, playlistID);
    };
}

// The playlist is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<> MusicPlaylistStore::loadTracks(Playlist playlist)
{
    const std::stop_token alive = lifetime_.get_token();
    QList<Track> tracks = co_await s_.library.queue.run(
        [fetch = s_.library.fetchTracks, log = s_.musicLog, id = playlist.id] { return timedTracks(fetch, log, id); });
    if (alive.stop_requested()) {
        co_return;
    }
    applyTracks(std::move(playlist), std::move(tracks));
}

void MusicPlaylistStore::applyTracks(Playlist playlist, QList<Track> tracks)
{
    playlist.items = std::move(tracks);
    playlist.fetchedAt = nowSeconds();
    const Playlist ordered = withLocalOrder(playlist);
    // The user's last pick wins: a late load fills the selection only while
    // that playlist is still the one selected.
    if (selected_ && selected_->id == playlist.id) {
        selected_ = ordered;
        emit selectionChanged();
    }
    bool listed = false;
    for (Playlist& entry : playlists_) {
        if (entry.id == playlist.id) {
            entry = ordered;
            listed = true;
        }
    }
    // This refreshes an existing custom entry and never adds one.
    if (!listed && custom_.contains(playlist.id)) {
        custom_.insert(playlist.id, ordered);
    }
    emit playlistsChanged();
    setLoading(false, isLibraryLoading_);
    if (s_.tracksLoaded) {
        // The tracks are handed on in the order they were read, without the user's saved order.
        s_.tracksLoaded(playlist.items, playlist.id);
    }
}

QCoro::Task<> MusicPlaylistStore::refreshFavouritesSnapshot()
{
    const std::stop_token alive = lifetime_.get_token();
    QList<Track> tracks =
        co_await s_.library.queue.run([fetch = s_.library.fetchTracks, log = s_.musicLog] {
        return timedTracks(fetch, log, QString::fromLatin1(favouritesID));
    });
    if (alive.stop_requested()) {
        co_return;
    }
    applyFavourites(std::move(tracks));
}

void MusicPlaylistStore::applyFavourites(QList<Track> tracks)
{
    // An empty answer may also mean that the app could not be read, so the tracks already shown
    // are kept.
    if (tracks.isEmpty()) {
        return;
    }
    const double now = nowSeconds();
    for (Playlist& entry : playlists_) {
        if (entry.id == QLatin1String(favouritesID)) {
            // Copied and not moved, because the selection below may need the same tracks.
            entry.items = tracks;
            entry.fetchedAt = now;
        }
    }
    emit playlistsChanged();
    if (selected_ && selected_->id == QLatin1String(favouritesID)) {
        selected_->items = std::move(tracks);
        selected_->fetchedAt = now;
        emit selectionChanged();
    }
}

void MusicPlaylistStore::setCustomPlaylist(const Playlist& playlist)
{
    custom_.insert(playlist.id, playlist);
}

// ---------------------------------------------------------------- hand-backs

void MusicPlaylistStore::replacePlaylist(const Playlist& playlist)
{
    bool listed = false;
    for (Playlist& entry : playlists_) {
        if (entry.id == playlist.id) {
            entry = playlist;
            listed = true;
        }
    }
    if (listed) {
        emit playlistsChanged();
    } else if (custom_.contains(playlist.id)) {
        custom_.insert(playlist.id, playlist);
    }
}

void MusicPlaylistStore::publishPlaylists(QList<Playlist> playlists)
{
    // The list is taken as it comes: no built-ins are added and no saved order is applied, so the
    // caller must pass a complete one.
    playlists_ = std::move(playlists);
    emit playlistsChanged();
}

void MusicPlaylistStore::publishSelection(Playlist playlist)
{
    selected_ = std::move(playlist);
    emit selectionChanged();
}

// ---------------------------------------------------------------- order

void MusicPlaylistStore::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    if (isBuiltIn(playlistID)) {
        return;
    }
    // Saved first, because the calls to apply below read the order back from the store.
    s_.orders.setOrder(orderedTrackIDs, musicOrderKey(playlistID));
    for (Playlist& entry : playlists_) {
        if (entry.id == playlistID) {
            entry = s_.orders.apply(entry, musicOrderKey(playlistID));
        }
    }
    emit playlistsChanged();
    if (selected_ && selected_->id == playlistID) {
        selected_ = withLocalOrder(*selected_);
        emit selectionChanged();
    }
    if (s_.log) {
        s_.log(QStringLiteral("queue reorder persisted source=music playlist=%1 tracks=%2")
                   .arg(playlistID)
                   .arg(orderedTrackIDs.size()),
               QStringLiteral("queue"));
    }
}

} // namespace larkspin
