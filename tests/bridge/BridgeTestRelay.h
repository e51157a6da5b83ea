#pragma once

// A fake browser relay over a real loopback socket, and a bridge fixture with
// a manual clock and a scripted Safari, shared by the bridge rule tests.

#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/FakeDistributedNotificationCenter.h"
#include "tests/support/FakeSafariExtensionMessenger.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace larkspin::test {

struct TabReport {
    QString uuid;
    qint64 seq = 1;
    bool playing = true;
    qint64 updatedAtMs = 0;
    QString reason = QStringLiteral("play");
    std::optional<qint64> tabId;
};

inline TabReport tab(const QString& uuid, qint64 seq, bool playing, qint64 updatedAtMs,
                     const QString& reason = QStringLiteral("play"), std::optional<qint64> tabId = std::nullopt)
{
    return TabReport{uuid, seq, playing, updatedAtMs, reason, tabId};
}

inline QString stateJson(const TabReport& r)
{
    const QString tab = r.tabId ? QStringLiteral(",\"tabId\":%1").arg(*r.tabId) : QString();
    return QStringLiteral(R"({"url":"https://www.youtube.com/watch?v=abcdefghijk","title":"t","duration":100,
      "currentTime":5,"playing":%1,"volume":1,"muted":false,"playbackRate":1,"captionsEnabled":false,
      "theaterEnabled":false,"fullscreenEnabled":false,"uuid":"%2","seq":%3,"updatedAtMs":%4,"eventReason":"%5"%6})")
        .arg(r.playing ? "true" : "false", r.uuid)
        .arg(r.seq)
        .arg(r.updatedAtMs)
        .arg(r.reason, tab);
}

class Relay {
public:
    // Dials the bridge and sends its HELLO ("chrome" as source for the
    // Chromium host, none for a Safari-side relay).
    Relay(quint16 port, const QString& source)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(3000));
        const QString src = source.isEmpty() ? QString() : QStringLiteral(",\"source\":\"%1\"").arg(source);
        sendJson(QStringLiteral(R"({"type":"HELLO","token":"%1"%2})").arg(token(), src));
    }

    static QString token() { return YouTubeBridgeConstants::token(); }

    void sendJson(const QString& json)
    {
        const QByteArray body = json.toUtf8();
        QByteArray header(4, Qt::Uninitialized);
        qToBigEndian<quint32>(static_cast<quint32>(body.size()), header.data());
        socket.write(header + body);
        socket.flush();
    }
    void report(const TabReport& r)
    {
        sendJson(QStringLiteral(R"({"type":"STATE_UPDATE","token":"%1","state":%2})").arg(token(), stateJson(r)));
    }
    void pong(const QString& id)
    {
        sendJson(QStringLiteral(R"({"type":"PONG","token":"%1","id":"%2"})").arg(token(), id));
    }
    void ack(const QString& commandId, bool ok, const QString& error = {})
    {
        const QString err = error.isEmpty() ? QString() : QStringLiteral(",\"error\":\"%1\"").arg(error);
        sendJson(QStringLiteral(R"({"type":"COMMAND_ACK","token":"%1","ack":{"commandId":"%2","ok":%3,"seq":1,"updatedAtMs":1%4}})")
                     .arg(token(), commandId, ok ? "true" : "false", err));
    }

    // Reads what has arrived; every frame the bridge ever sent stays in `frames`.
    void drain()
    {
        m_decoder.append(socket.readAll());
        for (auto n = m_decoder.next(); std::holds_alternative<QByteArray>(n); n = m_decoder.next()) {
            frames.append(QJsonDocument::fromJson(std::get<QByteArray>(n)).object());
        }
    }
    QList<QJsonObject> framesOfType(const QString& type)
    {
        drain();
        QList<QJsonObject> out;
        for (const auto& f : frames) {
            if (f.value(QStringLiteral("type")).toString() == type) {
                out.append(f);
            }
        }
        return out;
    }
    // Waits until the bridge has sent `count` frames of the type in all.
    bool waitForFrames(const QString& type, int count)
    {
        return waitUntil([&] { return framesOfType(type).size() >= count; });
    }
    // Lets frames in flight arrive, for asserting that none came.
    int settledCount(const QString& type)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 50) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return static_cast<int>(framesOfType(type).size());
    }

    QTcpSocket socket;
    QList<QJsonObject> frames;

private:
    FrameDecoder m_decoder{1'000'000};
};

// The Safari extension's shared defaults suite in a folder of the test's own,
// with the notification centre that announces its states. A bridge made
// after open() reads it; reset that bridge before the road goes.
struct SharedSuiteRoad {
    QTemporaryDir dir;
    QSettings suite{dir.filePath(QStringLiteral("group.ini")), QSettings::IniFormat};
    FakeDistributedNotificationCenter center;

    void open(YouTubeSafariExtensionBridge::Settings& settings)
    {
        EXPECT_TRUE(dir.isValid());
        settings.sharedSuite = &suite;
        settings.broadcasts = &center;
    }
    // Writes `state` as the suite's newest and announces it.
    void share(const YouTubeTabState& state)
    {
        suite.setValue(QLatin1String(YouTubeBridgeShared::latestStateDataKey),
                       QJsonDocument(*state.toJson()).toJson(QJsonDocument::Compact));
        center.post(YouTubeBridgeShared::stateNotificationName(), std::nullopt);
    }
};

// The commands a relay settles most often in these tests.
inline const QString kPing = QStringLiteral("PING");
inline const QString kQuery = QStringLiteral("QUERY_STATE");

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override { makeBridge(); }

    // A fresh bridge listening on a free loopback port (tables make one per case).
    void makeBridge()
    {
        relays.clear();
        bridge.reset();
        safari = std::make_unique<FakeSafariExtensionMessenger>();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        settings.port = probe.serverPort();
        probe.close();
        settings.safari = safariOnSystem ? safari.get() : nullptr;
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, settings);
        bridge->start();
        ASSERT_TRUE(bridge->isListening());
    }

    Relay& safariRelay()
    {
        const int before = bridge->safariConnectionCount();
        relays.push_back(std::make_unique<Relay>(settings.port, QString()));
        EXPECT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == before + 1; }));
        return *relays.back();
    }
    Relay& chromeRelay()
    {
        relays.push_back(std::make_unique<Relay>(settings.port, QStringLiteral("chrome")));
        EXPECT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
        return *relays.back();
    }
    // Sends a tab report and waits until the bridge has taken it in.
    // A report the bridge follows publishes a state; one it only books
    // leaves its own event line.
    void report(Relay& relay, const TabReport& r)
    {
        int published = 0;
        const auto watch = QObject::connect(&bridge->published(), &YouTubeBridgeState::lastStateChanged,
                                            [&published] { ++published; });
        const QString last = bridge->recentEvents().isEmpty() ? QString() : bridge->recentEvents().last();
        relay.report(r);
        EXPECT_TRUE(waitUntil([&] {
            const QString now = bridge->recentEvents().isEmpty() ? QString() : bridge->recentEvents().last();
            return published > 0
                || (now != last && now.contains(QStringLiteral("seq=%1 uuid=%2").arg(r.seq).arg(r.uuid)));
        })) << "report " << r.uuid.toStdString() << " seq " << r.seq;
        QObject::disconnect(watch);
    }
    bool eventsContain(const QString& text) const { return bridge->recentEvents().join('\n').contains(text); }
    qint64 now() const { return clock.nowMs(); }

    ManualClock clock;
    AppNotifications hub;
    // False: the bridge gets this system's stand-in, and `safari` hears nothing.
    bool safariOnSystem = true;
    std::unique_ptr<FakeSafariExtensionMessenger> safari;
    YouTubeSafariExtensionBridge::Settings settings;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    std::vector<std::unique_ptr<Relay>> relays;
};

} // namespace larkspin::test
