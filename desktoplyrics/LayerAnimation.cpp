/*
 * Evaluates layer animations as functions of media time, without keeping any running state. A
 * factory method fills in an Animation, and valueAt() or coloursAt() turns a time into a share of
 * the duration, bends it by the Bézier timing curve and blends the end values; springs follow
 * their step response in seconds instead, and fades report the plain share. The value methods
 * divide by the duration and read the keyframes unchecked, so appliesAt() has to hold before they
 * are called. MediaClock supplies times in the same seconds.
 */
#include "desktoplyrics/LayerAnimation.h"

#include "core/async/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin {

namespace {

struct KeyPathName {
    QStringView name;
    LayerProperty property;
};

constexpr KeyPathName keyPathNames[] = {
    {u"opacity", LayerProperty::opacity},
    {u"position.x", LayerProperty::positionX},
    {u"position.y", LayerProperty::positionY},
    {u"zPosition", LayerProperty::zPosition},
    {u"transform.translation.x", LayerProperty::translationX},
    {u"transform.translation.y", LayerProperty::translationY},
    {u"transform.translation.z", LayerProperty::translationZ},
    {u"transform.rotation.x", LayerProperty::rotationX},
    {u"transform.scale", LayerProperty::scale},
    {u"transform.scale.x", LayerProperty::scale},
    {u"colors", LayerProperty::gradientColours},
};

double clamp01(double v)
{
    // Clamping alone would let a NaN through, so it is turned into 0 first.
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

// One coordinate of the Bézier at parameter s, with end points 0 and 1.
double bezier(double s, double p1, double p2)
{
    const double r = 1 - s;
    // The end point at 0 adds nothing and the one at 1 leaves s cubed. With controls 0.42 and
    // 0.58, s = 0.5 gives 0.1575 + 0.2175 + 0.125 = 0.5.
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

// The derivative of bezier() by s, which Newton's step divides by.
double bezierSlope(double s, double p1, double p2)
{
    const double r = 1 - s;
    return 3 * r * r * p1 + 6 * r * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

bool usableKeyTimes(const std::vector<double>& keyTimes, std::size_t valueCount)
{
    if (keyTimes.size() != valueCount)
        return false;
    double last = 0;
    for (double k : keyTimes) {
        // Written as a negated condition so that a NaN fails as well. Equal neighbours pass and
        // make a jump; the first time need not be 0 nor the last 1.
        if (!(k >= last && k <= 1))
            return false;
        last = k;
    }
    return true;
}

QColor mixColour(const QColor& a, const QColor& b, double share)
{
    auto mix = [share](float x, float y) { return static_cast<float>(x + (y - x) * share); };
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(mix(ra.redF(), rb.redF()), mix(ra.greenF(), rb.greenF()), mix(ra.blueF(), rb.blueF()),
                            mix(ra.alphaF(), rb.alphaF()));
}

} // namespace

std::optional<LayerProperty> layerProperty(QStringView keyPath)
{
    for (const KeyPathName& entry : keyPathNames) {
        if (entry.name == keyPath)
            return entry.property;
    }
    return std::nullopt;
}

double TimingCurve::operator()(double u) const
{
    u = clamp01(u);
    const double cx1 = clamp01(x1);
    const double cx2 = clamp01(x2);
    // With both control points on the diagonal, x(s) and y(s) are the same polynomial, so the
    // answer is u itself. The linear curve ends here.
    if (cx1 == y1 && cx2 == y2)
        return u;
    // x(s) rises monotonically over 0…1 with the control x inside 0…1, so
    // Newton's steps from a good start, guarded by halving, find s for u.
    double s = u;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, cx1, cx2) - u;
        if (std::abs(error) < 1e-12)
            return bezier(s, y1, y2);
        const double slope = bezierSlope(s, cx1, cx2);
        // Dividing by a nearly flat slope would throw s far off, so the halving below takes over,
        // as it does when a step leaves 0…1 or eight steps are not enough.
        if (std::abs(slope) < 1e-9)
            break;
        s -= error / slope;
        if (s < 0 || s > 1)
            break;
    }
    // Restarts from the whole range and keeps x(lo) below u and x(hi) at or above it, except at
    // the ends themselves. Sixty halvings narrow the range to less than 1e-17.
    double lo = 0;
    double hi = 1;
    s = u;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, cx1, cx2);
        if (std::abs(x - u) < 1e-12)
            break;
        (x < u ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezier(s, y1, y2);
}

Animation Animation::basic(LayerProperty property, double from, double to)
{
    // Like the other factories, leaves begin at 0, the duration at 0.25 and the curve linear until
    // the caller sets them.
    Animation a;
    a.property = property;
    a.from = from;
    a.to = to;
    return a;
}

Animation Animation::colours(QList<QColor> from, QList<QColor> to)
{
    Animation a;
    a.property = LayerProperty::gradientColours;
    a.fromColours = std::move(from);
    a.toColours = std::move(to);
    return a;
}

Animation Animation::keyframes(LayerProperty property, std::vector<double> values, std::vector<double> keyTimes)
{
    Animation a;
    a.kind = Kind::keyframes;
    a.property = property;
    a.values = std::move(values);
    a.keyTimes = std::move(keyTimes);
    return a;
}

Animation Animation::spring(LayerProperty property, double from, double to,
                            const DesktopLyricsCinema::Spring& physics)
{
    Animation a = basic(property, from, to);
    a.kind = Kind::spring;
    a.physics = physics;
    return a;
}

Animation Animation::fade()
{
    Animation a;
    a.kind = Kind::fade;
    return a;
}

bool Animation::isVoid() const
{
    // The spring test is negated so that NaN counts as void. Zero damping is allowed, as the
    // duration still ends the swing.
    return !std::isfinite(begin) || !std::isfinite(duration) || duration <= 0
           || (kind == Kind::keyframes && values.empty())
           || (kind == Kind::spring && !(physics.stiffness > 0 && physics.mass > 0 && physics.damping >= 0));
}

bool Animation::hasEnded(double mediaTime) const
{
    // The end is exclusive: with begin 2 and duration 0.5 the animation applies at 2.4 but no
    // longer at 2.5.
    return isVoid() || mediaTime >= begin + duration;
}

bool Animation::appliesAt(double mediaTime) const
{
    if (hasEnded(mediaTime))
        return false;
    return mediaTime >= begin || fillBackwards;
}

double Animation::elapsedShare(double mediaTime) const
{
    // A time before begin gives a negative quotient and clamps to 0, which is how a backwards fill
    // gets its start value.
    return clamp01((mediaTime - begin) / duration);
}

double Animation::valueAt(double mediaTime) const
{
    const double share = elapsedShare(mediaTime);
    switch (kind) {
    case Kind::basic:
        return from + (to - from) * curve(share);
    case Kind::spring:
        // Takes seconds since begin, not the share, and ignores the curve. A duration too short
        // for the spring to settle cuts it off before it rests at the target.
        return from + (to - from) * physics.stepResponse(std::max(0.0, mediaTime - begin));
    case Kind::keyframes: {
        const std::size_t n = values.size();
        // Also keeps the even spacing below from dividing by n - 1 = 0.
        if (n == 1)
            return values.front();
        const double u = curve(share);
        const bool timed = usableKeyTimes(keyTimes, n);
        auto keyTime = [&](std::size_t i) { return timed ? keyTimes[i] : double(i) / double(n - 1); };
        if (u <= keyTime(0))
            return values.front();
        // Values 0, 1, 0 without usable times lie at 0, 0.5 and 1; u = 0.75 falls halfway through
        // the second stretch and gives 0.5. Where two keys share a time, that exact time still
        // shows the earlier value.
        for (std::size_t i = 1; i < n; ++i) {
            const double k1 = keyTime(i);
            if (u <= k1) {
                const double k0 = keyTime(i - 1);
                const double span = k1 - k0;
                const double local = span > 0 ? (u - k0) / span : 1;
                return values[i - 1] + (values[i] - values[i - 1]) * local;
            }
        }
        // Reached when u lies past the last key time: the last value holds.
        return values.back();
    }
    case Kind::fade:
        return share;
    }
    return to;
}

std::optional<double> Animation::steadyUntil(double mediaTime) const
{
    const double end = begin + duration;
    switch (kind) {
    case Kind::basic:
    case Kind::spring:
        if (property == LayerProperty::gradientColours ? fromColours == toColours : from == to)
            return end;
        return std::nullopt;
    case Kind::keyframes: {
        const std::size_t n = values.size();
        if (n == 1)
            return end;
        // Only a linear pace maps key times straight back to media times.
        if (!(curve == TimingCurve::linear()))
            return std::nullopt;
        const double u = elapsedShare(mediaTime);
        const bool timed = usableKeyTimes(keyTimes, n);
        auto keyTime = [&](std::size_t i) { return timed ? keyTimes[i] : double(i) / double(n - 1); };
        if (u < keyTime(0))
            return begin + keyTime(0) * duration;
        for (std::size_t i = 1; i < n; ++i) {
            // The strict comparison makes a time exactly on a key look at the stretch that
            // follows. With values 0, 1, 1, 0 at 0, 0.2, 0.8, 1, begin 10 and duration 5, time 12
            // has u = 0.4 inside the hold, so the answer is 10 + 0.8 * 5 = 14.
            if (u < keyTime(i)) {
                if (values[i - 1] == values[i])
                    return begin + keyTime(i) * duration;
                return std::nullopt;
            }
        }
        return end;
    }
    case Kind::fade:
        return std::nullopt;
    }
    return std::nullopt;
}

QList<QColor> Animation::coloursAt(double mediaTime) const
{
    // Lists of other lengths cannot be blended: the new colours show.
    if (fromColours.size() != toColours.size())
        return toColours;
    const double share = curve(elapsedShare(mediaTime));
    QList<QColor> out;
    out.reserve(toColours.size());
    for (qsizetype i = 0; i < toColours.size(); ++i)
        out.append(mixColour(fromColours[i], toColours[i], share));
    return out;
}

MediaClock::MediaClock(const Clock& clock) : clock_(clock), originMs_(clock.nowMs()) {}

double MediaClock::now() const
{
    // Subtracts whole milliseconds before converting, so a large clock reading loses no precision;
    // 1500 ms after the origin reads 1.5.
    return static_cast<double>(clock_.nowMs() - originMs_) / 1000.0;
}

} // namespace larkspin
