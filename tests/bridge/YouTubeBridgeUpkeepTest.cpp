#include "tests/bridge/BridgeTestRelay.h"

#include <QCoro/QCoroTask>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

class Upkeep : public BridgeFixture {
protected:
    // Moves to `at` ms after `origin`, letting every upkeep pass on the way run.
    void advanceTo(qint64 origin, qint64 at) { clock.advance(std::chrono::milliseconds(origin + at - now())); }
};

} // namespace

TEST_F(Upkeep, AFreshTabStateMarksTheBridgeReadyAndAStaleOneNudgesSafari)
{
    struct Case {
        const char* name;
        qint64 ageAtPass; // of the followed state when the 4 s pass runs
        bool fresh;
    };
    const Case cases[] = {
        {"9.9 s old", 9'900, true},
        {"exactly 10 s old", 10'000, true},
        {"10.1 s old", 10'100, false},
        {"stamped 1 s in the future", -1'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBridge(); // its first pass runs now, the next one 4 s later
        const qint64 start = now();
        safari->messageResult = SafariServicesError{QStringLiteral("unavailable"), 0, QStringLiteral("no Safari")};
        auto& relay = safariRelay();
        report(relay, tab(QStringLiteral("s1"), 1, false, start + 4'000 - c.ageAtPass));
        relay.socket.abort(); // no connection at the pass
        ASSERT_TRUE(waitUntil([&] { return bridge->safariConnectionCount() == 0; }));
        ASSERT_FALSE(bridge->status().ready);
        const int nudges = safari->messageCount("LK_APP_CONNECT");
        const int queries = safari->messageCount("LK_APP_QUERY_STATE");

        advanceTo(start, 4'000);
        EXPECT_EQ(bridge->status().ready, c.fresh);
        EXPECT_EQ(bridge->status().connected, c.fresh);
        EXPECT_EQ(safari->messageCount("LK_APP_CONNECT") - nudges, c.fresh ? 0 : 1);
        // The fallback query; the state request's own fallback query right
        // after it falls within the 500 ms spacing.
        EXPECT_EQ(safari->messageCount("LK_APP_QUERY_STATE") - queries, c.fresh ? 0 : 1);
    }
}

TEST_F(Upkeep, SilentRelayIsProbedAndCulledAfterThreeFailedPassesInARow)
{
    safari->safariRunning = true;
    const qint64 start = now();
    auto& relay = safariRelay();
    ASSERT_TRUE(relay.waitForFrames(kPing, 1));
    relay.pong(relay.framesOfType(kPing).first().value("id").toString());
    ASSERT_TRUE(waitUntil([&] { return bridge->status().ready; }));

    // Passes probe once the answer is over 20 s old; the probe itself sends
    // a PING only once that answer is 25 s old.
    advanceTo(start, 24'000);
    EXPECT_EQ(relay.settledCount(kPing), 1);
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 0);
    advanceTo(start, 28'000);
    EXPECT_EQ(relay.settledCount(kPing), 2);
    advanceTo(start, 28'400); // the 0.4 s probe runs out
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 1);
    advanceTo(start, 32'800);
    EXPECT_EQ(relay.settledCount(kPing), 3);
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 2);

    // The third probe is answered: the count starts again.
    advanceTo(start, 36'800);
    ASSERT_TRUE(relay.waitForFrames(kPing, 4));
    relay.pong(relay.framesOfType(kPing).last().value("id").toString());
    ASSERT_TRUE(waitUntil([&] { return bridge->consecutiveMaintenanceProbeFailures() == 0; }));
    EXPECT_EQ(bridge->safariConnectionCount(), 1);

    // Three silent passes in a row: culled, the extension asked to dial in, the tab woken.
    const int nudges = safari->messageCount("LK_APP_CONNECT");
    advanceTo(start, 73'999);
    EXPECT_EQ(bridge->safariConnectionCount(), 1);
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 2);
    advanceTo(start, 74'000);
    EXPECT_EQ(bridge->safariConnectionCount(), 0);
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 0);
    EXPECT_GT(safari->messageCount("LK_APP_CONNECT"), nudges);
    EXPECT_EQ(safari->scripts.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return relay.socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(Upkeep, ChromeConnectionIsNotProbedWhileSafariIsTheBrowser)
{
    auto& chrome = chromeRelay();
    ASSERT_TRUE(chrome.waitForFrames(kPing, 1)); // the admission probe
    ASSERT_FALSE(bridge->isChromeActive());
    const int queries = safari->messageCount("LK_APP_QUERY_STATE");
    clock.advance(30s);
    EXPECT_EQ(chrome.settledCount(kPing), 1);
    EXPECT_EQ(bridge->consecutiveMaintenanceProbeFailures(), 0);
    EXPECT_TRUE(bridge->hasChromeConnection());
    EXPECT_GE(safari->messageCount("LK_APP_QUERY_STATE") - queries, 7) << "every pass nudges the Safari side";
}

TEST_F(Upkeep, WithoutSafariAnIdleBridgeHoldsNoTimerUntilARelayDialsIn)
{
    safariOnSystem = false;
    makeBridge(); // its first pass runs now and finds no relay
    const qint64 start = now();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no upkeep pass while nothing can change";

    // Nobody can answer: the probe and the tab check say so at once.
    auto probe = bridge->probeReady(600ms);
    ASSERT_TRUE(probe.isReady());
    EXPECT_FALSE(QCoro::waitFor(probe));
    auto open = bridge->hasAnyYouTubeTabOpen(2500);
    ASSERT_TRUE(open.isReady());
    EXPECT_FALSE(QCoro::waitFor(open));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // A relay that dials in is probed on admission, and the passes go on at
    // the 4 s beat they would have kept.
    advanceTo(start, 1'500);
    auto& relay = safariRelay();
    ASSERT_TRUE(relay.waitForFrames(kPing, 1));
    advanceTo(start, 3'999);
    EXPECT_EQ(relay.settledCount(kPing), 1);
    advanceTo(start, 4'000);
    EXPECT_TRUE(relay.waitForFrames(kPing, 2)) << "the pass probes the relay that has not answered";
}
