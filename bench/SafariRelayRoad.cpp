// The Safari extension's relay over loopback, through the app's real bridge
// and the extension's real handler with a fake page that answers at once.
//
// 1. A bridge COMMAND to the page's LK_COMMAND and its acknowledgement back
//    to the bridge, beside a bare loopback round trip of frames of the same
//    sizes to an echo peer on a thread of its own (the handler's hop).
// 2. 40 pages sending 10 states a second each for a while: how long the
//    handler's thread takes to work off each tenth of a second's states, and
//    how late their forwarded states reach the bridge, at the start and at
//    the end of the run; beside the same probe with nothing queued.
//
// Usage: safari-relay-road [seconds of load, default 30]

#include "bench/CountArgument.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/SafariHandlerCore.h"
#include "tests/support/FakeSafariExtensionHost.h"
#include "tests/support/FakeSafariExtensionMessenger.h"
#include "tests/support/FreePort.h"
#include "tests/support/LockedManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace larkspin;
using std::chrono::milliseconds;

namespace {

constexpr int kWarmUpRounds = 20;
constexpr int kRounds = 500;
constexpr int kPages = 40;
constexpr int kTickMs = 100;
// The start and the end of the load run compared, in ticks.
constexpr int kWindowTicks = 50;

double quantile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1))];
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QVariantMap pageState(const QString& uuid, double position, qint64 t)
{
    return {{"uuid", uuid},
            {"url", "https://www.youtube.com/watch?v=abcdefghijk"},
            {"videoId", "abcdefghijk"},
            {"title", "A song title – with some words"},
            {"channel", "Channel"},
            {"duration", 600.0},
            {"currentTime", position},
            {"playing", true},
            {"volume", 0.8},
            {"playbackRate", 1.0},
            {"readyState", 4},
            {"seq", 1},
            {"t", t}};
}

// A peer on a thread of its own that answers every frame with one frame
// of `reply`: the bare loopback round trip.
class EchoPeer {
public:
    explicit EchoPeer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                auto* server = new QTcpServer(&m_context);
                server->listen(QHostAddress::LocalHost, 0);
                m_port = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, &m_context, [this, server] {
                    QTcpSocket* socket = server->nextPendingConnection();
                    auto decoder = std::make_shared<FrameDecoder>(YouTubeBridgeConstants::kMaximumFrameBytes);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, decoder] {
                        decoder->append(socket->readAll());
                        while (std::holds_alternative<QByteArray>(decoder->next())) {
                            socket->write(m_reply);
                        }
                    });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~EchoPeer()
    {
        QMetaObject::invokeMethod(&m_context, [this] { qDeleteAll(m_context.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    QByteArray m_reply;
    QThread m_thread;
    QObject m_context;
    quint16 m_port = 0;
};

// Frames of the sizes the relay carries: the bridge's COMMAND and the
// extension's COMMAND_ACK with the page's state.
std::vector<double> bareRoundTrips(QByteArray command, QByteArray ack)
{
    EchoPeer peer(std::move(ack));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, peer.port());
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    FrameDecoder decoder(YouTubeBridgeConstants::kMaximumFrameBytes);
    std::vector<double> rounds;
    for (int i = 0; i < kWarmUpRounds + kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        socket.write(command);
        bool answered = false;
        test::waitUntil(
            [&] {
                decoder.append(socket.readAll());
                answered = std::holds_alternative<QByteArray>(decoder.next());
                return answered;
            },
            5000, 0);
        if (!answered) {
            return {};
        }
        if (i >= kWarmUpRounds) {
            rounds.push_back(elapsedMs(timer));
        }
    }
    return rounds;
}

struct World {
    World()
    {
        YouTubeSafariExtensionBridge::Settings settings;
        settings.port = port;
        settings.safari = &messenger;
        settings.log = [](const QString&) {};
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(appClock, hub, settings);
        bridge->start();
        // The commanded page is the first of the load's pages: the one the
        // bridge follows, so its states are the ones that show there.
        QList<test::FakeSafariExtensionHost::Tab> tabs;
        for (int i = 0; i < kPages; ++i) {
            loadPages.push_back(i == 0 ? page : std::make_shared<test::FakeSafariPage>());
            tabs.append(test::FakeSafariExtensionHost::Tab{{loadPages.back()}, nullptr});
        }
        host.setWindows({tabs});
        // The page answers a command at once, from the thread Safari
        // delivered it on, with its state as a page script does.
        page->onMessage = [this](const test::FakeSafariPage::Message& m) {
            if (m.name == QLatin1String("LK_COMMAND") && m.userInfo) {
                QVariantMap ack{{"commandId", m.userInfo->value("commandId")}, {"ok", true}, {"seq", 2}};
                ack.insert("state", pageState("tab-A", 12, clock.nowMs()));
                handler->messageReceived("LK_COMMAND_ACK", page, ack);
            }
        };
        handler = std::make_unique<SafariExtensionHandler>(
            host, clock, SafariExtensionHandler::Settings{.port = port, .token = {}, .log = [](const QString&) {}});
    }
    ~World() { handler.reset(); }

    bool linkReady()
    {
        bool ready = false;
        handler->inspect([&](const SafariHandlerCore& core) { ready = core.isAppConnected(); });
        return ready && bridge->safariConnectionCount() == 1;
    }

    quint16 port = test::freeLoopbackPort();
    ManualClock appClock;
    AppNotifications hub;
    test::FakeSafariExtensionMessenger messenger;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    test::LockedManualClock clock;
    test::FakeSafariExtensionHost host;
    std::shared_ptr<test::FakeSafariPage> page = std::make_shared<test::FakeSafariPage>();
    std::vector<std::shared_ptr<test::FakeSafariPage>> loadPages;
    std::unique_ptr<SafariExtensionHandler> handler;
};

std::vector<double> relayRoundTrips(World& world)
{
    std::vector<double> rounds;
    for (int i = 0; i < kWarmUpRounds + kRounds; ++i) {
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        world.bridge->sendCommandAwaitAck(i % 2 ? YouTubeBridgeCommandName::play : YouTubeBridgeCommandName::pause,
                                          std::nullopt, std::chrono::seconds(5),
                                          [&](std::optional<YouTubeCommandAck> ack) { answered = ack.has_value(); });
        if (!test::waitUntil([&] { return answered; }, 5000, 0)) {
            std::fprintf(stderr, "round %d got no acknowledgement\n", i);
            return {};
        }
        if (i >= kWarmUpRounds) {
            rounds.push_back(elapsedMs(timer));
        }
    }
    return rounds;
}

// The frames the relay's round trip carries, as the bridge and the
// extension write them, for the bare peer.
std::pair<QByteArray, QByteArray> relayFrames(const World& world)
{
    YouTubeBridgeMessage command;
    command.type = YouTubeBridgeMessageType::command;
    command.token = YouTubeBridgeConstants::token();
    command.id = QStringLiteral("0f8c2f4e-5b5e-4c8e-9d11-6a8c1e0c2b7a");
    command.command = YouTubeBridgeCommandName::pause;
    command.targetUUID = QStringLiteral("tab-A");
    command.timestampMs = world.clock.nowMs();
    YouTubeBridgeMessage ack = command;
    ack.type = YouTubeBridgeMessageType::commandAck;
    ack.command.reset();
    ack.targetUUID.reset();
    ack.ack = world.bridge->lastCommandAck();
    return {*LengthPrefixedJSON::encode(command), *LengthPrefixedJSON::encode(ack)};
}

struct LoadFigures {
    std::vector<double> drainStart, drainEnd, latencyStart, latencyEnd;
    int forwardedStart = 0, forwardedEnd = 0;
    double idleProbe = 0;
    int overruns = 0;
};

LoadFigures load(World& world, int seconds)
{
    const int ticks = seconds * 1000 / kTickMs;
    LoadFigures figures;
    std::vector<double> idle;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        world.handler->inspect([](const SafariHandlerCore&) {});
        idle.push_back(elapsedMs(timer));
    }
    figures.idleProbe = quantile(idle, 0.5);

    QElapsedTimer wall;
    wall.start();
    // When each tick's states were handed to the handler, in wall ms; the
    // positions tell the ticks apart at the bridge.
    std::vector<std::atomic<double>> postedAt(static_cast<size_t>(ticks));
    std::vector<bool> seen(static_cast<size_t>(ticks));
    const auto tickOf = [](double position) { return int(std::lround(position * 1000 / kTickMs)) - 1000; };
    const auto positionOf = [](int tick) { return double(tick + 1000) * kTickMs / 1000; };
    QObject::connect(&world.bridge->published(), &YouTubeBridgeState::lastStateChanged, world.bridge.get(), [&] {
        const auto& state = world.bridge->lastState();
        if (!state || state->uuid.value_or(QString()) != QLatin1String("tab-A")) {
            return;
        }
        // The bridge shows the followed page's newest state whenever any
        // page's frame comes; only its first showing counts.
        const int tick = tickOf(state->currentTime);
        if (tick < 0 || tick >= ticks || postedAt[size_t(tick)].load() == 0 || seen[size_t(tick)]) {
            return;
        }
        seen[size_t(tick)] = true;
        const double late = double(wall.nsecsElapsed()) / 1e6 - postedAt[size_t(tick)];
        if (tick < kWindowTicks) {
            figures.latencyStart.push_back(late);
            ++figures.forwardedStart;
        } else if (tick >= ticks - kWindowTicks) {
            figures.latencyEnd.push_back(late);
            ++figures.forwardedEnd;
        }
    });

    std::atomic<bool> done = false;
    // Safari's threads: the pages' messages and the handler's clock.
    std::thread safari([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < ticks; ++tick) {
            std::this_thread::sleep_until(start + milliseconds(tick * kTickMs));
            postedAt[size_t(tick)] = double(wall.nsecsElapsed()) / 1e6;
            QElapsedTimer timer;
            timer.start();
            for (int p = 0; p < kPages; ++p) {
                world.handler->messageReceived(
                    "LK_STATE", world.loadPages[size_t(p)],
                    pageState(p == 0 ? QStringLiteral("tab-A") : QStringLiteral("tab-%1").arg(p), positionOf(tick),
                              world.clock.nowMs()));
            }
            world.clock.advance(milliseconds(kTickMs));
            world.handler->inspect([](const SafariHandlerCore&) {});
            const double drained = elapsedMs(timer);
            if (drained > kTickMs) {
                ++figures.overruns;
            }
            if (tick < kWindowTicks) {
                figures.drainStart.push_back(drained);
            } else if (tick >= ticks - kWindowTicks) {
                figures.drainEnd.push_back(drained);
            }
        }
        done = true;
    });
    test::waitUntil([&] { return done.load(); }, (seconds + 60) * 1000, 1);
    safari.join();
    // The last forwarded states still on their way.
    test::waitUntil([] { return false; }, 300, 1);
    QObject::disconnect(&world.bridge->published(), &YouTubeBridgeState::lastStateChanged, nullptr, nullptr);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto seconds = countArgument(argc, argv, "safari-relay-road", "seconds of load", 30);
    if (!seconds) {
        return 2;
    }
    if (*seconds * 1000 / kTickMs < 2 * kWindowTicks) {
        std::fprintf(stderr, "safari-relay-road: at least %d seconds of load\n", 2 * kWindowTicks * kTickMs / 1000);
        return 2;
    }
    World world;
    if (!test::waitUntil([&] { return world.bridge->isListening(); }, 5000)) {
        std::fprintf(stderr, "the bridge does not listen\n");
        return 1;
    }
    world.handler->messageReceived("LK_PAGE_HELLO", world.page,
                                   QVariantMap{{"uuid", "tab-A"}, {"url", "https://www.youtube.com/watch?v=abcdefghijk"}});
    world.handler->messageReceived("LK_STATE", world.page, pageState("tab-A", 10, world.clock.nowMs()));
    if (!test::waitUntil([&] { return world.linkReady() && world.bridge->lastState(); }, 5000)) {
        std::fprintf(stderr, "the extension did not reach the bridge\n");
        return 1;
    }

    const std::vector<double> relay = relayRoundTrips(world);
    if (relay.empty()) {
        return 1;
    }
    const auto [commandFrame, ackFrame] = relayFrames(world);
    const std::vector<double> bare = bareRoundTrips(commandFrame, ackFrame);
    if (bare.empty()) {
        std::fprintf(stderr, "the bare round trip got no answer\n");
        return 1;
    }
    std::printf("COMMAND to the page's LK_COMMAND and its ack back: median %.3f ms, p95 %.3f ms (%d rounds)\n",
                quantile(relay, 0.5), quantile(relay, 0.95), kRounds);
    std::printf("bare loopback round trip, %lld and %lld byte frames (baseline): median %.3f ms, p95 %.3f ms\n",
                static_cast<long long>(commandFrame.size()), static_cast<long long>(ackFrame.size()),
                quantile(bare, 0.5), quantile(bare, 0.95));

    const LoadFigures f = load(world, *seconds);
    std::printf("%d pages at %d states a second for %d s:\n", kPages, 1000 / kTickMs, *seconds);
    std::printf("  handler probe with nothing queued (baseline): median %.3f ms\n", f.idleProbe);
    std::printf("  a tick's %d states worked off: first %d ticks median %.3f ms max %.3f ms; last %d ticks median %.3f "
                "ms max %.3f ms; ticks over %d ms: %d\n",
                kPages, kWindowTicks, quantile(f.drainStart, 0.5), quantile(f.drainStart, 1), kWindowTicks,
                quantile(f.drainEnd, 0.5), quantile(f.drainEnd, 1), kTickMs, f.overruns);
    std::printf("  the followed page's forwarded states at the bridge: first %d ticks %d, median %.3f ms p95 %.3f ms late; last %d ticks "
                "%d, median %.3f ms p95 %.3f ms late\n",
                kWindowTicks, f.forwardedStart, quantile(f.latencyStart, 0.5), quantile(f.latencyStart, 0.95),
                kWindowTicks, f.forwardedEnd, quantile(f.latencyEnd, 0.5), quantile(f.latencyEnd, 0.95));
    return 0;
}
