// From the toggle button to the confirmed display over the real Chromium
// road (coordinator, YouTube driver, controller, bridge, native-messaging
// host, a headless Chromium's extension page), beside the bare road: the
// bridge's own command and acknowledgement round trip to the same page,
// measured in the same run. Prints the medians of 50 of each.

#include "tests/nowplaying/YouTubeChromiumWorld.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace larkspin;

namespace {

constexpr int kRounds = 50;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double percentile90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(0.9 * static_cast<double>(v.size() - 1))];
}

// Lets the toggle's action lock (0.34 s) pass between presses, with the
// event loop running.
void rest()
{
    test::waitUntil([] { return false; }, 400, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::YouTubeChromiumWorld world;
    const auto started = world.start();
    if (started.outcome != test::YouTubeChromiumWorld::Outcome::ready) {
        std::fprintf(stderr, "cannot run: %s\n", qPrintable(started.why));
        return started.outcome == test::YouTubeChromiumWorld::Outcome::skipped ? 0 : 1;
    }

    std::vector<double> bare;
    for (int i = 0; i < kRounds; ++i) {
        rest();
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        world.bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::toggle, std::nullopt, std::chrono::seconds(5),
                                          [&](std::optional<YouTubeCommandAck>) { answered = true; });
        if (!test::waitUntil([&] { return answered; }, 5000, 0)) {
            std::fprintf(stderr, "the bare round trip got no answer\n");
            return 1;
        }
        bare.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // The page is where the bare toggles left it; the display learns it.
    test::waitUntil([] { return false; }, 300, 5);

    std::vector<double> full;
    for (int i = 0; i < kRounds; ++i) {
        rest();
        const bool playing = world.bridge->lastState() && world.bridge->lastState()->playing;
        const QString target = playing ? QStringLiteral("paused") : QStringLiteral("playing");
        QElapsedTimer timer;
        timer.start();
        world.service->send(PlayerAction::toggle);
        if (!test::waitUntil([&] { return world.shows(QLatin1String(test::YouTubeChromiumWorld::kFirstVideo), target); },
                             5000, 0)) {
            std::fprintf(stderr, "toggle %d not confirmed: %s\n", i, qPrintable(world.describe()));
            return 1;
        }
        full.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("toggle to confirmed display: median %.2f ms, p90 %.2f ms (%d toggles)\n", median(full),
                percentile90(full), kRounds);
    std::printf("bare bridge round trip:      median %.2f ms, p90 %.2f ms (%d commands)\n", median(bare),
                percentile90(bare), kRounds);
    std::printf("ratio of medians: %.2f\n", median(full) / median(bare));
    return 0;
}
