/*
 * Walks the server from artists to albums to songs, searches it, and keeps the favourites. Each
 * request is a coroutine that waits on the connection's client, checks that its answer still
 * counts, and then changes members and announces the change. The browse requests share
 * browseGeneration_, so a new one outdates the one before, while favourites compare
 * serverGeneration_. Stars set here show at once through two local sets, which lie over the
 * favourites playlist until the server's own list confirms them or the update fails.
 */
#include "sources/subsonic/SubsonicLibrary.h"

#include "sources/subsonic/SubsonicConnection.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicSession.h"

#include <QPointer>

#include <algorithm>

namespace larkspin {

namespace LP = SubsonicLibraryPolicy;

// Signals just on a real change, so a second request started while one is running does not
// announce loading again.
void SubsonicLibrary::setBrowseLoading(bool loading)
{
    if (browseLoading_ != loading) {
        browseLoading_ = loading;
        emit browseChanged();
    }
}

// Brings the id forms in use to the bare server id, so that they can be compared: " subsonic:42 "
// and "navidrome:42" both give "42". The prefixes are cut in this order, so "subsonic:navidrome:7"
// gives "7".
QString SubsonicLibrary::normalizedSongID(const QString& id)
{
    QString result = id.trimmed();
    if (result.startsWith(QLatin1String("subsonic:"))) {
        result = result.mid(9);
    }
    if (result.startsWith(QLatin1String("navidrome:"))) {
        result = result.mid(10);
    }
    return result;
}

// Browser answers are applied only while they still belong to the latest
// browser request of the same server; a slower answer to an earlier choice
// is dropped.
QCoro::Task<> SubsonicLibrary::openArtists()
{
    browseLevel_ = BrowseLevel{BrowseLevel::Kind::artists, {}, {}};
    browseAlbums_.clear();
    emit browseChanged();
    // A list once loaded is shown again without a request. A failed load leaves it empty, so the
    // next visit asks anew.
    if (!browseArtists_.isEmpty()) {
        co_return;
    }
    const quint64 generation = ++browseGeneration_;
    setBrowseLoading(true);
    // The token is a local copy that can be asked after the wait without reading a member. The
    // test below asks it first, and reads browseGeneration_ only when no stop was requested.
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<QList<SubsonicArtistSummary>> artists = co_await connection_.client().getIndexedArtists();
    if (lifetime.stop_requested() || generation != browseGeneration_) {
        co_return;
    }
    browseArtists_.clear();
    if (artists) {
        for (const SubsonicArtistSummary& artist : *artists) {
            if (!artist.id.isEmpty()) {
                browseArtists_.append(artist);
            }
        }
    } else {
        connection_.log(QStringLiteral("subsonic: artist index failed"));
    }
    // The list is announced before loading ends, so no signal shows loading finished with the old
    // list.
    emit browseChanged();
    setBrowseLoading(false);
}

// The arguments are taken by value because the coroutine still needs its own copies after it has
// been suspended; a reference could dangle by then.
QCoro::Task<> SubsonicLibrary::openArtist(QString id, QString name)
{
    browseLevel_ = BrowseLevel{BrowseLevel::Kind::albums, id, name};
    emit browseChanged();
    const quint64 generation = ++browseGeneration_;
    setBrowseLoading(true);
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<SubsonicArtistDetail> artist = co_await connection_.client().getArtist(id);
    if (lifetime.stop_requested() || generation != browseGeneration_) {
        co_return;
    }
    browseAlbums_.clear();
    if (artist) {
        // An artist record without an album list counts as one with no albums. Albums without an
        // id are left out, since openAlbum asks by id.
        for (const SubsonicAlbumSummary& album : artist->album.value_or(QList<SubsonicAlbumSummary>())) {
            if (!album.id.isEmpty()) {
                browseAlbums_.append(album);
            }
        }
    } else {
        connection_.log(QStringLiteral("subsonic: artist albums failed"));
    }
    emit browseChanged();
    setBrowseLoading(false);
}

// Shows an album's songs as the selected playlist and leaves the browse level as it is. On failure
// the earlier selection stays.
QCoro::Task<> SubsonicLibrary::openAlbum(QString id, QString title)
{
    const quint64 generation = ++browseGeneration_;
    setBrowseLoading(true);
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<SubsonicAlbumDetail> album = co_await connection_.client().getAlbum(id);
    if (lifetime.stop_requested() || generation != browseGeneration_) {
        co_return;
    }
    if (album) {
        const QList<SubsonicSong> songs = album->song.value_or(QList<SubsonicSong>());
        // The full song records go in before the playlist is selected, so whoever reacts to the
        // selection can already look them up.
        ingestSongMetadata(songs);
        // A name sent by the server wins over its title, and the caller's title serves when
        // neither came.
        const QString name = album->name ? *album->name : album->title ? *album->title : title;
        setSelectedPlaylist(
            LP::makeSyntheticPlaylist(LP::albumIDPrefix + id, name, songs, double(clock_.nowMs()) / 1000.0));
    } else {
        connection_.log(QStringLiteral("subsonic: album songs failed"));
    }
    setBrowseLoading(false);
}

void SubsonicLibrary::browseBack()
{
    ++browseGeneration_; // an answer still on its way belongs to the level left behind
    if (browseLevel_.kind == BrowseLevel::Kind::albums) {
        browseLevel_ = BrowseLevel{BrowseLevel::Kind::artists, {}, {}};
        browseAlbums_.clear();
    } else {
        browseLevel_ = BrowseLevel{};
    }
    emit browseChanged();
    // The outdated request returns before its own setBrowseLoading(false), so loading has to be
    // ended here.
    setBrowseLoading(false);
}

// Leaves the browser's state and generation alone, so a search does not outdate a browse request.
// A failure gives an empty list, just like a search without hits, and differs only in the log
// line.
QCoro::Task<QList<Track>> SubsonicLibrary::searchLibrary(QString query, int limit)
{
    const QString trimmed = query.trimmed();
    if (trimmed.size() < 2) {
        co_return {};
    }
    // A limit of 0 asks for 1 song, a limit of 500 for 200.
    const int count = std::clamp(limit, 1, 200);
    const std::stop_token lifetime = lifetime_.get_token();
    const SubsonicResult<QList<SubsonicSong>> songs = co_await connection_.client().searchSongs(trimmed, count, 0);
    if (lifetime.stop_requested()) {
        co_return {};
    }
    if (!songs) {
        connection_.log(QStringLiteral("subsonic: library search failed"));
        co_return {};
    }
    QList<Track> tracks;
    tracks.reserve(songs->size());
    for (const SubsonicSong& song : *songs) {
        tracks.append(LP::mapSongToTrack(song));
    }
    co_return tracks;
}

// Falls back to an empty playlist with the same id, because refreshStarredSongs takes the entry
// out of playlists_ when nothing is starred.
Playlist SubsonicLibrary::favoritesPlaylist() const
{
    for (const Playlist& playlist : playlists_) {
        if (playlist.id == LP::favoritesID) {
            return playlist;
        }
    }
    Playlist placeholder;
    placeholder.id = LP::favoritesID;
    placeholder.title = QStringLiteral("Favourites");
    return placeholder;
}

// The local sets are asked before the favourites playlist, so a change the server has not
// confirmed yet already counts.
bool SubsonicLibrary::isStarred(const QString& trackID) const
{
    const QString id = normalizedSongID(trackID);
    if (id.isEmpty()) {
        return false;
    }
    if (locallyStarred_.contains(id)) {
        return true;
    }
    if (locallyUnstarred_.contains(id)) {
        return false;
    }
    for (const Playlist& playlist : playlists_) {
        if (playlist.id == LP::favoritesID) {
            return std::any_of(playlist.items.cbegin(), playlist.items.cend(),
                               [&](const Track& t) { return normalizedSongID(t.id) == id; });
        }
    }
    return false;
}

void SubsonicLibrary::setStarred(const Track& track, bool starred)
{
    const QString id = normalizedSongID(track.id);
    if (id.isEmpty() || !session_.credentials().isConfigured()) {
        return;
    }
    // Taking the id out of the opposite set keeps it in one of the two at most, which isStarred
    // relies on.
    if (starred) {
        locallyUnstarred_.remove(id);
        locallyStarred_.insert(id);
    } else {
        locallyStarred_.remove(id);
        locallyUnstarred_.insert(id);
    }
    hooks_.favouritesChanged(QStringLiteral("favourite-optimistic"));
    // The lambda captures nothing and gets everything as parameters: those are copied into the
    // coroutine, whereas captures would go with the lambda object at the end of this statement.
    [](SubsonicLibrary* self, std::stop_token lifetime, QString id, bool starred) -> QCoro::Task<> {
        const quint64 generation = self->serverGeneration_;
        const SubsonicResult<void> done = co_await self->connection_.client().setStarred(id, starred);
        if (lifetime.stop_requested() || generation != self->serverGeneration_) {
            co_return;
        }
        if (done) {
            co_await self->refreshStarredSongs();
            co_return;
        }
        // With both marks gone, isStarred answers from the last known favourites playlist again.
        self->locallyStarred_.remove(id);
        self->locallyUnstarred_.remove(id);
        self->connection_.log(QStringLiteral("subsonic: favourite update failed starred=")
                              + (starred ? QStringLiteral("true") : QStringLiteral("false")));
        self->hooks_.favouritesChanged(QStringLiteral("favourite-failed"));
    }(this, lifetime_.get_token(), id, starred);
}

QCoro::Task<> SubsonicLibrary::refreshStarredSongs()
{
    if (!session_.credentials().isConfigured()) {
        co_return;
    }
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 generation = serverGeneration_;
    const SubsonicResult<QList<SubsonicSong>> songs = co_await connection_.client().getStarredSongs();
    // Any failure ends here without a change, so the local marks and the old playlist stay.
    if (lifetime.stop_requested() || !songs || generation != serverGeneration_) {
        co_return;
    }
    ingestSongMetadata(*songs);
    const Playlist favorites =
        LP::makeSyntheticPlaylist(LP::favoritesID, QStringLiteral("Favourites"), *songs, double(clock_.nowMs()) / 1000.0);
    QSet<QString> server;
    for (const Track& t : favorites.items) {
        server.insert(normalizedSongID(t.id));
    }
    // Drops just the marks the server agrees with. A local star on 42 goes once the server lists
    // 42, and stays while it does not; unstarred marks work the other way round.
    locallyStarred_.removeIf([&](const QString& id) { return server.contains(id); });
    locallyUnstarred_.removeIf([&](const QString& id) { return !server.contains(id); });

    QList<Playlist> list = playlists_;
    const auto found = std::find_if(list.begin(), list.end(), [](const Playlist& p) { return p.id == LP::favoritesID; });
    if (found != list.end()) {
        // Empty favourites are removed rather than kept as an empty playlist, and new ones go to
        // the front of the list.
        if (favorites.items.isEmpty()) {
            list.erase(found);
        } else {
            *found = favorites;
        }
        setPlaylists(std::move(list));
    } else if (!favorites.items.isEmpty()) {
        list.prepend(favorites);
        setPlaylists(std::move(list));
    }
    if (selectedPlaylist_ && selectedPlaylist_->id == LP::favoritesID) {
        setSelectedPlaylist(favorites);
    }
    hooks_.favouritesChanged(QStringLiteral("favourites-refreshed"));
}

} // namespace larkspin
