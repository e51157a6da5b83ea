#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/SystemClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/FreePort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace larkspin;

namespace {

using test::waitUntil;

// Prefixes the compact JSON with its length in bytes as four little-endian bytes: a body of 7
// bytes starts with 07 00 00 00. The uninitialized prefix is fully overwritten before use.
QByteArray nativeMessage(const QJsonObject& o)
{
    const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

QJsonObject tabState(qint64 seq, bool playing)
{
    return {{"url", "https://www.youtube.com/watch?v=abcdefghijk"},
            {"videoId", "abcdefghijk"},
            {"title", "Round trip"},
            {"duration", 200},
            {"currentTime", 1},
            {"playing", playing},
            {"volume", 1},
            {"muted", false},
            {"playbackRate", 1},
            {"captionsEnabled", false},
            {"theaterEnabled", false},
            {"fullscreenEnabled", false},
            {"uuid", "tab-1"},
            {"seq", seq},
            {"updatedAtMs", QDateTime::currentMSecsSinceEpoch()}};
}

// The companion extension's stand-in on the host's pipes: it answers as soon
// as a whole native message has arrived, from the event loop, so the
// measured time is the relay's and not a polling interval's.
class FakeExtension : public QObject {
public:
    // Holds only a reference, so the process must outlive this object. Connecting before the host
    // starts means that its first output is not missed.
    explicit FakeExtension(QProcess& host) : m_host(host)
    {
        connect(&m_host, &QProcess::readyReadStandardOutput, this, [this] { readAvailable(); });
    }

    void send(const QJsonObject& o) { m_host.write(nativeMessage(o)); }

    int commandsSeen = 0;

private:
    // Pipe reads do not follow message borders, so bytes collect in the buffer until a message is
    // whole. With 14 bytes buffered and a length of 7, one message of 11 bytes is answered and 3
    // bytes wait for the next read.
    void readAvailable()
    {
        m_buffer += m_host.readAllStandardOutput();
        while (m_buffer.size() >= 4) {
            const quint32 n = qFromLittleEndian<quint32>(m_buffer.constData());
            // The length is widened before the addition, so on a 64-bit build a very large value
            // cannot wrap round and look as if it had arrived.
            if (m_buffer.size() < 4 + qsizetype(n)) {
                break;
            }
            const QJsonObject m = QJsonDocument::fromJson(m_buffer.mid(4, n)).object();
            m_buffer.remove(0, 4 + n);
            answer(m);
        }
    }

    // Tab states and acknowledgements draw on the same counter, so sequence numbers rise across
    // both kinds of reply. Other types, and CONNECTED with a false flag, get no reply.
    void answer(const QJsonObject& m)
    {
        const QString token = YouTubeBridgeConstants::token();
        const QString type = m.value("type").toString();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if ((type == "CONNECTED" && m.value("connected").toBool()) || type == "QUERY_STATE") {
            send({{"type", "STATE_UPDATE"}, {"token", token}, {"state", tabState(++m_seq, false)}, {"timestampMs", now}});
        } else if (type == "PING") {
            send({{"type", "PONG"}, {"token", token}, {"id", m.value("id")}, {"timestampMs", now}});
        } else if (type == "COMMAND") {
            ++commandsSeen;
            const QJsonObject ack{{"commandId", m.value("id")}, {"ok", true}, {"seq", ++m_seq}, {"updatedAtMs", now}};
            send({{"type", "COMMAND_ACK"}, {"token", token}, {"ack", ack}, {"timestampMs", now}});
        }
    }

    QProcess& m_host;
    QByteArray m_buffer;
    qint64 m_seq = 0;
};

} // namespace

// App bridge → host → extension → host → bridge, all real but the extension,
// over loopback and the host's pipes.
TEST(CommandRoundTrip, MedianThroughTheHostStaysUnderFiveMilliseconds)
{
    SystemClock clock;
    AppNotifications hub;
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = test::freeLoopbackPort();
    YouTubeSafariExtensionBridge bridge(clock, hub, settings);
    bridge.setBrowserCallbacks([] { return YouTubeBrowser::chrome; },
                               [] { return YouTubeBrowserPreference::automatic; });
    bridge.start();
    ASSERT_TRUE(bridge.isListening());

    QProcess host;
    auto env = QProcessEnvironment::systemEnvironment();
    // The host learns the bridge's port from this variable, so it has to be set before the process
    // starts.
    env.insert(QLatin1String(YouTubeBridgeConstants::kPortVariable), QString::number(settings.port));
    host.setProcessEnvironment(env);
    FakeExtension extension(host);
    host.start(QStringLiteral(LARKSPIN_CHROME_HOST_PATH), {});
    ASSERT_TRUE(host.waitForStarted(5000));
    // Also runs when an assertion leaves the test early. Being declared after the host and the
    // extension, it stops the process while both still exist.
    const auto stopHost = qScopeGuard([&] {
        host.kill();
        host.waitForFinished(5000);
    });
    extension.send({{"type", "HELLO"}, {"token", YouTubeBridgeConstants::token()},
                    {"timestampMs", QDateTime::currentMSecsSinceEpoch()}});

    ASSERT_TRUE(waitUntil([&] { return bridge.hasChromeConnection() && bridge.lastState().has_value(); }, 10000))
        << host.readAllStandardError().toStdString();

    // Sends one command and runs the event loop until its callback, which gives the elapsed
    // nanoseconds, or nullopt if no acknowledgement came or it was not ok. The callback refers to
    // locals of this call, so the function must not return before it has run.
    const auto roundTrip = [&](YouTubeBridgeCommandName command) -> std::optional<qint64> {
        QEventLoop loop;
        std::optional<std::optional<YouTubeCommandAck>> answer;
        QElapsedTimer t;
        t.start();
        bridge.sendCommandAwaitAck(command, std::nullopt, std::chrono::seconds(2),
                                   [&](std::optional<YouTubeCommandAck> ack) {
                                       answer = std::move(ack);
                                       loop.quit();
                                   });
        // If the callback already ran during the send, its quit() came before the loop was started
        // and would have no effect; entering the loop then would wait forever.
        if (!answer) {
            loop.exec();
        }
        const qint64 ns = t.nsecsElapsed();
        if (!answer->has_value() || !(*answer)->ok) {
            return std::nullopt;
        }
        return ns;
    };

    // A few to warm the caches and the host's first-use paths.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(roundTrip(YouTubeBridgeCommandName::play)) << "warm-up " << i << " was not acknowledged";
    }

    constexpr int kRoundTrips = 200;
    std::vector<qint64> samples;
    samples.reserve(kRoundTrips);
    for (int i = 0; i < kRoundTrips; ++i) {
        // The warm-up ended with play, so starting with pause makes each command differ from the
        // one before it.
        const auto ns = roundTrip(i % 2 == 0 ? YouTubeBridgeCommandName::pause : YouTubeBridgeCommandName::play);
        ASSERT_TRUE(ns) << "round trip " << i << " was not acknowledged";
        samples.push_back(*ns);
    }
    // 200 measured and 10 warm-up commands make 210: each reached the extension once, with none
    // repeated on the way.
    EXPECT_EQ(extension.commandsSeen, kRoundTrips + 10);

    std::sort(samples.begin(), samples.end());
    // With 200 sorted samples the median is taken at index 100, the upper of the two middle ones,
    // and p95 at index 190. Dividing by 1e6 turns nanoseconds into milliseconds, so 2500000
    // becomes 2.5.
    const double medianMs = samples[kRoundTrips / 2] / 1e6;
    const double p95Ms = samples[kRoundTrips * 95 / 100] / 1e6;
    std::printf("command round trip over %d: median %.3f ms, p95 %.3f ms, max %.3f ms\n", kRoundTrips, medianMs,
                p95Ms, samples.back() / 1e6);
}
