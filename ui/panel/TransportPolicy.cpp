/*
 * Derives what the transport row and seek bar show, and what a click or drag asks for, from the
 * values passed in. transportState() condenses one PanelInputs reading into flags, which
 * transportDisabled(), transportDimmed() and shuffleOn() read instead of working them out again.
 * While a hard YouTube load runs, settledTransportState() answers the state the caller kept, and
 * playIcon() follows it. Fractions are clamped to 0...1, with NaN dealt with first.
 */
#include "ui/panel/TransportPolicy.h"

#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/PlayerViewPolicy.h"

#include "sources/profile/SourceProfile.h"

#include <algorithm>
#include <cmath>

namespace larkspin::TransportPolicy {

namespace {

double clampFraction(double value)
{
    // std::clamp hands a NaN back unchanged, as its comparisons all fail, so it is caught here.
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

TransportState transportState(const PanelInputs& in)
{
    TransportState s;
    s.loading = PanelPresentationPolicy::showsHardYouTubeLoading(in);
    s.playerUnreachable = in.drivenFacts().transportUnavailable;
    s.playlistShuffle = profileOf(in.selectedSource).playlistMode && in.activePlaylistId.has_value();
    s.showShuffle = in.showShuffleRepeatControls && s.playlistShuffle;
    // A repeat mode that is on keeps its button even with the controls setting off.
    s.showRepeat = s.showShuffle || in.repeatMode != RepeatModeState::off;
    return s;
}

bool transportDisabled(const TransportState& state)
{
    // Loading refuses clicks without dimming the row; an unreachable player does both.
    return state.loading || state.playerUnreachable;
}

bool transportDimmed(const TransportState& state)
{
    return state.playerUnreachable;
}

bool shuffleOn(const PanelInputs& in, const TransportState& state)
{
    return state.playlistShuffle && in.shuffleEnabled;
}

PlayerAction playPauseAction(const QString& displayState)
{
    // Every state but "playing" sends resume, not toggle.
    return displayState == QLatin1String("playing") ? PlayerAction::toggle : PlayerAction::resume;
}

QString settledTransportState(const PanelInputs& in, const QString& stableTransportState)
{
    return PanelPresentationPolicy::showsHardYouTubeLoading(in) ? stableTransportState : in.display.state;
}

QString playIcon(const PanelInputs& in, const QString& stableTransportState)
{
    return settledTransportState(in, stableTransportState) == QLatin1String("playing") ? QStringLiteral("pause.fill")
                                                                                        : QStringLiteral("play.fill");
}

double repeatControlOpacity(RepeatModeState mode)
{
    return mode == RepeatModeState::off ? 0.58 : 0.96;
}

QString repeatSymbol(RepeatModeState mode)
{
    return mode == RepeatModeState::one ? QStringLiteral("repeat.1") : QStringLiteral("repeat");
}

QString repeatAccessibilityValue(RepeatModeState mode)
{
    switch (mode) {
    case RepeatModeState::off:
        return QStringLiteral("Off");
    case RepeatModeState::all:
        return QStringLiteral("All");
    case RepeatModeState::one:
        return QStringLiteral("One");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("Off");
}

double seekbarProgress(const PanelInputs& in, std::optional<double> seekDragProgress)
{
    if (seekDragProgress) {
        // A drag outranks the playback position, even when no duration is known.
        return clampFraction(*seekDragProgress);
    }
    const double duration = in.display.duration;
    // Written as a negation so that a NaN duration is turned away along with zero and negative
    // ones.
    if (!(duration > 0)) {
        return 0;
    }
    const double quotient = in.display.position / duration;
    // Position 30 of 120 gives 0.25; a NaN or infinite position gives 0.
    return std::isfinite(quotient) ? std::clamp(quotient, 0.0, 1.0) : 0;
}

bool isSeekbarBlockedByYouTubeAd(const PanelInputs& in)
{
    return in.selectedFacts().adPlaying;
}

bool isSeekbarInteractive(const PanelInputs& in)
{
    // A NaN duration fails the comparison, so it never accepts drags.
    return in.display.duration > 0.25 && !isSeekbarBlockedByYouTubeAd(in);
}

double riderHeight(const PanelInputs& in)
{
    return in.layout == PlayerLayout::compact ? 15 : 19;
}

ScrubOutcome scrub(double fraction, bool ended, double duration)
{
    const double clamped = clampFraction(fraction);
    ScrubOutcome outcome;
    if (!ended) {
        // While the drag goes on, only the shown fraction is set, so playback does not move until
        // the drag ends.
        outcome.dragProgress = clamped;
        return outcome;
    }
    if (duration > 0 && std::isfinite(duration)) {
        // Released at 0.25 of 200 seconds, this seeks to 50.
        outcome.seekTo = clamped * duration;
    }
    // An unusable duration counts as 0 here, so the lyrics clock gets time 0 while seekTo stays
    // empty.
    const double known = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    outcome.lyricsTime = clamped * known;
    return outcome;
}

bool hasPlaylistTransportContext(const PanelInputs& in)
{
    return PlayerViewPolicy::hasPlaylistContext(in);
}

bool coordinatorOffersStepsToQueue(PlaybackSource coordinatorSource)
{
    // The in-app player steps its own queue; the coordinator's previous and
    // next drive another program's.
    return !profileOf(coordinatorSource).playsInApp;
}

} // namespace larkspin::TransportPolicy
