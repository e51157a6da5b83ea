#include "desktoplyrics/DesktopLyricsLayout.h"

#include <algorithm>
#include <cmath>

// Every sum and product below keeps the order and bracketing it was designed
// with, and the library is built without fused multiply-adds: the stage
// frame is snapped to whole points, so one bit more or less in a sum can move
// a stage by a point between builds.
namespace larkspin::DesktopLyricsLayout {

namespace {

constexpr double kDesignSize = 46;
// (1.6 + 1.3) and ((1.6 + 1.3) + 1.2) as doubles: the gaps above the active
// line of a five-line stack, and the stack of active line, next line and
// the one after it.
constexpr double kTwoGaps = 2.9000000000000004;
constexpr double kTwoGapsAndLine = 4.1000000000000005;
constexpr double kStageWidthShare = 0.8465608465608465; // 160/189
constexpr double kGlowWidthShare = 0.7407407407407407;  // 20/27

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

FrameRect sane(const FrameRect& r)
{
    return {finiteOrZero(r.x), finiteOrZero(r.y), std::max(0.0, finiteOrZero(r.width)), std::max(0.0, finiteOrZero(r.height))};
}

double lineHeightFor(double fontSize)
{
    return 1.2 * fontSize;
}

double gapToNextFor(double fontSize)
{
    return 1.6 * fontSize;
}

double gapAfterNextFor(double fontSize)
{
    return 1.3 * fontSize;
}

double gapToPreviousFor(DesktopLyricsCurrentLine currentLine, double fontSize)
{
    return currentLine == DesktopLyricsCurrentLine::top ? 0 : gapToNextFor(fontSize);
}

// One axis of a clip: the part of lo … lo + length inside clipLo … clipLo +
// clipLength. An edge already inside is kept as it is, so a rectangle the
// clip does not cut comes back with its own bits.
bool clipAxis(double& lo, double& length, double clipLo, double clipLength)
{
    const double hi = lo + length;
    const double clipHi = clipLo + clipLength;
    if (hi < clipLo || lo > clipHi)
        return false;
    if (lo < clipLo) {
        length = std::min(hi, clipHi) - clipLo;
        lo = clipLo;
    } else if (hi > clipHi) {
        length = clipHi - lo;
    }
    return true;
}

// The part of a stage-local rectangle inside the stage; the zero rectangle
// when they do not meet.
QRectF clippedToStage(double x, double y, double width, double height, double stageWidth, double stageHeight)
{
    if (!clipAxis(x, width, 0, stageWidth) || !clipAxis(y, height, 0, stageHeight))
        return {};
    return {x, y, width, height};
}

// Where the active line's top would like to be, in points below the
// display's top; A is the stack's extent above it, E below it.
double preferredTop(DesktopLyricsPosition position, DesktopLyricsCurrentLine currentLine, double H, double f,
                    double A, double E)
{
    switch (position) {
    case DesktopLyricsPosition::centre:
        if (currentLine == DesktopLyricsCurrentLine::middle)
            return 0.5 * H - 0.5 * lineHeightFor(f);
        return 0.4807 * H + (-0.62 * f);
    case DesktopLyricsPosition::lower:
        return (kTwoGapsAndLine * f + 0.6517 * H) - E;
    case DesktopLyricsPosition::upper:
        return 0.1527 * H + A;
    }
    return 0;
}

} // namespace

double extentBelow(DesktopLyricsStackShape shape, double fontSize)
{
    const int n = std::max(0, DesktopLyricsCinema::visibleBelow(shape) - 1);
    return fontSize * ((n * 1.3 + 1.6) + 1.2);
}

Reach wrappedReach(DesktopLyricsStackShape shape, double fontSize)
{
    const QList<DesktopLyricsCinema::Slot> visible = DesktopLyricsCinema::visibleSlots(shape);
    QMap<DesktopLyricsCinema::Slot, int> extraRows;
    for (const DesktopLyricsCinema::Slot slot : visible)
        extraRows.insert(slot, 1);
    const double lineHeight = lineHeightFor(fontSize);
    const QMap<DesktopLyricsCinema::Slot, double> tops = DesktopLyricsCinema::slotTops(
        shape, extraRows, lineHeight, gapToNextFor(fontSize), gapAfterNextFor(fontSize),
        gapToPreviousFor(shape.currentLine, fontSize));
    const double margin = (fontSize * 12) / kDesignSize;
    Reach reach;
    for (const DesktopLyricsCinema::Slot slot : visible) {
        const double u = DesktopLyricsCinema::style(slot, shape).scale;
        const double w = tops.value(slot, 0);
        reach.below = std::max(reach.below, u * (2 * lineHeight + margin) + w);
        reach.above = std::max(reach.above, margin * u - w);
    }
    return reach;
}

Metrics metrics(DesktopLyricsPosition position, DesktopLyricsCurrentLine currentLine,
                DesktopLyricsLineCount lineCount, DesktopLyricsFontStyle fontStyle, const FrameRect& screenFrame,
                const FrameRect& visibleFrame, double safeAreaTop)
{
    // Display coordinates: x from the display's left edge, y downward from
    // its top edge.
    const FrameRect screen = sane(screenFrame);
    const FrameRect visibleArea = sane(visibleFrame);
    const double safeTop = finiteOrZero(safeAreaTop);
    const DesktopLyricsStackShape shape{currentLine, lineCount};
    const double W = screen.width;
    const double H = screen.height;

    const double f = std::min(std::max(H * kDesignSize / 982, 28.0), 84.0);
    const double s = f / kDesignSize;

    // The menu bar or the camera housing, whichever reaches lower; a visible
    // frame above the screen's top is no menu bar.
    const double menuInset = screen.maxY() - visibleArea.maxY();
    const double T = menuInset >= 0 ? std::max(menuInset, safeTop) : std::max(0.0, safeTop);
    const double L = std::max(0.0, visibleArea.minX() - screen.minX());
    const double R = std::max(L, std::min(visibleArea.maxX() - screen.minX(), W));
    const double B = std::max(T, std::min(screen.maxY() - visibleArea.minY(), H));

    double A = 0;
    if (currentLine == DesktopLyricsCurrentLine::middle)
        A = lineCount == DesktopLyricsLineCount::three ? f * 1.6 : f * kTwoGaps;

    const double lineHeight = lineHeightFor(f);
    const double gapToNext = gapToNextFor(f);
    const double gapAfterNext = gapAfterNextFor(f);
    const double m = 12 * s;
    const double E = extentBelow(shape, f);

    const double P = preferredTop(position, currentLine, H, f, A, E);

    const double maxTextWidth = std::max(0.0, std::min((R - L) - 2 * m, 0.78 * W));
    const double half = maxTextWidth * 0.5;

    // Room for the glow around the stack, or for every visible line wrapped
    // to two rows, whichever needs more.
    const Reach reach = wrappedReach(shape, f);
    const double reachAbove = std::max(A + 190 * s, reach.above + m);
    const double reachBelow =
        std::max((E - kTwoGapsAndLine * f) + (170 * s + ((gapToNext + gapAfterNext) + f)), reach.below + m);

    const double X = std::max(L + half, std::min(R - half, 0.5 * W));
    const double Y = std::max(A + (T + m), std::min((B - m) - E, P));

    const double w = std::min(R - L, kStageWidthShare * W);
    const double h = std::min(B - T, reachAbove + reachBelow);
    const double ox = std::max(L, std::min(R - w, X - w * 0.5));
    const double oy = std::max(T, std::min(B - h, Y - reachAbove));

    // std::round takes halves away from zero.
    const double width = std::min(std::floor(R - L), std::round(w));
    const double height = std::min(std::floor(B - T), std::round(h));
    const double originX = std::max(std::ceil(L), std::min(std::floor(R) - width, std::round(ox)));
    const double originY = std::max(std::ceil(T), std::min(std::floor(B) - height, std::round(oy)));

    Metrics result;
    result.position = position;
    result.currentLine = currentLine;
    result.lineCount = lineCount;
    result.fontStyle = fontStyle;
    result.stageFrame = {screen.minX() + originX, screen.maxY() - (originY + height), width, height};
    result.scale = s;
    result.fontSize = f;
    result.lineHeight = lineHeight;
    result.tracking = fontStyle == DesktopLyricsFontStyle::serif ? f * 0.004 : f * -0.018;
    result.gapToNext = gapToNext;
    result.gapAfterNext = gapAfterNext;
    result.gapToPrevious = gapToPreviousFor(currentLine, f);
    result.activeLineTopFromDisplayTop = Y;
    result.activeLineTop = Y - originY;
    result.textCentreX = X - originX;
    result.maxTextWidth = maxTextWidth;
    result.scrimRect = {0, 0, width, height};

    const double glowWidth = kGlowWidthShare * W;
    const double glowAbove = A + 150 * s;
    result.glowRect = clippedToStage(result.textCentreX - glowWidth * 0.5, result.activeLineTop - glowAbove,
                                     glowWidth,
                                     (((glowAbove + gapToNext) + gapAfterNext) + f) + 110 * s
                                         + (E - kTwoGapsAndLine * f),
                                     width, height);
    result.textBlockRect = clippedToStage(result.textCentreX - half, result.activeLineTop, maxTextWidth,
                                          lineHeight + (gapToNext + gapAfterNext), width, height);
    return result;
}

bool glides(const Metrics& from, const Metrics& to)
{
    return from.position != to.position && from.stageFrame.width == to.stageFrame.width
        && from.stageFrame.height == to.stageFrame.height && from.fontSize == to.fontSize
        && from.scale == to.scale
        && (from.stageFrame.x != to.stageFrame.x || from.stageFrame.y != to.stageFrame.y);
}

bool sameForm(const Metrics& a, const Metrics& b)
{
    Metrics moved = b;
    moved.position = a.position;
    moved.stageFrame.x = a.stageFrame.x;
    moved.stageFrame.y = a.stageFrame.y;
    moved.activeLineTopFromDisplayTop = a.activeLineTopFromDisplayTop;
    return moved == a;
}

} // namespace larkspin::DesktopLyricsLayout
