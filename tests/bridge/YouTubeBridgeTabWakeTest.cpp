/*
 * Steps a test clock and counts the scripts a fake Safari receives, to pin down when the bridge
 * reloads a YouTube tab and with which address. Script wakes and autoplay credit records share one
 * cooldown, so a credit record, which runs no script itself, shows up as an automatic wake that is
 * held back. User-initiated wakes pass that cooldown but still need Safari to be running and to be
 * the chosen browser. Times within a test are cumulative, so changing one advance moves every
 * later step.
 */
#include "tests/bridge/BridgeTestRelay.h"

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// Appears in the script when no intended address is fresh, which lets the tests tell the two kinds
// of reload apart.
const QString kReloadsOwnAddress = QStringLiteral("set URL of foundTab to u");

class TabWake : public BridgeFixture {
protected:
    int scripts() const { return static_cast<int>(safari->scripts.size()); }
};

} // namespace

// Counted from the first script, wakes come at 0, 3, 6, 13.999 and 14 s. The user's wake at 6 s
// moves the end of the 8 s cooldown from 8 to 14 s, which is why the one at 13.999 s is still
// refused.
TEST_F(TabWake, AutomaticWakesKeepTheCooldownAndTheUserBypassesIt)
{
    // A wake refused for want of Safari must not start the cooldown, or the next one, at the same
    // clock time, would be refused too.
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 0) << "Safari is not running";

    safari->safariRunning = true;
    bridge->wakeYouTubeTab(false);
    ASSERT_EQ(scripts(), 1);
    EXPECT_TRUE(safari->scripts[0].text.contains(kReloadsOwnAddress));
    EXPECT_EQ(safari->scripts[0].bound, 10s);

    clock.advance(3s);
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 1) << "second automatic wake within 8 s";
    clock.advance(3s);
    bridge->wakeYouTubeTab(true);
    EXPECT_EQ(scripts(), 2) << "user-initiated wake ignores the cooldown";
    clock.advance(7999ms);
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 2) << "the user's wake restarted the cooldown";
    clock.advance(1ms);
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 3);

    // While Chrome is the chosen browser, Safari is left alone.
    bridge->setBrowserCallbacks([] { return YouTubeBrowser::chrome; },
                                [] { return YouTubeBrowserPreference::automatic; });
    // Past the cooldown and user-initiated, so only the choice of Chrome can stop this wake.
    clock.advance(9s);
    bridge->wakeYouTubeTab(true);
    EXPECT_EQ(scripts(), 3);
}

TEST_F(TabWake, WakeReloadsTheIntendedVideoWhileItIsFresh)
{
    safari->safariRunning = true;
    bridge->noteIntendedVideoURL(QStringLiteral("  https://www.youtube.com/watch?v=a\"b\\c  "));
    bridge->noteIntendedVideoURL(QStringLiteral("   \n")); // keeps the address and its time
    // The blanks around the address are trimmed, and its quote and backslash are each escaped.
    // Unescaped, the quote would end the string inside the script early.
    const QString escaped = QStringLiteral(R"(set URL of foundTab to "https://www.youtube.com/watch?v=a\"b\\c")");

    struct Case {
        const char* name;
        Clock::Duration age;
        bool intended;
    };
    // The steps add up to 9 min, 9 min 59.999 s, 10 min and 11 min, so the address lapses at
    // exactly ten minutes.
    const Case cases[] = {
        {"nine minutes", 9min, true},
        {"one ms before ten minutes", 10min - 9min - 1ms, true},
        {"ten minutes", 1ms, false},
        {"eleven minutes", 1min, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(c.age); // cumulative, and always past the wake cooldown
        EXPECT_EQ(bridge->freshIntendedVideoURL().has_value(), c.intended);
        // User-initiated, so the 1 ms step also gets its script.
        bridge->wakeYouTubeTab(true);
        ASSERT_FALSE(safari->scripts.isEmpty());
        const QString& script = safari->scripts.last().text;
        EXPECT_EQ(script.contains(escaped), c.intended);
        EXPECT_EQ(script.contains(kReloadsOwnAddress), !c.intended);
    }
}

TEST_F(TabWake, AutoplayCreditNeedsAnArmedGestureAndHoldsTheWakeCooldown)
{
    safari->safariRunning = true;
    // Not armed: nothing is recorded, so an automatic wake still runs.
    bridge->wakeYouTubeTabRestoringAutoplayCredit();
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 1);

    clock.advance(10s);
    bridge->armCreditWake(QStringLiteral("user-play"));
    clock.advance(1s);
    bridge->wakeYouTubeTabRestoringAutoplayCredit(); // recorded; no script, no fronting
    EXPECT_EQ(scripts(), 1);
    EXPECT_EQ(safari->openCount, 0);
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 1) << "the credit record starts the wake cooldown";

    clock.advance(5s);
    // Recording again here, 5 s after the first record, would put the wake below only 3.5 s into a
    // new cooldown and it would not run.
    bridge->wakeYouTubeTabRestoringAutoplayCredit(); // credit cooldown: not recorded again
    clock.advance(3500ms);
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 2) << "8.5 s after the one credit record the wake runs";

    // 50 s after arming the credit has lapsed.
    clock.advance(41s);
    // A record made here would hold back the wake on the next line, so the third script proves
    // that none was made.
    bridge->wakeYouTubeTabRestoringAutoplayCredit();
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 3);
}

// The failed acknowledgement alone leads into the credit path; the test never calls it directly.
// With Safari running and no earlier wake, the missing script can only come from the cooldown that
// the record started.
TEST_F(TabWake, AcknowledgedAutoplayBlockUsesTheArmedCredit)
{
    safari->safariRunning = true;
    auto& relay = safariRelay();
    bridge->armCreditWake(QStringLiteral("user-toggle"));
    relay.ack(QStringLiteral("C1"), false, QStringLiteral("play failed: autoplay-blocked by the page"));
    ASSERT_TRUE(waitUntil([&] { return bridge->lastCommandAck().has_value(); }));
    EXPECT_EQ(bridge->status().lastError, QStringLiteral("play failed: autoplay-blocked by the page"));
    bridge->wakeYouTubeTab(false);
    EXPECT_EQ(scripts(), 0) << "the credit path recorded a wake just now";
}

TEST_F(TabWake, ShowTabGoesToSafariOnlyWhenItRuns)
{
    bridge->showYouTubeTabForPerson();
    EXPECT_EQ(safari->openCount, 0);
    safari->safariRunning = true;
    bridge->showYouTubeTabForPerson();
    EXPECT_EQ(safari->openCount, 1);
    EXPECT_EQ(scripts(), 0) << "showing a tab never reloads it";
}
