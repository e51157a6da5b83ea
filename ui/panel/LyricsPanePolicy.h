#pragma once

#include "core/PlayerState.h"
#include "lyrics/LyricLine.h"
#include "lyrics/LyricsStatus.h"
#include "ui/panel/PanelInputs.h"

#include <QList>
#include <QString>

#include <optional>

// The panel's lyrics pane: its time texts, the seek bar's shown position,
// the top bar's cover and lines, which content shows, the three-line
// preview, how the list follows the active line, what a tap on a line seeks
// to and the timing offset's keys and label. Pure functions.
namespace larkspin::LyricsPanePolicy {

// "m:ss" with the minutes not folded into hours (3725 s is "62:05"); the
// floor of the seconds. Zero, negative, NaN, infinite values and any value
// too large for a signed 64-bit whole number give "0:00".
QString formatTime(double seconds);

// The seconds the elapsed time shows: the drag's place while a scrub moves,
// else the committed target until the player confirms it, else the
// player's position held inside the track.
double displayPosition(double position, double duration, std::optional<double> dragProgress,
                       std::optional<double> pendingTarget);
// The bar's fill, 0...1; 0 without a duration.
double seekProgress(double displayPosition, double duration);
// The player reports a position close enough to the committed target.
bool confirmsTarget(double position, double target);
inline constexpr double kTargetTolerance = 1.0;

// The playing address's YouTube video ID, or empty.
QString currentVideoID(const PlayerState& state);
// The video's thumbnail, or empty without a video.
QString lyricsThumbURL(const PlayerState& state);
// The artwork address, else the video's thumbnail, else the blank address.
QString lyricsCoverURL(const PlayerState& state);
// The trimmed title, or the app's name.
QString songTitle(const PlayerState& state);
// The trimmed artist, or "Unknown artist".
QString artistName(const PlayerState& state);

// What the middle of the pane shows.
enum class Content { loading, failure, notFound, preview, list };
Content content(LyricsStatus status, bool expanded);
QString toString(Content content);

// The three rows of the preview around the active line `active` (-1 when
// none): the line indices they show (an index outside the lines shows an
// empty row) and seek to when tapped.
struct PreviewRows {
    qint64 previous = -1;
    qint64 active = -1;
    qint64 next = 0;
    bool operator==(const PreviewRows&) const = default;
};
PreviewRows previewRows(qint64 active);
// The line's text, empty outside the lines.
QString lineText(const QList<LyricLine>& lines, qint64 index);

// How the list follows a change of the active line.
enum class Scroll { none, atOnce, spring };
Scroll scrollOnActiveChange(qint64 from, qint64 to, bool reduceMotion);
QString toString(Scroll scroll);
// The row centred when the list comes on screen or the song changes.
qint64 restingScrollTarget(qint64 active);

// Where a tap on line `index` moves playback: the line's own start (never
// before 0, the timing offset not applied); none for unsynchronised lyrics,
// an index outside the lines or a start that is not a number.
std::optional<double> lineSeekTarget(const QList<LyricLine>& lines, bool isSynced, qint64 index);

// What a typed key does to the song's timing offset.
enum class OffsetKey { none, earlier, later, reset };
// `text` is the key's characters; a held Shift, Ctrl, Alt or Super key
// leaves every key alone. Caps Lock counts as lower case.
OffsetKey offsetKey(const QString& text, bool blockingModifier);
inline constexpr double kOffsetStep = 0.1;
// "In sync", or "Lyrics +0.3s · later" / "Lyrics -1.2s · earlier".
QString offsetLabel(double syncOffset);

// Previous and next wait while a YouTube track change still loads.
bool transportDisabled(const PanelInputs& in);

} // namespace larkspin::LyricsPanePolicy
