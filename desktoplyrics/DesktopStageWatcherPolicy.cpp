/*
 * Works out from the screens and the window list what shows on each display, without keeping
 * state. lookTargets pairs each screen that has an id with its text frame, if there is one, and
 * measure tests those targets against the shown windows. changeLines then words the difference
 * between two results for the log. measure compares rectangles in the window list's space, y down,
 * so screen and text frames are first converted with the main screen's height.
 */
#include "desktoplyrics/DesktopStageWatcherPolicy.h"

#include "desktoplyrics/DesktopLyricsLayout.h"

#include <algorithm>

namespace larkspin::DesktopStageWatcherPolicy {

namespace {

// Window layers as the coverage rule reads them: only ordinary windows (0)
// hide a stage's text; the desktop's own windows lie under everything, panels
// and the like float above without counting.
constexpr int kOrdinaryLayer = 0;
constexpr int kDesktopLayer = -1;
constexpr int kPanelLayer = 1;

// Only the log lines reduce the fraction to yes or no this way; measure hands it on as it is.
constexpr double kCoveredAtLeast = 0.6;

int layerOf(ScreenWindow::Type type)
{
    switch (type) {
    case ScreenWindow::Type::normal:
        return kOrdinaryLayer;
    case ScreenWindow::Type::desktop:
        return kDesktopLayer;
    case ScreenWindow::Type::dock:
    case ScreenWindow::Type::other:
        return kPanelLayer;
    }
    return kPanelLayer;
}

// The layout's rules compare rectangles in any one space; they are given the
// window list's, y down, unchanged.
FrameRect asLayoutRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

bool fills(const QRectF& window, const QRectF& display)
{
    return DesktopLyricsLayout::fillsDisplay(asLayoutRect(window), asLayoutRect(display));
}

bool shown(const ScreenWindow& window, qint64 ownPID)
{
    // An ownPID of 0 excludes no process; uncoveredFrames passes it, so this process's windows
    // stay in there.
    return window.onCurrentWorkspace && !window.hidden && !(ownPID != 0 && window.ownerPID == ownPID);
}

// A full-screen window fills the display and no desktop window lies over it
// there: the desktop's own windows stay in the list under a full-screen one.
bool fullScreenWindowFills(const QList<ScreenWindow>& shownWindows, const QRectF& display)
{
    // The list runs from bottom to top, so the windows after i lie over it: desktop then player is
    // full screen, player then desktop is not.
    for (qsizetype i = 0; i < shownWindows.size(); ++i) {
        const ScreenWindow& window = shownWindows[i];
        if (!window.fullScreenState || !fills(QRectF(window.frame), display)) {
            continue;
        }
        const bool desktopAbove = std::any_of(shownWindows.begin() + i + 1, shownWindows.end(), [&](const ScreenWindow& w) {
            return w.type == ScreenWindow::Type::desktop && QRectF(w.frame).intersects(display);
        });
        if (!desktopAbove) {
            return true;
        }
    }
    return false;
}

// The frontmost application fills the display with an ordinary window, where
// a top panel shows that it is not the desktop's own full-screen state.
bool frontmostFills(const QList<ScreenWindow>& shownWindows, std::optional<qint64> frontmostPID,
                    const LookTarget& target)
{
    // Catches a window that fills the display without the full-screen state. With no reserved
    // strip at the top the answer is no, whatever the windows' sizes.
    return frontmostPID && target.menuBarReservesSpace
           && std::ranges::any_of(shownWindows, [&](const ScreenWindow& w) {
                  return w.ownerPID == *frontmostPID && layerOf(w.type) == kOrdinaryLayer
                         && fills(QRectF(w.frame), target.screen);
              });
}

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QList<LookTarget> lookTargets(const QList<DesktopScreen>& screens, const QHash<std::uint32_t, FrameRect>& textFrames)
{
    const double primaryHeight = screens.isEmpty() ? 0 : screens.first().frame.height;
    QList<LookTarget> targets;
    for (const DesktopScreen& screen : screens) {
        if (!screen.displayID) {
            continue;
        }
        LookTarget target;
        target.id = *screen.displayID;
        target.screen = screen.frame.toQt(primaryHeight);
        // Only the top edges are compared: tops at 1080 and 1050 mean a reserved strip, while a
        // dock at the bottom leaves both at 1080 and gives false.
        target.menuBarReservesSpace = screen.frame.maxY() > screen.visibleFrame.maxY();
        // Without a text frame target.text stays empty, and measure reports a covered fraction of
        // 0.
        if (const auto text = textFrames.constFind(target.id); text != textFrames.cend()) {
            target.text = text->toQt(primaryHeight);
        }
        targets << target;
    }
    return targets;
}

QHash<std::uint32_t, DisplayFacts> measure(const QList<LookTarget>& targets, const QList<ScreenWindow>& windows,
                                           qint64 ownPID)
{
    QList<ScreenWindow> shownWindows;
    QList<DesktopLyricsLayout::Window> layered;
    std::optional<qint64> frontmostPID;
    for (const ScreenWindow& window : windows) {
        // Read before the filter, so a window that is not shown can still name the frontmost
        // application; with several active windows the last in the list decides.
        if (window.active && window.ownerPID != 0) {
            frontmostPID = window.ownerPID;
        }
        if (shown(window, ownPID)) {
            shownWindows << window;
            layered << DesktopLyricsLayout::Window{asLayoutRect(QRectF(window.frame)), layerOf(window.type),
                                                   window.opacity};
        }
    }
    QHash<std::uint32_t, DisplayFacts> facts;
    for (const LookTarget& target : targets) {
        DisplayFacts display;
        display.fullScreen = fullScreenWindowFills(shownWindows, target.screen)
                             || frontmostFills(shownWindows, frontmostPID, target);
        display.coveredFraction =
            target.text ? DesktopLyricsLayout::coveredFraction(asLayoutRect(*target.text), layered) : 0;
        // Each target gets an entry even when the window list is empty, so an unreadable list
        // reads as not full screen.
        facts.insert(target.id, display);
    }
    return facts;
}

QList<FrameRect> uncoveredFrames(const QList<ScreenWindow>& windows, double primaryHeight)
{
    QList<FrameRect> frames;
    for (const ScreenWindow& window : windows) {
        if (shown(window, 0) && window.type != ScreenWindow::Type::desktop) {
            frames << FrameRect::fromQt(QRectF(window.frame), primaryHeight);
        }
    }
    return frames;
}

QStringList changeLines(const QHash<std::uint32_t, DisplayFacts>& before,
                        const QHash<std::uint32_t, DisplayFacts>& after)
{
    // A display that has gone gives no line. The ids are sorted because QHash keeps no fixed
    // order.
    QList<std::uint32_t> ids = after.keys();
    std::ranges::sort(ids);
    QStringList lines;
    for (const std::uint32_t id : std::as_const(ids)) {
        const DisplayFacts now = after.value(id);
        const DisplayFacts was = before.value(id);
        const bool covered = now.coveredFraction >= kCoveredAtLeast;
        // A rise from 0.55 to 0.62 crosses 0.6 and is logged, one from 0.62 to 0.95 is not. A
        // display new to the list is compared with default facts.
        if (now.fullScreen != was.fullScreen || covered != (was.coveredFraction >= kCoveredAtLeast)) {
            lines << QStringLiteral("desktop: display=%1 fullScreen=%2 covered=%3")
                         .arg(QString::number(id), yesNo(now.fullScreen), yesNo(covered));
        }
    }
    return lines;
}

bool isMirrored(const QList<DesktopScreen>& screens, std::uint32_t displayID)
{
    // An id that matches no screen gives false. The address comparison leaves out the screen
    // itself, whose frame would otherwise match.
    const auto screen = std::ranges::find(screens, std::optional(displayID), &DesktopScreen::displayID);
    return screen != screens.end() && std::ranges::any_of(screens, [&](const DesktopScreen& other) {
               return &other != &*screen && other.frame == screen->frame;
           });
}

} // namespace larkspin::DesktopStageWatcherPolicy
