#include "ui/chrome/SpringCurve.h"

#include "motion/SpringOscillator.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace larkspin::SpringCurve {

namespace {

// Outside these bounds a spring either never settles or is over before a
// frame is drawn; callers' odd values are pulled back inside.
constexpr double minResponse = 0.01;
constexpr double maxResponse = 10.0;
constexpr double minDamping = 0.05;
constexpr double maxDamping = 10.0;
constexpr double longestSettle = 30.0;
constexpr int scanSteps = 20000;
// Qt 6.4's spline easing keeps room for ten segments and writes past it
// when given more, so the spline has ten; placed where the fit needs them,
// they stay within about 0.1 % of the travel for the usual springs.
constexpr size_t splineSegments = 10;
constexpr int errorSamples = 32;

using SpringOscillator::Shape;

Shape sanitized(double response, double dampingFraction)
{
    if (!std::isfinite(response))
        response = 0.5;
    if (!std::isfinite(dampingFraction))
        dampingFraction = 1.0;
    response = std::clamp(response, minResponse, maxResponse);
    dampingFraction = std::clamp(dampingFraction, minDamping, maxDamping);
    return SpringOscillator::fromResponse(response, dampingFraction);
}

// A time by which the motion has surely settled: the decay envelope of the
// slowest mode, with room to spare, so the scan below can search up to it.
double settleBound(Shape p)
{
    const double w = p.angularFrequency;
    const double z = p.dampingRatio;
    const double slowRate = z < 1.0 ? z * w : w * (z - std::sqrt(z * z - 1.0));
    const double headroom = std::log(1.0 / settleThreshold) + 6.0;
    return std::min(longestSettle, 2.0 * headroom / slowRate);
}

double settleTime(Shape p)
{
    const double bound = settleBound(p);
    const double step = bound / scanSteps;
    double lastOutside = 0.0;
    for (int i = 0; i <= scanSteps; ++i) {
        const double t = i * step;
        if (std::abs(SpringOscillator::at(t, p).position - 1.0) >= settleThreshold)
            lastOutside = t;
    }
    return std::clamp(lastOutside + step, 0.001, longestSettle);
}

// One cubic Hermite piece of the spline over progress [x0, x1]: values and
// slopes per unit of progress (hence the factor `total`) at both ends. The
// last piece lands exactly on the target, at rest; the residue is below the
// settle threshold.
struct Piece {
    double x0, y0, dy0, x1, y1, dy1;
};

Piece pieceBetween(double x0, double x1, bool last, Shape p, double total)
{
    const auto [y0, v0] = SpringOscillator::at(x0 * total, p);
    auto [y1, v1] = SpringOscillator::at(x1 * total, p);
    if (last) {
        y1 = 1.0;
        v1 = 0.0;
    }
    return {x0, y0, v0 * total, x1, y1, v1 * total};
}

double pieceError(const Piece& piece, Shape p, double total)
{
    const double h = piece.x1 - piece.x0;
    double worst = 0.0;
    for (int j = 1; j < errorSamples; ++j) {
        const double s = double(j) / errorSamples;
        const double s2 = s * s;
        const double s3 = s2 * s;
        const double hermite = (2 * s3 - 3 * s2 + 1) * piece.y0 + (s3 - 2 * s2 + s) * piece.dy0 * h
            + (-2 * s3 + 3 * s2) * piece.y1 + (s3 - s2) * piece.dy1 * h;
        const double exact = SpringOscillator::at((piece.x0 + s * h) * total, p).position;
        worst = std::max(worst, std::abs(hermite - exact));
    }
    return worst;
}

// Knots where the spline fits worst get split first, so the few segments
// go where the spring bends most: the start of a stiff spring, the swings
// of a loose one.
std::vector<double> splineKnots(Shape p, double total)
{
    std::vector<double> knots{0.0, 1.0};
    while (knots.size() < splineSegments + 1) {
        size_t worstIndex = 0;
        double worstError = -1.0;
        for (size_t i = 1; i < knots.size(); ++i) {
            const Piece piece = pieceBetween(knots[i - 1], knots[i], i + 1 == knots.size(), p, total);
            const double error = pieceError(piece, p, total);
            if (error > worstError) {
                worstError = error;
                worstIndex = i;
            }
        }
        knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(worstIndex),
                     (knots[worstIndex - 1] + knots[worstIndex]) / 2.0);
    }
    return knots;
}

} // namespace

double position(double seconds, double response, double dampingFraction)
{
    return SpringOscillator::at(seconds, sanitized(response, dampingFraction)).position;
}

double velocity(double seconds, double response, double dampingFraction)
{
    return SpringOscillator::at(seconds, sanitized(response, dampingFraction)).velocity;
}

double settleTime(double response, double dampingFraction)
{
    return settleTime(sanitized(response, dampingFraction));
}

int durationMs(double response, double dampingFraction)
{
    return static_cast<int>(std::ceil(settleTime(response, dampingFraction) * 1000.0));
}

QEasingCurve easing(double response, double dampingFraction)
{
    const Shape p = sanitized(response, dampingFraction);
    const double total = settleTime(p);
    const std::vector<double> knots = splineKnots(p, total);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (size_t i = 1; i < knots.size(); ++i) {
        const Piece piece = pieceBetween(knots[i - 1], knots[i], i + 1 == knots.size(), p, total);
        const double h = piece.x1 - piece.x0;
        curve.addCubicBezierSegment(QPointF(piece.x0 + h / 3.0, piece.y0 + piece.dy0 * h / 3.0),
                                    QPointF(piece.x1 - h / 3.0, piece.y1 - piece.dy1 * h / 3.0),
                                    QPointF(piece.x1, piece.y1));
    }
    return curve;
}

} // namespace larkspin::SpringCurve
