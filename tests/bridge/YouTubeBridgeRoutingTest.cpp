/*
 * Checks where a command ends up: on a Safari relay, on the Chrome relay, passed on through
 * Safari's extension messages, or nowhere. Tab reports feed the followed state and the target
 * uuid, and these together with the preferred browser decide the route and whether the frame names
 * a tab. Later tests cover what happens when no acknowledgement comes, and which tab is followed
 * when several report. Reports are stamped relative to the test clock, so advancing it is what
 * makes a tab or target old.
 */
#include "tests/bridge/BridgeTestRelay.h"

#include "core/AppNotifications.h"

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

const QString kCommand = QStringLiteral("COMMAND");
// Compared word for word with status().lastError, so a change to the bridge's wording has to be
// repeated here.
const QString kNotConnected = QStringLiteral("Extension not connected. Open a YouTube tab in Safari or Chrome.");

class Routing : public BridgeFixture {
protected:
    void readyBy(Relay& relay)
    {
        // The id answers no PING, and the bridge still notes the time. The wait compares with
        // now(), so it relies on the clock standing still until the PONG is handled.
        relay.pong(QStringLiteral("keepalive"));
        ASSERT_TRUE(waitUntil([&] { return bridge->diagnostics().lastPongAtMs == now(); }));
    }
};

YouTubeBridgeCommandParams youTubeAddress()
{
    YouTubeBridgeCommandParams p;
    p.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    return p;
}

} // namespace

TEST_F(Routing, CommandMeantForChromeIsNeitherSentToSafariNorRelayed)
{
    bridge->sendCommand(YouTubeBridgeCommandName::play);
    // With no tab reported yet, the age is the largest qint64 value, so it exceeds the limit
    // without a separate case for "no tab".
    EXPECT_TRUE(eventsContain(QStringLiteral("target stale cmd=play ageMs=9223372036854775807")));
    EXPECT_EQ(safari->messageCount("LK_APP_COMMAND"), 1) << "nothing connected: relayed through Safari";

    bridge->preferBrowser(YouTubeBrowser::chrome); // no Chrome connection
    auto& relay = safariRelay();
    // A Safari relay is up at this point, yet the command is held back. The message count stays at
    // the 1 left by play, and the status reads unconnected although a socket is open.
    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    EXPECT_EQ(relay.settledCount(kCommand), 0);
    EXPECT_EQ(safari->messageCount("LK_APP_COMMAND"), 1);
    EXPECT_EQ(bridge->status().lastError, kNotConnected);
    EXPECT_FALSE(bridge->status().connected);
    EXPECT_TRUE(eventsContain(QStringLiteral("not relayed to Safari (meant for Chrome)")));
}

TEST_F(Routing, TargetsFollowTheTabsBrowserAndGoStaleAfter22s)
{
    // A Chrome tab becomes the target; then Chrome goes away.
    auto& chrome = chromeRelay();
    report(chrome, tab(QStringLiteral("c1"), 1, true, now()));
    ASSERT_EQ(bridge->lastKnownActiveTargetUUID(), QStringLiteral("c1"));
    chrome.socket.abort();
    // The bridge learns of the abort through the event loop. Sending before that could still find
    // the Chrome connection in place.
    ASSERT_TRUE(waitUntil([&] { return !bridge->hasChromeConnection(); }));
    auto& first = safariRelay();
    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    ASSERT_TRUE(first.waitForFrames(kCommand, 1));
    EXPECT_FALSE(first.framesOfType(kCommand).last().contains("targetUUID")) << "a Chrome tab's uuid never goes to Safari";

    // A Safari tab the bridge has no record of any more: every Safari relay gets the target.
    report(first, tab(QStringLiteral("ghost"), 1, true, now()));
    ASSERT_EQ(bridge->lastKnownActiveTargetUUID(), QStringLiteral("ghost"));
    first.socket.abort();
    ASSERT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 0; }));
    clock.advance(61s); // nothing connected: nothing probed or culled
    // Neither of these relays has reported the ghost tab, so the bridge cannot tell which one
    // holds it. The target outlived the relay that reported it.
    auto& second = safariRelay();
    auto& third = safariRelay();
    bridge->sendCommand(YouTubeBridgeCommandName::openURL, youTubeAddress());
    for (Relay* r : {&second, &third}) {
        ASSERT_TRUE(r->waitForFrames(kCommand, 1));
        const auto frame = r->framesOfType(kCommand).last();
        EXPECT_EQ(frame.value("command").toString(), QStringLiteral("openURL"));
        EXPECT_EQ(frame.value("targetUUID").toString(), QStringLiteral("ghost")) << "openURL keeps its target";
    }
    // Any other command after 61 s of silence goes untargeted, to one relay.
    bridge->sendCommand(YouTubeBridgeCommandName::play);
    EXPECT_TRUE(eventsContain(QStringLiteral("target stale cmd=play ageMs=61000")));
    // openURL put one frame on each relay, so a single play makes three in all; four would mean it
    // had gone to both.
    ASSERT_TRUE(waitUntil([&] { return second.framesOfType(kCommand).size() + third.framesOfType(kCommand).size() == 3; }));
    EXPECT_EQ(second.settledCount(kCommand) + third.settledCount(kCommand), 3);
    for (Relay* r : {&second, &third}) {
        // Which relay receives play is left open, so the frame is found by its command name
        // instead of by relay.
        const auto frame = r->framesOfType(kCommand).last();
        if (frame.value("command").toString() == QStringLiteral("play")) {
            EXPECT_FALSE(frame.contains("targetUUID"));
        }
    }
}

TEST_F(Routing, UnacknowledgedCommandAt320msAsksForStateOrRelaysThroughSafari)
{
    struct Case {
        const char* name;
        // Called after makeBridge(), because the set-up acts on the bridge; it returns the relay
        // on which the command frame is then awaited.
        std::function<Relay&()> setUp;
        bool ackAtOnce;
        const char* event; // none: no fallback event at all
        int relayed;       // LK_APP_COMMAND messages
        int queries;       // QUERY_STATE frames on the relay
    };
    const Case cases[] = {
        {"acknowledged before 320 ms",
         [this]() -> Relay& {
             auto& t = *this;
             auto& r = t.safariRelay();
             t.readyBy(r);
             return r;
         },
         true, nullptr, 0, 0},
        {"healthy socket, state 2 s old",
         [this]() -> Relay& {
             auto& t = *this;
             auto& r = t.safariRelay();
             t.readyBy(r);
             t.report(r, tab(QStringLiteral("s1"), 1, false, t.now()));
             t.clock.advance(2s);
             return r;
         },
         false, " (socket-healthy)", 0, 1},
        {"connected, nothing heard for 5 s",
         [this]() -> Relay& {
             auto& t = *this;
             auto& r = t.safariRelay();
             t.readyBy(r);
             t.clock.advance(5s);
             return r;
         },
         false, "ack soft fallback cmd=", 0, 1},
        {"socket up but neither connected nor ready",
         [this]() -> Relay& {
             auto& t = *this;
             // The steps depend on their order. With Chrome preferred and absent, the pause finds
             // no route and leaves the status unconnected; switching back to Safari then lets the
             // awaited command be written to this socket. The result is both a frame and a message
             // through Safari.
             t.bridge->preferBrowser(YouTubeBrowser::chrome);
             auto& r = t.safariRelay();
             t.bridge->sendCommand(YouTubeBridgeCommandName::pause); // no road: marks the bridge unconnected
             t.bridge->preferBrowser(YouTubeBrowser::safari);
             return r;
         },
         false, "ack soft fallback cmd=", 1, 0},
        {"meant for Chrome",
         [this]() -> Relay& {
             // Silent for 5 s like the Safari row above, but the outcome differs: the event is
             // logged, with neither a QUERY_STATE frame nor a message through Safari.
             auto& t = *this;
             auto& r = t.chromeRelay();
             t.bridge->preferBrowser(YouTubeBrowser::chrome);
             t.clock.advance(5s);
             return r;
         },
         false, " (meant for Chrome)", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBridge();
        Relay& relay = c.setUp();
        // Baselines are read after the set-up, which may have caused traffic of its own; the
        // checks below look at the differences.
        const int relayed = safari->messageCount("LK_APP_COMMAND");
        const int queries = relay.settledCount(kQuery);
        const int commands = relay.settledCount(kCommand);
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // an acknowledgement.
        std::optional<std::optional<YouTubeCommandAck>> answer;
        bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::pause, std::nullopt, 2600ms,
                                    [&answer](std::optional<YouTubeCommandAck> a) { answer = a; });
        ASSERT_TRUE(relay.waitForFrames(kCommand, commands + 1));
        const QString id = relay.framesOfType(kCommand).last().value("id").toString();
        if (c.ackAtOnce) {
            relay.ack(id, true);
            // The answer has to be in before the clock moves, or the 320 ms check would still find
            // the command open.
            ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        }
        // 319 ms and then 1 ms pin the fallback to 320 ms, long before the 2600 ms time-out of the
        // call itself.
        clock.advance(319ms);
        EXPECT_EQ(relay.settledCount(kQuery), queries);
        clock.advance(1ms);
        EXPECT_EQ(relay.settledCount(kQuery) - queries, c.queries);
        EXPECT_EQ(relay.settledCount(kCommand), commands + 1) << "the frame is never written twice";
        EXPECT_EQ(safari->messageCount("LK_APP_COMMAND") - relayed, c.relayed);
        if (c.relayed) {
            // The copy sent through Safari carries the id of the frame already written, so both
            // routes name the same command.
            EXPECT_EQ(safari->messages.last().userInfo->value("commandId").toString(), id);
        }
        const QString fallback = QStringLiteral("ack soft fallback");
        if (c.event) {
            EXPECT_TRUE(bridge->recentEvents().last().contains(QString::fromLatin1(c.event)))
                << bridge->recentEvents().last().toStdString();
            EXPECT_TRUE(bridge->recentEvents().last().contains(id));
        } else {
            EXPECT_FALSE(eventsContain(fallback));
        }
    }
}

TEST_F(Routing, SafariFollowsThePlayingTabUntilItsReportsAge)
{
    auto& relay = safariRelay();
    report(relay, tab(QStringLiteral("A"), 1, true, now() - 5'000));
    report(relay, tab(QStringLiteral("B"), 1, false, now() - 1'000));
    ASSERT_TRUE(bridge->lastState());
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("A")) << "a paused tab's report does not displace a playing one";
    // Call the starting time T. A was stamped T - 5'000, so it is now 12'000 ms old and still
    // holds its place; one more millisecond ends that. B's later reports are stamped T + 7'000 -
    // 8'000 and T + 7'001 - 8'001, both T - 1'000 like its first, so B gains nothing but a higher
    // seq and A's age alone decides.
    clock.advance(7'000ms);
    report(relay, tab(QStringLiteral("B"), 2, false, now() - 8'000));
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("A")) << "A is exactly 12 s old";
    clock.advance(1ms);
    report(relay, tab(QStringLiteral("B"), 3, false, now() - 8'001));
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("B"));

    // Commands without a target go to the relay of the followed tab.
    bridge->clearTargetUUIDHint(QStringLiteral("test"));
    bridge->sendCommand(YouTubeBridgeCommandName::pause);
    ASSERT_TRUE(relay.waitForFrames(kCommand, 1));
}

TEST_F(Routing, ChromeTakesOverAtOnceFromAPausedSafariAndItsLinkIsAnnounced)
{
    int links = 0;
    int closed = 0;
    // Both handlers capture locals by reference, which is why the connections are cut before the
    // test body ends.
    const auto l = QObject::connect(&bridge->published(), &YouTubeBridgeState::chromeLinkChanged,
                                    [&links] { ++links; });
    const auto c = QObject::connect(&hub, &AppNotifications::chromeTabClosed,
                                    [&closed] { ++closed; });
    auto& safariSide = safariRelay();
    // Makes a paused Safari tab the followed one first; the immediate switch to Chrome below
    // depends on it being paused.
    report(safariSide, tab(QStringLiteral("s1"), 1, false, now()));
    auto& chrome = chromeRelay();
    EXPECT_EQ(links, 1) << "the slot was filled";

    report(chrome, tab(QStringLiteral("c1"), 1, false, now(), QStringLiteral("pause"), 7));
    EXPECT_EQ(links, 2) << "the first Chrome tab report";
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("s1")) << "a paused report of the other source is not followed";
    EXPECT_FALSE(bridge->activeCommandSource().has_value());

    report(chrome, tab(QStringLiteral("c1"), 2, true, now(), QStringLiteral("play"), 7));
    EXPECT_EQ(bridge->activeCommandSource(), QStringLiteral("chrome")) << "Safari was paused: no debounce";
    EXPECT_EQ(bridge->lastState()->uuid, QStringLiteral("c1"));
    EXPECT_EQ(links, 2);

    // A closed tab matches by tab id when both sides carry one.
    chrome.report(tab(QStringLiteral("c1"), 3, false, now(), QStringLiteral("tabClosed"), 8));
    // The followed tab has id 7. The report before this one has its uuid but id 8 and does not
    // match; this one has a foreign uuid but id 7 and empties the state. The target still being c1
    // fits with that, as the report carrying that uuid was not applied.
    chrome.report(tab(QStringLiteral("other"), 4, false, now(), QStringLiteral("tabClosed"), 7));
    ASSERT_TRUE(waitUntil([&] { return !bridge->lastState().has_value(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(bridge->playbackState().has_value());
    EXPECT_EQ(bridge->lastKnownActiveTargetUUID(), QStringLiteral("c1")) << "only the closed tab's own uuid clears it";
    QObject::disconnect(l);
    QObject::disconnect(c);
}
