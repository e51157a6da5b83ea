// One display state of the Music app playing a track of the active
// playlist, followed by the playlist context on a 10,000-track list, against
// a bare QSet lookup of the same track's key in the same run.
#include "PrivateHomeMain.h"

#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/async/ManualClock.h"
#include "sources/music/MusicPlaylistSession.h"

#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace larkspin;

constexpr int kTracks = 10'000;

QString persistentID(int n) { return QStringLiteral("%1").arg(0x5A00'0000 + n, 16, 16, QLatin1Char('0')).toUpper(); }

struct World {
    World()
    {
        playlist.id = QStringLiteral("0123456789ABCDEF");
        playlist.title = QStringLiteral("Everything");
        for (int i = 0; i < kTracks; ++i) {
            Track track;
            track.id = QStringLiteral("track-%1").arg(i);
            track.title = QStringLiteral("Evening Song %1 (Live at the Arena)").arg(i);
            track.artist = QStringLiteral("The Midnight Owls %1").arg(i % 37);
            track.videoID = persistentID(i);
            playlist.items.append(track);
            PlayerState state;
            state.state = QStringLiteral("playing");
            state.track = track.title;
            state.artist = track.artist;
            state.url = QStringLiteral("music:") + track.videoID;
            states.append(state);
            keys.insert(track.videoID.toLower());
            lookups.append(track.videoID.toLower());
        }
        MusicPlaylistSession::Hooks hooks;
        // As the store answers it: a copy of its listed playlist, sharing the tracks.
        hooks.customPlaylist = [](const QString&) { return std::optional<Playlist>(); };
        hooks.listedPlaylist = [this](const QString&) { return std::optional(playlist); };
        hooks.selectedPlaylist = [] { return std::optional<Playlist>(); };
        hooks.play = [this](const Track&, const Playlist&, std::optional<qsizetype>) { ++plays; };
        hooks.setShuffle = [](bool) {};
        hooks.musicLog = [this](const QString&) { ++lines; };
        hooks.log = [this](const QString&, const QString&) { ++lines; };
        session = std::make_unique<MusicPlaylistSession>(clock, std::move(hooks));
        session->activatePlaylist(playlist, 0);
    }

    // The store publishing the same tracks again (another load, an artwork
    // fill-in): equal, but no longer the list the index was built from.
    void republish()
    {
        QList<Track> copy;
        copy.reserve(playlist.items.size());
        for (const Track& track : std::as_const(playlist.items)) {
            copy.append(track);
        }
        playlist.items = copy;
    }

    ManualClock clock;
    Playlist playlist;
    QList<PlayerState> states;
    QSet<QString> keys;
    QStringList lookups;
    std::unique_ptr<MusicPlaylistSession> session;
    int plays = 0;
    int lines = 0;
};

World& world()
{
    static World w;
    return w;
}

// Each update is the next track of the list, as the app plays through it
// (the last one wraps to the first, which the context follows as a member).
void BM_SyncMemberUpdate(benchmark::State& state)
{
    World& w = world();
    const int linesBefore = w.lines;
    qsizetype i = 0;
    for (auto _ : state) {
        w.session->syncWithPlayback(w.states.at(i), PlaybackSource::music, QStringLiteral("off"));
        i = (i + 1) % w.states.size();
    }
    if (w.plays != 0 || w.lines != linesBefore || !w.session->activePlaylistId()) {
        state.SkipWithError("a member update did more than follow the track");
    }
    state.counters["tracks"] = double(w.playlist.items.size());
}
BENCHMARK(BM_SyncMemberUpdate)->Unit(benchmark::kMicrosecond);

// The first update after the store published an equal copy of the list:
// the index is kept, after one comparison of the tracks.
void BM_SyncFirstUpdateAfterRepublish(benchmark::State& state)
{
    World& w = world();
    qsizetype i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.republish();
        state.ResumeTiming();
        w.session->syncWithPlayback(w.states.at(i), PlaybackSource::music, QStringLiteral("off"));
        i = (i + 1) % w.states.size();
    }
}
BENCHMARK(BM_SyncFirstUpdateAfterRepublish)->Unit(benchmark::kMicrosecond);

void BM_BareKeyLookup(benchmark::State& state)
{
    World& w = world();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.keys.contains(w.lookups.at(i)));
        i = (i + 1) % w.lookups.size();
    }
}
BENCHMARK(BM_BareKeyLookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
