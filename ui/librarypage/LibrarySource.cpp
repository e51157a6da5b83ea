/*
 * Supplies the shared behaviour of a source's library, on top of which each source adds its own
 * lists and playback. Lookups by id and the local search are built on the virtual playlists() and
 * favourites(), so an override of those changes them too. The defaults for loading, reordering,
 * the running song and the network search report or do nothing, which lets a source without the
 * feature leave them alone. The log helpers write through the context given at construction.
 */
#include "ui/librarypage/LibrarySource.h"

#include "library/FavoritesStore.h"
#include "ui/librarypage/GlobalSearchPolicy.h"

#include <QSet>

namespace larkspin {

LibrarySource::LibrarySource(PlaybackSource source, Context context)
    : source_(source)
    , context_(std::move(context))
{
}

LibrarySource::~LibrarySource() = default;

Playlist LibrarySource::favourites() const
{
    return context_.favorites.playlist(source_);
}

QHash<QString, Playlist> LibrarySource::listedPlaylists(const QStringList& ids) const
{
    // A set, so that each list of the walk costs one lookup however many ids are asked for.
    const QSet<QString> wanted(ids.begin(), ids.end());
    QHash<QString, Playlist> out;
    // Read through a const list: iterating the returned copy itself would
    // detach it and copy every playlist.
    const QList<Playlist> lists = playlists();
    for (const Playlist& p : lists) {
        // The first list of an id is the one shown.
        if (wanted.contains(p.id) && !out.contains(p.id)) {
            out.insert(p.id, p);
        }
    }
    // The favourites list is shown under its id before any other.
    const Playlist favs = favourites();
    if (wanted.contains(favs.id)) {
        // insert replaces an entry already there, so a playlist sharing the favourites' id gives
        // way to the favourites.
        out.insert(favs.id, favs);
    }
    return out;
}

std::optional<Playlist> LibrarySource::playlist(const QString& id) const
{
    // Goes through the virtual lookup, so a source that overrides it answers single ids by the
    // same rules.
    const QHash<QString, Playlist> found = listedPlaylists({id});
    const auto it = found.constFind(id);
    return it == found.constEnd() ? std::nullopt : std::optional(*it);
}

bool LibrarySource::isLoading(const Playlist&) const
{
    return false;
}

// Leaves the reading as the caller filled it.
void LibrarySource::readActive(LibraryPagePolicy::NowPlayingReading&) const {}

QCoro::Task<> LibrarySource::playSearchResult(Playlist results, int index,
                                              std::function<void(std::optional<QString>)>, std::stop_token)
{
    // `showLine` and the stop token go unused, since this default has no wait at which a later
    // pick could step in.
    playQueue(results, index);
    co_return;
}

bool LibrarySource::reorder(const QString&, const QStringList&)
{
    return false;
}

TrackPicks LibrarySource::searchLocally(const QString& query, const QList<Track>& recents)
{
    // The source's lists come before the recents in the searched songs. They are joined without
    // removing repeats, so a song in two lists is handed to the matcher twice.
    return TrackPicks::all(GlobalSearchPolicy::localMatches(itemsOf(playlists()) + recents, query));
}

QCoro::Task<> LibrarySource::searchNetwork(QString, SearchAnswer, std::stop_token)
{
    // Makes this body a coroutine, so it returns a finished task; `answer` is left untouched and
    // its `changed` is not called.
    co_return;
}

double LibrarySource::nowSeconds() const
{
    return double(context_.clock.nowMs()) / 1000.0;
}

void LibrarySource::log(const QString& message, const QString& category) const
{
    context_.log(message, category);
}

void LibrarySource::logTrackSet(const Playlist& playlist, const std::optional<Track>& track,
                                std::optional<int> index) const
{
    // The track part is left out entirely when there is no song, while the index part is written
    // either way.
    log(QStringLiteral("queue track-set source=") + toString(source_) + QStringLiteral(" playlist=") + playlist.id +
        (track ? QStringLiteral(" track=") + track->id : QString()) + QStringLiteral(" index=") +
        LibraryPagePolicy::indexText(index) + QStringLiteral(" reason=playlist-track-tap"));
}

void LibrarySource::logQueueStart(const Playlist& playlist) const
{
    log(QStringLiteral("queue start source=") + toString(source_) + QStringLiteral(" playlist=") + playlist.id +
        QStringLiteral(" reason=playlist-row-play"));
}

// Joins the lists' songs in list order and keeps repeats: lists of 3 and 2 songs give 5.
QList<Track> LibrarySource::itemsOf(const QList<Playlist>& lists)
{
    QList<Track> out;
    for (const Playlist& p : lists) {
        out.append(p.items);
    }
    return out;
}

} // namespace larkspin
