#include "ui/notch/NotchFullScreenPolicy.h"

#include <algorithm>

namespace larkspin::NotchFullScreenPolicy {

namespace {

// How far a window may fall short of an edge and still cover it.
constexpr double kCoverSlack = 2;
// The pointer brings the panel down within this of the top edge.
constexpr double kRevealEdge = 2;
// Once down, the panel stays while the pointer is this far below the band.
constexpr double kRevealKeep = 52;
// The pointer may stray this far above the top edge and still be on the screen.
constexpr double kAboveTop = 1;

// A listed window's frame in the notch screen's points.
QRectF frameOn(const Window& window, const NotchScreen& screen)
{
    return logicalFrame(window.frame, screen.geometry, screen.devicePixelRatio);
}

bool anyCovers(const QList<Window>& windows, const NotchScreen& screen, double topAllowance, auto&& counts)
{
    return std::ranges::any_of(windows, [&](const Window& w) {
        return counts(w) && covers(frameOn(w, screen), QRectF(screen.geometry), topAllowance);
    });
}

} // namespace

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::none:
        return "none";
    case Kind::space:
        return "space";
    case Kind::presentation:
        return "presentation";
    }
    return "none";
}

Layer layer(const Window& window)
{
    switch (window.type) {
    case Window::Type::desktop:
        return Layer::desktopIcon;
    case Window::Type::normal:
        return Layer::normal;
    case Window::Type::dock:
    case Window::Type::other:
        return Layer::other;
    }
    return Layer::other;
}

QList<Window> countedWindows(const QList<Window>& listed, qint64 ownPID)
{
    QList<Window> counted;
    for (const Window& w : listed) {
        if (w.ownerPID > 0 && w.ownerPID != ownPID && !w.hidden && w.onCurrentWorkspace && !w.frame.isEmpty()) {
            counted << w;
        }
    }
    return counted;
}

std::optional<qint64> frontmostPID(const QList<Window>& listed)
{
    const auto active = std::ranges::find_if(listed, &Window::active);
    if (active == listed.end() || active->ownerPID <= 0) {
        return std::nullopt;
    }
    return active->ownerPID;
}

double topBand(const NotchScreen& screen)
{
    // No Linux screen has a camera housing: the top panel is the band.
    return std::max(0, screen.topPanelHeight());
}

bool covers(const QRectF& window, const QRectF& screen, double topAllowance)
{
    // Edges as lines, not as QRect's last pixels.
    return window.left() <= screen.left() + kCoverSlack && window.right() >= screen.right() - kCoverSlack
        && window.bottom() >= screen.bottom() - kCoverSlack
        && window.top() <= screen.top() + topAllowance + kCoverSlack;
}

Kind classify(const Inputs& in)
{
    const QRectF s(in.screen.geometry);
    if (s.isEmpty()) {
        return Kind::none;
    }
    const bool desktopShows = std::ranges::any_of(in.windows, [&](const Window& w) {
        return layer(w) == Layer::desktopIcon && frameOn(w, in.screen).intersects(s);
    });
    const bool backdropCovers = in.backdropPID && anyCovers(in.windows, in.screen, 0, [&](const Window& w) {
        return w.ownerPID == *in.backdropPID && layer(w) == Layer::other;
    });
    const bool spaceCandidate = !desktopShows && backdropCovers;
    const auto normal = [](const Window& w) { return layer(w) == Layer::normal; };
    if (spaceCandidate && anyCovers(in.windows, in.screen, topBand(in.screen), normal)) {
        return Kind::space;
    }
    if (!in.frontmostPID) {
        return Kind::none;
    }
    const bool hasPanel = in.screen.topPanelHeight() > 0;
    // Without a panel a maximised window covers the screen just as well:
    // there only the window manager's full-screen state tells a presentation.
    const bool presenting = anyCovers(in.windows, in.screen, 0, [&](const Window& w) {
        return normal(w) && w.ownerPID == *in.frontmostPID && (hasPanel || w.fullScreenState);
    });
    return presenting ? Kind::presentation : Kind::none;
}

bool hidesNotch(bool enabled, Kind kind, bool menuBarStays, bool menuBarRevealed)
{
    return enabled && kind != Kind::none && (kind == Kind::presentation || !(menuBarStays || menuBarRevealed));
}

bool menuBarRevealed(bool wasRevealed, const QPointF& pointer, const NotchScreen& screen,
                     const std::optional<QRectF>& bandFrame)
{
    if (bandFrame && wasRevealed && bandFrame->contains(pointer)) {
        return true;
    }
    const QRectF s(screen.geometry);
    if (pointer.x() < s.left() || pointer.x() > s.right() || pointer.y() > s.bottom()
        || pointer.y() < s.top() - kAboveTop) {
        return false;
    }
    const double below = pointer.y() - s.top();
    return below <= (wasRevealed ? topBand(screen) + kRevealKeep : kRevealEdge);
}

} // namespace larkspin::NotchFullScreenPolicy
