#include "ui/lyrics/LyricDepth.h"

#include "ui/lyrics/LyricDepthPolicy.h"
#include "motion/FramePolicy.h"

namespace larkspin {

namespace {

std::optional<int> distanceOf(int distance, bool hasDistance)
{
    return hasDistance ? std::optional<int>(distance) : std::nullopt;
}

} // namespace

QVariantMap LyricDepth::depth(int distance, bool hasDistance, bool reduceMotion) const
{
    const LyricDepthPolicy::Depth d = LyricDepthPolicy::depth(distanceOf(distance, hasDistance), reduceMotion);
    return {{QStringLiteral("scale"), d.scale}, {QStringLiteral("tilt"), d.tilt},
            {QStringLiteral("lift"), d.lift},   {QStringLiteral("blur"), d.blur},
            {QStringLiteral("opacity"), d.opacity}, {QStringLiteral("parallax"), d.parallax}};
}

double LyricDepth::parallaxPoints(int distance, bool hasDistance, bool reduceMotion) const
{
    return LyricDepthPolicy::parallaxPoints(distanceOf(distance, hasDistance), reduceMotion);
}

double LyricDepth::staggerSeconds(int distance, bool hasDistance, bool reduceMotion) const
{
    return LyricDepthPolicy::staggerSeconds(distanceOf(distance, hasDistance), reduceMotion);
}

bool LyricDepth::rowGlides(bool glides, int distance, bool hasDistance, bool reduceMotion) const
{
    return LyricDepthPolicy::rowGlides(glides, distanceOf(distance, hasDistance), reduceMotion);
}

QMatrix4x4 LyricDepth::matrix(double width, double height, double scale, double tilt, double lift,
                              double restScale, double restTilt, double restLift, double displayScale) const
{
    LyricDepthPolicy::Depth rest;
    rest.scale = restScale;
    rest.tilt = restTilt;
    rest.lift = restLift;
    return LyricDepthPolicy::rowTransform(QSizeF(width, height), scale, tilt, lift, rest, displayScale);
}

double LyricDepth::opacityLevel() const
{
    return FramePolicy::opacityLevel;
}

double LyricDepth::stepped(double value, double target, double step) const
{
    return FramePolicy::stepped(value, target, step);
}

double LyricDepth::travel(const QEasingCurve& curve, double elapsedMs, double delayMs, double durationMs) const
{
    return LyricDepthPolicy::travel(curve, elapsedMs, delayMs, durationMs);
}

bool LyricDepth::visiblyMoved(const QMatrix4x4& drawn, const QMatrix4x4& live, double width, double height,
                              double displayScale) const
{
    return FramePolicy::visiblyMoved(drawn, live, QSizeF(width, height), displayScale);
}

bool LyricGlideBox::glidesFor(int activeIndex)
{
    LyricDepthPolicy::GlideMemory memory{line_, glidesIntoLine_};
    const bool glides = LyricDepthPolicy::decideGlide(memory, activeIndex);
    if (memory.line != line_ || memory.glidesIntoLine != glidesIntoLine_) {
        line_ = memory.line;
        glidesIntoLine_ = memory.glidesIntoLine;
        emit memoryChanged();
    }
    return glides;
}

} // namespace larkspin
