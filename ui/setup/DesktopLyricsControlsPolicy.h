#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "settings/DesktopLyricsSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Desktop settings page's rules: the texts of its menus and notes, and
// what its miniature desktop draws for a settings value. Pure.
namespace larkspin::DesktopLyricsControlsPolicy {

// Why the movement the user chose is not the one the stages use right now.
enum class MovementNote { lowPower, warm, flowAsFocus };

QString text(MovementNote note);

// None while the controller has published no conditions, while the stages
// pause, and whenever the stages move as chosen (or crossfade for reduced
// motion, which the user set themselves).
std::optional<MovementNote> movementNote(const DesktopLyricsSettings& settings,
                                         const std::optional<DesktopLyricsEnergyPolicy::Conditions>& conditions);

// The menu labels, also spoken by the preview.
QString label(DesktopLyricsPosition position);
QString label(DesktopLyricsCurrentLine line);
QString label(DesktopLyricsLineCount count);
QString label(DesktopLyricsMovement movement);
QString label(DesktopLyricsTextColour colour);
QString label(DesktopLyricsFontStyle style);
QString label(DesktopLyricsDisplays displays);
QString description(DesktopLyricsMovement movement);

// Every case of each choice, in menu order.
QList<DesktopLyricsPosition> positions();
QList<DesktopLyricsCurrentLine> currentLines();
QList<DesktopLyricsLineCount> lineCounts();
QList<DesktopLyricsMovement> movements();
QList<DesktopLyricsTextColour> textColours();
QList<DesktopLyricsFontStyle> fontStyles();
QList<DesktopLyricsDisplays> displayChoices();

// The opacity of each line of the stack, top to bottom: the stages' depth
// tiers by distance from the current line.
QList<double> rowOpacities(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount lineCount);

// The sung fraction of a four-word sample line t seconds into the 1.5-second
// demo loop: each word fills in the first third of its 0.2 s, the whole line
// holds from 0.85 s and empties just before the loop starts again.
double flowFill(double t);
inline constexpr double demoLoopSeconds = 1.5;

// The sample cover colours through the stages' soft and vivid swatch rules,
// computed once; the preview and the text-colour menu's icons show them.
const QList<DesktopLyricsColour>& coverSwatches();
const QList<DesktopLyricsColour>& vividSwatches();
// What a text-colour choice paints with: the swatches above, or warm white
// alone for white.
QList<DesktopLyricsColour> swatches(DesktopLyricsTextColour colour);

// The colour of every preview line and of white text.
inline constexpr DesktopLyricsColour warmWhite{245.0 / 255.0, 241.0 / 255.0, 234.0 / 255.0};

// The miniature desktop's sizes, in points, as the page builds it.
struct PreviewMetrics {
    double menuBarHeight = 7;
    double panelHeight = 8;
    double playingSize = 13;
    double otherSize = 10;
    double pitch = 13;
};

// The seven sample lines; line 2 is always the current one.
const QStringList& sampleLines();
int lineCount(DesktopLyricsLineCount count);
// Where the current line sits within the stack.
int currentIndex(const DesktopLyricsSettings& settings);
// The sample lines the stack shows, top to bottom.
QStringList shownLines(const DesktopLyricsSettings& settings);
// The i-th of rowOpacities, or the fallback for a line it has no value for.
double lineOpacity(const DesktopLyricsSettings& settings, int index);
double stackHeight(const DesktopLyricsSettings& settings, const PreviewMetrics& metrics);
// From the card's top edge, for a card `cardHeight` high.
double stackTop(const DesktopLyricsSettings& settings, const PreviewMetrics& metrics, double cardHeight);
// Dimmed while desktop lyrics are off, so every choice still shows.
double stackOpacity(const DesktopLyricsSettings& settings);
// Of the lines around the current one.
double blurRadius(const DesktopLyricsSettings& settings);
DesktopLyricsColour sungColour(const DesktopLyricsSettings& settings);
// The current line's fill while no demo runs.
double restingFill(const DesktopLyricsSettings& settings);
bool demoRuns(const DesktopLyricsSettings& settings, bool hovered, bool reduceMotion);
// The fill `elapsed` seconds after the pointer entered the card.
double demoFill(double elapsed);
// The card's accessible name.
QString spokenLabel(const DesktopLyricsSettings& settings);

} // namespace larkspin::DesktopLyricsControlsPolicy
