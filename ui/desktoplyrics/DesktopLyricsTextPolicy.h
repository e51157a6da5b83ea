#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsScene.h"

#include <QList>
#include <QString>

// What a stage's text renderer shows of a scene: which lines around the
// current one, where their tops lie, how large and how strong each is, and
// the colours. Stage coordinates: points from the stage's top left, y down.
// Pure.
namespace larkspin::DesktopLyricsTextPolicy {

// Seconds of the leaving fade and of the fade between two sets of lines.
inline constexpr double leaveSeconds = 0.25;
inline constexpr double crossfadeSeconds = 0.2;
// A paused stage's strength.
inline constexpr double dimmedOpacity = 0.55;

// One line as it shows, before its text is measured.
struct Line {
    qint64 index = 0;
    int distance = 0; // from the current line; negative above it
    QString text;
    double top = 0;
    double fontSize = 0;
    double opacity = 0;

    bool operator==(const Line&) const = default;
};

// The current line alone, when the scene asks for one line at a time.
bool oneLine(const DesktopLyricsScene& scene);
// The distances from the current line that show, top to bottom.
QList<int> distances(DesktopLyricsCurrentLine currentLine, DesktopLyricsLineCount lineCount, bool oneLine);
// The top of the line at `distance`, measured down from the current line's top.
double offset(const DesktopLyricsLayout::Metrics& metrics, int distance);
double opacity(int distance);
double fontSize(const DesktopLyricsLayout::Metrics& metrics, int distance);
// The scene's lines that exist at the shown distances, top to bottom; none
// for a covered scene.
QList<Line> lines(const DesktopLyricsScene& scene, const DesktopLyricsLayout::Metrics& metrics);
// The line whose text the stage reports: the current one, else (before the
// first line) the next one; none when neither shows.
std::optional<Line> reported(const QList<Line>& lines);

// White, or the cover's accent when the rule follows the cover and one came.
DesktopLyricsColour textColour(const DesktopLyricsScene& scene);
// The strength (alpha, 0 to 1) of the dark outline that keeps the text
// readable: stronger the lighter the wallpaper behind it.
double outlineStrength(double scrimStrength);
// Seconds over which a new set of lines replaces the shown one: none when the
// stage stands still.
double crossfade(const DesktopLyricsScene& scene);

} // namespace larkspin::DesktopLyricsTextPolicy
