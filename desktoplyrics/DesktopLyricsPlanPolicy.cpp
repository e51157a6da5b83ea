/*
 * Rules that turn settings, playback and display facts into what a stage should show and when to
 * look again. No state is kept between calls; what depends on the past, such as wasCovered or the
 * clock anchors, comes in as an argument. presentation takes the first reason to hide, and only
 * without one works out dimming and cover. The timing functions share effectiveRate, so that
 * predicted song time and the waits derived from it agree.
 */
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"

#include "core/async/NumberPolicy.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <algorithm>
#include <cmath>

namespace larkspin::DesktopLyricsPlanPolicy {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

namespace {

constexpr double dimAfter = 3;
constexpr double hideAfter = 300;
// Two thresholds keep the state from flickering: a fraction of 0.5 stays covered if it was covered
// and uncovered if it was not.
constexpr double coveredFrom = 0.6;
constexpr double uncoveredAt = 0.45;

// The first match wins, so the order decides which reason is reported, and through it what
// needsEngine answers: an advert on a sleeping display counts as displayAsleep, which needs no
// engine.
std::optional<HiddenReason> firstReason(const DesktopLyricsSettings& s, const DisplayInputs& in)
{
    const DesktopLyricsPolicy::Playback& p = in.playback;
    if (!s.isOn) {
        return HiddenReason::switchedOff;
    }
    if (in.reconfiguring) {
        return HiddenReason::reconfiguring;
    }
    if (!in.session.onConsole) {
        return HiddenReason::sessionInactive;
    }
    if (in.facts.isAsleep || in.session.screenLocked) {
        return HiddenReason::displayAsleep;
    }
    if (s.displays == DesktopLyricsDisplays::main && !in.isMain) {
        return HiddenReason::displayNotChosen;
    }
    if (in.facts.isMirrored && s.hidesWhileMirroring) {
        return HiddenReason::mirrored;
    }
    if (in.pausedOnBattery) {
        return HiddenReason::onBattery;
    }
    if (in.facts.fullScreen) {
        return HiddenReason::fullScreen;
    }
    if (!p.hasSong) {
        return HiddenReason::nothingPlaying;
    }
    if (p.isAdvert) {
        return HiddenReason::advert;
    }
    if (!p.syncedLyrics) {
        return HiddenReason::noSyncedLyrics;
    }
    if (in.awaitingPosition) {
        return HiddenReason::awaitingPosition;
    }
    // pausedFor counts only while not playing, so a stale value cannot hide a running song.
    if (!p.isPlaying && p.pausedFor >= hideAfter) {
        return HiddenReason::pausedLong;
    }
    return std::nullopt;
}

} // namespace

Presentation presentation(const DesktopLyricsSettings& settings, const DisplayInputs& in)
{
    if (const std::optional<HiddenReason> reason = firstReason(settings, in)) {
        return Presentation::hidden(*reason);
    }
    // A pause of 300 or more has already returned as pausedLong, so dimming covers pauses from 3
    // up to there.
    const bool dimmed = !in.playback.isPlaying && in.playback.pausedFor >= dimAfter;
    const double fraction = in.facts.coveredFraction;
    const bool covered = in.occluded || (in.wasCovered ? fraction > uncoveredAt : fraction >= coveredFrom);
    return Presentation::showing(dimmed, covered);
}

// The result is finite and between 0.25 and 4, which lets fadeLookDelay divide by it. Zero,
// negative and non-finite rates become 1; 0.1 becomes 0.25.
double effectiveRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0) {
        return 1;
    }
    return std::clamp(rate, 0.25, 4.0);
}

double songTimeAt(const LyricsClockAnchor& anchor, double now, double rate)
{
    // The floor of 0 keeps a now earlier than the sample from running the song backwards. Song
    // time 60 with offset 0.5, sampled at 100 and asked for at 104 at rate 1.5, gives 66.5.
    const double elapsed = anchor.isRunning ? std::max(0.0, now - anchor.sampledAt) * effectiveRate(rate) : 0;
    return anchor.songTime + anchor.offset + elapsed;
}

bool clockDiffers(const LyricsClockAnchor& shown, const LyricsClockAnchor& engine, double rate)
{
    // Carries the shown clock to the moment of the engine's sample. Offsets are left out here
    // because they are compared on their own below. Shown 60 at 100 and an engine sample at 110
    // predict 70 at rate 1: 70.4 passes as the same clock, 70.6 does not.
    const double predicted =
        shown.songTime + (shown.isRunning ? (engine.sampledAt - shown.sampledAt) * effectiveRate(rate) : 0.0);
    return engine.isRunning != shown.isRunning || engine.offset != shown.offset
           || std::abs(engine.songTime - predicted) > 0.5;
}

std::optional<double> fadeTime(const QList<LyricLine>& lines, qint64 activeIndex)
{
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    // Before the first line the time counts from that line's start, not its end.
    if (activeIndex < 0) {
        return lines.first().timeSeconds + 10;
    }
    const qsizetype last = lines.size() - 1;
    // An index past the end is treated as the last line, which gets 15 seconds beyond its end
    // where the others get 10.
    const qsizetype index = std::min<qsizetype>(activeIndex, last);
    return DesktopLyricsTimeline::lineEnd(lines, index) + (activeIndex >= last ? 15 : 10);
}

std::optional<double> fadeLookDelay(double fadeAt, const LyricsClockAnchor& anchor, double now, double rate)
{
    const double songNow = songTimeAt(anchor, now, rate);
    // Written as a negated comparison so that a NaN on either side also gives no delay.
    if (!anchor.isRunning || !(songNow < fadeAt)) {
        return std::nullopt;
    }
    // Song seconds become real seconds: 15 left at rate 1.5 is a wait of 10.
    const double delay = (fadeAt - songNow) / effectiveRate(rate);
    if (!(delay > 0) || !std::isfinite(delay)) {
        return std::nullopt;
    }
    return delay;
}

QString label(const DesktopLyricsEnergyPolicy::EffectiveMovement& movement)
{
    using Kind = DesktopLyricsEnergyPolicy::EffectiveMovement::Kind;
    switch (movement.kind()) {
    case Kind::flow: {
        const auto fill = movement.fill();
        if (fill && fill->isSweep()) {
            return QStringLiteral("flow-sweep") + QString::number(fill->maxFPS().value_or(0));
        }
        return QStringLiteral("flow-stepped");
    }
    case Kind::focus:
        return QStringLiteral("focus");
    case Kind::still:
        return QStringLiteral("still");
    case Kind::crossfade:
        return QStringLiteral("crossfade");
    }
    // Reached only by a kind outside the cases above; without it the function would end with no
    // value.
    return QStringLiteral("still");
}

FrameRect textRectOnScreen(const DesktopLyricsLayout::Metrics& metrics, const std::optional<QRectF>& textBounds)
{
    const QRectF t = textBounds.value_or(metrics.textBlockRect);
    const FrameRect& f = metrics.stageFrame;
    // Text bounds run down from the stage's top, while the result's y runs up. With the stage's
    // maxY at 300, a text 20 down and 50 high gets y 230.
    return {f.minX() + t.left(), f.maxY() - (t.top() + t.height()), t.width(), t.height()};
}

std::optional<FrameRect> unitRect(const FrameRect& text, const FrameRect& screen)
{
    // The negated tests also turn away NaN, before the divisions below.
    if (!(screen.width > 0) || !(screen.height > 0)) {
        return std::nullopt;
    }
    // Flips y back to run down from the screen's top, as a fraction. Nothing is clamped, so text
    // beyond the screen gives values outside 0 to 1.
    return FrameRect{(text.minX() - screen.minX()) / screen.width, (screen.maxY() - text.maxY()) / screen.height,
                     text.width / screen.width, text.height / screen.height};
}

double scrimStrength(const std::optional<DesktopLyricsColour>& wallpaper, bool increaseContrast)
{
    if (increaseContrast) {
        return 0.55;
    }
    // An unknown wallpaper gets the middle strength. Each limit belongs to the band above it: a
    // luma of exactly 0.25 gives 0.46.
    if (!wallpaper) {
        return 0.46;
    }
    const double luma = DesktopLyricsCinema::luma(*wallpaper);
    if (luma < 0.25) {
        return 0.2;
    }
    if (luma < 0.55) {
        return 0.46;
    }
    return 0.55;
}

bool needsEngine(const DesktopLyricsPolicy::Presentation& presentation)
{
    if (presentation.isShowing()) {
        return true;
    }
    // A presentation that is not showing must carry a reason, as it is dereferenced unchecked. A
    // reason added later falls to the default and needs no engine until listed here.
    switch (*presentation.hiddenReason()) {
    case DesktopLyricsPolicy::HiddenReason::advert:
    case DesktopLyricsPolicy::HiddenReason::noSyncedLyrics:
    case DesktopLyricsPolicy::HiddenReason::awaitingPosition:
    case DesktopLyricsPolicy::HiddenReason::pausedLong:
        return true;
    default:
        return false;
    }
}

Clock::Duration waitOf(double seconds)
{
    // NaN and negative values fail the comparison and become 0. The cap comes before the cast
    // because converting a double too large for the integer type is undefined.
    const double bounded = seconds > 0 ? std::min(seconds, NumberPolicy::kMaximumSeconds) : 0.0;
    // Rounds up so that the wait is not cut short: 0.0042 seconds becomes 5, not 4.
    return Clock::Duration(static_cast<Clock::Duration::rep>(std::ceil(bounded * 1000.0)));
}

} // namespace larkspin::DesktopLyricsPlanPolicy
