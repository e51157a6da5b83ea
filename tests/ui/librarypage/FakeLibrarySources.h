/*
 * Lets page tests run against three in-memory sources: a YouTube playlist store, an Up Next queue
 * and a Spotify library. A test fills the public fields, the getters return those or a fixed
 * answer, and the recorded commands append a short line to `calls`, which the test compares
 * afterwards. A recorded command does not act on the state, so `signIn` leaves `signedIn` as it
 * was. Writing a field is silent too: only `setSelectedPlaylist` and `FakeUpNext::set` emit
 * `changed` here, so after another edit the test has to send the signal itself.
 */
#pragma once

#include "core/async/Clock.h"
#include "ui/librarypage/LibraryPageSources.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin::test {

// The YouTube playlist store as the page sees it: lists, selection, runs and
// the online search, with every call the page makes recorded.
class FakeYouTubeLibrary final : public YouTubeLibraryAccess {
public:
    QList<Playlist> lists;
    std::optional<Playlist> selected;
    // Filled by both custom-playlist methods and keyed by id, so a second playlist with the same
    // id replaces the first.
    QHash<QString, Playlist> custom;
    bool signInAvailable = true;
    bool signedIn = false;
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> activeTrack;
    std::optional<QString> activeList;
    std::optional<QString> queueSource;
    bool overlay = false;
    // Independent of `activeList`: a test that wants a running playlist with a matching id has to
    // set both.
    std::optional<Playlist> running;
    QStringList calls;
    // The id lists of the reorders, in the same order as the "reorder" entries in `calls`, which
    // name only the playlist.
    QList<QStringList> reorders;
    // The answer of the next online search; resumed when the test says so.
    std::function<QCoro::Task<OnlineSearch>(QString)> online;

    // How often the lists were read.
    mutable int listReads = 0;
    QList<Playlist> playlists() const override
    {
        ++listReads;
        return lists;
    }
    std::optional<Playlist> selectedPlaylist() const override { return selected; }
    void setSelectedPlaylist(const std::optional<Playlist>& p) override
    {
        // Stored before the signal, so a listener that reads the selection back gets the new one.
        // The signal goes out even when the value is the same.
        selected = p;
        emit changed();
    }
    void registerCustomPlaylistIfNeeded(const Playlist& p) override { custom.insert(p.id, p); }
    void setCustomPlaylist(const Playlist& p) override { custom.insert(p.id, p); }
    bool canSignIn() const override { return signInAvailable; }
    bool isSignedIn() const override { return signedIn; }
    bool isLoading() const override { return loading; }
    std::optional<QString> authError() const override { return error; }
    std::optional<QString> activeTrackId() const override { return activeTrack; }
    std::optional<QString> activePlaylistId() const override { return activeList; }
    std::optional<QString> queueSourcePlaylistId() const override { return queueSource; }
    bool isQueueOverlayActive() const override { return overlay; }
    std::optional<Playlist> activePlaylist() const override { return running; }
    void activatePlaylist(const Playlist& p, const Track& t, std::optional<int> start) override
    {
        // A missing start is written as -1, so playing t1 from p1 without one gives "activate p1
        // t1 -1".
        calls << QStringLiteral("activate %1 %2 %3").arg(p.id, t.id).arg(start.value_or(-1));
    }
    // Resolving waits this long on `clock` when one is given.
    Clock* clock = nullptr;
    Clock::Duration resolveDelay{0};
    // The playlist comes by value because the coroutine may be suspended on the clock; a reference
    // could dangle by the time it is returned.
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist p) override
    {
        if (clock) {
            co_await clock->sleep(resolveDelay);
        }
        co_return p;
    }
    void applyUserReorder(const QString& id, const QStringList& ids) override
    {
        calls << QStringLiteral("reorder ") + id;
        reorders << ids;
    }
    void deactivatePlaylistPlayback(const QString& reason) override { calls << QStringLiteral("deactivate ") + reason; }
    void signIn() override { calls << QStringLiteral("signIn"); }
    void cancelSignIn() override { calls << QStringLiteral("cancelSignIn"); }
    QCoro::Task<> confirmAndSignOut() override
    {
        calls << QStringLiteral("confirmAndSignOut");
        co_return;
    }
    QCoro::Task<> refresh() override
    {
        calls << QStringLiteral("refresh");
        co_return;
    }
    QCoro::Task<OnlineSearch> searchOnline(QString q) override
    {
        // Recorded before the wait, so a test can see that the search was asked for while its
        // answer is still pending.
        calls << QStringLiteral("search ") + q;
        if (online) {
            // A lambda's captures live in `online`, so do not replace it while a search it started
            // is still suspended.
            co_return co_await online(q);
        }
        co_return OnlineSearch{};
    }
};

// The Up Next queue: a snapshot the test sets and every edit recorded.
class FakeUpNext final : public UpNextAccess {
public:
    // Starts with no items and no current one, so nothing is upcoming and there is no next track.
    QueueSnapshot current{PlaybackSource::youtube, QueueTier::hostReflected, {}, std::nullopt,
                          QueueLimitation::noQueue, {}, std::nullopt};
    QStringList run;
    std::optional<PlaybackSource> runSource;
    // Empty at first, so `canEnqueue` refuses each source until the test adds it. The enqueue
    // methods do not look here and report success regardless.
    QSet<PlaybackSource> enqueueable;
    QStringList calls;

    void set(QueueSnapshot snapshot)
    {
        current = std::move(snapshot);
        // Comes after the assignment, so listeners that call `snapshot()` read the new queue.
        emit changed();
    }

    QueueSnapshot snapshot() const override { return current; }
    int upcomingCount() const override
    {
        const auto c = current.currentIndex();
        // Counts what follows the current item: 5 items with index 2 current give 5 - 2 - 1 = 2.
        // With no current item the whole queue is upcoming.
        return int(c ? current.items().size() - *c - 1 : current.items().size());
    }
    std::optional<Track> peekNextTrack() const override
    {
        // No current item counts as -1, which makes the first item the next one. When the last
        // item is current, or the queue is empty, `next` equals the size and there is no track.
        const qint64 next = current.currentIndex().value_or(-1) + 1;
        return next < current.items().size() ? std::optional(current.items()[next].track()) : std::nullopt;
    }
    QStringList pendingRun() const override { return run; }
    std::optional<PlaybackSource> pendingRunSource() const override { return runSource; }
    bool canEnqueue(PlaybackSource source) const override { return enqueueable.contains(source); }
    bool enqueueNext(const Track& t, PlaybackSource s) override
    {
        calls << QStringLiteral("next %1 %2").arg(t.id, toString(s));
        return true;
    }
    bool enqueueLast(const Track& t, PlaybackSource s) override
    {
        calls << QStringLiteral("last %1 %2").arg(t.id, toString(s));
        return true;
    }
    void jump(const QueueItem& item) override { calls << QStringLiteral("jump ") + item.id(); }
    bool remove(const QueueItem& item) override
    {
        calls << QStringLiteral("remove ") + item.id();
        return true;
    }
    bool move(int from, int to) override
    {
        // The snapshot keeps its old order although the move reports success; a test that needs
        // the moved queue passes it to `set`.
        calls << QStringLiteral("move %1 %2").arg(from).arg(to);
        return true;
    }
    bool clear() override
    {
        calls << QStringLiteral("clear");
        return true;
    }
};

// The Spotify library, disconnected unless the test says otherwise.
class FakeSpotifyLibrary final : public SpotifyLibraryAccess {
public:
    Connection state = Connection::disconnected;
    bool unavailable = false;
    QStringList calls;
    // The Web API's playlists, their songs by playlist id, and the liked
    // songs read so far of `likedCount`.
    QList<WebPlaylist> webPlaylists;
    QHash<QString, QList<Track>> webSongs;
    QList<Track> likedSongs;
    // Set apart from `likedSongs`, so a test can have a total larger than the songs read so far.
    int likedCount = 0;

    Connection connection() const override { return state; }
    bool isRateLimited() const override { return false; }
    std::optional<QString> libraryErrorMessage() const override { return std::nullopt; }
    std::optional<QString> lastAuthMessage() const override { return std::nullopt; }
    bool likedLoading() const override { return false; }
    bool playlistsLoading() const override { return false; }
    bool playlistTracksLoading() const override { return false; }
    QList<WebPlaylist> playlists() const override { return webPlaylists; }
    Playlist likedPlaylist() const override { return Playlist{QStringLiteral("spotify-liked-songs"), QStringLiteral("Your Spotify Liked Songs"), {}, 0, likedSongs}; }
    int likedTotal() const override { return likedCount; }
    Playlist playlistModel(const WebPlaylist& p) const override
    {
        // An id without an entry in `webSongs` gives a playlist with no songs, and the lookup adds
        // nothing to the hash.
        return Playlist{QStringLiteral("spotify-web-playlist-") + p.id, p.name, {}, 0, webSongs.value(p.id)};
    }
    void connectLibrary() override { calls << QStringLiteral("connect"); }
    // The loading, search and save calls below do nothing and are not recorded, so a test cannot
    // expect them in `calls`.
    void loadLikedSongsIfNeeded() override {}
    void loadMoreLikedSongs() override {}
    void loadPlaylistTracksIfNeeded(const WebPlaylist&) override {}
    void openPlaylist(const QString& uri) override { calls << QStringLiteral("open ") + uri; }
    void search(const QString&) override {}
    QList<Track> searchResults() const override { return {}; }
    bool searchInFlight() const override { return false; }
    bool isSaved(const QString&) const override { return false; }
    void toggleSaved(const Track&) override {}
    bool isTransportUnavailable() const override { return unavailable; }
    void startQueue(const QList<Track>& tracks, int start, const QString& title) override
    {
        // The title is filled in last, so a percent sign in it is not taken for a marker. Three
        // tracks from index 0 give "start 3 0 Mix".
        calls << QStringLiteral("start %1 %2 %3").arg(tracks.size()).arg(start).arg(title);
    }
    void clearQueue(const QString& reason) override { calls << QStringLiteral("clear ") + reason; }
    // Records the `videoID`, not the `id` that the other two fakes write for a track.
    void playTrack(const Track& t) override { calls << QStringLiteral("play ") + t.videoID; }
};

} // namespace larkspin::test
