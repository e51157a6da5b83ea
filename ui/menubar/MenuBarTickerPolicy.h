#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// A song line too long for the status item's label, stepped through as text:
// the label is a window of the budget's width that moves along the line by
// whole user-perceived characters, about 30 points a second and at most five
// times a second, with a gap before the line comes round again. Widths come
// from the caller's measure.
namespace larkspin::MenuBarTickerPolicy {

using Measure = std::function<double(const QString&)>;
using Duration = std::chrono::milliseconds;

inline constexpr double speed = 30;     // points per second
inline constexpr double gap = 44;       // points between the line's end and its next start
inline constexpr double stepLength = 6; // points per update: five updates a second at that speed
inline constexpr Duration minimumStepWait{200};
inline constexpr Duration startDelay{1600};
inline constexpr Duration endHold{1200};

// The line laid out once: the line and the gap's spaces, cut into characters
// with their widths.
struct Tape {
    QString text;
    QList<qsizetype> starts;
    QList<double> advances;
    double lineWidth = 0;
    double budget = 0;
    // Two spaces and the transport glyph, or empty.
    QString glyphTail;
    // The line is wider than the budget; a line that fits never moves.
    bool ticks = false;
};

Tape tape(const QString& line, const std::optional<QString>& glyph, double budget, const Measure& measure);

// The label with the window starting at character `first`: the characters
// that fit the budget whole, then the glyph.
QString label(const Tape& tape, qsizetype first);

// A text as wide as the budget and the glyph, that a desktop sizes the label
// by so that it keeps its width while the words move.
QString guide(const Tape& tape, const Measure& measure);

struct Step {
    qsizetype next = 0; // the window's next first character
    Duration wait{0};   // how long the label at `first` stays
};

// The step from `first`; from the line's start it first waits the start
// delay (on the first round) or the end hold (when the start came round).
Step step(const Tape& tape, qsizetype first, bool firstRound);

} // namespace larkspin::MenuBarTickerPolicy
