/*
 * Runs the bridge on a local port and speaks its wire format from plain sockets, building the
 * frames by hand instead of using the shared relay helper. The tests cover switching between
 * browsers, stale targets, the bounded event log, competition for the Chrome slot, awaited
 * commands and a restarted browser. A socket is introduced with HELLO, sends state reports, and
 * its replies are decoded by await(). Socket traffic is asynchronous while the bridge's clock is
 * moved by hand, so a test waits for a visible effect of one frame before it advances time.
 */
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

using test::waitUntil;

QByteArray frame(const QString& json)
{
    // The length prefix counts UTF-8 bytes, not characters, and is big-endian: the text {} becomes
    // 00 00 00 02 followed by its two bytes.
    const QByteArray body = json.toUtf8();
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), h.data());
    return h + body;
}

class BridgeRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setNow(Clock::TimePoint(std::chrono::milliseconds(1'700'000'000'000)));
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The probe has to close before the bridge
        // starts, because the bridge listens on that same number.
        probe.listen(QHostAddress::LocalHost, 0);
        settings.port = probe.serverPort();
        probe.close();
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, settings);
        bridge->start();
        ASSERT_TRUE(bridge->isListening());
    }

    std::unique_ptr<QTcpSocket> relay(const QString& source)
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, settings.port);
        EXPECT_TRUE(s->waitForConnected(3000));
        // Without a source the key is left out altogether, and the bridge counts such a connection
        // as Safari. The function returns once HELLO is written, not once it is handled, so
        // callers wait for the connection to show up. The caller owns the socket, and destroying
        // it ends the connection.
        const QString src = source.isEmpty() ? QString() : QStringLiteral(",\"source\":\"%1\"").arg(source);
        s->write(frame(QStringLiteral(R"({"type":"HELLO","token":"%1"%2})").arg(token(), src)));
        s->flush();
        return s;
    }

    QString state(const QString& uuid, int seq, bool playing, const QString& reason = QStringLiteral("play")) const
    {
        // The first arg() call fills %1 to %3 in one pass; the chained ones each take the lowest
        // number left, so their order must follow %4 to %7. tabId is the length of the uuid: s1
        // and c1 both get 2, while other gets 5 and so counts as a different tab. The stamp is the
        // test clock's current time, so a report ages with each later advance.
        return QStringLiteral(R"({"type":"STATE_UPDATE","token":"%1","state":{"url":"https://www.youtube.com/watch?v=abcdefghijk",
          "title":"t","duration":100,"currentTime":5,"playing":%2,"volume":1,"muted":false,"playbackRate":1,
          "captionsEnabled":false,"theaterEnabled":false,"fullscreenEnabled":false,"uuid":"%3","seq":%4,"updatedAtMs":%5,
          "eventReason":"%6","tabId":%7}})")
            .arg(token(), playing ? "true" : "false", uuid)
            .arg(seq)
            .arg(clock.nowMs())
            .arg(reason)
            .arg(uuid.size());
    }

    void send(QTcpSocket& s, const QString& json)
    {
        s.write(frame(json));
        s.flush();
    }

    // Reads frames the bridge sent on a relay until one satisfies `match`.
    QJsonObject await(QTcpSocket& s, const std::function<bool(const QJsonObject&)>& match)
    {
        QJsonObject found;
        waitUntil([&] {
            // Bytes pile up and are decoded from the start on each poll, so a frame split across
            // two reads is completed by the next one. If several frames in a pass match, the last
            // one is returned; if none arrives in time, the result is an empty object.
            buffers[&s] += s.readAll();
            FrameDecoder d(1'000'000);
            d.append(buffers[&s]);
            for (auto n = d.next(); std::holds_alternative<QByteArray>(n); n = d.next()) {
                const auto o = QJsonDocument::fromJson(std::get<QByteArray>(n)).object();
                if (match(o)) {
                    found = o;
                }
            }
            return !found.isEmpty();
        });
        // Drops everything read so far, including frames that did not match, so a later call sees
        // just what arrives after this point.
        buffers[&s].clear();
        return found;
    }

    static QString token() { return YouTubeBridgeConstants::token(); }

    // The clock and the hub are declared before the bridge and therefore destroyed after it; the
    // bridge runs on the one and announces through the other.
    ManualClock clock;
    AppNotifications hub;
    YouTubeSafariExtensionBridge::Settings settings;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    std::map<QTcpSocket*, QByteArray> buffers;
};

} // namespace

TEST_F(BridgeRules, PlayingReportFromTheOtherSourceSwitchesOnlyAfterTheDebounce)
{
    auto safari = relay({});
    ASSERT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 1; }));
    send(*safari, state(QStringLiteral("s1"), 1, true));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState().has_value(); }));
    auto chrome = relay(QStringLiteral("chrome"));
    ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));

    send(*chrome, state(QStringLiteral("c1"), 1, true));
    // The report leaves the followed state unchanged, so the event log is the sign that it was
    // handled. Without this wait the clock could move first and the switch would be armed at a
    // later time.
    ASSERT_TRUE(waitUntil([&] { return bridge->recentEvents().last().contains("uuid=c1"); }));
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("s1")) << "the first report only arms the switch";
    clock.advance(300ms);
    send(*safari, state(QStringLiteral("s1"), 2, true)); // clears the pending switch
    ASSERT_TRUE(waitUntil([&] { return bridge->recentEvents().last().contains("seq=2 uuid=s1"); }));
    // This is 600 ms after Chrome's first report, more than the 500 ms that suffices below. That
    // no switch follows shows Safari's report in between had restarted the count; it completes 500
    // ms after this second arming.
    clock.advance(300ms);
    send(*chrome, state(QStringLiteral("c1"), 2, true)); // arms it again
    ASSERT_TRUE(waitUntil([&] { return bridge->recentEvents().last().contains("seq=2 uuid=c1"); }));
    EXPECT_FALSE(bridge->activeCommandSource().has_value());
    clock.advance(500ms);
    send(*chrome, state(QStringLiteral("c1"), 3, true));
    ASSERT_TRUE(waitUntil([&] { return bridge->activeCommandSource() == QStringLiteral("chrome"); }));
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("c1"));
    EXPECT_EQ(bridge->lastStateSource(), YouTubeBrowser::chrome);

    // Closing a background Chrome tab changes nothing; closing the followed one empties the state.
    int closed = 0;
    const auto watch = QObject::connect(&hub, &AppNotifications::chromeTabClosed,
                                        [&closed] { ++closed; });
    send(*chrome, state(QStringLiteral("other"), 9, false, QStringLiteral("tabClosed")));
    send(*chrome, state(QStringLiteral("c1"), 4, false, QStringLiteral("tabClosed")));
    ASSERT_TRUE(waitUntil([&] { return !bridge->lastState().has_value(); }));
    // Frames on one socket arrive in order, so the background tab's report was handled before the
    // state emptied. Had it been announced too, the count would be 2.
    EXPECT_EQ(closed, 1);
    QObject::disconnect(watch);
    EXPECT_FALSE(bridge->playbackState().has_value());
}

TEST_F(BridgeRules, CommandsGoUntargetedOnceTheTabsAreStaleAndTheEventLogKeepsThirty)
{
    auto safari = relay({});
    ASSERT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 1; }));
    send(*safari, state(QStringLiteral("s1"), 1, true));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState().has_value(); }));

    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    auto targeted = await(*safari, [](const QJsonObject& o) { return o.value("type") == "COMMAND"; });
    EXPECT_EQ(targeted.value("targetUUID").toString(), QStringLiteral("s1"));

    // The report from s1 is now 22'001 ms old, the age the log line states. The command still goes
    // out, but without a targetUUID.
    clock.advance(22'001ms);
    bridge->sendCommand(YouTubeBridgeCommandName::play);
    auto untargeted = await(*safari, [](const QJsonObject& o) { return o.value("command") == "play"; });
    EXPECT_FALSE(untargeted.contains("targetUUID"));
    EXPECT_TRUE(bridge->recentEvents().join('\n').contains("target stale cmd=play ageMs=22001"));

    for (int i = 0; i < 40; ++i) {
        bridge->clearTargetUUIDHint(QStringLiteral("test-%1").arg(i));
    }
    // Of the lines test-0 to test-39 the newest thirty remain, test-10 to test-39. Dumping adds
    // one line of its own, which pushes out test-10 and leaves test-11 first.
    ASSERT_EQ(bridge->recentEvents().size(), 30);
    EXPECT_TRUE(bridge->recentEvents().last().endsWith("clear-target reason=test-39 previous=-"));
    bridge->dumpRecentEvents(QStringLiteral("no-ack"));
    EXPECT_EQ(bridge->recentEvents().size(), 30);
    EXPECT_TRUE(bridge->recentEvents().first().endsWith("reason=test-11 previous=-"));
}

TEST_F(BridgeRules, IdleChromeHolderLosesTheSlotToAConnectionWithATab)
{
    auto holder = relay(QStringLiteral("chrome"));
    ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
    clock.advance(30s);

    auto silent = relay(QStringLiteral("chrome"));
    // The newcomer does not get the slot at once. It is held on audition while the bridge sends
    // the present holder a PING.
    ASSERT_TRUE(waitUntil([&] { return bridge->auditionCount() == 1; }));
    const auto ping = await(*holder, [](const QJsonObject& o) { return o.value("type") == "PING"; });
    ASSERT_FALSE(ping.isEmpty());
    // The holder answers, so it is alive, but it still has no tab.
    send(*holder, QStringLiteral(R"({"type":"PONG","token":"%1","id":"%2"})").arg(token(), ping.value("id").toString()));
    ASSERT_TRUE(waitUntil([&] { return bridge->recentEvents().join(' ').contains(ping.value("id").toString()); }));
    clock.advance(3s); // no qualifying frame: cleared
    EXPECT_EQ(bridge->auditionCount(), 0);
    EXPECT_EQ(bridge->pendingConnectionCount(), 0);

    // Makes Chrome the command source before the slot changes hands, so the check after the swap
    // shows that the choice survives it.
    bridge->preferBrowser(YouTubeBrowser::chrome);
    ASSERT_EQ(bridge->activeCommandSource(), QStringLiteral("chrome"));
    auto withTab = relay(QStringLiteral("chrome"));
    ASSERT_TRUE(waitUntil([&] { return bridge->auditionCount() == 1; }));
    send(*withTab, state(QStringLiteral("c9"), 1, false, QStringLiteral("tabClosed"))); // dropped
    // This report does two things: it wins the slot for the connection, and it is applied as
    // state, so the tab need not report again. The tabClosed frame before it did neither.
    send(*withTab, state(QStringLiteral("c9"), 2, true));
    ASSERT_TRUE(waitUntil([&] { return bridge->auditionCount() == 0 && bridge->lastState().has_value(); }));
    EXPECT_TRUE(bridge->hasChromeConnection());
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("c9"));
    EXPECT_EQ(bridge->activeCommandSource(), QStringLiteral("chrome"));
    // The displaced holder is disconnected by the bridge, and its end notices that through the
    // event loop, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return holder->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(BridgeRules, AwaitedCommandCoroutineGetsItsAckOrNoneAfterTheTimeOut)
{
    auto chrome = relay(QStringLiteral("chrome"));
    ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
    // Asks for 50 ms but is held to a minimum of 100 ms: pending at 99, resolved at 100 with an
    // empty optional.
    auto task = bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::toggle, std::nullopt, 50ms);
    clock.advance(99ms);
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms); // at least 100 ms
    ASSERT_TRUE(task.isReady());
    EXPECT_FALSE(QCoro::waitFor(task).has_value());

    auto acked = bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::next, std::nullopt, 2600ms);
    // The acknowledgement is matched by command id, which the bridge chooses, so the frame has to
    // be read before it can be answered. The task starts without being awaited, so the command is
    // already on its way.
    const auto command = await(*chrome, [](const QJsonObject& o) { return o.value("command") == "next"; });
    send(*chrome, QStringLiteral(R"({"type":"COMMAND_ACK","token":"%1","ack":{"commandId":"%2","ok":false,"error":"%3","seq":1,"updatedAtMs":1}})")
                      .arg(token(), command.value("id").toString(), QString(900, QLatin1Char('e'))));
    ASSERT_TRUE(waitUntil([&] { return acked.isReady(); }));
    const auto ack = QCoro::waitFor(acked);
    ASSERT_TRUE(ack.has_value());
    // A refusal is still an answer: the optional holds a value with ok false, unlike the empty one
    // after a time-out. The 900-character error text is cut to 512.
    EXPECT_FALSE(ack->ok);
    EXPECT_EQ(bridge->status().lastError->size(), 512) << "texts from a tab are cut on every path";
}

TEST_F(BridgeRules, ARestartedChromiumTakesUpTheChromeIntentItsLinkLeftWith)
{
    // No browser choice is installed, so the end of the Chrome link sets the
    // intent aside; the restarted page reports the same tab from seq 1.
    struct Case {
        const char* label;
        bool safariChosenMeanwhile;
        bool followed;
    };
    const Case cases[] = {
        {"the browser restarts", false, true},
        {"the user picks Safari while it is gone", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The framework has already run this once. Running it again per case gives a new bridge
        // and sets the clock back, so no intent or state carries over between cases.
        SetUp();
        bridge->preferBrowser(YouTubeBrowser::chrome);
        auto before = relay(QStringLiteral("chrome"));
        ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
        // Even numbers are playing, so the series ends with seq 40 as a playing tab. After the
        // restart the same uuid begins again at 1, far below 40, and still has to be accepted.
        for (int seq = 1; seq <= 40; ++seq) {
            send(*before, state(QStringLiteral("tab-1"), seq, seq % 2 == 0));
        }
        ASSERT_TRUE(waitUntil([&] { return bridge->lastState() && bridge->lastState()->seq == 40; }));

        before->disconnectFromHost();
        ASSERT_TRUE(waitUntil([&] { return !bridge->hasChromeConnection(); }));
        EXPECT_FALSE(bridge->activeCommandSource().has_value());
        if (c.safariChosenMeanwhile) {
            // An explicit choice made while the link is down replaces the Chrome intent that was
            // set aside, so the returning tab must not take over.
            bridge->preferBrowser(YouTubeBrowser::safari);
        }
        clock.advance(std::chrono::seconds(2));
        auto after = relay(QStringLiteral("chrome"));
        ASSERT_TRUE(waitUntil([&] { return bridge->hasChromeConnection(); }));
        send(*after, state(QStringLiteral("tab-1"), 1, false, QStringLiteral("connected")));
        // True in both cases: the bridge registers the tab's report whether or not it follows the
        // tab, so the checks below cannot run before the report has arrived.
        ASSERT_TRUE(waitUntil([&] { return bridge->chromeTabReporting(); }));
        EXPECT_EQ(bridge->isChromeActive(), c.followed);
        // When Chrome is not followed, the state from before the restart stays in place with its
        // seq of 40; losing the link did not empty it.
        EXPECT_EQ(bridge->lastState()->seq, c.followed ? 1 : 40) << "the restarted tab is shown only when followed";
    }
}
