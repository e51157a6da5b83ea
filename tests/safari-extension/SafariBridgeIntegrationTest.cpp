// The extension's handler against the app's real bridge over 127.0.0.1: a
// fake Safari page's state reaches the bridge, the bridge's command reaches
// the page and its acknowledgement comes back, and a silent page is answered
// for by the extension. The handler's timers run on a manual clock.

#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/SafariHandlerCore.h"
#include "tests/support/FakeSafariExtensionHost.h"
#include "tests/support/FakeSafariExtensionMessenger.h"
#include "tests/support/FreePort.h"
#include "tests/support/LockedManualClock.h"
#include "tests/support/RealTimeWait.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <mutex>

using namespace larkspin;
using test::waitUntil;

namespace {

// The tab, the address and the video id are fixed, so successive states read as news of one tab
// playing one video. Callers vary the title, the playing flag, the position and the time stamp t,
// which they take from the handler's clock.
QVariantMap pageState(const QString& title, bool playing, double position, qint64 t)
{
    return {{"uuid", "tab-A"},        {"url", "https://www.youtube.com/watch?v=abcdefghijk"},
            {"videoId", "abcdefghijk"}, {"title", title},
            {"channel", "Channel"},     {"duration", 200.0},
            {"currentTime", position},  {"playing", playing},
            {"volume", 0.8},            {"playbackRate", 1.0},
            {"readyState", 4},          {"seq", 1},
            {"t", t}};
}

// Runs both ends in one process on two separate manual clocks. The tests advance clock, which
// drives the handler's timers, and leave appClock alone, so moving time for the extension does not
// move it for the bridge.
class SafariBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        YouTubeSafariExtensionBridge::Settings settings;
        settings.port = port;
        settings.safari = &messenger;
        settings.log = [this](const QString& line) { bridgeLines << line; };
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(appClock, hub, settings);
        bridge->start();
        // The handler is created once the port is open, so its first dial cannot be refused for
        // coming too early. A failed ASSERT in SetUp() also keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return bridge->isListening(); }));
        host.setWindows({{test::FakeSafariExtensionHost::Tab{{page}, nullptr}}});
        handler = std::make_unique<SafariExtensionHandler>(
            host, clock, SafariExtensionHandler::Settings{.port = port, .token = {}, .log = [this](const QString& line) {
                // Handler log lines may come from another thread while a test counts them, hence
                // the lock here and in logged().
                const std::lock_guard lock(linesMutex);
                lines << line;
            }});
    }
    // This reset is needed. linesMutex and lines are declared after handler, so they would be
    // destroyed before it, and a last log line from the handler would then lock a dead mutex.
    void TearDown() override { handler.reset(); }

    // Asks both ends, since one can see the connection before the other does. A test that went on
    // with one side ready could send into a link the other does not count yet.
    bool linkReady()
    {
        bool ready = false;
        handler->inspect([&](const SafariHandlerCore& core) { ready = core.isAppConnected(); });
        return ready && bridge->safariConnectionCount() == 1;
    }
    void say(const QString& name, const QVariantMap& data) { handler->messageReceived(name, page, data); }
    void connectPage()
    {
        say("LK_PAGE_HELLO", {{"uuid", "tab-A"}, {"url", "https://www.youtube.com/watch?v=abcdefghijk"}});
        ASSERT_TRUE(waitUntil([&] { return linkReady(); }));
    }
    int logged(const QString& text)
    {
        const std::lock_guard lock(linesMutex);
        return int(lines.filter(text).size());
    }

    // Chosen before either end exists, because the bridge listens on it and the handler is told to
    // dial it.
    quint16 port = test::freeLoopbackPort();
    ManualClock appClock;
    AppNotifications hub;
    test::FakeSafariExtensionMessenger messenger;
    QStringList bridgeLines;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    test::LockedManualClock clock;
    test::FakeSafariExtensionHost host;
    std::shared_ptr<test::FakeSafariPage> page = std::make_shared<test::FakeSafariPage>();
    std::unique_ptr<SafariExtensionHandler> handler;
    std::mutex linesMutex;
    QStringList lines;
};

TEST_F(SafariBridge, PageStateReachesTheBridgeAndACommandItsAckComesBack)
{
    // Stands in for the page's script: it answers each command with the same commandId, which ties
    // the ack to its command, and puts the new paused state inside the ack.
    page->onMessage = [this](const test::FakeSafariPage::Message& m) {
        if (m.name == "LK_COMMAND" && m.userInfo) {
            QVariantMap ack{{"commandId", m.userInfo->value("commandId")}, {"ok", true}, {"seq", 2}};
            QVariantMap state = pageState("Song one", false, 12, clock.nowMs());
            ack.insert("state", state);
            handler->messageReceived("LK_COMMAND_ACK", page, ack);
        }
    };
    connectPage();
    // The pages are told through Safari's own completions, after the link is up.
    EXPECT_TRUE(waitUntil([&] {
        const auto told = page->messagesNamed("LK_CONNECTED");
        // The last message is the one that counts, as the page may have been told of a link that
        // was down before this one came up.
        return !told.isEmpty() && told.last().userInfo->value("connected") == true;
    })) << "the page is told the link is up";

    say("LK_STATE", pageState("Song one", true, 10, clock.nowMs()));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState().has_value(); }));
    EXPECT_EQ(bridge->lastState()->title, "Song one");
    EXPECT_TRUE(bridge->lastState()->playing);
    EXPECT_EQ(bridge->lastState()->channel, "Channel");

    // The outer optional says whether the callback has run, the inner one holds what it was given.
    // A single optional could not tell "no answer yet" from "answered without an ack".
    std::optional<std::optional<YouTubeCommandAck>> answer;
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::pause, std::nullopt, std::chrono::seconds(5),
                                [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->ok);
    const auto commands = page->messagesNamed("LK_COMMAND");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].userInfo->value("command"), "pause");
    // The page announced itself as tab-A, and the command must name that tab so that another page
    // would know it is not meant.
    EXPECT_EQ(commands[0].userInfo->value("targetUuid"), "tab-A");
    // No further LK_STATE is sent after the first, so the paused state can only have come from the
    // one carried in the ack.
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState() && !bridge->lastState()->playing; }));
}

TEST_F(SafariBridge, SilentPageIsAnsweredTabUnresponsiveAfterNineSeconds)
{
    connectPage();
    say("LK_STATE", pageState("Song one", true, 10, clock.nowMs()));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState().has_value(); }));

    std::optional<std::optional<YouTubeCommandAck>> answer;
    // The caller waits up to 60 seconds, far beyond the extension's nine, so the answer seen here
    // is the extension's own and not the end of the caller's wait.
    bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::next, std::nullopt, std::chrono::seconds(60),
                                [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    ASSERT_TRUE(waitUntil([&] { return !page->messagesNamed("LK_COMMAND").isEmpty(); }));
    // The page has the command, but the handler may still be busy with the same step. inspect()
    // waits for it, so the nine seconds are counted from before the clock moves.
    handler->inspect([](const SafariHandlerCore&) {});
    clock.advance(std::chrono::milliseconds(8999));
    handler->inspect([](const SafariHandlerCore&) {});
    // A short real wait for something that must not come: at 8999 ms there is no answer, and the
    // next single millisecond makes it 9000.
    EXPECT_FALSE(waitUntil([&] { return answer.has_value(); }, 200));
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE((*answer)->ok);
    // The error text tells this refusal from one a page might send, and the log line confirms that
    // the handler made it up itself.
    EXPECT_EQ((*answer)->error, "tab-unresponsive");
    EXPECT_EQ(logged("sending synthetic NACK"), 1);
}

TEST_F(SafariBridge, BridgeMessagesThroughTheMessengerReachTheHandler)
{
    // With no Safari link the bridge asks the extension through Safari's
    // messaging; the test hands those messages to the handler as Safari would.
    bridge->requestState();
    ASSERT_TRUE(waitUntil([&] { return messenger.messageCount("LK_APP_CONNECT") > 0; }));
    // No page has spoken yet, so only the app's request makes the extension dial.
    for (const auto& message : messenger.messages) {
        handler->messageReceivedFromContainingApp(message.name, message.userInfo);
    }
    ASSERT_TRUE(waitUntil([&] { return linkReady(); }));
    say("LK_STATE", pageState("Song two", true, 3, clock.nowMs()));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState() && bridge->lastState()->title == "Song two"; }));
    // At least one, not exactly one, because the bridge may have asked more than once before the
    // link came up.
    EXPECT_GE(logged("app connect requested port=" + QString::number(port)), 1);
}

TEST_F(SafariBridge, AFrameTooLargeForTheAppIsDroppedAndTheLinkStays)
{
    connectPage();
    // Three million characters would not fit a frame, yet the state arrives, because the title is
    // cut to 512 before the frame is built.
    say("LK_STATE", pageState(QString(3'000'000, 'T'), true, 10, clock.nowMs()));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState().has_value(); }));
    EXPECT_EQ(bridge->lastState()->title.size(), 512) << "cut when converted, as the app cuts it";
    say("LK_ERROR", {{"message", QString(2'000'000, 'e')}});
    // Waiting for the first drop before the next message keeps the two apart, so the count of 2
    // below must come from the long reason.
    ASSERT_TRUE(waitUntil([&] { return logged("dropped frame") == 1; }));
    // The event reason is a text the app keeps whole, so it can still make
    // a state too large for one frame.
    QVariantMap longReason = pageState("Long reason", true, 10.5, clock.nowMs());
    longReason.insert("reason", QString(1'100'000, 'r'));
    say("LK_STATE", longReason);
    ASSERT_TRUE(waitUntil([&] { return logged("dropped frame") == 2; }));
    say("LK_STATE", pageState("After", false, 11, clock.nowMs()));
    // lastState() can be dereferenced here because the wait further up already saw a value. The
    // new title arriving shows that the link still carries frames after two drops.
    ASSERT_TRUE(waitUntil([&] { return bridge->lastState()->title == "After"; }));
    EXPECT_TRUE(linkReady());
}

// The extension's side runs here as a separate program, so the bridge is reached across a process
// boundary and not through objects shared with the test.
TEST(SafariDriverProcess, DialsTheBridgeRelaysItsSongAndObeysPause)
{
    const quint16 port = test::freeLoopbackPort();
    ManualClock appClock;
    AppNotifications hub;
    test::FakeSafariExtensionMessenger messenger;
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = port;
    settings.safari = &messenger;
    settings.log = [](const QString&) {};
    YouTubeSafariExtensionBridge bridge(appClock, hub, settings);
    bridge.start();
    // The driver dials as soon as it runs, so the bridge has to be listening before it is started.
    ASSERT_TRUE(waitUntil([&] { return bridge.isListening(); }));

    QProcess driver;
    driver.setProgram(QStringLiteral(LARKSPIN_SAFARI_DRIVER_PATH));
    driver.setArguments({"--port", QString::number(port), "--title", "Process Song", "--artist", "Process Artist",
                         "--duration", "180", "--position", "20"});
    driver.start();
    ASSERT_TRUE(driver.waitForStarted());
    // A wider time limit than usual, because it includes the start of the process and its first
    // dial.
    ASSERT_TRUE(waitUntil([&] { return bridge.lastState() && bridge.lastState()->title == "Process Song"; },
                          test::kPeerBudgetMs));
    EXPECT_EQ(bridge.lastState()->channel, "Process Artist");
    EXPECT_TRUE(bridge.lastState()->playing);

    std::optional<std::optional<YouTubeCommandAck>> answer;
    bridge.sendCommandAwaitAck(YouTubeBridgeCommandName::pause, std::nullopt, std::chrono::seconds(30),
                               [&](std::optional<YouTubeCommandAck> ack) { answer = ack; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, test::kPeerBudgetMs));
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->ok);
    ASSERT_TRUE(waitUntil([&] { return bridge.lastState() && !bridge.lastState()->playing; }));
    QByteArray printed;
    ASSERT_TRUE(waitUntil([&] {
        // Each read returns just the bytes that came since the last one. They are gathered because
        // the expected line may be split between two reads.
        printed += driver.readAllStandardOutput();
        return printed.contains("applied command=pause playing=0");
    }));
    driver.terminate();
    // Destroying a QProcess that is still running kills it with a warning, so the test first asks
    // it to end and waits.
    driver.waitForFinished();
}

} // namespace
