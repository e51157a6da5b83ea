#include "ui/lyrics/LyricDepthPolicy.h"
#include "motion/FramePolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
using namespace larkspin::FramePolicy;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// A moving value is drawn on a grid of whole steps counted from its rest, so
// it lands on the rest exactly and moves on screen only a step at a time.
TEST(FramePolicy, SteppedCountsWholeStepsFromTheRest)
{
    struct Case {
        const char* label;
        double value, target, step, want;
    };
    const Case cases[] = {
        {"at rest", 4835, 4835, 1, 4835},
        {"within half a step of rest", 4834.6, 4835, 1, 4835},
        {"just past half a step", 4834.4, 4835, 1, 4834},
        {"the grid starts at the rest, not at 0", 10.3, 0.25, 1, 10.25},
        {"from above", 12.7, 10, 0.5, 12.5},
        {"half a device pixel at twice the density", 3.3, 0, 0.5, 3.5},
        {"opacity levels", 0.5508, 0.55, 1.0 / 255, 0.55},
        {"an opacity a level away", 0.5545, 0.55, 1.0 / 255, 0.55 + 1.0 / 255},
        {"no step", 3.3, 0, 0, 3.3},
        {"a negative step", 3.3, 0, -1, 3.3},
        {"a step that is not a number", 3.3, 0, kNaN, 3.3},
        {"an endless step", 3.3, 0, kInf, 3.3},
        {"a target that is not a number", 3.3, kNaN, 1, 3.3},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(stepped(c.value, c.target, c.step), c.want) << c.label;
    }
    EXPECT_TRUE(std::isnan(stepped(kNaN, 0, 1))) << "a value that is not a number stays one";
}

// A new projection of a row is drawn only once one of its corners moves half
// a device pixel; a corner thrown behind the camera or onto its plane always
// counts as moved.
TEST(FramePolicy, VisiblyMovedLooksAtTheRowsCorners)
{
    const QSizeF row(252, 38);
    const LyricDepthPolicy::Depth rest{.scale = 0.978, .tilt = 4, .lift = 0, .blur = 0.7, .opacity = 1, .parallax = 0.15};
    const QMatrix4x4 resting = LyricDepthPolicy::rowTransform(row, rest.scale, rest.tilt, rest.lift, rest, 1);
    QMatrix4x4 across;
    across.translate(0.3f, 0);
    QMatrix4x4 further;
    further.translate(0.5f, 0);
    QMatrix4x4 wider;
    wider.scale(1.004f, 1);
    QMatrix4x4 behind;
    behind(3, 1) = -1.0f / 10;
    // The row's bottom edge on the camera's plane.
    QMatrix4x4 onThePlane;
    onThePlane(3, 1) = -1.0f / 38;

    struct Case {
        const char* label;
        QMatrix4x4 drawn, live;
        double displayScale;
        bool want;
    };
    const Case cases[] = {
        {"the same", resting, resting, 1, false},
        {"a third of a pixel", QMatrix4x4(), across, 1, false},
        {"half a pixel", QMatrix4x4(), further, 1, true},
        {"a third of a pixel is more than half a device pixel at twice the density", QMatrix4x4(), across, 2, true},
        {"the far edge of a scale", QMatrix4x4(), wider, 1, true},
        {"a tilt springing in",
         LyricDepthPolicy::rowTransform(row, 0.974, 6, 0, rest, 1), resting, 1, true},
        {"the last hundredth of a degree of a tilt",
         LyricDepthPolicy::rowTransform(row, rest.scale, 3.99, 0, rest, 1), resting, 1, false},
        {"a corner behind the camera", QMatrix4x4(), behind, 1, true},
        {"a corner on the camera's plane", QMatrix4x4(), onThePlane, 1, true},
        {"from a corner on the camera's plane", onThePlane, onThePlane * across, 1, true},
        {"a display scale that is not a number is one", QMatrix4x4(), across, kNaN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visiblyMoved(c.drawn, c.live, row, c.displayScale), c.want) << c.label;
    }
}
