// The desktop-lyrics controller's evaluation runs at every change that may
// move a stage: its cost with three screens showing, beside a bare loop that
// only walks the three screens' facts, and the cost of a lyrics-feed call that
// changes nothing, which the feed makes at every position tick.
#include "bench/PrivateHomeMain.h"
#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "desktoplyrics/DesktopLyricsController.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "platform/LoginItem.h"
#include "settings/SettingsStore.h"
#include "tests/desktoplyrics/DesktopLyricsFakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// Satisfies the settings store's need for a login item while changing nothing on the machine: it
// reports off, and both switches succeed without doing anything.
class NoLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    Result<void> enable() override { return {}; }
    Result<void> disable() override { return {}; }
};

// Answers from memory, without suspending or looking at the stop token. It gives forty lines, one
// every ten seconds from 10 s to 400 s, so the position near 15 s used below falls inside the
// first line, with later lines to follow.
class FiveLines final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        QList<LyricLine> lines;
        for (int i = 0; i < 40; ++i) {
            lines.append(LyricLine{QString::number(i), 10.0 * (i + 1), QStringLiteral("a line of the song %1").arg(i),
                                   std::nullopt, std::nullopt});
        }
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, std::move(lines), true, std::nullopt};
    }
};

LyricsTrackContext song()
{
    LyricsTrackContext c;
    c.title = QStringLiteral("Song");
    c.rawTitle = c.title;
    c.videoID = c.title;
    c.isPlaying = true;
    return c;
}

// Three screens side by side, all chosen, one song playing with its lyrics
// shown on all three.
struct World {
    // Declaration order matters: the folder must exist before the settings and defaults take paths
    // in it, and the controller comes after the services it is given, so it is destroyed before
    // them.
    QTemporaryDir dir;
    ManualClock clock;
    NoLoginItem loginItem;
    FiveLines provider;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json")), clock, loginItem};
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    LyricsEngine engine{provider, clock};
    DesktopLyricsStatus status;
    DesktopLyricsEnergyStatus energy;
    FakeScreenList screens;
    FakeStageFactory factory;
    // Not owned: the object belongs to the controller's services, so this pointer is good only
    // while the controller lives.
    FakeWatcher* watcher = nullptr;
    std::unique_ptr<DesktopLyricsController> controller;
    std::optional<LyricsTrackContext> context = song();

    World()
    {
        clock.setNow(Clock::TimePoint(std::chrono::milliseconds(1'800'000'000'000)));
        for (int i = 0; i < 3; ++i) {
            DesktopScreen s;
            s.displayID = std::uint32_t(i + 1);
            // The frames start at x = 0, 1920 and 3840, so they touch without overlapping. The
            // visible frame is 32 shorter than the full one.
            s.frame = {1920.0 * i, 0, 1920, 1080};
            s.visibleFrame = {1920.0 * i, 0, 1920, 1048};
            screens.list.append(s);
        }
        DesktopLyricsSettings lyrics;
        lyrics.isOn = true;
        lyrics.displays = DesktopLyricsDisplays::all;
        // Stored before the controller is built, so it finds the lyrics already on for all
        // displays.
        settings.setDesktopLyrics(lyrics);
        auto ownedWatcher = std::make_unique<FakeWatcher>();
        // The pointer has to be taken before the move below, which leaves ownedWatcher empty.
        watcher = ownedWatcher.get();
        DesktopLyricsController::Playback playback{
            [this] { return context; },
            [] {
                PlayerState s;
                s.state = QStringLiteral("playing");
                s.position = 15;
                return s;
            },
            [] { return false; }, [](bool) {}};
        controller = std::make_unique<DesktopLyricsController>(DesktopLyricsController::Services{
            settings, engine, status, energy, defaults, clock, screens, factory, std::make_unique<FakeGovernor>(),
            std::move(ownedWatcher), std::make_unique<FakeWallpaper>(), std::move(playback), nullptr, nullptr,
            nullptr, nullptr});
        // The manual clock moves only when told to, so work timed by it comes due only through
        // this step. The events are then run before the song is handed in.
        clock.advance(std::chrono::milliseconds(400));
        QCoreApplication::processEvents();
        // The position is the playback callback's 15 s plus the 400 ms just advanced. The engine
        // hears of the song before the controller does, and the last event run lets queued work
        // finish before a bench looks at the stages.
        engine.followPlayback(context, true, 15.4, false);
        engine.updatePlaybackTime(15.4, false, false);
        controller->playbackChanged(context, true, false);
        QCoreApplication::processEvents();
    }
};

void BM_EvaluateThreeScreens(benchmark::State& state)
{
    World world;
    // Without this check a setup that shows nothing would be timed as a very cheap evaluation.
    if (!world.status.isShowing()) {
        state.SkipWithError("the stages do not show");
        return;
    }
    for (auto _ : state) {
        // Calls the watcher's change callback directly. The loop never runs events, so anything
        // left to the event loop is not in the figure.
        world.watcher->onChange();
    }
}
BENCHMARK(BM_EvaluateThreeScreens);

void BM_UnchangedFeedCall(benchmark::State& state)
{
    World world;
    // Taken after setup, so the scenes handed over while the world was built do not count.
    const int shows = world.factory.records[1].shows;
    for (auto _ : state) {
        // The same three arguments as the last call in World's constructor, which is what makes
        // each call here an unchanged one.
        world.controller->playbackChanged(world.context, true, false);
    }
    // Compared once after the loop, which keeps the check out of the timing; a single extra show
    // in any pass fails the bench.
    if (world.factory.records[1].shows != shows) {
        state.SkipWithError("an unchanged feed call handed a scene over");
    }
}
BENCHMARK(BM_UnchangedFeedCall);

// The bare baseline: the three screens' facts read and compared, nothing planned.
void BM_BareLoopOverThreeScreens(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        int covered = 0;
        for (const DesktopScreen& s : world.screens.screens()) {
            // The dereference holds because World gives every screen an ID. The count exists so
            // that the reads have a result the compiler must keep.
            covered += world.watcher->displayFacts(*s.displayID).coveredFraction >= 0.6 ? 1 : 0;
        }
        benchmark::DoNotOptimize(covered);
    }
}
BENCHMARK(BM_BareLoopOverThreeScreens);

} // namespace

int main(int argc, char** argv) { return runBenchmarksInPrivateHome(argc, argv); }
