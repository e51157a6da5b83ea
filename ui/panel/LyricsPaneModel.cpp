/*
 * Feeds the lyrics pane from the player, the panel and the lyrics engine, and sends its seeks and
 * timing shifts back. followPanel() drives its life: entering lyrics mode resets the pane's own
 * state, and being in that mode with the panel visible registers it with the engine and takes the
 * timing keys. A seek passes through a drag and then a pending target, which ends when the player
 * confirms it or a timer runs out. The pane's own state changes inside groups_.change(), while
 * changes made elsewhere are announced directly.
 */
#include "ui/panel/LyricsPaneModel.h"

#include "desktoplyrics/DesktopLyricsPolicy.h"
#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/chrome/PanelState.h"
#include "ui/panel/DesktopLyricsButtonPolicy.h"
#include "ui/panel/LyricsOffsetKeys.h"
#include "ui/panel/LyricsPanePolicy.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/TransportPolicy.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin {

namespace Policy = LyricsPanePolicy;

LyricsPaneModel::LyricsPaneModel(Services services, Seams seams, QObject* parent)
    : QObject(parent),
      s_(services),
      seams_(std::move(seams)),
      groups_(*this, {
                         QMetaMethod::fromSignal(&LyricsPaneModel::trackChanged),
                         QMetaMethod::fromSignal(&LyricsPaneModel::positionChanged),
                         QMetaMethod::fromSignal(&LyricsPaneModel::controlsChanged),
                         QMetaMethod::fromSignal(&LyricsPaneModel::lyricsChanged),
                         QMetaMethod::fromSignal(&LyricsPaneModel::badgeChanged),
                     })
{
    // What the player, the panel and the engine publish has already changed
    // when they say so: their groups are announced as they come.
    PanelState& panel = s_.panelState;
    connect(&panel, &PanelState::modeChanged, this, [this] { followPanel(); });
    connect(&panel, &PanelState::isPanelVisibleChanged, this, [this] { followPanel(); });
    connect(&panel, &PanelState::isPinnedChanged, this, &LyricsPaneModel::controlsChanged);
    connect(&s_.player, &MiniPlayerModel::inputsChanged, this, [this] {
        // The list is the popover's only presentation: it opens on it, and
        // the layout turning into the popover opens it too.
        const bool wasPopover = std::exchange(expandedByLayout_, inPopover());
        // Only the turn into the popover expands the list, so a list collapsed there stays
        // collapsed through later readings in the same layout.
        if (expandedByLayout_ && !wasPopover) {
            groups_.change(lyricsGroup, [this] { expanded_ = true; });
        }
        emit trackChanged();
        emit controlsChanged();
        // Followed before the signal goes out, so a target this position confirms is already
        // dropped when listeners read the seek bar.
        followPosition(s_.player.inputs().display.position);
        emit positionChanged();
    });
    connect(&s_.player, &MiniPlayerModel::positionChanged, this, [this] {
        followPosition(s_.player.inputs().display.position);
        emit positionChanged();
    });
    connect(&s_.engine, &LyricsEngine::stateChanged, this, &LyricsPaneModel::lyricsChanged);
    // Both values are seeded before any signal arrives: a popover already in use is not taken for
    // a turn into it, and the present position is not taken for a new one.
    expandedByLayout_ = inPopover();
    shownPosition_ = s_.player.inputs().display.position;
    // Covers a model made while the lyrics page is already open, for which no mode signal would
    // come.
    followPanel();
}

LyricsPaneModel::~LyricsPaneModel()
{
    // The engine holds the panel as a consumer only between appear() and disappear(), so it is
    // removed here just when the pane is still on screen.
    if (onScreen_) {
        s_.engine.removeConsumer(LyricsConsumer::panel);
    }
}

bool LyricsPaneModel::hasOffsetKeys() const { return keys_ != nullptr; }

// ---- showing and hiding

void LyricsPaneModel::followPanel()
{
    const bool lyricsMode = s_.panelState.mode() == PanelState::Mode::lyrics;
    // Entering depends on the mode alone, not on visibility. Hiding the panel and showing it again
    // in lyrics mode runs disappear() and appear() but keeps the expanded list and the seek state.
    if (lyricsMode && !inLyricsMode_) {
        enterLyricsMode();
    }
    inLyricsMode_ = lyricsMode;
    const bool onScreen = lyricsMode && s_.panelState.isPanelVisible();
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    if (onScreen) {
        appear();
    } else {
        disappear();
    }
}

void LyricsPaneModel::enterLyricsMode()
{
    // The two timers are cancelled with the values they would clear, so nothing left from the last
    // visit acts on the new one.
    groups_.change(allGroups, [this] {
        expanded_ = inPopover();
        dragProgress_.reset();
        pendingTarget_.reset();
        settle_.cancel();
        badgeVisible_ = false;
        badgeHide_.cancel();
    });
    // The count changes on every entry, which tells listeners of a new visit even when all the
    // reset values were the same before.
    ++entry_;
    emit entryChanged();
}

void LyricsPaneModel::appear()
{
    const PanelInputs& in = s_.player.inputs();
    // The engine gets the song, the position and the ad state along with the consumer, and the
    // play state right after, so it need not wait for the player's next change.
    s_.engine.addConsumer(LyricsConsumer::panel, s_.nowPlaying.currentLyricsTrackContext(), in.display.position,
                          in.adPlaying());
    s_.engine.setPlaying(in.display.state == QLatin1String("playing"));
    if (!keys_) {
        // The keys are taken from the whole application, so the filter exists only while the pane
        // is on screen; disappear() destroys it, and its destructor removes it from the
        // application.
        keys_ = std::make_unique<LyricsOffsetKeys>(LyricsOffsetKeys::Seams{
            .quickSearchWindow = seams_.quickSearchWindow,
            .act =
                [this](Policy::OffsetKey key) {
                    switch (key) {
                    case Policy::OffsetKey::earlier:
                        shiftOffset(-Policy::kOffsetStep);
                        return;
                    case Policy::OffsetKey::later:
                        shiftOffset(Policy::kOffsetStep);
                        return;
                    case Policy::OffsetKey::reset:
                        resetOffset();
                        return;
                    case Policy::OffsetKey::none:
                        return;
                    }
                },
        });
    }
}

void LyricsPaneModel::disappear()
{
    s_.engine.removeConsumer(LyricsConsumer::panel);
    keys_.reset();
    // The badge is hidden at once and its timer cancelled, so that it does not show when the pane
    // comes back.
    badgeHide_.cancel();
    groups_.change(badgeGroup, [this] { badgeVisible_ = false; });
}

// ---- the song

QString LyricsPaneModel::songTitle() const { return Policy::songTitle(s_.player.inputs().display); }
QString LyricsPaneModel::artistName() const { return Policy::artistName(s_.player.inputs().display); }
QString LyricsPaneModel::coverURL() const { return Policy::lyricsCoverURL(s_.player.inputs().display); }
QString LyricsPaneModel::thumbURL() const { return Policy::lyricsThumbURL(s_.player.inputs().display); }
QString LyricsPaneModel::videoID() const { return Policy::currentVideoID(s_.player.inputs().display); }

bool LyricsPaneModel::isPlaying() const
{
    return s_.player.inputs().display.state == QLatin1String("playing");
}

// ---- the seek bar

double LyricsPaneModel::displayPosition() const
{
    const PlayerState& shown = s_.player.inputs().display;
    return Policy::displayPosition(shown.position, shown.duration, dragProgress_, pendingTarget_);
}

QString LyricsPaneModel::elapsedText() const { return Policy::formatTime(displayPosition()); }

QString LyricsPaneModel::totalText() const
{
    return Policy::formatTime(std::max(s_.player.inputs().display.duration, 0.0));
}

double LyricsPaneModel::seekProgress() const
{
    return Policy::seekProgress(displayPosition(), s_.player.inputs().display.duration);
}

void LyricsPaneModel::followPosition(double position)
{
    // Inputs are also announced for reasons other than the position. A repeat of the last position
    // returns here, so it cannot pass for the player's answer to a seek.
    if (position == shownPosition_) {
        return;
    }
    shownPosition_ = position;
    // The settle timer keeps running after a confirmation; settleScrub() then finds no target and
    // returns.
    if (pendingTarget_ && Policy::confirmsTarget(position, *pendingTarget_)) {
        groups_.change(positionGroup, [this] { pendingTarget_.reset(); });
    }
}

// Handles both the moves of a drag and its release. Moves shift only the lyrics and the bar; the
// release also seeks the player. At 0.25 of a 200 second song the lyrics go to 50 seconds on each
// move there, and the player follows when `ended` is true.
void LyricsPaneModel::scrub(double progress, bool ended)
{
    const PanelInputs& in = s_.player.inputs();
    // NaN is caught first because clamp would pass it through; a duration that is not finite
    // counts as 0, which makes the target 0.
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    const double duration = std::isfinite(in.display.duration) ? in.display.duration : 0;
    const double target = std::max(duration, 0.0) * p;
    s_.engine.updatePlaybackTime(target, in.adPlaying(), true);
    if (!ended) {
        groups_.change(positionGroup, [this, p] { dragProgress_ = p; });
        return;
    }
    // The number ties the timer to this release, so one set by an earlier release cannot clear a
    // later target.
    const int generation = ++pendingGeneration_;
    // The drag gives way to the target in one change, so the bar does not fall back to the old
    // position between the two.
    groups_.change(positionGroup, [this, target] {
        dragProgress_.reset();
        pendingTarget_ = target;
    });
    settle_ = s_.clock.after(kSeekSettle, [this, generation] { settleScrub(generation); });
    // Without a known duration the player is left alone; the pending target of 0 then goes by
    // confirmation or by the timer.
    if (duration > 0) {
        s_.nowPlaying.seek(p * duration);
    }
}

void LyricsPaneModel::settleScrub(int generation)
{
    // Nothing is left to do when a newer release has taken over or the player has confirmed the
    // target; the lyrics then stay where they are.
    if (generation != pendingGeneration_ || !pendingTarget_) {
        return;
    }
    groups_.change(positionGroup, [this] { pendingTarget_.reset(); });
    // The player did not confirm the target: the lyrics return to where the song is.
    const PanelInputs& in = s_.player.inputs();
    s_.engine.updatePlaybackTime(in.display.position, in.adPlaying(), false);
}

// ---- the controls

bool LyricsPaneModel::seekEnabled() const { return TransportPolicy::isSeekbarInteractive(s_.player.inputs()); }

bool LyricsPaneModel::adPlaying() const
{
    return TransportPolicy::isSeekbarBlockedByYouTubeAd(s_.player.inputs());
}

bool LyricsPaneModel::transportDisabled() const { return Policy::transportDisabled(s_.player.inputs()); }

DesktopLyricsPolicy::PlayerButton LyricsPaneModel::desktopButton() const
{
    // Without the seam a default button stands in, so the three readers below need no check of
    // their own.
    return seams_.desktopButton ? seams_.desktopButton() : DesktopLyricsPolicy::PlayerButton{};
}

bool LyricsPaneModel::showsDesktopButton() const
{
    return desktopButton().kind != DesktopLyricsPolicy::PlayerButton::Kind::absent;
}

QString LyricsPaneModel::desktopButtonName() const
{
    return DesktopLyricsControlsPolicy::toString(desktopButton().kind);
}

QString LyricsPaneModel::desktopButtonHelp() const
{
    return DesktopLyricsPolicy::playerButtonHelp(desktopButton()).value_or(QString());
}

void LyricsPaneModel::toggleDesktopLyrics()
{
    if (seams_.toggleDesktopLyrics) {
        seams_.toggleDesktopLyrics();
    }
}

bool LyricsPaneModel::isPinned() const { return s_.panelState.isPinned(); }

bool LyricsPaneModel::inPopover() const { return s_.player.inputs().layout == PlayerLayout::popover; }

void LyricsPaneModel::togglePin() { s_.panelState.setPinned(!s_.panelState.isPinned()); }

void LyricsPaneModel::setHovered(bool inside) { s_.panelState.setMouseOver(inside); }

void LyricsPaneModel::close() { s_.panelState.showPlayer(true); }

void LyricsPaneModel::back() { s_.panelState.showPlayer(false); }

// ---- the lyrics

QString LyricsPaneModel::content() const
{
    return Policy::toString(Policy::content(s_.engine.state().status, expanded_));
}

QStringList LyricsPaneModel::previewTexts() const
{
    const LyricsState& state = s_.engine.state();
    const Policy::PreviewRows rows = Policy::previewRows(state.activeLineIndex);
    // The order is fixed as previous, active, next, and there are three entries whatever the
    // active line is.
    return {Policy::lineText(state.lines, rows.previous), Policy::lineText(state.lines, rows.active),
            Policy::lineText(state.lines, rows.next)};
}

QString LyricsPaneModel::previewKey() const
{
    return QStringLiteral("active3-") + QString::number(s_.engine.state().activeLineIndex);
}

QString LyricsPaneModel::offsetLabel() const { return Policy::offsetLabel(s_.engine.state().syncOffset); }

void LyricsPaneModel::setExpanded(bool expanded)
{
    groups_.change(lyricsGroup, [this, expanded] { expanded_ = expanded; });
}

void LyricsPaneModel::retry() { s_.engine.retry(); }

QString LyricsPaneModel::scrollFor(int from, int to) const
{
    return Policy::toString(Policy::scrollOnActiveChange(from, to, s_.player.reduceMotion()));
}

int LyricsPaneModel::restingLine(int active) const { return int(Policy::restingScrollTarget(active)); }

void LyricsPaneModel::seekToLineAt(int index)
{
    const LyricsState& state = s_.engine.state();
    // No target means that neither the player nor the lyrics move.
    const std::optional<double> target = Policy::lineSeekTarget(state.lines, state.isSynced, index);
    if (!target) {
        return;
    }
    s_.nowPlaying.seek(*target);
    // The lyrics jump to the line at once instead of waiting for the player to report the new
    // position.
    s_.engine.updatePlaybackTime(*target, s_.player.inputs().adPlaying(), true);
}

// ---- the timing offset

void LyricsPaneModel::shiftOffset(double delta)
{
    // The timing keys come through here and resetOffset() as well, so a key press shows the badge
    // just as a direct call does.
    s_.engine.adjustOffset(delta);
    flashOffsetBadge();
}

void LyricsPaneModel::resetOffset()
{
    s_.engine.resetOffset();
    flashOffsetBadge();
}

void LyricsPaneModel::flashOffsetBadge()
{
    groups_.change(badgeGroup, [this] { badgeVisible_ = true; });
    // The new timer takes the place of the last one in badgeHide_, so the badge's stay is counted
    // from the latest shift when several come in a row.
    badgeHide_ = s_.clock.after(kBadgeStay, [this] {
        groups_.change(badgeGroup, [this] { badgeVisible_ = false; });
    });
}

} // namespace larkspin
