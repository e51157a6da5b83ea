/*
 * Maps a desktop-lyrics settings value to menu texts, an explanatory note and the numbers the
 * miniature preview is drawn from. The functions keep no state beyond tables built on first use,
 * so the same input gives the same result. The stack functions share lineCount and currentIndex,
 * which must agree with stackDistances or the opacities would land on the wrong lines. The demo
 * functions all go through flowFill, both for the moving fill and for the resting one.
 */
#include "ui/setup/DesktopLyricsControlsPolicy.h"

#include "desktoplyrics/DesktopLyricsCinema.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace larkspin::DesktopLyricsControlsPolicy {

namespace {

using DesktopLyricsEnergyPolicy::Conditions;
using DesktopLyricsEnergyPolicy::EffectiveMovement;

// Three covers of the kind the stages meet: amber, pink and green.
constexpr std::array<DesktopLyricsColour, 3> swatchCovers{{
    {242.0 / 255.0, 165.0 / 255.0, 65.0 / 255.0},
    {255.0 / 255.0, 111.0 / 255.0, 181.0 / 255.0},
    {76.0 / 255.0, 211.0 / 255.0, 154.0 / 255.0},
}};

// A rule may yield no swatch for a cover, so the list can be shorter than swatchCovers or even
// empty; sungColour allows for that.
template <typename Rule>
QList<DesktopLyricsColour> swatchesBy(Rule rule)
{
    QList<DesktopLyricsColour> out;
    for (const DesktopLyricsColour& cover : swatchCovers) {
        if (const auto swatch = rule(cover))
            out.append(*swatch);
    }
    return out;
}

// The four stack shapes' line distances from the current line, top first.
QList<int> stackDistances(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount count)
{
    const int n = lineCount(count);
    // Integer division centres the odd counts: five lines in the middle give -2 to 2, three give
    // -1 to 1. With the current line on top, three lines give 0 to 2.
    const int first = currentLine == DesktopLyricsCurrentLine::top ? 0 : -(n / 2);
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out.append(first + i);
    return out;
}

} // namespace

QString text(MovementNote note)
{
    switch (note) {
    case MovementNote::lowPower:
        return QStringLiteral("Power saver is on, so lyrics are Still until it's off.");
    case MovementNote::warm:
        return QStringLiteral("Your computer is warm, so lyrics are Still for now.");
    case MovementNote::flowAsFocus:
        return QStringLiteral("On battery, Flow runs as Focus to save energy.");
    }
    // Reached only by a value outside the enum; the other switches here end the same way.
    return {};
}

// Runs the energy decision on the real conditions, then, if that stills a stack the user wanted
// moving, runs it again without the power saver to find which cause to name.
std::optional<MovementNote> movementNote(const DesktopLyricsSettings& settings,
                                         const std::optional<Conditions>& conditions)
{
    if (!conditions)
        return std::nullopt;
    const auto decision = DesktopLyricsEnergyPolicy::decision(settings, *conditions, false);
    if (decision.paused)
        return std::nullopt;
    switch (decision.movement.kind()) {
    case EffectiveMovement::Kind::flow:
    case EffectiveMovement::Kind::crossfade:
        return std::nullopt;
    // Focus is worth a note only when the user asked for Flow; if they chose Focus, it is simply
    // their choice.
    case EffectiveMovement::Kind::focus:
        if (settings.movement == DesktopLyricsMovement::flow)
            return MovementNote::flowAsFocus;
        return std::nullopt;
    case EffectiveMovement::Kind::still:
        break;
    }
    // The user chose Still, so nothing was overridden.
    if (settings.movement == DesktopLyricsMovement::still)
        return std::nullopt;
    // The power saver is named only when it alone stills the stack.
    Conditions withoutLowPower = *conditions;
    withoutLowPower.lowPowerMode = false;
    const auto unstrained = DesktopLyricsEnergyPolicy::decision(settings, withoutLowPower, false);
    // Still without the power saver means something else holds the stack still too. With both
    // causes present the note is therefore warm, since turning the saver off would not bring the
    // movement back; with the saver alone the second decision moves again and the note is
    // lowPower.
    if (unstrained.movement.kind() == EffectiveMovement::Kind::still)
        return MovementNote::warm;
    return MovementNote::lowPower;
}

QString label(DesktopLyricsPosition position)
{
    switch (position) {
    case DesktopLyricsPosition::centre:
        return QStringLiteral("Centre");
    case DesktopLyricsPosition::lower:
        return QStringLiteral("Lower");
    case DesktopLyricsPosition::upper:
        return QStringLiteral("Upper");
    }
    return {};
}

QString label(DesktopLyricsCurrentLine line)
{
    return line == DesktopLyricsCurrentLine::top ? QStringLiteral("Top") : QStringLiteral("Middle");
}

QString label(DesktopLyricsLineCount count)
{
    return QString::number(lineCount(count));
}

QString label(DesktopLyricsMovement movement)
{
    switch (movement) {
    case DesktopLyricsMovement::flow:
        return QStringLiteral("Flow");
    case DesktopLyricsMovement::focus:
        return QStringLiteral("Focus");
    case DesktopLyricsMovement::still:
        return QStringLiteral("Still");
    }
    return {};
}

QString label(DesktopLyricsTextColour colour)
{
    switch (colour) {
    case DesktopLyricsTextColour::cover:
        return QStringLiteral("From the cover");
    case DesktopLyricsTextColour::vivid:
        return QStringLiteral("Vivid");
    case DesktopLyricsTextColour::white:
        return QStringLiteral("White");
    }
    return {};
}

QString label(DesktopLyricsFontStyle style)
{
    return style == DesktopLyricsFontStyle::sans ? QStringLiteral("Sans") : QStringLiteral("Serif");
}

QString label(DesktopLyricsDisplays displays)
{
    return displays == DesktopLyricsDisplays::all ? QStringLiteral("All displays") : QStringLiteral("Main display");
}

QString description(DesktopLyricsMovement movement)
{
    switch (movement) {
    case DesktopLyricsMovement::flow:
        return QStringLiteral("Lines rise into place and light up word by word.");
    case DesktopLyricsMovement::focus:
        return QStringLiteral("One line at a time, softly coming into focus.");
    case DesktopLyricsMovement::still:
        return QStringLiteral("Lines change with no animation.");
    }
    return {};
}

// The order of this list and those below is the menu order. The page model turns an index into a
// case and back through them, so reordering one changes what an index means, and the text-colour
// icons, listed by hand there, must follow.
QList<DesktopLyricsPosition> positions()
{
    return {DesktopLyricsPosition::centre, DesktopLyricsPosition::lower, DesktopLyricsPosition::upper};
}

QList<DesktopLyricsCurrentLine> currentLines()
{
    return {DesktopLyricsCurrentLine::middle, DesktopLyricsCurrentLine::top};
}

QList<DesktopLyricsLineCount> lineCounts()
{
    return {DesktopLyricsLineCount::three, DesktopLyricsLineCount::five};
}

QList<DesktopLyricsMovement> movements()
{
    return {DesktopLyricsMovement::flow, DesktopLyricsMovement::focus, DesktopLyricsMovement::still};
}

QList<DesktopLyricsTextColour> textColours()
{
    return {DesktopLyricsTextColour::cover, DesktopLyricsTextColour::vivid, DesktopLyricsTextColour::white};
}

QList<DesktopLyricsFontStyle> fontStyles()
{
    return {DesktopLyricsFontStyle::serif, DesktopLyricsFontStyle::sans};
}

QList<DesktopLyricsDisplays> displayChoices()
{
    return {DesktopLyricsDisplays::main, DesktopLyricsDisplays::all};
}

// Walks the stack top to bottom and looks up each line's tier by its distance, whichever side of
// the current line it is on.
QList<double> rowOpacities(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount lineCount)
{
    QList<double> out;
    for (int distance : stackDistances(currentLine, lineCount)) {
        // The farthest line is 4 away (five lines, current on top), so the cap at 5 only guards
        // the table index.
        const auto& tier = DesktopLyricsCinema::tiers[static_cast<std::size_t>(std::min(std::abs(distance), 5))];
        // The current line, at distance 0, takes nextOpacity.
        out.append(distance >= 0 ? tier.nextOpacity : tier.previousOpacity);
    }
    return out;
}

// Counts the words begun so far in g, one per 0.2 s, then lets the word in progress fill three
// times as fast and wait. Times below zero clamp to an empty line.
double flowFill(double t)
{
    // From a hair before 1.45 s the line is empty: the next one is about to
    // start. NaN and the infinities land there too.
    if (!std::isfinite(t) || t >= 1.4499999989999999)
        return 0;
    if (t >= 0.85)
        return 1;
    const double g = std::clamp(4 * (t / 0.8), 0.0, 4.0);
    const double whole = std::floor(g);
    // At t = 0.25, g is 1.25: one whole word plus 3 * 0.25 = 0.75 of the second, so 1.75 / 4 =
    // 0.4375. At t = 0.5, g is 2.5 and the third word is already capped at 1, giving 0.75.
    const double h = (whole + std::min(3 * (g - whole), 1.0)) / 4;
    return h >= 1 ? 1 : h;
}

const QList<DesktopLyricsColour>& coverSwatches()
{
    static const QList<DesktopLyricsColour> built = swatchesBy(&DesktopLyricsCinema::softSwatch);
    return built;
}

const QList<DesktopLyricsColour>& vividSwatches()
{
    static const QList<DesktopLyricsColour> built = swatchesBy(&DesktopLyricsCinema::vividSwatch);
    return built;
}

QList<DesktopLyricsColour> swatches(DesktopLyricsTextColour colour)
{
    switch (colour) {
    case DesktopLyricsTextColour::cover:
        return coverSwatches();
    case DesktopLyricsTextColour::vivid:
        return vividSwatches();
    case DesktopLyricsTextColour::white:
        break;
    }
    return {warmWhite};
}

const QStringList& sampleLines()
{
    static const QStringList lines{
        QStringLiteral("the last train hums beneath the bridge"),
        QStringLiteral("we count the lights along the ridge"),
        QStringLiteral("your hand against the window glass"),
        QStringLiteral("the city folding as we pass"),
        QStringLiteral("and all the dark is going gold"),
        QStringLiteral("the streetlights blink and let us go"),
        QStringLiteral("we keep the quiet for the road"),
    };
    return lines;
}

// Any value but three counts as five.
int lineCount(DesktopLyricsLineCount count)
{
    return count == DesktopLyricsLineCount::three ? 3 : 5;
}

// Halves the count exactly as stackDistances does: 1 for three lines, 2 for five, so this index is
// the row at distance 0.
int currentIndex(const DesktopLyricsSettings& settings)
{
    if (settings.currentLine == DesktopLyricsCurrentLine::top)
        return 0;
    return lineCount(settings.lineCount) / 2;
}

QStringList shownLines(const DesktopLyricsSettings& settings)
{
    return sampleLines().mid(2 - currentIndex(settings), lineCount(settings.lineCount));
}

double lineOpacity(const DesktopLyricsSettings& settings, int index)
{
    const QList<double> opacities = rowOpacities(settings.currentLine, settings.lineCount);
    // An index outside the stack gets a plain value instead of reading past the list.
    if (index >= 0 && index < opacities.size())
        return opacities[index];
    return index == currentIndex(settings) ? 1.0 : 0.5;
}

// One pitch for each step between lines, plus the playing line's own size and 3 points spare. With
// the default metrics five lines take 4 * 13 + 13 + 3 = 68 and three take 42.
double stackHeight(const DesktopLyricsSettings& settings, const PreviewMetrics& metrics)
{
    return (lineCount(settings.lineCount) - 1) * metrics.pitch + metrics.playingSize + 3;
}

// Keeps a gap of 6 from the panel or the menu bar. For a 120-point card and five lines at the
// default metrics, centre gives (120 - 68) / 2 = 26, lower 120 - 8 - 6 - 68 = 38 and upper 7 + 6 =
// 13.
double stackTop(const DesktopLyricsSettings& settings, const PreviewMetrics& metrics, double cardHeight)
{
    const double height = stackHeight(settings, metrics);
    switch (settings.position) {
    case DesktopLyricsPosition::centre:
        return (cardHeight - height) / 2;
    case DesktopLyricsPosition::lower:
        return cardHeight - metrics.panelHeight - 6 - height;
    case DesktopLyricsPosition::upper:
        return metrics.menuBarHeight + 6;
    }
    return 0;
}

double stackOpacity(const DesktopLyricsSettings& settings)
{
    return settings.isOn ? 1.0 : 0.3;
}

double blurRadius(const DesktopLyricsSettings& settings)
{
    return settings.movement == DesktopLyricsMovement::focus ? 1.2 : 0.0;
}

DesktopLyricsColour sungColour(const DesktopLyricsSettings& settings)
{
    const QList<DesktopLyricsColour> painted = swatches(settings.textColour);
    // first() needs a non-empty list, and the swatch rules may have produced none.
    return painted.isEmpty() ? warmWhite : painted.first();
}

double restingFill(const DesktopLyricsSettings& settings)
{
    // Flow rests at flowFill(0.5) = 0.75, three of the four words sung, so the still preview shows
    // both colours; the other movements light the whole line.
    return settings.movement == DesktopLyricsMovement::flow ? flowFill(0.5) : 1.0;
}

// Does not look at isOn, so the demo also plays on the dimmed stack.
bool demoRuns(const DesktopLyricsSettings& settings, bool hovered, bool reduceMotion)
{
    return hovered && !reduceMotion && settings.movement == DesktopLyricsMovement::flow;
}

double demoFill(double elapsed)
{
    // Wraps the time into one loop: 1.75 s becomes 0.25 s and gives 0.4375. A negative elapsed
    // time counts as the start.
    return flowFill(std::fmod(std::max(0.0, elapsed), demoLoopSeconds));
}

QString spokenLabel(const DesktopLyricsSettings& settings)
{
    if (!settings.isOn)
        return QStringLiteral("Preview: Desktop lyrics off.");
    // The multi-argument arg replaces the markers in one pass, so text from a label is never taken
    // for a marker.
    return QStringLiteral("Preview: %1, %2 lines, %3, %4, %5.")
        .arg(label(settings.position), label(settings.lineCount), label(settings.movement),
             label(settings.textColour), label(settings.fontStyle));
}

} // namespace larkspin::DesktopLyricsControlsPolicy
