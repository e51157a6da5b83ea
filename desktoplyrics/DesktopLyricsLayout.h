#pragma once

#include "core/FrameRect.h"
#include "desktoplyrics/DesktopLyricsCinema.h"
#include "settings/DesktopLyricsSettings.h"

#include <QList>
#include <QRectF>

// The geometry of a display's desktop-lyrics stage, and how other windows sit
// over it: how much of its text they hide and whether one of them fills a
// display. Pure.
namespace larkspin::DesktopLyricsLayout {

// One display's stage. stageFrame is in bottom-left coordinates, whole
// points; the stage-local rectangles (scrim, glow, text block) have their
// origin at the stage's top left with y growing downwards.
struct Metrics {
    DesktopLyricsPosition position = DesktopLyricsPosition::centre;
    DesktopLyricsCurrentLine currentLine = DesktopLyricsCurrentLine::middle;
    DesktopLyricsLineCount lineCount = DesktopLyricsLineCount::five;
    DesktopLyricsFontStyle fontStyle = DesktopLyricsFontStyle::serif;
    FrameRect stageFrame;
    double scale = 1; // fontSize / 46, the design size
    double fontSize = 46;
    double lineHeight = 0;
    double tracking = 0;
    double gapToNext = 0;
    double gapAfterNext = 0;
    double gapToPrevious = 0;
    double activeLineTopFromDisplayTop = 0;
    double activeLineTop = 0;
    double textCentreX = 0;
    double maxTextWidth = 0;
    QRectF scrimRect;
    QRectF glowRect;
    QRectF textBlockRect;

    bool operator==(const Metrics&) const = default;
};

// From the active line's top to the bottom of the last visible line when
// every line has one row.
double extentBelow(DesktopLyricsStackShape shape, double fontSize);

struct Reach {
    double above = 0;
    double below = 0;

    bool operator==(const Reach&) const = default;
};

// How far the visible stack can reach above and below the active line's top
// when every visible line wraps to two rows.
Reach wrappedReach(DesktopLyricsStackShape shape, double fontSize);

// The stage of one display for the chosen settings. Frames in bottom-left
// coordinates; safeAreaTop is the top inset nothing may be drawn under. A
// frame edge or size that is not finite, and a negative size, count as 0,
// so a screen that reports nonsense gets a small but finite stage.
Metrics metrics(DesktopLyricsPosition position, DesktopLyricsCurrentLine currentLine,
                DesktopLyricsLineCount lineCount, DesktopLyricsFontStyle fontStyle, const FrameRect& screenFrame,
                const FrameRect& visibleFrame, double safeAreaTop);

// Whether a change between two metrics slides the stage window instead of
// rebuilding it: only the position setting changed, and with it the origin.
bool glides(const Metrics& from, const Metrics& to);

// Whether two stages have the same form, wherever they stand: equal but for
// the position setting, the stage's origin and the current line's distance
// from the display's top.
bool sameForm(const Metrics& a, const Metrics& b);

// One on-screen window of another process, in the same coordinates as the
// rectangles it is compared with.
struct Window {
    FrameRect bounds;
    int layer = 0; // the window level; 0 is ordinary application windows
    double alpha = 1;

    bool operator==(const Window&) const = default;
};

// The share (0 to 1) of the text rectangle that ordinary, visible windows
// cover, sampled on a 32 × 12 grid of points; 0 for a rectangle without a
// positive width and height.
double coveredFraction(const FrameRect& text, const QList<Window>& windows);

// A window fills a display when its bounds reach to within 2 points of each
// of the display's edges.
bool fillsDisplay(const FrameRect& window, const FrameRect& display);

} // namespace larkspin::DesktopLyricsLayout
