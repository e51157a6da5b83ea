/*
 * Checks the motion of a spring released from 0 towards 1, where each sample needs only a time and
 * a shape. The two ways of describing a spring must give the same shape, the reported velocity
 * must match a slope measured from positions, and the motion must start at rest and settle at its
 * target.
 */
#include "motion/SpringOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace larkspin {
namespace {

TEST(SpringOscillator, PhysicalConstantsAndResponseDescribeTheSameSpring)
{
    struct Case {
        double response;
        double ratio;
        double mass;
    };
    const Case cases[] = {{0.45, 1.0, 1}, {0.55, 1.0, 1}, {0.26, 0.8, 1}, {0.3, 2.5, 1}, {0.45, 0.5, 3}, {2.0, 1.0, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.response << " s, ratio " << c.ratio << ", mass " << c.mass);
        // The textbook relations: stiffness is omega squared times mass, and damping is 2 * ratio
        // * sqrt(stiffness * mass). For 0.45 s, ratio 1 and mass 1, omega is about 13.96,
        // stiffness about 195 and damping about 27.9.
        const double omega = 2 * std::numbers::pi / c.response;
        const double stiffness = omega * omega * c.mass;
        const double damping = 2 * c.ratio * std::sqrt(stiffness * c.mass);
        const SpringOscillator::Shape byResponse = SpringOscillator::fromResponse(c.response, c.ratio);
        const SpringOscillator::Shape byPhysics = SpringOscillator::fromPhysical(stiffness, damping, c.mass);
        // Rounding error grows with the frequency, so this tolerance scales with omega; the ratio
        // stays near one and takes a fixed tolerance.
        EXPECT_NEAR(byPhysics.angularFrequency, byResponse.angularFrequency, 1e-12 * omega);
        EXPECT_NEAR(byPhysics.dampingRatio, byResponse.dampingRatio, 1e-12);
        for (const double t : {0.02, 0.1, 0.4, 1.5})
            EXPECT_NEAR(SpringOscillator::at(t, byPhysics).position, SpringOscillator::at(t, byResponse).position, 1e-12);
    }
}

TEST(SpringOscillator, VelocityIsTheSlopeOfPositionOnEitherSideOfCritical)
{
    // The band around ratio 1 switches closed forms; the motion must not
    // notice, on either side or inside it.
    const double ratios[] = {0.3, 1 - 1e-8, 1 - 1e-10, 1.0, 1 + 1e-10, 1 + 1e-8, 1.7};
    for (const double ratio : ratios) {
        const SpringOscillator::Shape shape = SpringOscillator::fromResponse(0.45, ratio);
        const SpringOscillator::Shape critical = SpringOscillator::fromResponse(0.45, 1.0);
        for (const double t : {0.01, 0.08, 0.2, 0.5, 1.2}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", t " << t);
            const double h = 1e-6;
            // A central difference. The smallest t is 0.01, far above h, so neither sample falls
            // into the rest before release, where the slope would be wrong.
            const double slope =
                (SpringOscillator::at(t + h, shape).position - SpringOscillator::at(t - h, shape).position) / (2 * h);
            const SpringOscillator::Motion motion = SpringOscillator::at(t, shape);
            EXPECT_NEAR(motion.velocity, slope, 1e-4 * std::max(1.0, std::abs(slope)));
            // Ratios within 1e-6 of critical must also land on the critical curve itself, so a
            // jump between closed forms shows even if each form is smooth.
            if (std::abs(ratio - 1) < 1e-6)
                EXPECT_NEAR(motion.position, SpringOscillator::at(t, critical).position, 1e-7);
        }
    }
}

TEST(SpringOscillator, RestsAtTheStartUntilReleased)
{
    const SpringOscillator::Shape shapes[] = {SpringOscillator::fromResponse(0.45, 1.0),
                                              SpringOscillator::fromResponse(0.3, 0.4),
                                              SpringOscillator::fromResponse(0.3, 3.0)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const SpringOscillator::Shape shape : shapes) {
        // NaN fails every ordered comparison, so a plain "t <= 0" check would let it through; it
        // has to count as not released.
        for (const double t : {0.0, -0.5, -1e9, nan}) {
            const SpringOscillator::Motion motion = SpringOscillator::at(t, shape);
            EXPECT_EQ(motion.position, 0.0) << t;
            EXPECT_EQ(motion.velocity, 0.0) << t;
        }
        EXPECT_GT(SpringOscillator::at(0.001, shape).position, 0.0);
        // The slowest shape here, ratio 3, still closes in at about 3.6 per second, so after 30 s
        // what remains is far below the tolerance.
        EXPECT_NEAR(SpringOscillator::at(30.0, shape).position, 1.0, 1e-9);
    }
}

} // namespace
} // namespace larkspin
