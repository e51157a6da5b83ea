/*
 * Draws a reindeer and, when asked, two sparkles to its left, all scaled from one height. Each
 * draw works out the pose from the height, the ticking state and the time, so no pose is kept
 * between frames. The trail is laid out from the figure frame's corner, so its offsets and the
 * margins in figureX and figureY must change together.
 */
#include "ui/seasonal/SeekReindeer.h"

#include "ui/seasonal/ReindeerFigure.h"
#include "ui/seasonal/SeasonalPalette.h"
#include "ui/seasonal/SeasonalSparkle.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace larkspin {

namespace {

// Room for the figure's glow past its frame.
constexpr double glowRoom = 2;

double validHeight(double h)
{
    // Negative, infinite and NaN heights become 0, for which draw paints nothing.
    return h > 0 && std::isfinite(h) ? h : 0.0;
}

} // namespace

SeekReindeer::SeekReindeer(QQuickItem* parent) : SeasonalDecoration(parent)
{
    setRiderHeight(14);
    // The height already starts at 14, so the setter above returns early and the size has to be
    // set here.
    setImplicitWidth(figureX() + widthPerHeight * height_ + glowRoom);
    setImplicitHeight(figureY() + height_ + glowRoom);
}

SeekReindeer::Pose SeekReindeer::pose(double height, bool walking, double t)
{
    Pose p;
    if (!walking) {
        return p;
    }
    const double cycle = 2 * std::numbers::pi * 1.4 * t;
    p.legPhase = cycle;
    // The absolute sine lifts the body twice per leg cycle; at height 14 the peak is 0.42.
    p.bob = 0.03 * height * std::abs(std::sin(cycle));
    p.trailTwinkle[0] = (std::sin(3.4 * t) + 1) / 2;
    p.trailTwinkle[1] = (std::sin(2.6 * t + 1.7) + 1) / 2;
    return p;
}

std::vector<SeekReindeer::Trail> SeekReindeer::trail(double height)
{
    const double h = validHeight(height);
    // Bottom-left aligned in the figure's frame, then moved.
    const double big = 0.36 * h;
    const double small = 0.24 * h;
    // At height 100 the big square is 36 wide with its top at 2, the small one 24 wide with its
    // top at 52. The small one's left edge, at -66, is what figureX makes room for.
    return {{QRectF(-0.32 * h, h - big - 0.62 * h, big, big), 0.7},
            {QRectF(-0.66 * h, h - small - 0.24 * h, small, small), 0.5}};
}

double SeekReindeer::figureX() const
{
    return 0.66 * height_;
}

double SeekReindeer::figureY() const
{
    // The trail's top and the bob reach a little above the frame.
    return 0.04 * height_ + glowRoom;
}

void SeekReindeer::setRiderHeight(double height)
{
    height = validHeight(height);
    if (height_ == height) {
        return;
    }
    height_ = height;
    setImplicitWidth(figureX() + widthPerHeight * height_ + glowRoom);
    setImplicitHeight(figureY() + height_ + glowRoom);
    emit riderHeightChanged();
    update();
}

void SeekReindeer::setShowsTrail(bool shows)
{
    if (showsTrail_ != shows) {
        showsTrail_ = shows;
        emit showsTrailChanged();
        update();
    }
}

void SeekReindeer::draw(QPainter& painter, QSizeF, double t)
{
    if (!(height_ > 0)) {
        return;
    }
    const Pose p = pose(height_, isTicking(), t);
    const QPointF frame(figureX(), figureY());
    if (showsTrail_) {
        const std::vector<Trail> sparkles = trail(height_);
        for (std::size_t i = 0; i < sparkles.size(); ++i) {
            SeasonalSparkle::draw(painter, sparkles[i].box.translated(frame), SeasonalPalette::goldPale(),
                                  sparkles[i].opacity, p.trailTwinkle[i]);
        }
    }
    // Only the figure rises with the bob; the sparkles keep to the unmoved frame.
    const QRectF box(frame.x(), frame.y() - p.bob, widthPerHeight * height_, height_);
    ReindeerFigure::drawFigure(painter, box, p.legPhase,
                               {SeasonalPalette::champagne(), SeasonalPalette::champagneGlow(), 0.92});
}

} // namespace larkspin
