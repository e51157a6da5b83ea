// The Safari setup guide's player on the manual clock: the picture at each
// moment of the loop, the wrap, the still frame under reduce motion, and
// that it wakes only when the picture changes.
#include "tests/support/ManualClockFixture.h"
#include "ui/onboarding/SafariGuide.h"

#include <memory>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;
using S = SafariGuide::DemoStep;

class SafariGuideRun : public ManualClockTest {
protected:
    void SetUp() override
    {
        guide = std::make_unique<SafariGuide>(clock);
        QObject::connect(guide.get(), &SafariGuide::changed, [this] { ++changes; });
    }

    // Moves to `at` ms after the start of the loop.
    void moveTo(int at)
    {
        clock.advance(std::chrono::milliseconds(at) - elapsed);
        elapsed = std::chrono::milliseconds(at);
    }

    std::unique_ptr<SafariGuide> guide;
    std::chrono::milliseconds elapsed{0};
    int changes = 0;
};

TEST_F(SafariGuideRun, ActsOutEachStepAtItsTimeAndStartsEveryCycleUnticked)
{
    guide->start(false);
    struct Moment {
        int at;
        S step;
        bool pulse;
        bool ticked;
    };
    // Moments just before and at each change, over two cycles.
    const Moment moments[] = {
        {0, S::enableExtension, false, false},    {819, S::enableExtension, false, false},
        {820, S::enableExtension, true, false},   {979, S::enableExtension, true, false},
        {980, S::enableExtension, true, true},    {1000, S::enableExtension, false, true},
        {1509, S::enableExtension, false, true},  {1510, S::openYouTube, false, true},
        {2410, S::openExtensionPrompt, false, true}, {3290, S::openExtensionPrompt, true, true},
        {3470, S::openExtensionPrompt, false, true}, {3760, S::allowYouTube, false, true},
        {4740, S::allowYouTube, true, true},      {5610, S::connected, false, true},
        {7259, S::connected, false, true},        {7260, S::enableExtension, false, false},
        {7260 + 820, S::enableExtension, true, false}, {7260 + 980, S::enableExtension, true, true},
        {7260 + 5610, S::connected, false, true},
    };
    for (const Moment& m : moments) {
        moveTo(m.at);
        EXPECT_EQ(guide->activeStep(), m.step) << m.at;
        EXPECT_EQ(guide->clickPulse(), m.pulse) << m.at;
        EXPECT_EQ(guide->extensionTicked(), m.ticked) << m.at;
    }
    EXPECT_TRUE(guide->running());
    EXPECT_EQ(guide->screenName(), QStringLiteral("connected"));
    EXPECT_EQ(guide->caption(), QStringLiteral("Connected. Larkspin now controls YouTube"));
}

TEST_F(SafariGuideRun, WakesOnlyWhenThePictureChanges)
{
    guide->start(false);
    changes = 0;
    // At most the next moment of the script and the end of a click's pulse
    // wait at any time.
    for (int at = 10; at <= 7260; at += 10) {
        moveTo(at);
        EXPECT_LE(clock.pendingTimers(), 2u) << at;
    }
    // The nine moments of the cycle, the three pulse ends and the wrap.
    EXPECT_EQ(changes, 9 - 1 + 3 + 1);
}

TEST_F(SafariGuideRun, ReduceMotionStandsStillOnTheConnectedFrameAndTurningItOffStartsAfresh)
{
    guide->start(true);
    EXPECT_EQ(guide->activeStep(), S::connected);
    EXPECT_TRUE(guide->extensionTicked());
    EXPECT_FALSE(guide->running());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    moveTo(20000);
    EXPECT_EQ(guide->activeStep(), S::connected);

    // Switched off: the loop begins at its first step, unticked.
    guide->start(false);
    EXPECT_EQ(guide->activeStep(), S::enableExtension);
    EXPECT_FALSE(guide->extensionTicked());
    moveTo(20000 + 1510);
    EXPECT_EQ(guide->activeStep(), S::openYouTube);

    // Switched on mid-cycle: the still frame at once, and no loop left.
    guide->start(true);
    EXPECT_EQ(guide->activeStep(), S::connected);
    moveTo(20000 + 7260 * 2);
    EXPECT_EQ(guide->activeStep(), S::connected);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(SafariGuideRun, AGuideShownAgainStartsFromTheFirstStepAndOneDestroyedMidStepLeavesNothingBehind)
{
    guide->start(false);
    moveTo(4000);
    ASSERT_EQ(guide->activeStep(), S::allowYouTube);
    guide->stop();
    EXPECT_FALSE(guide->running());
    moveTo(9000);
    EXPECT_EQ(guide->activeStep(), S::allowYouTube) << "a stopped guide stands still";

    guide->start(false);
    EXPECT_EQ(guide->activeStep(), S::enableExtension);
    EXPECT_FALSE(guide->extensionTicked());

    // Closed during a click's pulse: both timers go with it.
    moveTo(9000 + 830);
    ASSERT_TRUE(guide->clickPulse());
    guide.reset();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    moveTo(30000);
}

TEST(SafariGuideLabels, TheExtensionIconFallsBackAndTheVersionReadsUnknownWithoutOne)
{
    // The test executable carries no application icon and no version.
    EXPECT_EQ(SafariGuide::appIcon(), QString());
    EXPECT_EQ(SafariGuide::versionLabel(), QStringLiteral("Unknown from Larkspin"));
    ManualClock clock;
    SafariGuide guide(clock);
    EXPECT_EQ(guide.fallbackPointer(3), QPointF(0.515, 0.695));
    EXPECT_EQ(guide.fallbackPointer(7), QPointF(0.5, 0.5));
}

} // namespace
} // namespace larkspin::test
