#pragma once

#include "lyrics/LyricsStatus.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The lyrics over the expanded cover: what the overlay shows (a host's status
// sentence, the list, or a sentence of its own), how each row of the list is
// drawn by its distance from the active line, what a click on a row seeks to
// and how the list follows the active line. Pure functions of the engine's
// published lyrics and the host's status line.
namespace larkspin::ArtworkLyricsOverlayPolicy {

inline constexpr char findingLyrics[] = "Finding lyrics";
inline constexpr char noLyrics[] = "No lyrics for this song.";
// The content's identity when the lyrics name no song.
inline constexpr char noSongIdentity[] = "none";
// Shown for a line without text: one ellipsis character.
inline constexpr char16_t emptyLineText = u'\u2026';

// The spring the list scrolls and the rows restyle with.
inline constexpr double springResponse = 0.35;
inline constexpr double springDampingFraction = 0.85;
// The fade between one song's content and the next.
inline constexpr int songSwapMs = 250;

// Either the list or one centred sentence.
struct Content {
    bool showsLines = false;
    // The sentence in place of the list; empty while the list shows.
    QString sentence;

    friend bool operator==(const Content&, const Content&) = default;
};

// A status line, even an empty one, wins over any lyrics; then the lines;
// then "Finding lyrics" while the engine looks, else "No lyrics for this song.".
Content content(const std::optional<QString>& statusLine, qsizetype lineCount, LyricsStatus status);

// The song key, or "none": a new identity rebuilds the content.
QString identity(const std::optional<QString>& songKey);

enum class RowForm { plain, wipe };

struct RowStyle {
    RowForm form = RowForm::plain;
    double opacity = 1;
    double scale = 1;

    friend bool operator==(const RowStyle&, const RowStyle&) = default;
};

// Unsynced lyrics read evenly; synced ones wipe the active line and fade the
// others by their distance from it. No active line (-1) leaves every row
// plain, the first one nearest.
RowStyle rowStyle(bool isSynced, qsizetype index, qsizetype activeIndex);

// The row's text: "…" for a line without any; otherwise as every lyric view
// shows a line (LyricTextPolicy: one line, a runaway one cut short).
QString displayText(const QString& text);

// Where a click on a line seeks: only synced lines seek, and a time before
// the song (or not a number) seeks to its start.
std::optional<double> seekTime(bool isSynced, double lineTimeSeconds);

enum class Scroll { none, instant, spring };

// How the list follows a new active line: not at all when no line of the
// list is active, at once under reduce motion, else with the spring.
Scroll scrollOnActiveChange(qsizetype activeIndex, qsizetype lineCount, bool reduceMotion);

// The list's top and bottom 12 % fade out. Where no mask can run, each row
// takes the mask's strength at its centre `y` in a list `height` high: clear
// at the edges, full from `band` of the height in. The lyrics pane's list
// fades its rows by the same rule over its own band.
inline constexpr double fadeBand = 0.12;
double edgeFade(double y, double height, double band = fadeBand);

// Where the list's top goes to centre a row it has laid out at `rowY`, as
// near the middle as its content (from `originY`, `contentHeight` high)
// lets it in a view `viewHeight` high.
double centredContentY(double rowY, double rowHeight, double viewHeight, double originY, double contentHeight);

// The row the list opens centred on: the active line, else the first;
// none without lines.
std::optional<qsizetype> firstAppearanceRow(qsizetype activeIndex, qsizetype lineCount);

} // namespace larkspin::ArtworkLyricsOverlayPolicy
