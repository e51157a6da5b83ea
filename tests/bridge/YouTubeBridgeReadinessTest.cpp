/*
 * Steps a hand-driven clock while relays talk to the bridge over sockets, and checks how the
 * bridge decides that a browser tab can be reached. The tests go through a readiness probe, a call
 * that makes sure of a connection, and a search for an open YouTube tab with its cache and
 * back-off. Time limits are checked by advancing the clock to just before and then onto the limit.
 * Frames arrive independently of that clock, so a test has to wait for them before it counts
 * frames, reads an id or advances further.
 */
#include "tests/bridge/BridgeTestRelay.h"

#include <QCoro/QCoroTask>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

class Readiness : public BridgeFixture {
protected:
    // A Safari relay that has answered the probe the bridge sends after
    // admitting it, so the bridge counts it ready.
    Relay& readySafariRelay()
    {
        auto& relay = safariRelay();
        EXPECT_TRUE(relay.waitForFrames(kPing, 1));
        relay.pong(relay.framesOfType(kPing).last().value("id").toString());
        EXPECT_TRUE(waitUntil([&] { return bridge->status().ready; }));
        return relay;
    }
};

} // namespace

TEST_F(Readiness, ProbeWithoutConnectionNudgesOnceAndProbesARelayThatArrives)
{
    safari->messages.clear();
    clock.advance(1s); // clear of the start-up nudge's spacing
    // Cleared a second time because the advance itself may have made the bridge send something;
    // the counts below must belong to the probe alone.
    safari->messages.clear();
    auto probe = bridge->probeReady(1s);
    EXPECT_EQ(safari->messageCount("LK_APP_CONNECT"), 1);
    EXPECT_EQ(safari->messageCount("LK_APP_QUERY_STATE"), 1);
    // 550 ms and then 50 ms land exactly on 600 ms. The task resolves to false there, well before
    // the 1 s the caller allowed, so the wait for a connection has its own, shorter limit.
    clock.advance(550ms);
    EXPECT_FALSE(probe.isReady()) << "waits 0.6 s for a connection";
    EXPECT_EQ(safari->messageCount("LK_APP_CONNECT"), 1) << "the wait does not nudge again";
    clock.advance(50ms);
    ASSERT_TRUE(probe.isReady());
    EXPECT_FALSE(QCoro::waitFor(probe));

    // A relay admitted during the wait is probed at once with a PING.
    clock.advance(1s);
    // Must start before the relay exists; otherwise the probe would find a connection and the
    // waiting path would not be exercised.
    auto second = bridge->probeReady(1s);
    auto& relay = safariRelay(); // its own admission probe shares this one's spacing
    clock.advance(50ms);
    ASSERT_TRUE(relay.waitForFrames(kPing, 1));
    EXPECT_EQ(relay.settledCount(kPing), 1);
    relay.pong(relay.framesOfType(kPing).first().value("id").toString());
    ASSERT_TRUE(waitUntil([&] { return second.isReady(); }));
    EXPECT_TRUE(QCoro::waitFor(second));
}

TEST_F(Readiness, ProbeSpacingAndRecentPongDecideWhetherAPingGoesOut)
{
    auto& relay = safariRelay(); // admission probes it with a PING at once
    ASSERT_TRUE(relay.waitForFrames(kPing, 1));
    clock.advance(500ms);
    // The admission PING is 500 ms old and unanswered. The probe therefore resolves to false at
    // once, without using its 400 ms, and the PING count stays at 1.
    auto early = bridge->probeReady(400ms);
    ASSERT_TRUE(early.isReady());
    EXPECT_FALSE(QCoro::waitFor(early)) << "500 ms after a probe, not ready: the same answer";
    EXPECT_EQ(relay.settledCount(kPing), 1);

    relay.pong(relay.framesOfType(kPing).first().value("id").toString());
    ASSERT_TRUE(waitUntil([&] { return bridge->status().ready; }));
    const qint64 pongAt = now();
    struct Step {
        const char* name;
        qint64 at; // ms after the PONG
        bool pinged;
    };
    const Step steps[] = {
        {"pong 10 s ago: ready without a PING", 10'000, false},
        {"100 ms later: the previous answer", 10'100, false},
        {"pong 25 s ago: a PING", 25'000, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Offsets count from the PONG, so the difference to now() gives the step: 10'000 ms, then
        // 100 ms, then 14'900 ms.
        clock.advance(std::chrono::milliseconds(pongAt + s.at - now()));
        const int pings = relay.settledCount(kPing); // the upkeep loop may have probed meanwhile
        auto probe = bridge->probeReady(400ms);
        if (!s.pinged) {
            ASSERT_TRUE(probe.isReady());
            EXPECT_TRUE(QCoro::waitFor(probe));
            EXPECT_EQ(relay.settledCount(kPing), pings);
            continue;
        }
        ASSERT_TRUE(relay.waitForFrames(kPing, pings + 1));
        EXPECT_FALSE(probe.isReady());
        // 399 ms and then 1 ms pin the time-out to exactly the 400 ms passed in, counted from the
        // call.
        clock.advance(399ms);
        EXPECT_FALSE(probe.isReady());
        clock.advance(1ms);
        ASSERT_TRUE(probe.isReady());
        EXPECT_FALSE(QCoro::waitFor(probe)) << "no PONG in time";
    }

    // A PONG after the time-out still proves the tab alive.
    relay.pong(relay.framesOfType(kPing).last().value("id").toString());
    // The clock has stood still since the time-out, so the recorded PONG time can be compared with
    // now() for equality.
    ASSERT_TRUE(waitUntil([&] { return bridge->diagnostics().lastPongAtMs == now(); }));
    EXPECT_TRUE(bridge->status().ready);
}

TEST_F(Readiness, EnsureReadyTrustsAConnectedRelayAndOtherwiseTriesForAtLeast300ms)
{
    auto quick = bridge->ensureReady(100ms);
    clock.advance(299ms);
    EXPECT_FALSE(quick.isReady()) << "keeps trying for 0.3 s";
    // A step of 200 ms rather than 1 ms: the test fixes the lower bound and leaves the finish
    // anywhere from 299 ms to 499 ms.
    clock.advance(200ms);
    ASSERT_TRUE(quick.isReady());
    EXPECT_FALSE(QCoro::waitFor(quick));

    auto& relay = safariRelay(); // admitted: connected, not yet ready
    ASSERT_TRUE(relay.waitForFrames(kPing, 1));
    // Counted after the admission PING has arrived, so a further PING could not be mistaken for
    // it.
    const int pings = relay.settledCount(kPing);
    auto connected = bridge->ensureReady(1100ms);
    ASSERT_TRUE(connected.isReady());
    EXPECT_TRUE(QCoro::waitFor(connected));
    EXPECT_EQ(relay.settledCount(kPing), pings) << "no probe for a connected relay";
}

TEST_F(Readiness, TabPresenceUsesTheCacheAndScansOtherwise)
{
    safari->safariRunning = true;
    safari->pageURLs = QStringList{QStringLiteral("https://example.com/"),
                                   QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk")};
    struct Call {
        const char* name;
        Clock::Duration after;
        qint64 ttl;
        bool answer;
        int walks; // page walks so far
    };
    const Call calls[] = {
        {"lifetime 0 always scans", 0ms, 0, true, 1},
        {"and again", 0ms, 0, true, 2},
        {"within the cache", 400ms, 900, true, 2},
        {"cache lapsed", 500ms, 900, true, 3},
    };
    // walks is a running total, so an unchanged number means the cache answered. The scan of row
    // two is 400 ms old in row three, under the 900 ms lifetime; another 500 ms makes it exactly
    // 900 ms, which already counts as lapsed and costs a third walk.
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        clock.advance(c.after);
        auto task = bridge->hasAnyYouTubeTabOpen(c.ttl);
        ASSERT_TRUE(task.isReady());
        EXPECT_EQ(QCoro::waitFor(task), c.answer);
        EXPECT_EQ(safari->pageWalks, c.walks);
    }
    safari->pageURLs = QStringList{QStringLiteral("https://example.com/")};
    // Longer than the 900 ms lifetime, so the earlier positive answer cannot hide the changed tab
    // list.
    clock.advance(1s);
    auto none = bridge->hasAnyYouTubeTabOpen(900);
    ASSERT_TRUE(none.isReady());
    EXPECT_FALSE(QCoro::waitFor(none));
}

TEST_F(Readiness, TimedOutScanBacksOffWithoutATabAndWakesARecentOne)
{
    safari->safariRunning = true;
    safari->pageURLs.reset(); // the walk never finishes
    auto first = bridge->hasAnyYouTubeTabOpen(900);
    clock.advance(1499ms);
    EXPECT_FALSE(first.isReady());
    clock.advance(1ms + 900ms); // scan limit, then the state request's wait
    ASSERT_TRUE(first.isReady());
    EXPECT_FALSE(QCoro::waitFor(first));
    EXPECT_EQ(safari->pageWalks, 1);

    clock.advance(5s);
    // Five seconds is far past the 900 ms lifetime, yet the answer comes at once and without a
    // walk: the back-off outlasts the cache.
    auto backedOff = bridge->hasAnyYouTubeTabOpen(900);
    ASSERT_TRUE(backedOff.isReady());
    EXPECT_FALSE(QCoro::waitFor(backedOff));
    EXPECT_EQ(safari->pageWalks, 1) << "15 s back-off after a negative timed-out scan";
    auto uncached = bridge->hasAnyYouTubeTabOpen(0);
    EXPECT_FALSE(uncached.isReady()) << "a lifetime of 0 ignores the back-off";
    EXPECT_EQ(safari->pageWalks, 2);
    clock.advance(2400ms);
    ASSERT_TRUE(uncached.isReady());

    // A tab that reported 30 s before: open, and a wake revives it.
    auto& relay = safariRelay();
    report(relay, tab(QStringLiteral("s1"), 1, false, now()));
    clock.advance(30s);
    relay.socket.abort(); // no state answer comes back
    ASSERT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 0; }));
    // Taken once the relay is gone, so the one script added afterwards is the wake. The walk still
    // cannot finish; the positive answer rests on the report made 30 s earlier.
    const int scripts = static_cast<int>(safari->scripts.size());
    auto recent = bridge->hasAnyYouTubeTabOpen(0);
    clock.advance(2400ms);
    ASSERT_TRUE(recent.isReady());
    EXPECT_TRUE(QCoro::waitFor(recent));
    ASSERT_EQ(safari->scripts.size(), scripts + 1);
    EXPECT_TRUE(safari->scripts.last().text.contains(QStringLiteral("set URL of foundTab to")));
}

TEST_F(Readiness, ChromeActiveAnswersFromItsStateWithoutScanningSafari)
{
    auto& chrome = chromeRelay();
    report(chrome, tab(QStringLiteral("c1"), 1, true, now()));
    ASSERT_EQ(bridge->activeCommandSource(), QStringLiteral("chrome"));
    ASSERT_TRUE(bridge->isChromeActive());
    clock.advance(30s);
    auto fresh = bridge->hasAnyYouTubeTabOpen(900);
    ASSERT_TRUE(fresh.isReady());
    EXPECT_TRUE(QCoro::waitFor(fresh));
    // Makes the report 31'001 ms old, where 30'000 ms still counted as open. The step also exceeds
    // the 900 ms lifetime, so the first answer could not be reused.
    clock.advance(1001ms);
    auto stale = bridge->hasAnyYouTubeTabOpen(900);
    ASSERT_TRUE(stale.isReady());
    EXPECT_FALSE(QCoro::waitFor(stale));
    EXPECT_EQ(safari->pageWalks, 0);
}
