/*
 * Places the source tiles and finds which one lies under a point. For the fan, arc computes the
 * circle, shifts it under the button and derives the window frame and local centres; layout then
 * accepts or rejects the result through fits. The inline tiles have their own geometry, but both
 * kinds share nearestWithin for hit testing. The fan is computed with y up, whereas local centres
 * and inline offsets have y down.
 */
#include "ui/chrome/SourceFanPolicy.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace larkspin::SourceFanPolicy {

namespace {

constexpr double halfTile = tileDiameter / 2;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

// Hit circles of neighbouring tiles can overlap, so the search goes through all centres instead of
// stopping at the first one in range.
std::optional<std::size_t> nearestWithin(const std::vector<QPointF>& centres, QPointF point, double radius)
{
    std::optional<std::size_t> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double d = distance(centres[i], point);
        // Strictly nearer only: an equal distance keeps the earlier tile.
        if (d <= radius && (!best || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

std::optional<Fan> arc(int count, const FrameRect& button)
{
    if (count <= 0) {
        return std::nullopt;
    }
    const QPointF anchor(button.midX(), button.minY());
    Fan fan;
    double spread = 0;
    double step = 0;
    fan.radius = minimumRadius;
    if (count >= 2) {
        spread = std::min(degreesPerGap * (count - 1), maximumSpread);
        // The angle per gap shrinks once the spread reaches its cap: three tiles use 60 degrees in
        // steps of 30, four use 84 in steps of 28.
        step = spread / (count - 1);
        // A chord is 2 r sin(step / 2), solved here for r so that neighbours keep their distance.
        // Three tiles give about 81.1 and four about 86.8.
        fan.radius = std::max(neighbourChord / (2 * std::sin(radians(step / 2))), minimumRadius);
    }
    for (int j = 0; j < count; ++j) {
        // With y up, 270 degrees points straight down, and growing angles run from left to right.
        const double theta = radians(270.0 - spread / 2 + j * step);
        fan.screenCentres.emplace_back(anchor.x() + fan.radius * std::cos(theta),
                                       anchor.y() + fan.radius * std::sin(theta));
    }
    double highest = fan.screenCentres.front().y();
    for (const QPointF& centre : fan.screenCentres) {
        highest = std::max(highest, centre.y());
    }
    // The outer tiles of the arc are the highest. With three tiles and the button's bottom at 100,
    // their centres start near 29.7, so the whole arc rises by about 51.3 and their upper edges
    // land at 96.
    const double lift = anchor.y() - clearance - (highest + halfTile);
    double minX = fan.screenCentres.front().x();
    double maxX = minX;
    // Starts from a height already lifted; an unlifted one could stretch the frame.
    double minY = highest + lift;
    double maxY = minY;
    for (QPointF& centre : fan.screenCentres) {
        centre.ry() += lift;
        minX = std::min(minX, centre.x());
        maxX = std::max(maxX, centre.x());
        minY = std::min(minY, centre.y());
        maxY = std::max(maxY, centre.y());
    }
    // The extremes are tile centres, hence half a tile more on each side. A single tile gives a
    // frame 30 + 52 = 82 square.
    fan.frame = FrameRect{minX - halfTile - panelMargin, minY - halfTile - panelMargin,
                          maxX - minX + tileDiameter + 2 * panelMargin, maxY - minY + tileDiameter + 2 * panelMargin};
    const QPointF buttonCentre(button.midX(), button.minY() + button.height / 2);
    fan.clearance = button.minY() - (maxY + halfTile);
    fan.nearestTravel = distance(buttonCentre, fan.screenCentres.front());
    for (const QPointF& centre : fan.screenCentres) {
        // Subtracting from the frame's height flips y for the window's top-left origin.
        fan.localCentres.emplace_back(centre.x() - fan.frame.minX(),
                                      fan.frame.height - (centre.y() - fan.frame.minY()));
        fan.nearestTravel = std::min(fan.nearestTravel, distance(buttonCentre, centre));
    }
    return fan;
}

bool fits(const Fan& fan, const FrameRect& visibleFrame)
{
    // Needs at least one centre, which arc guarantees for any fan it returns.
    double lowest = fan.screenCentres.front().y();
    for (const QPointF& centre : fan.screenCentres) {
        lowest = std::min(lowest, centre.y());
    }
    // With y up, minY is the bottom of the usable area; a fan that exactly touches the margin is
    // refused.
    return lowest - halfTile - bottomMargin > visibleFrame.minY();
}

std::optional<Fan> layout(int count, const FrameRect& button, const std::optional<FrameRect>& visibleFrame)
{
    std::optional<Fan> fan = arc(count, button);
    if (!fan || !visibleFrame || !fits(*fan, *visibleFrame)) {
        return std::nullopt;
    }
    return fan;
}

QString logLine(const Fan& fan)
{
    return QString::asprintf("picker arc: tiles=%d clearance=%.1fpt nearest-travel=%.1fpt radius=%.1fpt anchor=button",
                             static_cast<int>(fan.screenCentres.size()), fan.clearance, fan.nearestTravel, fan.radius);
}

std::optional<std::size_t> tileAt(const std::vector<QPointF>& centres, QPointF point)
{
    return nearestWithin(centres, point, hitRadius);
}

QPointF inlineOffset(std::size_t index, std::size_t count)
{
    // A lone tile has its own angle, which also avoids dividing by count - 1 = 0. Of three tiles,
    // the middle one lands at about (-35.4, -35.4).
    const double theta =
        count < 2 ? radians(135.0) : radians(180.0 - 90.0 * static_cast<double>(index) / static_cast<double>(count - 1));
    return {inlineRadius * std::cos(theta), -inlineRadius * std::sin(theta)};
}

std::optional<std::size_t> inlineTileAt(std::size_t count, QPointF point, double buttonSide)
{
    const QPointF centre(buttonSide / 2, buttonSide / 2);
    std::vector<QPointF> centres;
    for (std::size_t i = 0; i < count; ++i) {
        centres.push_back(centre + inlineOffset(i, count));
    }
    return nearestWithin(centres, point, inlineHitRadius);
}

} // namespace larkspin::SourceFanPolicy
