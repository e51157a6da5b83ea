#include "desktoplyrics/DesktopLyricsLayout.h"

#include <algorithm>

namespace larkspin::DesktopLyricsLayout {

namespace {

constexpr int kColumns = 32;
constexpr int kRows = 12;
constexpr double kFillSlack = 2;

// Window lists may report a rectangle with a negative size; it covers the
// same ground as its mirror image.
FrameRect standardised(const FrameRect& r)
{
    FrameRect s = r;
    if (s.width < 0) {
        s.x += s.width;
        s.width = -s.width;
    }
    if (s.height < 0) {
        s.y += s.height;
        s.height = -s.height;
    }
    return s;
}

// Half-open, so a point on the shared edge of two touching windows counts
// once; comparisons with NaN are false, so a NaN rectangle contains nothing.
bool contains(const FrameRect& r, double x, double y)
{
    return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY();
}

bool intersects(const FrameRect& a, const FrameRect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

} // namespace

double coveredFraction(const FrameRect& text, const QList<Window>& windows)
{
    if (!(text.width > 0) || !(text.height > 0))
        return 0;
    QList<FrameRect> kept;
    for (const Window& window : windows) {
        const FrameRect bounds = standardised(window.bounds);
        if (window.layer == 0 && window.alpha > 0 && intersects(bounds, text))
            kept << bounds;
    }
    if (kept.isEmpty())
        return 0;
    int covered = 0;
    for (int k = 0; k < kColumns; ++k) {
        const double x = text.minX() + (k + 0.5) * text.width / kColumns;
        for (int j = 0; j < kRows; ++j) {
            const double y = text.minY() + (j + 0.5) * text.height / kRows;
            if (std::ranges::any_of(kept, [&](const FrameRect& r) { return contains(r, x, y); }))
                ++covered;
        }
    }
    return double(covered) / (kColumns * kRows);
}

bool fillsDisplay(const FrameRect& window, const FrameRect& display)
{
    const FrameRect w = standardised(window);
    return w.minX() <= display.minX() + kFillSlack && w.maxX() >= display.maxX() - kFillSlack
        && w.maxY() >= display.maxY() - kFillSlack && w.minY() <= display.minY() + kFillSlack;
}

} // namespace larkspin::DesktopLyricsLayout
