/*
 * Supplies tests with PlaylistStore dependencies, small tracks and in-memory queues whose public
 * fields are filled before a call and read after it. The in-app and Spotify fakes share their
 * index rules: a position outside the list is refused with false, the playing entry cannot be
 * removed, and removals and moves shift the index to follow the playing track. The Music fake
 * instead works from a playlist and a track ID. The Spotify fake also emits aboutToChange before
 * its methods alter the list or index.
 */
#pragma once

#include "library/PlaylistStore.h"
#include "library/MusicPlaylistContext.h"
#include "library/SpotifyQueue.h"

#include <QStringList>

#include <algorithm>

// Scripted queues of the sources whose stores live elsewhere: each keeps
// its list and position and records what the facade asked of it.
namespace larkspin::test {

// Takes no ownership of order or library; the caller keeps them alive. The callbacks are taken by
// value and moved in.
inline PlaylistStore::Dependencies storeDeps(PlaylistOrderStore* order, PlaylistStore::Log log,
                                             PlaylistStore::Random random = {}, LibraryStore* library = nullptr)
{
    PlaylistStore::Dependencies deps;
    deps.library = library;
    deps.order = order;
    deps.random = std::move(random);
    deps.log = std::move(log);
    return deps;
}

// The video ID stays empty unless given.
inline Track song(const QString& id, const QString& videoID = {})
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("Song ") + id;
    t.videoID = videoID;
    return t;
}

// Keeps order and duplicates, so one comparison checks a whole arrangement.
inline QStringList idsOf(const QList<Track>& tracks)
{
    QStringList out;
    for (const Track& t : tracks) {
        out << t.id;
    }
    return out;
}

// A store with the in-app players' queue members and rules: the playing
// entry is never removed, a move keeps the playing entry current.
class FakeInAppStore {
public:
    QList<Track> tracks;
    // -1 means that nothing is playing.
    qsizetype index = -1;
    std::optional<QString> activeID;
    QList<Playlist> lists;
    std::optional<QString> transient;
    bool deactivated = false;
    // Holds refused jumps too, since the request is noted before the range check.
    QList<qsizetype> jumps;

    // The fake is its own player.
    FakeInAppStore& player() { return *this; }
    const FakeInAppStore& player() const { return *this; }

    // Returns a copy; changing it leaves the fake's own list alone.
    QList<Track> queue() const { return tracks; }
    qsizetype queueIndex() const { return index; }
    std::optional<QString> activePlaylistId() const { return activeID; }
    QList<Playlist> playlists() const { return lists; }
    std::optional<QString> transientQueueTitle() const { return transient; }

    bool jumpToQueueIndex(qsizetype i)
    {
        jumps << i;
        if (i < 0 || i >= tracks.size()) {
            return false;
        }
        index = i;
        return true;
    }
    bool removeFromQueue(qsizetype i)
    {
        if (i < 0 || i >= tracks.size() || i == index) {
            return false;
        }
        tracks.removeAt(i);
        // The playing entry was ruled out above, so only a removal before it matters: with index
        // 3, removing 1 leaves the same track at 2.
        if (i < index) {
            --index;
        }
        return true;
    }
    bool moveInQueue(qsizetype from, qsizetype to)
    {
        if (from < 0 || to < 0 || from >= tracks.size() || to >= tracks.size() || from == to) {
            return false;
        }
        // Copied before the move, because afterwards the old index may point at another track.
        const Track playing = index >= 0 && index < tracks.size() ? tracks[index] : Track{};
        const bool movedPlaying = from == index;
        tracks.move(from, to);
        if (movedPlaying) {
            index = to;
        } else if (index >= 0) {
            // Another entry moved, so the playing one is looked up again. With a, b, c and b
            // playing, moving 0 to 2 gives b, c, a and index 0.
            index = tracks.indexOf(playing);
        }
        return true;
    }
    bool enqueueLast(const Track& track)
    {
        // An empty queue accepts nothing; a track can only join one that already has entries.
        if (tracks.isEmpty()) {
            return false;
        }
        tracks.append(track);
        return true;
    }
    void deactivatePlaylistPlayback()
    {
        deactivated = true;
        tracks.clear();
        index = -1;
    }
};

class FakeMusicContext final : public MusicPlaylistContext {
public:
    std::optional<Playlist> playlist;
    std::optional<QString> trackID;
    bool shuffle = false;
    QList<std::pair<QString, std::optional<qsizetype>>> played;
    QList<std::pair<QString, QStringList>> reorders;
    QStringList exits;

    std::optional<Playlist> activePlaylist() const override { return playlist; }
    std::optional<QString> activePlaylistId() const override
    {
        return playlist ? std::optional<QString>(playlist->id) : std::nullopt;
    }
    std::optional<QString> activeTrackId() const override { return trackID; }
    bool isShuffleEnabled() const override { return shuffle; }
    std::optional<Track> peekNextTrack() const override { return std::nullopt; }
    // Works on the list passed in, not on the stored playlist, and only names the neighbour. The
    // current track changes in play, so asking twice without playing gives the same answer.
    std::optional<Track> advance(const Playlist& list, int direction) override
    {
        qsizetype at = -1;
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            if (trackID && list.items[i].id == *trackID) {
                at = i;
            }
        }
        const qsizetype next = at + direction;
        // The check on at is needed by itself: for an unknown track -1 + 1 is 0, which would pass
        // as the first item.
        if (at < 0 || next < 0 || next >= list.items.size()) {
            return std::nullopt;
        }
        return list.items[next];
    }
    void play(const Track& track, const Playlist&, std::optional<qsizetype> index) override
    {
        // Setting trackID here is what lets a following advance start from this track.
        played.append({track.id, index});
        trackID = track.id;
    }
    // Records the order and plays on in it, as the Music app's store does.
    void applyUserReorder(const QString& id, const QStringList& ids) override
    {
        reorders.append({id, ids});
        if (playlist && playlist->id == id) {
            // Sorts by place in ids; a track missing there gets -1 and comes first.
            std::sort(playlist->items.begin(), playlist->items.end(),
                      [&ids](const Track& a, const Track& b) { return ids.indexOf(a.id) < ids.indexOf(b.id); });
        }
    }
    void deactivatePlayback(const QString& reason) override
    {
        // Each reason is kept, even with no playlist active. The track ID is left as it was.
        exits << reason;
        playlist.reset();
    }
};

class FakeSpotifyQueue final : public SpotifyQueue {
public:
    QList<Track> list;
    // Rests at 0 even for an empty list, unlike the -1 of the in-app fake.
    qsizetype index = 0;
    std::optional<QString> name;
    // Holds next, previous and clear only; the other operations show in the list and index.
    QStringList calls;

    QList<Track> tracks() const override { return list; }
    qsizetype queueIndex() const override { return index; }
    std::optional<QString> title() const override { return name; }
    std::optional<Track> peekNextTrack() const override
    {
        return index + 1 < list.size() ? std::optional<Track>(list[index + 1]) : std::nullopt;
    }
    bool next() override
    {
        calls << QStringLiteral("next");
        if (index + 1 >= list.size()) {
            return false;
        }
        // Sent while the old list and index still stand, so a listener can read them. A refused
        // step returns earlier and sends nothing.
        emit aboutToChange();
        ++index;
        return true;
    }
    bool previous() override
    {
        calls << QStringLiteral("previous");
        if (index <= 0) {
            return false;
        }
        emit aboutToChange();
        --index;
        return true;
    }
    bool jump(qsizetype i) override
    {
        if (i < 0 || i >= list.size()) {
            return false;
        }
        emit aboutToChange();
        index = i;
        return true;
    }
    bool remove(qsizetype i) override
    {
        if (i < 0 || i >= list.size() || i == index) {
            return false;
        }
        emit aboutToChange();
        list.removeAt(i);
        if (i < index) {
            --index;
        }
        return true;
    }
    bool move(qsizetype from, qsizetype to) override
    {
        if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to) {
            return false;
        }
        emit aboutToChange();
        const bool movedPlaying = from == index;
        // The checks above guarantee at least two entries. The copy is taken before the move so
        // the track can be found again: in a, b, c with c playing, moving 0 to 2 gives index 1.
        const Track playing = list[index];
        list.move(from, to);
        index = movedPlaying ? to : list.indexOf(playing);
        return true;
    }
    void append(const Track& track) override
    {
        // Unlike the in-app fake, an empty list accepts the track, which then sits at index 0 as
        // the current one.
        emit aboutToChange();
        list.append(track);
    }
    void clear(const QString& reason) override
    {
        // The reason is recorded with the call, as "clear " and the text, and the signal goes out
        // even if the list was already empty.
        calls << QStringLiteral("clear ") + reason;
        emit aboutToChange();
        list.clear();
        index = 0;
        name.reset();
    }
};

} // namespace larkspin::test
