/*
 * Shared ground for tests of the playlist session: helpers that build numbered tracks, playlists
 * and player states, and a fixture that replaces everything the session reaches out to with plain
 * lists. A track number gives the same ID and title in every helper, so a state from playing(n)
 * matches libraryTrack(n). The session reads playlists through hooks, and its plays, shuffle
 * changes and log lines are appended to lists the test can compare.
 */
#pragma once

#include "sources/music/MusicPlaylistSession.h"

#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/async/ManualClock.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>

namespace larkspin::test {

// The persistent ID of track n in the Music app's own upper-case form; the
// context keys it lower-case.
inline QString persistentID(int n) { return QStringLiteral("%1").arg(0xA000 + n, 16, 16, QLatin1Char('0')).toUpper(); }
// Track 10 has the ID 000000000000A00A and the key 000000000000a00a.
inline QString keyOf(int n) { return persistentID(n).toLower(); }

// The row id and the persistent ID differ on purpose, so a test can tell which of them was used:
// recorded plays hold the row id, the context the key.
inline Track libraryTrack(int n)
{
    Track track;
    track.id = QStringLiteral("track-%1").arg(n);
    track.title = QStringLiteral("Song %1").arg(n);
    track.artist = QStringLiteral("The Artist");
    track.videoID = persistentID(n);
    return track;
}

// Position i holds track i, so the two can be used interchangeably. Playlists of different ids
// share their tracks.
inline Playlist makePlaylist(const QString& id, int count)
{
    Playlist playlist;
    playlist.id = id;
    playlist.title = QStringLiteral("List ") + id;
    for (int i = 0; i < count; ++i) {
        playlist.items.append(libraryTrack(i));
    }
    return playlist;
}

// A display state of the Music app playing track n of libraryTrack's kind.
inline PlayerState playing(int n, const QString& state = QStringLiteral("playing"))
{
    PlayerState s;
    s.state = state;
    s.track = QStringLiteral("Song %1").arg(n);
    s.artist = QStringLiteral("The Artist");
    s.url = QStringLiteral("music:") + persistentID(n);
    return s;
}

inline PlayerState idle()
{
    PlayerState s;
    s.state = QStringLiteral("idle");
    return s;
}

struct PlayCall {
    QString trackID;
    QString playlistID;
    std::optional<qsizetype> index;
    friend bool operator==(const PlayCall&, const PlayCall&) = default;
};

// A session over listed playlists the test sets, on a clock the test moves,
// with a seeded random engine; the plays, shuffle pushes and both logs kept.
class MusicPlaylistSessionFixture : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    // Replaces the session and reseeds the engine, but leaves the lists and logs as they are.
    // Tests call it again to start from a fresh context.
    void make(unsigned seed = 7)
    {
        engine.seed(seed);
        MusicPlaylistSession::Hooks hooks;
        // The hooks capture the fixture and search its lists at each call, so a playlist added
        // later is seen without a new session.
        hooks.customPlaylist = [this](const QString& id) { return find(custom, id); };
        hooks.listedPlaylist = [this](const QString& id) { return find(listed, id); };
        hooks.selectedPlaylist = [this] { return selected; };
        hooks.play = [this](const Track& track, const Playlist& playlist, std::optional<qsizetype> index) {
            plays.append({track.id, playlist.id, index});
        };
        hooks.setShuffle = [this](bool on) { shufflePushes.append(on); };
        hooks.musicLog = [this](const QString& line) { musicLog.append(line); };
        hooks.log = [this](const QString& line, const QString& category) { appLog.append(category + QStringLiteral(": ") + line); };
        hooks.draw = [this](qsizetype count) {
            // The bounds include both ends, so the result is a valid position from 0 to count - 1.
            // The count must be at least 1, as the distribution needs a range that is not empty.
            return std::uniform_int_distribution<qsizetype>(0, count - 1)(engine);
        };
        session = std::make_unique<MusicPlaylistSession>(clock, std::move(hooks));
    }

    static std::optional<Playlist> find(const QList<Playlist>& lists, const QString& id)
    {
        for (const Playlist& p : lists) {
            if (p.id == id) {
                return p;
            }
        }
        return std::nullopt;
    }

    // Lists the playlist and enters its context at a position.
    Playlist enter(const QString& id, int count, qsizetype startIndex = 0)
    {
        const Playlist playlist = makePlaylist(id, count);
        // Listed before it is entered, so that calls which take no playlist can find it by its id.
        // The start index is passed on unchecked.
        listed.append(playlist);
        session->activatePlaylist(playlist, startIndex);
        return playlist;
    }

    void sync(const PlayerState& state, const QString& repeat = QStringLiteral("off"))
    {
        session->syncWithPlayback(state, PlaybackSource::music, repeat);
    }

    void after(int ms) { clock.advance(std::chrono::milliseconds(ms)); }

    // The hooks reach back into these members, so the session is declared last and destroyed
    // first.
    ManualClock clock;
    std::mt19937 engine;
    QList<Playlist> custom;
    QList<Playlist> listed;
    std::optional<Playlist> selected;
    QList<PlayCall> plays;
    QList<bool> shufflePushes;
    QStringList musicLog;
    QStringList appLog;
    std::unique_ptr<MusicPlaylistSession> session;
};

} // namespace larkspin::test
