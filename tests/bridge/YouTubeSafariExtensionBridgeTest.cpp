/*
 * Drives a real bridge listener over loopback sockets and checks how it treats the relays that
 * connect. The first three tests share a fixture that starts the bridge on a free port and hands
 * out client sockets that write hand-built frames. Socket traffic is real and polled with
 * waitUntil, while the bridge's deadlines follow a ManualClock that a test advances itself. The
 * last test starts the bridge on a port already in use and steps that clock through the retries.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/bridge/HeldPortBridge.h"
#include "tests/support/RealTimeWait.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

using test::waitUntil;

// Length first, big-endian in 4 bytes: {} becomes 00 00 00 02 7B 7D.
QByteArray rawFrame(const QByteArray& json)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(json.size()), h.data());
    return h + json;
}

QByteArray stateUpdate(int seq, bool playing)
{
    // The three-argument arg() fills %1 to %3, then each single arg() takes the lowest marker
    // left. Seq 1 therefore gives updatedAtMs 1001. The title is 600 characters, more than the
    // bridge keeps.
    return QStringLiteral(R"({"type":"STATE_UPDATE","token":"%1","state":{"url":"https://www.youtube.com/watch?v=abcdefghijk",
      "title":"%2","duration":10,"currentTime":1,"playing":%3,"volume":1,"muted":false,"playbackRate":1,
      "captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"uuid":"t","seq":%4,"updatedAtMs":%5}})")
        .arg(YouTubeBridgeConstants::token(), QString(600, QLatin1Char('x')), playing ? "true" : "false")
        .arg(seq)
        .arg(1000 + seq)
        .toUtf8();
}

class BridgeWithRelays : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 makes the system pick a free port. The probe must close before the bridge starts,
        // or the bridge would find that port taken.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        settings.port = probe.serverPort();
        probe.close();
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, settings);
        bridge->start();
        ASSERT_TRUE(bridge->isListening());
    }

    // With no argument the connection stays silent. Being connected does not mean the bridge has
    // admitted it, so tests poll its counters. Callers must keep the socket, as destroying it
    // closes the connection.
    std::unique_ptr<QTcpSocket> relay(const QByteArray& firstBytes = {})
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, settings.port);
        EXPECT_TRUE(s->waitForConnected(3000));
        if (!firstBytes.isEmpty()) {
            s->write(firstBytes);
            s->flush();
        }
        return s;
    }

    ManualClock clock;
    AppNotifications hub;
    YouTubeSafariExtensionBridge::Settings settings;
    // Declared last so that it is destroyed first, while the clock and hub it was built with still
    // exist.
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
};

} // namespace

TEST_F(BridgeWithRelays, HandshakeAdmitsOnlyTheTokenAndAllowedFirstFrames)
{
    const QString token = YouTubeBridgeConstants::token();
    struct Case {
        const char* name;
        QByteArray first;
        bool admitted;
        const char* lastError;
    };
    // The right token is not enough: HEARTBEAT carries it and is still refused as a first frame.
    // The hex header announces 0x000F4241 = 1,000,001 bytes with no body behind it, so the length
    // alone must close that socket.
    const Case cases[] = {
        {"hello", rawFrame(QStringLiteral(R"({"type":"HELLO","token":"%1"})").arg(token).toUtf8()), true, nullptr},
        {"wrong token", rawFrame(R"({"type":"HELLO","token":"lk-wrong-token-000000"})"), false, "Unexpected extension handshake"},
        {"ping with wrong token", rawFrame(R"({"type":"PING","token":"nope"})"), false, "Unexpected extension handshake"},
        {"heartbeat first", rawFrame(QStringLiteral(R"({"type":"HEARTBEAT","token":"%1"})").arg(token).toUtf8()), false,
         "Unexpected extension handshake"},
        {"oversized header", QByteArray::fromHex("000F4241"), false, nullptr},
        {"state first", rawFrame(stateUpdate(1, true)), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = relay(c.first);
        if (c.admitted) {
            EXPECT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 1; }));
            s->abort();
            // Back to 0 before the next case, which counts from there.
            EXPECT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 0; }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return s->state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_EQ(bridge->safariConnectionCount(), 0);
            if (c.lastError) {
                EXPECT_EQ(bridge->status().lastError, QString::fromLatin1(c.lastError));
            }
        }
    }
    // The state that came as a first frame was followed, its title cut.
    ASSERT_TRUE(bridge->lastState());
    // Of 600 characters 512 are kept, and the state outlives its relay, which the loop aborted.
    EXPECT_EQ(bridge->lastState()->title.size(), 512);
}

TEST_F(BridgeWithRelays, SilentSocketsAreClosedAndCannotFillThePlaces)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < YouTubeSafariExtensionBridge::kMaximumConnections + 2; ++i) {
        idle.push_back(relay());
    }
    EXPECT_TRUE(waitUntil([&] { return bridge->pendingConnectionCount() == YouTubeSafariExtensionBridge::kMaximumConnections; }));
    // Silent sockets lose their place after 5 s on the bridge's clock. The count is read without
    // waiting, so advance() itself must drop them.
    clock.advance(5s);
    EXPECT_EQ(bridge->pendingConnectionCount(), 0);
    auto real = relay(rawFrame(QStringLiteral(R"({"type":"HELLO","token":"%1","source":"chrome"})")
                                .arg(YouTubeBridgeConstants::token())
                                .toUtf8()));
    EXPECT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
}

TEST_F(BridgeWithRelays, AcknowledgementsReachTheirSenderAndTimeOutsAnswerNone)
{
    auto s = relay(rawFrame(QStringLiteral(R"({"type":"HELLO","token":"%1","source":"chrome"})")
                             .arg(YouTubeBridgeConstants::token())
                             .toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));

    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // acknowledgement.
    std::optional<std::optional<YouTubeCommandAck>> first;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::pause, std::nullopt, 2600ms,
                                [&](std::optional<YouTubeCommandAck> a) { first = a; });
    // Read frames until the COMMAND arrives, then answer it.
    QByteArray buffer;
    QString id;
    ASSERT_TRUE(waitUntil([&] {
        buffer += s->readAll();
        // A fresh decoder goes over all bytes so far on each poll, so a frame cut off by one read
        // is whole in a later one.
        FrameDecoder d(1'000'000);
        d.append(buffer);
        for (auto n = d.next(); std::holds_alternative<QByteArray>(n); n = d.next()) {
            const auto o = QJsonDocument::fromJson(std::get<QByteArray>(n)).object();
            if (o.value("type").toString() == "COMMAND") {
                id = o.value("id").toString();
            }
        }
        return !id.isEmpty();
    }));
    s->write(rawFrame(QStringLiteral(R"({"type":"COMMAND_ACK","token":"%1","ack":{"commandId":"%2","ok":true,"seq":3,"updatedAtMs":5}})")
                       .arg(YouTubeBridgeConstants::token(), id)
                       .toUtf8()));
    s->flush();
    // The clock stands still here, so this answer cannot be the 2600 ms timeout.
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->commandId, id);

    std::optional<std::optional<YouTubeCommandAck>> second;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::play, std::nullopt, 2600ms,
                                [&](std::optional<YouTubeCommandAck> a) { second = a; });
    // Nothing answers play: at 2599 ms the callback still waits, and one more millisecond ends it
    // empty.
    clock.advance(2599ms);
    EXPECT_FALSE(second.has_value());
    clock.advance(1ms);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->has_value());

    std::optional<std::optional<YouTubeCommandAck>> refused;
    YouTubeBridgeCommandParams params;
    params.url = QStringLiteral("http://example.com/");
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::openURL, params, 2600ms,
                                [&](std::optional<YouTubeCommandAck> a) { refused = a; });
    // A plain http address is refused before any waiting: the callback has run by the time the
    // call returns.
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->has_value());

    std::optional<std::optional<YouTubeCommandAck>> lost;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::next, std::nullopt, 2600ms,
                                [&](std::optional<YouTubeCommandAck> a) { lost = a; });
    s->abort();
    // Losing the relay ends the wait too; the clock has not moved, so it is not the timeout.
    ASSERT_TRUE(waitUntil([&] { return lost.has_value(); }));
    EXPECT_FALSE(lost->has_value());
}

// Another copy of the app, started from another home, holds the port for as
// long as it runs.
TEST(BridgeListener, APortHeldByAnotherProgramIsRetriedLessAndLessOftenAndLoggedOncePerChange)
{
    test::HeldPortBridge held;
    ASSERT_TRUE(held.held) << "port " << held.port << " was taken meanwhile";
    YouTubeSafariExtensionBridge& bridge = *held.bridge;
    bridge.start();
    ASSERT_FALSE(bridge.isListening());
    EXPECT_EQ(bridge.status().lastError, held.inUseText());
    EXPECT_EQ(bridge.listenerTrouble(), held.inUseText());
    const auto failures = [&] { return held.lines.filter(QStringLiteral("failed to start local listener")); };
    ASSERT_EQ(failures().size(), 1);
    EXPECT_TRUE(failures()[0].endsWith(QStringLiteral("inUse=true attempt=0"))) << failures()[0].toStdString();

    // Each retry comes twice as late as the one before, up to five minutes.
    const int gaps[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    for (const int gap : gaps) {
        const int attempts = bridge.listenerRetryAttempts();
        // Stopping 1 ms short and then stepping over pins each delay exactly. After 256 s doubling
        // would give 512, so the 300 s cap takes over.
        held.clock.advance(std::chrono::seconds(gap) - 1ms);
        EXPECT_EQ(bridge.listenerRetryAttempts(), attempts) << "retried before " << gap << " s";
        held.clock.advance(1ms);
        EXPECT_EQ(bridge.listenerRetryAttempts(), attempts + 1) << "no retry after " << gap << " s";
    }
    EXPECT_FALSE(bridge.isListening());
    // Eleven failed retries with an unchanged cause add no line; the one found is from start().
    EXPECT_EQ(failures().size(), 1) << held.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bridge.listenerTrouble(), held.inUseText());

    // Once the other program lets go, the next retry takes the port.
    if (!held.release()) {
        GTEST_SKIP() << "another program took port " << held.port << " as soon as it was freed";
    }
    // By the time release() returns, the listener must be up and its trouble cleared.
    EXPECT_TRUE(bridge.isListening());
    EXPECT_EQ(bridge.listeningPort(), held.port);
    EXPECT_FALSE(bridge.listenerTrouble());
    EXPECT_EQ(held.lines.filter(QStringLiteral("listener ready")).size(), 1);
    EXPECT_EQ(failures().size(), 1);
}
