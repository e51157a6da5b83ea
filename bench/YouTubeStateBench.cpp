// One YouTube tab report into the display: the coordinator's YouTube driver
// resolves it in full (acceptance, play smoothing, titles, artwork choice,
// position rule, decorations, what to publish) with the thumbnail as the
// artwork so that no lookup runs, alone and after the live update of a
// pushed report. Beside them the bare baseline: the same report through the
// same bridge, controller and subscription into a driver whose source is not
// selected, which drops it at its first test.

#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeController.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/youtube/FakeYouTubeBridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace larkspin;

class World {
public:
    explicit World(PlaybackSource selected)
    {
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        settings->setPlaybackSource(selected);
        settings->setArtworkSource(ArtworkSource::youtube);
        YouTubeDriver::Hooks hooks;
        hooks.controller = [this] { return &controller; };
        auto youtube = std::make_unique<YouTubeDriver>(*settings, std::move(hooks));
        driver = youtube.get();
        std::vector<std::unique_ptr<SourceDriver>> drivers;
        drivers.push_back(std::move(youtube));
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = dir.filePath(QStringLiteral("support")),
            .log = [](const QString&, const QString&) {},
        });
        QCoreApplication::processEvents();
        clock.advance(std::chrono::milliseconds(0));
    }

    // A playing report whose position moves a quarter second each time.
    YouTubeTabState next()
    {
        YouTubeTabState s;
        s.uuid = QStringLiteral("tab-1");
        s.url = QStringLiteral("https://www.youtube.com/watch?v=aaaaaaaaaaa");
        s.videoID = QStringLiteral("aaaaaaaaaaa");
        s.title = QStringLiteral("Some Band - Night Song (Official Video)");
        s.channel = QStringLiteral("Some Band");
        s.duration = 200;
        s.currentTime = position;
        s.playing = true;
        s.readyState = 4;
        s.seq = ++seq;
        s.updatedAtMs = clock.nowMs();
        s.eventReason = QStringLiteral("timeupdate");
        position = position > 190 ? 1 : position + 0.25;
        return s;
    }

    QTemporaryDir dir;
    ManualClock clock;
    test::FakeLoginItem loginItem;
    test::FakeYouTubeBridge tab{clock};
    YouTubeController controller{tab};
    std::unique_ptr<SettingsStore> settings;
    YouTubeDriver* driver = nullptr;
    std::unique_ptr<NowPlayingService> service;
    qint64 seq = 0;
    double position = 1;
};

// The full resolution the poll makes of the newest report, and its
// coalesced publish landing on the display.
void BM_ResolveOneReport(benchmark::State& state)
{
    World world(PlaybackSource::youtube);
    for (auto _ : state) {
        world.tab.setLastState(world.next());
        auto resolved = world.driver->poll();
        world.clock.advance(std::chrono::milliseconds(250));
    }
    benchmark::DoNotOptimize(world.service->displayState().position);
}
BENCHMARK(BM_ResolveOneReport);

// A pushed report: the live update shows it at once, then the same report
// resolved in full by the poll.
void BM_LiveUpdateAndResolve(benchmark::State& state)
{
    World world(PlaybackSource::youtube);
    for (auto _ : state) {
        world.tab.publish(world.next());
        auto resolved = world.driver->poll();
        world.clock.advance(std::chrono::milliseconds(250));
    }
    benchmark::DoNotOptimize(world.service->displayState().position);
}
BENCHMARK(BM_LiveUpdateAndResolve);

void BM_BareReportPath(benchmark::State& state)
{
    World world(PlaybackSource::localFiles);
    for (auto _ : state) {
        world.tab.publish(world.next());
        auto ignored = world.driver->poll();
        world.clock.advance(std::chrono::milliseconds(250));
    }
}
BENCHMARK(BM_BareReportPath);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
