#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "settings/DesktopLyricsSettings.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <compare>
#include <optional>

namespace larkspin {

// Where a stack's current line sits and how many lines it shows; without a
// stage's metrics the stack is the default one.
struct DesktopLyricsStackShape {
    DesktopLyricsCurrentLine currentLine = DesktopLyricsCurrentLine::middle;
    DesktopLyricsLineCount lineCount = DesktopLyricsLineCount::five;

    bool operator==(const DesktopLyricsStackShape&) const = default;
};

} // namespace larkspin

// The constants and pure rules the desktop-lyrics stages share: the slots of
// a line stack and how a line looks and where it sits in each, the depth
// tiers of a line by its distance from the current one, and the colour rules.
namespace larkspin::DesktopLyricsCinemaSpec {

// A line's place relative to the active line: 0 is the active line, earlier
// lines are negative and sit above it, later ones positive and below.
struct Slot {
    int distance = 0;

    auto operator<=>(const Slot&) const = default;
    QString text() const; // "slot -2"
};

// How a line parked in a slot looks; blur runs from 0 (sharp) to 4 (soft).
struct SlotStyle {
    double scale = 1;
    double opacity = 1;
    double blur = 0;

    bool operator==(const SlotStyle&) const = default;
};

// How many lines show above and below the active one.
int visibleAbove(DesktopLyricsStackShape shape);
int visibleBelow(DesktopLyricsStackShape shape);

// Every slot of the stack in ascending distance: the visible ones and one
// beyond each end, the slot a line leaves through and the one it enters from.
// (Not plain "slots": Qt's keyword macro would swallow the name.)
QList<Slot> stackSlots(DesktopLyricsStackShape shape);
QList<Slot> visibleSlots(DesktopLyricsStackShape shape);
// The first of stackSlots(shape).
Slot leaving(DesktopLyricsStackShape shape);
SlotStyle style(Slot slot, DesktopLyricsStackShape shape);

// The top edge of every slot of stackSlots(shape), in points downward from the
// active line's top. extraRows: per slot, the rows a wrapped line has beyond
// its first (a missing slot has none). A line pushes the lines below it down
// by its own extra rows, scaled like it.
QMap<Slot, double> slotTops(DesktopLyricsStackShape shape, const QMap<Slot, int>& extraRows, double lineHeight,
                            double gapToNext, double gapAfterNext, double gapToPrevious);

struct Tier {
    double scale;
    double nextOpacity;     // distance >= 0
    double previousOpacity; // distance < 0
    double blur;
};

// Indexed by min(|distance|, 5).
inline constexpr std::array<Tier, 6> tiers{{
    {1.0, 1.0, 1.0, 0.0},
    {0.82, 0.48, 0.40, 1.2},
    {0.72, 0.24, 0.20, 2.4},
    {0.66, 0.16, 0.12, 3.0},
    {0.62, 0.10, 0.08, 3.6},
    {0.58, 0.0, 0.0, 4.0},
}};

struct CoverColours {
    std::optional<DesktopLyricsColour> average;
    std::optional<DesktopLyricsColour> vivid;

    bool operator==(const CoverColours&) const = default;
};

} // namespace larkspin::DesktopLyricsCinemaSpec
