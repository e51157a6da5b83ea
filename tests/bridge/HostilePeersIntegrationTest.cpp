/*
 * Sends waves of misbehaving loopback sockets at a listening bridge and checks that a well-behaved
 * relay still gets in, delivers a state and stays connected. The sockets run on the real Qt event
 * loop while the bridge is given a manual clock, so the test has to alternate between pumping
 * events and advancing the clock. A wave connects, sends its bad bytes, is counted and aborted,
 * and is then followed by small clock steps in which the relay answers the bridge's probes.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"

#include "bridge/wire/LengthPrefixedJSON.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// Puts the body's size in front of it as a 4-byte big-endian number. The size leaves the header
// out: a 5-byte body becomes 00 00 00 05 and then the five bytes.
QByteArray rawFrame(const QByteArray& body)
{
    // Needs no filling, as the next line writes all four bytes.
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), h.data());
    return h + body;
}

// Runs the event loop for that many real milliseconds. The manual clock stands still meanwhile, so
// no deadline on it can pass in here.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

// A thousand loopback peers that misbehave in four ways come in waves; a real
// relay that dials in between them is admitted and carries a state, and the
// bridge's places never exceed their cap.
TEST(HostilePeers, ThousandBadConnectionsLeaveRoomForARealRelay)
{
    // Port 0 lets the system choose a free port. The probe must let go of it before the bridge
    // starts, and the assertion on isListening() catches another program taking it in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = probe.serverPort();
    probe.close();
    ManualClock clock;
    AppNotifications hub;
    YouTubeSafariExtensionBridge bridge(clock, hub, settings);
    bridge.start();
    ASSERT_TRUE(bridge.isListening());

    // The third kind announces 0x7fffffff bytes, over two billion, and delivers 64. The fourth is
    // cut to 9 bytes: the header, which promises 25, and the first 5 of the body.
    const QByteArray kinds[] = {
        QByteArray(),                                                     // no handshake at all
        rawFrame(R"({"type":"HELLO","token":"lk-wrong-token-000000"})"),     // wrong token
        QByteArray::fromHex("7fffffff") + QByteArray(64, 'x'),            // oversized length
        rawFrame(R"({"type":"HELLO","token":")").left(9),                    // slow drip, never finished
    };
    constexpr int kWaves = 20;
    constexpr int kPerWave = 50;
    int maxPlaces = 0;
    bool realAdmitted = false;
    QTcpSocket real;
    // One decoder serves the relay's whole connection, because a read may end in the middle of a
    // frame.
    FrameDecoder fromBridge(1'000'000);
    // The real relay answers the bridge's probes, as a live one does.
    const auto answerProbes = [&] {
        fromBridge.append(real.readAll());
        for (auto n = fromBridge.next(); std::holds_alternative<QByteArray>(n); n = fromBridge.next()) {
            const auto o = QJsonDocument::fromJson(std::get<QByteArray>(n)).object();
            if (o.value("type") == QStringLiteral("PING")) {
                real.write(rawFrame(QStringLiteral(R"({"type":"PONG","token":"%1","id":"%2"})")
                                     .arg(YouTubeBridgeConstants::token(), o.value("id").toString())
                                     .toUtf8()));
                real.flush();
            }
        }
    };
    for (int wave = 0; wave < kWaves; ++wave) {
        // Owns the sockets until the wave ends; destroying one earlier would close it and free its
        // place before the count is taken.
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < kPerWave; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, settings.port);
            peers.push_back(std::move(s));
        }
        // The connections were all begun in the loop above, so the bridge faces the fifty together
        // and not one after another.
        for (int i = 0; i < kPerWave; ++i) {
            auto& s = peers[i];
            // A peer that cannot connect is no failure of the test; it is left out.
            if (!s->waitForConnected(2000)) {
                continue;
            }
            // Fifty peers over four kinds: the first two kinds get 13 each, the last two 12 each.
            const QByteArray& bytes = kinds[i % 4];
            if (!bytes.isEmpty()) {
                s->write(bytes);
                s->flush();
            }
        }
        pump(30);
        // Counted while the peers still hold their sockets, since the aborts below would empty the
        // places.
        maxPlaces = std::max(maxPlaces, bridge.pendingConnectionCount() + bridge.safariConnectionCount());
        if (wave == kWaves / 2) {
            // The silent ones lose their places at the handshake deadline.
            clock.advance(settings.handshakeDeadline);
            real.connectToHost(QHostAddress::LocalHost, settings.port);
            ASSERT_TRUE(real.waitForConnected(2000));
            real.write(rawFrame(QStringLiteral(R"({"type":"HELLO","token":"%1","source":"chrome"})")
                                 .arg(YouTubeBridgeConstants::token())
                                 .toUtf8()));
            // Sent straight after the HELLO without waiting for an answer, so the bridge may find
            // both frames in one read.
            real.write(rawFrame(QStringLiteral(R"({"type":"STATE_UPDATE","token":"%1","state":{"url":"https://www.youtube.com/watch?v=abcdefghijk","title":"real","duration":10,"currentTime":1,"playing":true,"volume":1,"muted":false,"playbackRate":1,"captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"uuid":"r","seq":1,"updatedAtMs":5}})")
                                 .arg(YouTubeBridgeConstants::token())
                                 .toUtf8()));
            real.flush();
            QElapsedTimer t;
            t.start();
            while (!(bridge.hasChromeConnection() && bridge.lastState()) && t.elapsed() < 3000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            realAdmitted = bridge.hasChromeConnection() && bridge.lastState()
                && bridge.lastState()->title == QStringLiteral("real");
        }
        for (auto& s : peers) {
            s->abort();
        }
        // The five steps add up to one handshake deadline. Moving in fifths lets the relay answer
        // between them; the first pump brings a probe over and the second carries the answer back.
        for (int step = 0; step < 5; ++step) {
            clock.advance(settings.handshakeDeadline / 5);
            pump(5);
            answerProbes();
            pump(5);
        }
    }
    EXPECT_TRUE(realAdmitted);
    EXPECT_LE(maxPlaces, YouTubeSafariExtensionBridge::kMaximumConnections);
    EXPECT_TRUE(bridge.hasChromeConnection()) << "the real relay outlived the hostile waves";
    EXPECT_EQ(bridge.safariConnectionCount(), 0);
    // Gives the bridge time to notice the last wave's aborts before its pending places must be
    // zero.
    pump(50);
    EXPECT_EQ(bridge.pendingConnectionCount(), 0);
}
