#pragma once

// QObject first: moc cannot read <concepts> (pulled in by the coroutine headers) before Qt's own headers.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/TrackPicks.h"
#include "core/async/Clock.h"
#include "ui/librarypage/LibraryPagePolicy.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class FavoritesStore;
class NowPlayingService;

// One source's library as the library page asks for it: its lists and the
// open one, which of its songs and lists run, playing a song, a list or a
// queue on it, reordering and leaving its run, and its part of the page's
// search. The page holds one per source and asks the active one (or a row's
// own); it never lists the sources. A source's Up Next goes through the
// queue facade instead, and its account rows (sign-in, authorisation,
// connection) are its library access's.
class LibrarySource {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // What every source's library reads beside its own store.
    struct Context {
        FavoritesStore& favorites;
        NowPlayingService& nowPlaying;
        Clock& clock;
        Log log;
    };

    // Where a network search's answer lands; `changed` shows what landed so far.
    struct SearchAnswer {
        TrackPicks* results;
        QList<Track>* online;
        std::optional<QString>* message;
        std::function<void()> changed;
    };

    LibrarySource(PlaybackSource source, Context context);
    LibrarySource(const LibrarySource&) = delete;
    LibrarySource& operator=(const LibrarySource&) = delete;
    virtual ~LibrarySource();

    PlaybackSource source() const { return source_; }

    // ---- lists
    // The source's own playlists, in the library list's order.
    virtual QList<Playlist> playlists() const = 0;
    // The source's favourites list.
    virtual Playlist favourites() const;
    // The favourites list the library list shows.
    virtual Playlist listedFavourites() const { return favourites(); }
    // The lists the library list shows among `ids`, by id: one walk of the
    // source's lists for all of them.
    virtual QHash<QString, Playlist> listedPlaylists(const QStringList& ids) const;
    // A list the library list shows, by its id.
    std::optional<Playlist> playlist(const QString& id) const;

    // ---- the open list
    virtual std::optional<Playlist> selectedPlaylist() const = 0;
    virtual void select(const Playlist& playlist) = 0;
    virtual void clearSelection() = 0;
    // The open list's songs are still on their way.
    virtual bool isLoading(const Playlist& open) const;
    // The open list holds only the first part of its songs: a button loads more.
    virtual bool loadsMore(const Playlist&) const { return false; }
    // The source became the selected one.
    virtual void becameActive() {}
    // The page came on screen, or left it.
    virtual void pageEntered() {}
    virtual void pageLeft() {}

    // The source can neither be used nor started now: its songs' rows are disabled.
    virtual bool isTransportUnavailable() const { return false; }

    // ---- what runs: the source's own song and list
    virtual void readActive(LibraryPagePolicy::NowPlayingReading& reading) const;

    // ---- playing
    virtual void playTrack(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) = 0;
    // Plays a list from its first song; the coroutine checks `stop` after every wait.
    virtual QCoro::Task<> playPlaylist(Playlist playlist, std::stop_token stop) = 0;
    // Plays a list the page made (the recents, the search results) as the source's queue from `start`.
    virtual void playQueue(const Playlist& list, int start) = 0;
    // Plays a search result from its list; `showLine` shows a line about it.
    virtual QCoro::Task<> playSearchResult(Playlist results, int index,
                                           std::function<void(std::optional<QString>)> showLine,
                                           std::stop_token stop);
    // Applies the user's order of a playlist's songs; false where the source keeps its own order.
    virtual bool reorder(const QString& playlistID, const QStringList& orderedTrackIDs);
    // Ends the source's list run.
    virtual void exitPlaylist() = 0;

    // ---- the page's search
    // The songs of the source's lists and recents that match, at once, by
    // position: the page copies a song when it shows its row.
    virtual TrackPicks searchLocally(const QString& query, const QList<Track>& recents);
    // The line the search shows before any answer (an access or connection to ask for).
    virtual std::optional<QString> searchLine() const { return std::nullopt; }
    // The search field was emptied.
    virtual void searchCleared() {}
    // The network tier, after the page's delay; nothing where the source has none.
    virtual QCoro::Task<> searchNetwork(QString query, SearchAnswer answer, std::stop_token stop);

protected:
    Context& context() { return context_; }
    const Context& context() const { return context_; }
    double nowSeconds() const;
    void log(const QString& message, const QString& category = QStringLiteral("queue")) const;
    // The page's play logs, as every source writes them.
    void logTrackSet(const Playlist& playlist, const std::optional<Track>& track, std::optional<int> index) const;
    void logQueueStart(const Playlist& playlist) const;
    static QList<Track> itemsOf(const QList<Playlist>& lists);

private:
    PlaybackSource source_;
    Context context_;
};

} // namespace larkspin
