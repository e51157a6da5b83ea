#include "ui/desktoplyrics/DesktopLyricsStageDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspin::DesktopLyricsStageDrawing {

namespace {

// Frame rates outside this range are taken as its nearest end: a wish of
// zero would ask no frames, a huge one for frames no screen shows.
constexpr double kLowestRate = 1;
constexpr double kHighestRate = 120;

void setStops(QGradient& g, const LayerGradient& gradient, const QList<QColor>& colours)
{
    const qsizetype n = colours.size();
    const bool located = gradient.locations.size() == n;
    double last = 0;
    for (qsizetype i = 0; i < n; ++i) {
        double at = located ? gradient.locations[i] : (n > 1 ? double(i) / double(n - 1) : 0);
        // QGradient wants rising stops in 0…1.
        at = std::isnan(at) ? last : std::clamp(at, last, 1.0);
        g.setColorAt(at, colours[i]);
        last = at;
    }
}

void visitAnimations(const LayerNode& node, double t, FramePace pace, double& rate, double& firstBegin)
{
    for (const auto& [key, a] : node.animations()) {
        if (a.isVoid() || a.hasEnded(t))
            continue;
        if (a.begin > t) {
            firstBegin = std::min(firstBegin, a.begin);
            continue;
        }
        // A hold (the expiry's wait, a lit dot, a retiring line's timer)
        // draws nothing new until it moves again.
        if (const std::optional<double> steady = a.steadyUntil(t); steady && *steady > t) {
            firstBegin = std::min(firstBegin, *steady);
            continue;
        }
        const auto& range = a.frameRate;
        double wish = range.preferred > 0 ? range.preferred : range.maximum;
        if (pace == FramePace::software)
            wish = std::min(wish, std::max(double(range.minimum), kSoftwarePace));
        rate = std::max(rate, std::clamp(wish, kLowestRate, kHighestRate));
    }
    if (node.mask)
        visitAnimations(*node.mask, t, pace, rate, firstBegin);
    for (const LayerPtr& child : node.children())
        visitAnimations(*child, t, pace, rate, firstBegin);
}

} // namespace

std::optional<FillBands> fillBands(const QRectF& rect, const LayerGradient& gradient, const QList<QColor>& colours)
{
    const QList<double>& at = gradient.locations;
    if (gradient.kind != LayerGradient::Kind::axial || colours.size() != 4 || at.size() != 4)
        return std::nullopt;
    if (gradient.start.y() != gradient.end.y() || !(gradient.end.x() > gradient.start.x()))
        return std::nullopt;
    if (colours[0].rgba() != colours[1].rgba() || colours[2].alpha() != 0 || colours[3].alpha() != 0)
        return std::nullopt;
    if (!(at[0] >= 0 && at[0] <= at[1] && at[1] <= at[2] && at[2] <= at[3] && at[3] <= 1))
        return std::nullopt;
    const double axisLeft = rect.left() + gradient.start.x() * rect.width();
    const double axisLength = (gradient.end.x() - gradient.start.x()) * rect.width();
    const double solidEnd = std::max(rect.left(), axisLeft + at[1] * axisLength);
    const double clearFrom = std::max(solidEnd, axisLeft + at[2] * axisLength);
    return FillBands{colours[0], QRectF(rect.left(), rect.top(), solidEnd - rect.left(), rect.height()),
                     QRectF(solidEnd, rect.top(), clearFrom - solidEnd, rect.height())};
}

QImage tinted(const QImage& mask, const QColor& colour)
{
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    out.fill(colour);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return out;
}

QImage roundedRectangle(QSize size, double radius, const QColor& colour)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double r = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2.0);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    return out;
}

QImage gradientImage(const LayerGradient& gradient, const QList<QColor>& colours, int side)
{
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    if (colours.isEmpty())
        return out;
    // Unit coordinates, y up, to the image's pixels.
    auto pixel = [side](QPointF unit) { return QPointF(unit.x() * side, (1 - unit.y()) * side); };
    QPainter painter(&out);
    painter.setPen(Qt::NoPen);
    if (gradient.kind == LayerGradient::Kind::radial) {
        const QPointF centre = pixel(gradient.start);
        const QPointF reach = pixel(gradient.end) - centre;
        const double rx = std::abs(reach.x());
        const double ry = std::abs(reach.y());
        if (!(rx > 0 && ry > 0)) {
            out.fill(colours.last());
            return out;
        }
        // A circle of radius 1 about the centre, stretched to the ellipse.
        QRadialGradient g(QPointF(0, 0), 1);
        setStops(g, gradient, colours);
        painter.translate(centre);
        painter.scale(rx, ry);
        painter.setBrush(g);
        painter.drawRect(QRectF(-centre.x() / rx, -centre.y() / ry, side / rx, side / ry));
    } else {
        QLinearGradient g(pixel(gradient.start), pixel(gradient.end));
        setStops(g, gradient, colours);
        painter.setBrush(g);
        painter.drawRect(QRectF(0, 0, side, side));
    }
    return out;
}

QMatrix4x4 withoutIdleDepth(const QMatrix4x4& place)
{
    // The w row, (row 3): what the x and y of a point add to its w, and the w
    // a point at the origin has. A z column of any value is dropped when the
    // place is flattened onto the parent's plane; points of a layer have z 0.
    const float w = place(3, 3);
    if (place(3, 0) != 0 || place(3, 1) != 0 || w == 1 || !(std::isfinite(w) && w != 0))
        return place;
    return place / w;
}

std::optional<double> nextFrameDelay(const LayerNode& root, double mediaTime, FramePace pace)
{
    double rate = 0;
    double firstBegin = std::numeric_limits<double>::infinity();
    visitAnimations(root, mediaTime, pace, rate, firstBegin);
    if (rate > 0)
        return 1 / rate;
    if (std::isfinite(firstBegin))
        return firstBegin - mediaTime;
    return std::nullopt;
}

} // namespace larkspin::DesktopLyricsStageDrawing
