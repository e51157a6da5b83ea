#pragma once

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsLineLayer.h"

#include <QRectF>

#include <map>

// Where a stage's lines go: which line takes which slot around the current
// one, how a line is set in its slot (position, depth, tilt, scale, opacity
// and blur) and where its text then lies. Lengths are points; layer
// positions y up, the text rectangle y down from the stage's top.
namespace larkspin::DesktopLyricsCinemaSlots {

struct StageGeometry {
    const DesktopLyricsLayout::Metrics& metrics;
    DesktopLyricsStackShape shape;
    bool depthOn = false;
    double scale = 1; // device pixels per point
};

// A length on the device pixel grid; whole points without a positive scale.
double snap(double scale, double value);

// The lines of `count` that show around the current line `active`: only it
// in one-line mode, else the stack's slots that fall on a line.
std::map<qint64, DesktopLyricsCinema::Slot> assignment(qint64 active, bool oneLine, qint64 count,
                                                       DesktopLyricsStackShape shape);

// Sets the line's model values for its slot, whose top lies `top` below the
// current line's top; a line whose ink would leave the stage is hidden.
void place(DesktopLyricsLineLayer& line, DesktopLyricsCinema::Slot slot, double top, const StageGeometry& stage);

// Places the line in its slot with its own animations stopped: a line
// already sung shows filled and lifted by pieceLift when lines flow, one
// still to come plain; the current line's fill is laid out afterwards.
void settle(DesktopLyricsLineLayer& line, DesktopLyricsCinema::Slot slot, double top, bool flow, double pieceLift,
            const StageGeometry& stage);

// Where the text of a line placed so lies, as seen through the depth look.
QRectF textRect(const DesktopLyricsLineRaster& raster, DesktopLyricsCinema::Slot slot, double top,
                const StageGeometry& stage);

} // namespace larkspin::DesktopLyricsCinemaSlots
