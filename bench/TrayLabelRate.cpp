// The status item's scrolling title on the bus: how many label updates a
// second a long title makes while it plays, and the share of a core the
// ticker costs with them (the controller, the ticker, the item and the bus
// connection, over a song's worth of steps on a driven clock), beside the
// bare cost of that many D-Bus signals carrying a label on the same private
// bus. Also the same song paused, which must cost nothing.
//   tray-label-rate [seconds of song, default 120]
#include "core/async/ManualClock.h"
#include "platform/linux/SniStatusItem.h"
#include "tests/support/PrivateSessionBus.h"
#include "ui/menubar/StatusBarController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>

#include <cstdio>
#include <ctime>

using namespace larkspin;

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Returns once the bus has passed on what this connection sent before.
void flush(QDBusConnection& bus)
{
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

PlayerState song(bool playing)
{
    PlayerState state;
    state.track = QStringLiteral("The Very Long Title Of A Song That Never Quite Ends And Goes On Further Still");
    state.artist = QStringLiteral("Ada Vale");
    state.state = playing ? QStringLiteral("playing") : QStringLiteral("paused");
    return state;
}

struct Run {
    int updates = 0;
    double cpu = 0;
};

Run play(QDBusConnection& bus, bool playing, int seconds)
{
    ManualClock clock;
    SniStatusItem item(QStringLiteral("Larkspin"), QStringLiteral("larkspin"), bus, clock);
    StatusBarController::Hooks hooks;
    hooks.quit = [] {};
    hooks.log = [](const QString&, const QString&) {};
    StatusBarController bar(item, clock, QStringLiteral("Larkspin"), hooks);
    bar.install({});
    bar.updateTitle(song(playing), PlaybackSource::subsonic, false, true, playing, false, MenuBarTextStyle::title,
                    true);
    Run run;
    QObject::connect(&bar.ticker(), &MenuBarTitleTicker::labelChanged, [&run] { ++run.updates; });
    flush(bus);
    const double start = processCpuSeconds();
    for (int slice = 0; slice < seconds * 10; ++slice) {
        clock.advance(std::chrono::milliseconds(100));
    }
    flush(bus);
    run.cpu = processCpuSeconds() - start;
    return run;
}

double bareSignalSeconds(QDBusConnection& bus, int count)
{
    const QString label = QStringLiteral("ry Long Title Of A Song  \u23F8");
    flush(bus);
    const double start = processCpuSeconds();
    for (int i = 0; i < count; ++i) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/Bare"), QStringLiteral("org.example.Bare"),
                                                         QStringLiteral("Label"));
        signal << label << label;
        bus.send(signal);
    }
    flush(bus);
    return (processCpuSeconds() - start) / count;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the item measures its titles in a font
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    test::PrivateSessionBus daemon;
    if (const QString failed = daemon.start(); !failed.isEmpty()) {
        std::fprintf(stderr, "tray-label-rate: no private bus: %s\n", qPrintable(failed));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(daemon.address(), QStringLiteral("tray-label-rate"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tray-label-rate: cannot connect to the private bus\n");
        return 1;
    }
    const double bare = bareSignalSeconds(bus, 5000);
    const Run playing = play(bus, true, seconds);
    const Run paused = play(bus, false, seconds);
    const double rate = double(playing.updates) / seconds;
    std::printf("label updates while playing: %.2f a second (%d in %d s)\n", rate, playing.updates, seconds);
    std::printf("ticker while playing: %.4f %% of a core (%.1f us a label update)\n",
                100 * playing.cpu / seconds, 1e6 * playing.cpu / std::max(1, playing.updates));
    std::printf("bare baseline: one D-Bus label signal %.1f us; %.2f a second: %.4f %% of a core\n", 1e6 * bare,
                rate, 100 * bare * rate);
    std::printf("ratio: %.1fx the bare signals\n", bare * rate > 0 ? playing.cpu / seconds / (bare * rate) : 0.0);
    std::printf("paused: %d label updates, %.4f %% of a core\n", paused.updates, 100 * paused.cpu / seconds);
    return 0;
}
