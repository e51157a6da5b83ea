#include "app/shell/LibraryPageAdapters.h"

#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"

#include <QPointer>

namespace larkspin {

SpotifyAppOnlyLibrary::SpotifyAppOnlyLibrary(SpotifyAppControl& app, SettingsStore& settings, QObject* parent)
    : SpotifyLibraryAccess(parent)
    , app_(app)
    , settings_(settings)
{
}

Playlist SpotifyAppOnlyLibrary::likedPlaylist() const
{
    Playlist p;
    p.id = QStringLiteral("spotify-liked-songs");
    p.title = QStringLiteral("Your Spotify Liked Songs");
    return p;
}

Playlist SpotifyAppOnlyLibrary::playlistModel(const WebPlaylist& playlist) const
{
    Playlist p;
    p.id = QStringLiteral("spotify-web-playlist-") + playlist.id;
    p.title = playlist.name;
    p.thumbnailURL = playlist.imageURL;
    return p;
}

bool SpotifyAppOnlyLibrary::isTransportUnavailable() const
{
    return settings_.playbackSource() == PlaybackSource::spotify &&
           SpotifyDriver::isTransportUnavailable(app_, settings_.spotifyBackgroundLaunchEnabled());
}

void SpotifyAppOnlyLibrary::startQueue(const QList<Track>& tracks, int startIndex, const QString&)
{
    if (startIndex >= 0 && startIndex < tracks.size()) {
        playTrack(tracks[startIndex]);
    }
}

void SpotifyAppOnlyLibrary::playTrack(const Track& track)
{
    if (track.videoID.startsWith(QLatin1String("spotify:"))) {
        app_.playTrack(track.videoID);
    }
}

PlaylistStoreLists::PlaylistStoreLists(PlaylistStore& store, QObject* parent)
    : YouTubeLibraryAccess(parent)
    , store_(store)
{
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
    store_.activatePlaylist(playlist, track,
                            startIndex ? std::optional<qsizetype>(*startIndex) : std::optional<qsizetype>());
}

QCoro::Task<std::optional<Playlist>> PlaylistStoreLists::resolvePlayablePlaylist(Playlist playlist)
{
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
    const QPointer<PlaylistStore> store(&store_);
    store_.confirmSignOut([store](bool agreed) {
        if (agreed && store) {
            store->signOut();
        }
    });
    co_return;
}

QCoro::Task<> PlaylistStoreLists::refresh()
{
    return store_.refreshFromYouTube();
}

QCoro::Task<YouTubeLibraryAccess::OnlineSearch> PlaylistStoreLists::searchOnline(QString)
{
    co_return OnlineSearch{{}, QStringLiteral("YouTube search needs the YouTube sign-in. Connect it in Settings.")};
}

QueueStoreUpNext::QueueStoreUpNext(QueueStore& store, QObject* parent)
    : UpNextAccess(parent)
    , store_(store)
{
    connect(&store_, &QueueStore::revisionChanged, this, &UpNextAccess::changed);
}

QueueSnapshot QueueStoreUpNext::snapshot() const { return store_.snapshot(); }
int QueueStoreUpNext::upcomingCount() const { return store_.upcomingCount(); }
std::optional<Track> QueueStoreUpNext::peekNextTrack() const { return store_.peekNextTrack(); }
QStringList QueueStoreUpNext::pendingRun() const { return store_.pendingRun(); }
std::optional<PlaybackSource> QueueStoreUpNext::pendingRunSource() const { return store_.pendingRunSource(); }
bool QueueStoreUpNext::canEnqueue(PlaybackSource source) const { return store_.canEnqueue(source); }
bool QueueStoreUpNext::enqueueNext(const Track& track, PlaybackSource source) { return store_.enqueueNext(track, source); }
bool QueueStoreUpNext::enqueueLast(const Track& track, PlaybackSource source) { return store_.enqueueLast(track, source); }
void QueueStoreUpNext::jump(const QueueItem& item) { store_.jump(item); }
bool QueueStoreUpNext::remove(const QueueItem& item) { return store_.remove(item); }
bool QueueStoreUpNext::move(int from, int to) { return store_.move(from, to); }
bool QueueStoreUpNext::clear() { return store_.clear(); }

} // namespace larkspin
