#pragma once

#include "core/FrameRect.h"
#include "core/async/Clock.h"
#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/DesktopLyricsPolicy.h"
#include "desktoplyrics/DesktopLyricsStageRules.h"
#include "desktoplyrics/DesktopStageWatching.h"
#include "lyrics/LyricLine.h"
#include "lyrics/LyricsClockAnchor.h"
#include "settings/DesktopLyricsSettings.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// How the desktop-lyrics controller decides one display's presentation and
// the times and looks around it. Pure.
namespace larkspin::DesktopLyricsPlanPolicy {

// Everything one display's presentation depends on besides the settings.
struct DisplayInputs {
    bool reconfiguring = false;
    DesktopLyricsStageRules::SessionFacts session{true, false};
    DesktopStageWatching::DisplayFacts facts;
    bool isMain = false;
    bool occluded = false;    // the stage window is ordered in but not seen
    bool wasCovered = false;  // its presentation was showing, covered
    bool pausedOnBattery = false;
    DesktopLyricsPolicy::Playback playback;
    bool awaitingPosition = false;
};

// The first hidden reason that holds, in their order; else showing, dimmed
// after 3 s of pause and covered with hysteresis (covered from 0.6, uncovered
// again at 0.45 or below).
DesktopLyricsPolicy::Presentation presentation(const DesktopLyricsSettings& settings, const DisplayInputs& in);

// Whether a stage so presented keeps the lyrics engine following the song:
// while it shows, and while an advert, missing lyrics, an awaited position
// or a long pause hides it, so that it can come back at once.
bool needsEngine(const DesktopLyricsPolicy::Presentation& presentation);

// A wait of `seconds` for the clock. Some follow lyric times from outside:
// kept within a year (NaN and negatives none), so their milliseconds always
// fit the clock's integer.
Clock::Duration waitOf(double seconds);

// The player's rate as the stages use it: a positive finite rate clamped to
// 0.25 … 4, anything else 1.
double effectiveRate(double rate);

// The song time the anchor predicts at `now` (seconds since 1970), offset
// included; the elapsed time never counts below 0.
double songTimeAt(const LyricsClockAnchor& anchor, double now, double rate);

// Whether the engine's clock has left the one a stage was last shown with:
// it runs or stands differently, its offset changed, or its song time is more
// than 0.5 s from where the shown clock predicts it at the engine's sample.
bool clockDiffers(const LyricsClockAnchor& shown, const LyricsClockAnchor& engine, double rate);

// When the lyric stack fades: 10 s after the active line ends (15 s after the
// last one), 10 s after the first line starts before it; none without lines.
std::optional<double> fadeTime(const QList<LyricLine>& lines, qint64 activeIndex);

// Seconds until the stack fades at this rate, or none when it has faded
// already or the clock stands.
std::optional<double> fadeLookDelay(double fadeTime, const LyricsClockAnchor& anchor, double now, double rate);

// The effective movement as log lines name it: "flow-sweep30", "flow-stepped",
// "focus", "still", "crossfade".
QString label(const DesktopLyricsEnergyPolicy::EffectiveMovement& movement);

// The text rectangle of a stage on the screen (bottom-left coordinates):
// the renderer's text bounds when it has some, else the planned text block.
FrameRect textRectOnScreen(const DesktopLyricsLayout::Metrics& metrics, const std::optional<QRectF>& textBounds);

// The same rectangle in the unit square of the screen, from its top left;
// none for a screen without a positive size.
std::optional<FrameRect> unitRect(const FrameRect& text, const FrameRect& screen);

// How strongly the wash behind the text darkens: by the wallpaper's luma,
// 0.46 when it is unknown; 0.55 whatever the wallpaper while the desktop
// asks for more contrast.
double scrimStrength(const std::optional<DesktopLyricsColour>& wallpaper, bool increaseContrast);

} // namespace larkspin::DesktopLyricsPlanPolicy
