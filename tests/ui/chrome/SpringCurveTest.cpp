/*
 * Checks spring motion at two levels: the plain functions that give position, velocity and settle
 * time for a response and a damping, and the Motion object that turns such pairs into durations
 * and easing curves. Settle time is the shared scale: positions are sampled at fractions or
 * multiples of it, and an easing's progress from 0 to 1 is held against that same span. The Motion
 * tests mostly compare with SpringCurve's own answers, so they cover the choice of springs and the
 * switch to short eases, while the tests before them cover the curve itself.
 */
#include "ui/chrome/Motion.h"
#include "ui/chrome/SpringCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspin {
namespace {

struct Spring {
    double response;
    double damping;
};

// The highest point, including any overshoot too small to outlast the settle time.
double peak(Spring s)
{
    const double total = SpringCurve::settleTime(s.response, s.damping);
    double highest = 0.0;
    // The scan runs to three settle times because a heavily damped spring can enter the settle
    // band from below and reach its highest point only after that.
    for (int i = 0; i <= 4000; ++i)
        highest = std::max(highest, SpringCurve::position(3.0 * total * i / 4000.0, s.response, s.damping));
    return highest;
}

TEST(SpringCurve, UnderdampedSpringsOvershootAndSettleOnTarget)
{
    for (const Spring s : {Spring{0.26, 0.8}, Spring{0.36, 0.72}, Spring{0.26, 0.92}, Spring{0.44, 0.86}, Spring{1.0, 0.3}}) {
        SCOPED_TRACE(testing::Message() << s.response << "/" << s.damping);
        EXPECT_GT(peak(s), 1.0);
        const double total = SpringCurve::settleTime(s.response, s.damping);
        // Once settled it stays settled.
        for (int i = 0; i <= 300; ++i) {
            const double t = total * (1.0 + 2.0 * i / 300.0);
            EXPECT_LT(std::abs(SpringCurve::position(t, s.response, s.damping) - 1.0), SpringCurve::settleThreshold);
        }
        // ...and was still outside just before the reported time.
        double latest = 0.0;
        // Looks at the last tenth of the settle time and keeps the largest distance, since a
        // single sample could fall where the oscillation crosses the target. A settle time
        // reported far too late fails here.
        for (int i = 0; i < 1000; ++i)
            latest = std::max(latest, std::abs(SpringCurve::position(total * (0.9 + 0.1 * i / 1000.0), s.response, s.damping) - 1.0));
        EXPECT_GE(latest, SpringCurve::settleThreshold * 0.9);
    }
}

TEST(SpringCurve, CriticalAndOverdampedSpringsRiseWithoutOvershoot)
{
    // 1.0000001 sits just beside critical damping. The textbook solution above 1 divides by
    // sqrt(damping² - 1), about 0.00045 here, so lost precision would show up as a dip or an
    // overshoot.
    for (const Spring s : {Spring{0.3, 1.0}, Spring{0.3, 1.0000001}, Spring{0.3, 1.5}, Spring{0.5, 4.0}}) {
        SCOPED_TRACE(testing::Message() << s.response << "/" << s.damping);
        const double total = SpringCurve::settleTime(s.response, s.damping);
        double previous = 0.0;
        for (int i = 0; i <= 2000; ++i) {
            const double x = SpringCurve::position(total * i / 2000.0, s.response, s.damping);
            EXPECT_LE(x, 1.0 + 1e-12);
            // Each sample may fall below the one before it by rounding error only. As previous
            // starts at 0, a curve that begins below 0 fails too.
            EXPECT_GE(x, previous - 1e-12);
            previous = x;
        }
        EXPECT_NEAR(SpringCurve::position(total, s.response, s.damping), 1.0, SpringCurve::settleThreshold);
    }
}

TEST(SpringCurve, VelocityIsTheSlopeOfPosition)
{
    for (const Spring s : {Spring{0.26, 0.8}, Spring{0.3, 1.0}, Spring{0.4, 2.0}}) {
        for (double t : {0.01, 0.05, 0.12, 0.3}) {
            const double h = 1e-6;
            // A central difference. The smallest t is 0.01, far above h, so both samples lie after
            // the start of the motion.
            const double slope = (SpringCurve::position(t + h, s.response, s.damping) - SpringCurve::position(t - h, s.response, s.damping)) / (2 * h);
            // The margin is relative for steep slopes and absolute for shallow ones: a slope of 8
            // allows 0.008, a slope of 0.2 allows 0.001.
            EXPECT_NEAR(SpringCurve::velocity(t, s.response, s.damping), slope, 1e-3 * std::max(1.0, std::abs(slope)));
        }
    }
}

TEST(SpringCurve, DurationScalesWithResponseAndStaysSane)
{
    // The motion is the same shape in a time scaled by the response.
    EXPECT_NEAR(SpringCurve::settleTime(0.52, 0.8), 2.0 * SpringCurve::settleTime(0.26, 0.8), 0.002);
    const int snap = SpringCurve::durationMs(0.26, 0.8);
    EXPECT_GT(snap, 260);
    EXPECT_LT(snap, 700);
    // Odd inputs still give a finite curve of positive length.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An undamped spring never settles by itself, and NaN fails each ordinary comparison, so both
    // need a bound of their own. Whatever the input, the length must lie between 1 and 30000 ms
    // and the curve must end on 1.
    for (const Spring s : {Spring{0.0, 0.8}, Spring{-1.0, 0.8}, Spring{0.3, 0.0}, Spring{nan, nan}, Spring{1e9, 1e9}}) {
        const int ms = SpringCurve::durationMs(s.response, s.damping);
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 30000);
        const QEasingCurve curve = SpringCurve::easing(s.response, s.damping);
        EXPECT_TRUE(std::isfinite(curve.valueForProgress(0.5)));
        EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-9);
    }
}

TEST(SpringCurve, EasingFollowsTheOscillatorFromZeroToExactlyOne)
{
    for (const Spring s : {Spring{0.26, 0.8}, Spring{0.36, 0.72}, Spring{0.44, 0.86}, Spring{0.3, 1.0}, Spring{0.4, 2.5}}) {
        SCOPED_TRACE(testing::Message() << s.response << "/" << s.damping);
        const QEasingCurve curve = SpringCurve::easing(s.response, s.damping);
        const double total = SpringCurve::settleTime(s.response, s.damping);
        EXPECT_NEAR(curve.valueForProgress(0.0), 0.0, 1e-9);
        EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-9);
        // The ends are checked apart and tightly, because an animation has to land on its target.
        // In between the margin is wider: the oscillator may still be off by the settle threshold
        // at the total time, while the easing must reach 1 there.
        for (int i = 1; i < 200; ++i) {
            const double p = i / 200.0;
            EXPECT_NEAR(curve.valueForProgress(p), SpringCurve::position(p * total, s.response, s.damping), 0.003) << p;
        }
    }
}

TEST(Motion, PresetsAreSpringsThatReduceMotionTurnsIntoShortEases)
{
    Motion motion;
    EXPECT_EQ(motion.snapDuration(), SpringCurve::durationMs(0.26, 0.8));
    EXPECT_EQ(motion.revealDuration(), SpringCurve::durationMs(0.36, 0.72));
    EXPECT_EQ(motion.settleDuration(), SpringCurve::durationMs(0.26, 0.92));
    EXPECT_EQ(motion.trackChangeDuration(), SpringCurve::durationMs(0.44, 0.86));
    EXPECT_GT(motion.reveal().valueForProgress(0.5), 1.0); // mid-flight past the target
    EXPECT_EQ(motion.paneSwapDuration(), 300);
    // (0.22, 0.9), (0.28, 1.0): most of the way there early on, never past it.
    EXPECT_GT(motion.paneSwap().valueForProgress(0.3), 0.75);
    EXPECT_LE(motion.paneSwap().valueForProgress(0.6), 1.0);

    int notified = 0;
    QObject::connect(&motion, &Motion::reduceMotionChanged, [&] { ++notified; });
    // The second call sets the value already held, so it must not notify again and the count stays
    // at 1.
    motion.setReduceMotion(true);
    motion.setReduceMotion(true);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(motion.snapDuration(), Motion::reducedMs);
    EXPECT_EQ(motion.snap().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(motion.springDuration(0.5, 0.5), Motion::reducedMs);
    // The pane swap keeps its 300 ms under reduce motion, unlike the springs above, which drop to
    // reducedMs.
    EXPECT_EQ(motion.paneSwapDuration(), 300);
}

TEST(Motion, AdHocSpringsAnswerAsTheirSamplingForEachResponseAndDamping)
{
    Motion motion;
    const struct {
        double response;
        double damping;
    } springs[] = {{0.45, 1.0}, {0.3, 0.7}, {0.45, 1.0}, {0.45, 0.7}};
    // The first pair comes back after a different one, and the last pair shares one number with
    // each of two earlier pairs. An answer remembered by response alone or by damping alone would
    // be wrong for one of them.
    for (const auto& s : springs) {
        EXPECT_EQ(motion.springDuration(s.response, s.damping), SpringCurve::durationMs(s.response, s.damping));
        EXPECT_EQ(motion.spring(s.response, s.damping), SpringCurve::easing(s.response, s.damping));
    }
    // A NaN stands in as SpringCurve pulls it back, and asking again answers the same.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(motion.springDuration(nan, 1.0), SpringCurve::durationMs(nan, 1.0));
    // NaN is not equal to itself, so a lookup that compares raw arguments would never find an
    // earlier NaN entry. The answer has to be the same anyway.
    EXPECT_EQ(motion.springDuration(nan, 1.0), motion.springDuration(nan, 1.0));
    EXPECT_EQ(motion.spring(0.45, nan), SpringCurve::easing(0.45, nan));
}

} // namespace
} // namespace larkspin
