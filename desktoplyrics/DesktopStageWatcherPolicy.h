#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopScreen.h"
#include "desktoplyrics/DesktopStageWatching.h"
#include "platform/ScreenWindows.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the stage watcher makes of the screens and the window list: whether a
// display shows something full screen, how much of a stage's text other
// windows hide, and which windows a stage must leave uncovered. Pure.
namespace larkspin::DesktopStageWatcherPolicy {

using DisplayFacts = DesktopStageWatching::DisplayFacts;

// One display in a look. Rectangles in the window list's coordinates: origin
// at the top left of the main screen, y growing downwards.
struct LookTarget {
    std::uint32_t id = 0;
    QRectF screen;
    // The screen's frame reaches higher than its visible frame: a top panel
    // takes space there.
    bool menuBarReservesSpace = false;
    std::optional<QRectF> text;

    bool operator==(const LookTarget&) const = default;
};

// One target per screen with a display number, in list order. textFrames
// (bottom-left coordinates) holds each display's text rectangle.
QList<LookTarget> lookTargets(const QList<DesktopScreen>& screens, const QHash<std::uint32_t, FrameRect>& textFrames);

// Each target's full-screen state and covered share over one window list
// (bottom to top). Only windows on the current workspace that are not hidden
// count, and none of ownPID's. mirrored and asleep stay false.
QHash<std::uint32_t, DisplayFacts> measure(const QList<LookTarget>& targets, const QList<ScreenWindow>& windows,
                                           qint64 ownPID);

// The frames (bottom-left coordinates, primaryHeight the main screen's
// height) of the windows a stage must leave uncovered: every window on the
// current workspace that is neither hidden nor part of the desktop, bottom to
// top. The app's own windows (its settings, its players) count too: the
// stage lies above them all, and they must stay in front of the lyrics.
QList<FrameRect> uncoveredFrames(const QList<ScreenWindow>& windows, double primaryHeight);

// The "desktop: display=…" lines for the displays of `after` whose full-screen
// state, or whether at least 0.6 of their text is covered, differ from
// `before` (a display missing there counts as neither), by display number.
QStringList changeLines(const QHash<std::uint32_t, DisplayFacts>& before,
                        const QHash<std::uint32_t, DisplayFacts>& after);

// Two screens with the same frame show the same picture.
bool isMirrored(const QList<DesktopScreen>& screens, std::uint32_t displayID);

} // namespace larkspin::DesktopStageWatcherPolicy
