/*
 * Presents the Spotify stores, the playlist store and the queue store through the access
 * interfaces the library page uses. Much of it forwards directly; the rest converts types, turns
 * empty texts into absent values, or delays the start of playback to the next turn. Each adapter
 * gathers its store's change signals into a single changed signal, which does not say what
 * changed, so a listener reads the values again. The stores are held by reference and must outlive
 * the adapters.
 */
#include "app/shell/LibraryPageAdapters.h"

#include "core/async/NextTurn.h"
#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/spotify/SpotifyQueueStore.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "ui/librarypage/GlobalSearchPolicy.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace larkspin {

SpotifyWebLibrary::SpotifyWebLibrary(Services services, QObject* parent)
    : SpotifyLibraryAccess(parent)
    , s_(std::move(services))
{
    // The loop works because the listed signals share one member pointer type; a signal with other
    // parameters needs a connect of its own, as the queue's has below.
    for (auto signal : {&SpotifyLibraryStore::connectionChanged, &SpotifyLibraryStore::likedChanged,
                        &SpotifyLibraryStore::playlistsChanged, &SpotifyLibraryStore::playlistTracksChanged,
                        &SpotifyLibraryStore::searchChanged, &SpotifyLibraryStore::savedStateChanged,
                        &SpotifyLibraryStore::statusChanged}) {
        connect(&s_.library, signal, this, &SpotifyLibraryAccess::changed);
    }
    connect(&s_.queue, &SpotifyQueueStore::queueChanged, this, &SpotifyLibraryAccess::changed);
    // A completed sign-in loads the library itself; a connection that comes
    // back without one (the launch check of a stored sign-in) loads it here,
    // or the page's playlists section would stay empty until the next sign-in.
    connect(&s_.library, &SpotifyLibraryStore::connectionChanged, this, [this] {
        using Kind = SpotifyLibraryStore::ConnectionKind;
        const Kind now = s_.library.connectionKind();
        // Going from disconnected or reconnectRequired to connected loads the library. Going from
        // connecting to connected does not, since the sign-in does that, and a repeated connected
        // is ignored, so it causes no second load.
        if (now == Kind::connected && lastConnection_ != Kind::connecting && lastConnection_ != Kind::connected) {
            s_.library.refreshLibrary();
        }
        // Recorded on every change, including those that load nothing; otherwise a pass through
        // connecting would be missed and the library loaded twice.
        lastConnection_ = now;
    });
    // Starts from the store's present state, so a library already connected when the adapter is
    // made is not mistaken for a returning connection at the next signal.
    lastConnection_ = s_.library.connectionKind();
}

SpotifyLibraryAccess::Connection SpotifyWebLibrary::connection() const
{
    using Kind = SpotifyLibraryStore::ConnectionKind;
    // There is no default label, so a compiler can warn when a new kind is left out; such a value
    // would read as disconnected.
    switch (s_.library.connectionKind()) {
    case Kind::connected:
        return Connection::connected;
    case Kind::connecting:
        return Connection::connecting;
    case Kind::reconnectRequired:
        return Connection::reconnectRequired;
    case Kind::disconnected:
        break;
    }
    return Connection::disconnected;
}

bool SpotifyWebLibrary::isRateLimited() const
{
    const std::optional<Clock::TimePoint> until = s_.library.rateLimitedUntil();
    // The limit ends at its own instant: with a limit until 12:00:05, the answer is true at
    // 12:00:04 and false at 12:00:05. Having no time recorded means no limit.
    return until && *until > s_.clock.now();
}

std::optional<QString> SpotifyWebLibrary::libraryErrorMessage() const
{
    const QString message = s_.library.libraryErrorMessage();
    // The store uses an empty text for no error, while the interface expects an absent value.
    return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
}

std::optional<QString> SpotifyWebLibrary::lastAuthMessage() const
{
    const QString message = s_.library.lastAuthMessage();
    return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
}

bool SpotifyWebLibrary::likedLoading() const { return s_.library.likedLoading(); }
bool SpotifyWebLibrary::playlistsLoading() const { return s_.library.playlistsLoading(); }
// The store keeps the ID of the playlist being loaded, so a non-empty ID means that some playlist
// is loading, not which one.
bool SpotifyWebLibrary::playlistTracksLoading() const { return !s_.library.playlistTracksLoadingID().isEmpty(); }

QList<SpotifyLibraryAccess::WebPlaylist> SpotifyWebLibrary::playlists() const
{
    QList<WebPlaylist> out;
    out.reserve(s_.library.playlists().size());
    // Only the fields the page needs are copied. Calls that need the store's full record find it
    // again by ID through storePlaylist.
    for (const SpotifyLibraryPlaylist& p : s_.library.playlists()) {
        out.append(WebPlaylist{p.id, p.name, p.imageURL, p.ownedByUser, p.collaborative});
    }
    return out;
}

Playlist SpotifyWebLibrary::likedPlaylist() const { return s_.library.likedPlaylistModel(); }

int SpotifyWebLibrary::likedTotal() const
{
    // Clamped while still 64 bits wide, before narrowing: with a 32-bit int, 3000000000 becomes
    // 2147483647 instead of wrapping, and a negative total becomes 0.
    return int(std::clamp<qint64>(s_.library.likedTotal(), 0, std::numeric_limits<int>::max()));
}

std::optional<SpotifyLibraryPlaylist> SpotifyWebLibrary::storePlaylist(const QString& id) const
{
    // Returns a copy, so the caller's record stays valid when the store replaces its list.
    for (const SpotifyLibraryPlaylist& p : s_.library.playlists()) {
        if (p.id == id) {
            return p;
        }
    }
    return std::nullopt;
}

Playlist SpotifyWebLibrary::playlistModel(const WebPlaylist& playlist) const
{
    // A playlist the store no longer lists still opens, with nothing loaded.
    SpotifyLibraryPlaylist known = storePlaylist(playlist.id).value_or(SpotifyLibraryPlaylist{
        playlist.id, playlist.name, playlist.imageURL, playlist.ownedByUser, playlist.collaborative, 0});
    // The store's own record is preferred to the caller's copy, which may be older; the copy is
    // used only when the ID is no longer listed.
    return s_.library.playlistModel(known);
}

void SpotifyWebLibrary::connectLibrary() { s_.library.connect(); }
void SpotifyWebLibrary::loadLikedSongsIfNeeded() { s_.library.loadLikedSongsIfNeeded(); }
void SpotifyWebLibrary::loadMoreLikedSongs() { s_.library.loadMoreLikedSongs(); }

void SpotifyWebLibrary::loadPlaylistTracksIfNeeded(const WebPlaylist& playlist)
{
    // Unlike playlistModel, this makes up no record for an unlisted playlist: nothing is requested
    // for it.
    if (const std::optional<SpotifyLibraryPlaylist> known = storePlaylist(playlist.id)) {
        s_.library.loadPlaylistTracksIfNeeded(*known);
    }
}

void SpotifyWebLibrary::openPlaylist(const QString& uri)
{
    if (s_.openPlaylist) {
        s_.openPlaylist(uri);
    }
}

void SpotifyWebLibrary::search(const QString& query) { s_.library.search(query); }
QList<Track> SpotifyWebLibrary::searchResults() const { return s_.library.searchResults(); }
bool SpotifyWebLibrary::searchInFlight() const { return s_.library.searchInFlight(); }
// A track whose state the store has not recorded reads as not saved.
bool SpotifyWebLibrary::isSaved(const QString& uri) const { return s_.library.savedState().value(uri, false); }

void SpotifyWebLibrary::toggleSaved(const Track& track)
{
    // The videoID goes where the store expects the track's identifier; the title, artist and
    // artwork accompany it.
    s_.library.toggleSaved(track.videoID, track.title, track.artist, track.artworkURL);
}

bool SpotifyWebLibrary::isTransportUnavailable() const
{
    // Without a callback the transport counts as available.
    return s_.transportUnavailable && s_.transportUnavailable();
}

void SpotifyWebLibrary::startQueue(const QList<Track>& tracks, int startIndex, const QString& title)
{
    // The queue store may be gone by the next turn, so the task holds a guarded pointer and checks
    // it. The tracks and title are captured by value, so the caller may change its own list
    // meanwhile.
    const QPointer<SpotifyQueueStore> queue(&s_.queue);
    onNextTurn(this, [queue, tracks, startIndex, title] {
        if (queue) {
            queue->start(tracks, startIndex, title);
        }
    });
}

// Clearing acts at once while startQueue waits a turn, so a clear followed by a start leaves the
// new queue in place.
void SpotifyWebLibrary::clearQueue(const QString& reason) { s_.queue.clear(reason); }

void SpotifyWebLibrary::playTrack(const Track& track)
{
    if (!s_.playTrack) {
        return;
    }
    // Captures a copy of the callback, so the delayed call does not need to read s_.
    onNextTurn(this, [play = s_.playTrack, track] { play(track); });
}

YouTubeLibraryAccess::OnlineSearch LibraryPageAdapterPolicy::onlineSearchAnswer(
    const YouTubeResult<QList<Track>>& result)
{
    // A successful search with no matches is an empty list without a message, which keeps it apart
    // from a failure.
    if (result) {
        return {*result, std::nullopt};
    }
    const YouTubeError& error = result.error();
    // Only a quota failure with a readable reason shows that reason. A reason of blanks alone is
    // trimmed to nothing and falls through to the sign-in line, as do all other kinds of error.
    if (error.kind == YouTubeError::Kind::quotaLimited && error.reason && !error.reason->trimmed().isEmpty()) {
        return {{}, *error.reason};
    }
    return {{}, QString::fromLatin1(GlobalSearchPolicy::youtubeSignInLine)};
}

PlaylistStoreLists::PlaylistStoreLists(PlaylistStore& store, Catalogue catalogue, QObject* parent)
    : YouTubeLibraryAccess(parent)
    , store_(store)
    , catalogue_(std::move(catalogue))
{
    // Playlist, selection, run, loading and account changes all end in the same changed signal, so
    // a store signal left out of this list would not reach the page through it.
    for (auto signal : {&PlaylistStore::playlistsChanged, &PlaylistStore::selectedPlaylistChanged,
                        &PlaylistStore::runChanged, &PlaylistStore::queueSourceChanged, &PlaylistStore::loadingChanged,
                        &PlaylistStore::accountChanged, &PlaylistStore::authErrorChanged}) {
        connect(&store_, signal, this, &YouTubeLibraryAccess::changed);
    }
}

QList<Playlist> PlaylistStoreLists::playlists() const { return store_.playlists(); }
std::optional<Playlist> PlaylistStoreLists::selectedPlaylist() const { return store_.selectedPlaylist(); }

void PlaylistStoreLists::setSelectedPlaylist(const std::optional<Playlist>& playlist)
{
    // An absent playlist is a request to clear the selection, not a call to be ignored.
    if (playlist) {
        store_.select(*playlist);
    } else {
        store_.clearSelection();
    }
}

void PlaylistStoreLists::registerCustomPlaylistIfNeeded(const Playlist& playlist)
{
    store_.registerCustomPlaylistIfNeeded(playlist);
}

void PlaylistStoreLists::setCustomPlaylist(const Playlist& playlist)
{
    // The transient lists ("mix-search", "mix-recents") are never account lists:
    // registering replaces an earlier one of the same id.
    store_.registerCustomPlaylistIfNeeded(playlist);
}

bool PlaylistStoreLists::canSignIn() const { return store_.canSignIn(); }
bool PlaylistStoreLists::isSignedIn() const { return store_.isSignedIn(); }
bool PlaylistStoreLists::isLoading() const { return store_.isLoading(); }
std::optional<QString> PlaylistStoreLists::authError() const { return store_.authError(); }
std::optional<QString> PlaylistStoreLists::activeTrackId() const { return store_.activeTrackId(); }
std::optional<QString> PlaylistStoreLists::activePlaylistId() const { return store_.activePlaylistId(); }
std::optional<QString> PlaylistStoreLists::queueSourcePlaylistId() const { return store_.queueSourcePlaylistId(); }
bool PlaylistStoreLists::isQueueOverlayActive() const { return store_.isQueueOverlayActive(); }
std::optional<Playlist> PlaylistStoreLists::activePlaylist() const { return store_.activePlaylist(); }

void PlaylistStoreLists::activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex)
{
    // Widens the index to the store's type and keeps an absent one absent. It must not become 0,
    // which would name the first track.
    store_.activatePlaylist(playlist, track,
                            startIndex ? std::optional<qsizetype>(*startIndex) : std::optional<qsizetype>());
}

QCoro::Task<std::optional<Playlist>> PlaylistStoreLists::resolvePlayablePlaylist(Playlist playlist)
{
    // Hands back the store's own task instead of awaiting it here, so the adapter adds no
    // coroutine that would depend on its lifetime.
    return store_.resolvePlayablePlaylist(std::move(playlist));
}

void PlaylistStoreLists::applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs)
{
    store_.applyUserReorder(playlistID, orderedTrackIDs);
}

void PlaylistStoreLists::deactivatePlaylistPlayback(const QString& reason) { store_.deactivatePlaylistPlayback(reason); }
void PlaylistStoreLists::signIn() { store_.signIn(); }
void PlaylistStoreLists::cancelSignIn() { store_.cancelSignIn(); }

QCoro::Task<> PlaylistStoreLists::confirmAndSignOut()
{
    // The answer may come after the store is gone, so the callback captures a guarded pointer and
    // not this.
    const QPointer<PlaylistStore> store(&store_);
    store_.confirmSignOut([store](bool agreed) {
        if (agreed && store) {
            store->signOut();
        }
    });
    // The task finishes when confirmSignOut returns; awaiting it does not tell whether the user
    // agreed or signOut has run.
    co_return;
}

QCoro::Task<> PlaylistStoreLists::refresh()
{
    return store_.refreshFromYouTube();
}

// The query is taken by value because a coroutine's reference parameter could dangle once the
// caller moves on; the frame owns this copy.
QCoro::Task<YouTubeLibraryAccess::OnlineSearch> PlaylistStoreLists::searchOnline(QString query)
{
    // Only the service is touched after the wait: it outlives the page's
    // adapters, and the page drops an answer it no longer waits for.
    YouTubeAPIService& catalogue = catalogue_();
    co_return LibraryPageAdapterPolicy::onlineSearchAnswer(co_await catalogue.search(std::move(query)));
}

QueueStoreUpNext::QueueStoreUpNext(QueueStore& store, QObject* parent)
    : UpNextAccess(parent)
    , store_(store)
{
    // One revision signal stands for every change of the queue that the page is told of, so there
    // is no list of signals to keep here.
    connect(&store_, &QueueStore::revisionChanged, this, &UpNextAccess::changed);
}

QueueSnapshot QueueStoreUpNext::snapshot() const { return store_.snapshot(); }
int QueueStoreUpNext::upcomingCount() const { return store_.upcomingCount(); }
std::optional<Track> QueueStoreUpNext::peekNextTrack() const { return store_.peekNextTrack(); }
QStringList QueueStoreUpNext::pendingRun() const { return store_.pendingRun(); }
std::optional<PlaybackSource> QueueStoreUpNext::pendingRunSource() const { return store_.pendingRunSource(); }
bool QueueStoreUpNext::canEnqueue(PlaybackSource source) const { return store_.canEnqueue(source); }
// The store's answer is returned unchanged, here and in enqueueLast, so a caller can tell a
// refused track from an accepted one.
bool QueueStoreUpNext::enqueueNext(const Track& track, PlaybackSource source) { return store_.enqueueNext(track, source); }
bool QueueStoreUpNext::enqueueLast(const Track& track, PlaybackSource source) { return store_.enqueueLast(track, source); }
void QueueStoreUpNext::jump(const QueueItem& item) { store_.jump(item); }
bool QueueStoreUpNext::remove(const QueueItem& item) { return store_.remove(item); }
// Both positions pass through as given; which moves are possible is decided by the store alone.
bool QueueStoreUpNext::move(int from, int to) { return store_.move(from, to); }
bool QueueStoreUpNext::clear() { return store_.clear(); }

} // namespace larkspin
