/*
 * Drives a real marquee controller through its setters and reads back the motion, distances and
 * times it settles on, without drawing anything. Every fixture test starts from a line that
 * already loops, changes the configuration, width or visibility, and checks whether the scroll was
 * restarted. The restart matters because new timing values are taken up only then. The font
 * mapping is tested on its own at the end.
 */
#include "ui/chrome/MarqueeController.h"
#include "ui/chrome/MarqueeFont.h"

#include <gtest/gtest.h>


using namespace larkspin;

namespace {

// A visible 200-point line holding text that overflows it.
class MarqueeControllerTest : public ::testing::Test {
protected:
    // Size and visibility are set before the configuration is applied, so every test begins with a
    // line that has room, is on screen and overflows.
    void SetUp() override
    {
        config.text = QStringLiteral("A title that is far too long for a two hundred point line");
        config.font = MarqueeFont(13, QStringLiteral("semibold"), QStringLiteral("default")).font();
        config.color = Qt::white;
        config.edgeFade = 12;
        controller.setWidth(200);
        controller.setHeight(20);
        controller.setWindowVisible(true);
        controller.apply(config);
    }

    // Restarts seen since the fixture was set up.
    int restartCount()
    {
        // The signal is connected on the first call, so restarts before that are not counted. A
        // test has to call this once before the change it wants to measure.
        if (!counting) {
            counting = true;
            QObject::connect(&controller, &MarqueeController::restarted, &controller, [this] { ++restarts; });
        }
        return restarts;
    }

    MarqueeConfiguration config;
    MarqueeController controller;
    bool counting = false;
    int restarts = 0;
};

} // namespace

TEST_F(MarqueeControllerTest, OverflowingTextLoopsAfterTheStartDelay)
{
    // One point of overflow is still treated as fitting, hence 201 for a width of 200.
    ASSERT_GT(controller.textWidth(), 201);
    // Measured with an empty string: the line height depends on the font, not on the text.
    EXPECT_EQ(controller.lineHeight(), measureMarqueeText(QString(), config.font).lineHeight);
    EXPECT_EQ(controller.motion(), MarqueeController::Loop);
    // One pass covers the text and the gap behind it, which is 180 at this width. At 30 points a
    // second that distance also gives the cycle.
    EXPECT_DOUBLE_EQ(controller.distance(), controller.textWidth() + 180);
    EXPECT_EQ(controller.delayMs(), 550);
    EXPECT_EQ(controller.cycleMs(), qRound(controller.distance() / 30 * 1000));
    EXPECT_TRUE(controller.trailingVisible());
    EXPECT_EQ(controller.fadeKind(), MarqueeController::BothEdges);
}

TEST_F(MarqueeControllerTest, RepeatedAndTimingOnlyChangesLeaveTheRunningScrollAlone)
{
    restartCount();
    const int cycle = controller.cycleMs();
    for (int i = 0; i < 100; ++i)
        controller.apply(config);
    EXPECT_EQ(restartCount(), 0);

    config.speed = 60;
    controller.apply(config);
    EXPECT_EQ(restartCount(), 0) << "a new speed waits for the next restart";
    EXPECT_EQ(controller.cycleMs(), cycle);

    // Half a point is below the 0.75 a width change must exceed to restart. The step to 201.5
    // exceeds it, and that restart is what picks up the speed of 60 applied earlier.
    controller.setWidth(200.5);
    EXPECT_EQ(restartCount(), 0) << "sub-point jitter";
    controller.setWidth(201.5);
    EXPECT_EQ(restartCount(), 1);
    EXPECT_EQ(controller.cycleMs(), qRound(controller.distance() / 60 * 1000)) << "the new speed took effect";
}

TEST_F(MarqueeControllerTest, TextFontAndAnimatedChangesRestart)
{
    restartCount();
    // Colour changes no measurement or timing, so the text is recoloured while it keeps scrolling.
    config.color = Qt::red;
    controller.apply(config);
    EXPECT_EQ(restartCount(), 0);

    config.animated = false;
    controller.apply(config);
    EXPECT_EQ(restartCount(), 1);
    EXPECT_EQ(controller.motion(), MarqueeController::None);
    EXPECT_FALSE(controller.trailingVisible());

    // Two changes that would each restart go in with one apply, and the count rises by one only.
    config.animated = true;
    config.text = QStringLiteral("Short");
    controller.apply(config);
    EXPECT_EQ(restartCount(), 2);
    EXPECT_EQ(controller.motion(), MarqueeController::None) << "fits";
    EXPECT_EQ(controller.fadeKind(), MarqueeController::NoFade);
}

TEST_F(MarqueeControllerTest, ReduceMotionAndAHiddenWindowStopTheScrollUntilRestored)
{
    // Reduce motion and visibility are conditions apart from the configuration: lifting either
    // brings the loop back without another apply.
    controller.setReduceMotion(true);
    EXPECT_EQ(controller.motion(), MarqueeController::None);
    EXPECT_FALSE(controller.scrolling());
    controller.setReduceMotion(false);
    EXPECT_EQ(controller.motion(), MarqueeController::Loop);

    controller.setWindowVisible(false);
    EXPECT_EQ(controller.motion(), MarqueeController::None);
    controller.setWindowVisible(true);
    EXPECT_EQ(controller.motion(), MarqueeController::Loop);
}

TEST_F(MarqueeControllerTest, BounceTimingComesFromTheOverflow)
{
    // Neither setting restarts a running scroll by itself. The width change has to come after the
    // apply so that its restart takes them up.
    config.bounces = true;
    config.startDelay = 0.3;
    controller.apply(config);
    controller.setWidth(controller.textWidth() - 10); // restarts: a 10-point overflow
    EXPECT_EQ(controller.motion(), MarqueeController::Bounce);
    EXPECT_DOUBLE_EQ(controller.distance(), 10);
    // 10 points at 30 a second would take a third of a second, which is raised to 1000 ms. The
    // hold is the longer of start delay and end hold, so 0.3 s gives way to 1200 ms.
    EXPECT_EQ(controller.travelMs(), 1000);
    EXPECT_EQ(controller.holdMs(), 1200);
    EXPECT_EQ(controller.endHoldMs(), 1200);
    EXPECT_FALSE(controller.trailingVisible());
}

// Names that are not known fall back instead of failing: the weight to normal, the design to the
// default family.
TEST(MarqueeFont, DesignsAndWeightsMapToFonts)
{
    const QFont rounded = MarqueeFont(12, QStringLiteral("semibold"), QStringLiteral("rounded")).font();
    EXPECT_EQ(rounded.pixelSize(), 12);
    EXPECT_EQ(rounded.weight(), QFont::DemiBold);
    const QFont plain = MarqueeFont(12, QStringLiteral("nonsense"), QStringLiteral("unknown")).font();
    EXPECT_EQ(plain.weight(), QFont::Normal);
    EXPECT_EQ(plain.family(), MarqueeFont(12, QStringLiteral("regular"), QStringLiteral("default")).font().family());
    EXPECT_EQ(MarqueeFont(12, QStringLiteral("black"), QStringLiteral("monospaced")).font().styleHint(), QFont::Monospace);
    EXPECT_EQ(MarqueeFont::qtWeight(QStringLiteral("semibold")), QFont::DemiBold);
    EXPECT_EQ(MarqueeFont::qtWeight(QStringLiteral("ultraLight")), QFont::ExtraLight);
    EXPECT_EQ(MarqueeFont::qtWeight(QStringLiteral("nonsense")), QFont::Normal);
}
