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
// tiers of a line by its distance from the current one, the springs and
// frame rates of the lines' motion, the waiting dots' times and the colour
// rules.
namespace larkspin::DesktopLyricsCinema {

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

struct DepthTier {
    double zOffset; // points towards the viewer, before the stage's scale
    double tilt;    // degrees about the horizontal axis; the sign is the side
};

// How a line sits in depth when the stack is drawn in perspective: the
// active line comes forward, the others lie farther back and tilt more the
// farther they are from it. Indexed by min(|distance|, 5).
inline constexpr std::array<DepthTier, 6> depthTiers{{
    {44, 0},
    {-14, 5},
    {-28, 7},
    {-40, 8},
    {-48, 9},
    {-54, 9},
}};

DepthTier depthTier(Slot slot);

// A damped spring as the renderer's animations take it.
struct Spring {
    double stiffness;
    double damping;
    double mass;

    // The share of the way from start to target `seconds` after a release at
    // rest: 0 at the release, 1 once it has settled.
    double stepResponse(double seconds) const;
    // How long the step response takes to stay within `tolerance` of the
    // target, sampled every millisecond over the first 5 s: never less than
    // 0.001, and about 5.0 for a spring that has not settled by then.
    double settleSeconds(double tolerance) const;
};

// The spring that moves lines between slots: a 0.45 s response, damping
// ratio 1; within 0.005 of its slot after 0.533 s.
inline constexpr Spring lineSpring{194.9551486634935, 27.925268031909273, 1};
// The slower one that carries a line's depth and tilt: 0.55 s, ratio 1;
// within 0.005 after 0.651 s.
inline constexpr Spring depthSpring{130.5071656342394, 22.84794657156213, 1};

// The frames per second an animation asks for.
struct FrameRate {
    float minimum;
    float maximum;
    float preferred;

    bool operator==(const FrameRate&) const = default;

    // What every animation asks for unless a scene caps its transitions.
    static FrameRate standard();
    // For a scene's transitionMaxFPS m: up to m, preferably m, never asking
    // for a floor above the standard 30; 0 or less means the standard range.
    static FrameRate forTransition(int transitionMaxFPS);
};

// When the three waiting dots of an instrumental gap from `lower` to `upper`
// (song seconds) light up: at its start and a third and two thirds through.
std::array<double, 3> dotLightTimes(double lower, double upper);

struct CoverColours {
    std::optional<DesktopLyricsColour> average;
    std::optional<DesktopLyricsColour> vivid;

    bool operator==(const CoverColours&) const = default;
};

// Where a line too wide for its stage splits into two rows. rowBreak: the
// last word j of the top row, balancing the rows' widths (the gap at the
// split belongs to neither), each row keeping at least two words; none for
// fewer than four words, missing gaps, or a line that fits maxWidth.
// clusterBreak: for an unspaced line, the character k (1 … count − 2) whose
// advance from the line's start lies nearest half the total, the last
// advance; none for fewer than three advances or a line that fits. Equal
// differences go to the smaller index.
std::optional<int> rowBreak(const QList<double>& wordWidths, const QList<double>& gapWidths, double maxWidth);
std::optional<int> clusterBreak(const QList<double>& advances, double maxWidth);

} // namespace larkspin::DesktopLyricsCinema
