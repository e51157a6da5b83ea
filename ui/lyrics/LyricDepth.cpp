/*
 * Lets QML call the lyric depth rules, which work on C++ types QML cannot pass. Each call packs
 * its plain arguments into an optional or a Depth, asks LyricDepthPolicy or FramePolicy, and
 * returns the answer, as a map where it is a Depth. LyricDepth itself keeps nothing; LyricGlideBox
 * is the stateful part, holding the last glide decision between calls.
 */
#include "ui/lyrics/LyricDepth.h"

#include "ui/lyrics/LyricDepthPolicy.h"
#include "motion/FramePolicy.h"

namespace larkspin {

namespace {

std::optional<int> distanceOf(int distance, bool hasDistance)
{
    // The distance is ignored when the flag is false, so 0 with the flag set means the active line
    // and 0 without it means no active line.
    return hasDistance ? std::optional<int>(distance) : std::nullopt;
}

} // namespace

QVariantMap LyricDepth::toMap(const LyricDepthPolicy::Depth& d)
{
    return {{QStringLiteral("scale"), d.scale}, {QStringLiteral("tilt"), d.tilt},
            {QStringLiteral("lift"), d.lift},   {QStringLiteral("blur"), d.blur},
            {QStringLiteral("opacity"), d.opacity}, {QStringLiteral("parallax"), d.parallax}};
}

LyricDepthPolicy::Depth LyricDepth::fromMap(const QVariantMap& map)
{
    LyricDepthPolicy::Depth d;
    // A missing key leaves the member at its Depth default, so an empty map reads as scale 1,
    // opacity 1 and zero elsewhere. A value that does not convert to a number reads as 0.
    const auto part = [&map](const char* name, double& into) {
        const auto it = map.constFind(QLatin1String(name));
        if (it != map.constEnd()) {
            into = it->toDouble();
        }
    };
    part("scale", d.scale);
    part("tilt", d.tilt);
    part("lift", d.lift);
    part("blur", d.blur);
    part("opacity", d.opacity);
    part("parallax", d.parallax);
    return d;
}

QVariantMap LyricDepth::depth(int distance, bool hasDistance, bool reduceMotion) const
{
    return toMap(LyricDepthPolicy::depth(distanceOf(distance, hasDistance), reduceMotion));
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
    // Only the resting scale, tilt and lift matter to the projection; blur, opacity and parallax
    // keep their defaults.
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

bool LyricGlideBox::glidesFor(int activeIndex)
{
    // The decision is made on a copy, so the old values are still at hand to tell whether anything
    // changed.
    LyricDepthPolicy::GlideMemory memory{line_, glidesIntoLine_};
    const bool glides = LyricDepthPolicy::decideGlide(memory, activeIndex);
    if (memory.line != line_ || memory.glidesIntoLine != glidesIntoLine_) {
        // Both members are stored before the signal, so a handler never sees the new line with the
        // old decision.
        line_ = memory.line;
        glidesIntoLine_ = memory.glidesIntoLine;
        emit memoryChanged();
    }
    return glides;
}

} // namespace larkspin
