/*
 * Holds the waits and the ways down of the desktop stages: timers that call evaluate() again when
 * a fade or pause limit is reached, delayed hiding of one display, and teardown of them all. Timer
 * callbacks decide little themselves; they look at the state again when they fire, because it may
 * have changed since they were set. A stage that departs or is hidden by a reconfiguration keeps
 * its entry in stages_, while teardown drops the entries and hands fading windows over to a
 * separate fade. The engine consumer is added and removed here too, at most once per change.
 */
#include "desktoplyrics/DesktopLyricsController.h"

#include "desktoplyrics/DesktopLyricsCoverColours.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "desktoplyrics/DesktopLyricsExitGuard.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "desktoplyrics/DesktopLyricsTeardownFade.h"
#include "lyrics/LyricsEngine.h"

#include <QSet>

#include <cmath>

namespace larkspin {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

void DesktopLyricsController::setConsumer(bool on)
{
    if (on == hasConsumer_) {
        return;
    }
    hasConsumer_ = on;
    if (!on) {
        s_.engine.removeConsumer(LyricsConsumer::desktop);
        log(QStringLiteral("desktop: engine consumer removed"));
        return;
    }
    // Sampled on both sides of addConsumer, because a changed sampling time is the only sign here
    // that the engine restarted its clock.
    const double sampledBefore = s_.engine.clockAnchor().sampledAt;
    const PlayerState state = s_.playback.displayState ? s_.playback.displayState() : PlayerState();
    // A position that is not finite or is negative is passed as 0, and an absent playback callback
    // counts as nothing playing.
    s_.engine.addConsumer(LyricsConsumer::desktop,
                          s_.playback.lyricsContext ? s_.playback.lyricsContext() : std::nullopt,
                          std::isfinite(state.position) ? std::max(0.0, state.position) : 0.0,
                          s_.playback.adPlaying && s_.playback.adPlaying());
    const double sampledAfter = s_.engine.clockAnchor().sampledAt;
    if (sampledAfter != sampledBefore && lastInputs_.isPlaying) {
        // The engine restarted its clock from a position the player reported
        // earlier: wait for the player's next one.
        awaitingPositionSince_ = sampledAfter;
        log(QStringLiteral("desktop: waiting for a fresh position"));
    }
    log(QStringLiteral("desktop: engine consumer added"));
}

// Compares the fade time of the current lines with the song time now. Lines without a fade time
// never count as faded.
bool DesktopLyricsController::stackHasFaded() const
{
    const SceneContent content = sceneContent();
    const std::optional<double> fadeAt = DesktopLyricsPlanPolicy::fadeTime(content.lines, content.activeIndex);
    if (!fadeAt) {
        return false;
    }
    return *fadeAt <= DesktopLyricsPlanPolicy::songTimeAt(content.anchor, now(), playbackRate());
}

// Replaces the earlier look each time, so one at most is pending. A hidden stage or stopped
// services leave none.
void DesktopLyricsController::scheduleFadeLook(bool visible)
{
    fadeLook_.cancel();
    if (!visible || !servicesRunning_) {
        return;
    }
    const SceneContent content = sceneContent();
    const std::optional<double> fadeAt = DesktopLyricsPlanPolicy::fadeTime(content.lines, content.activeIndex);
    if (!fadeAt) {
        return;
    }
    if (const std::optional<double> delay =
            DesktopLyricsPlanPolicy::fadeLookDelay(*fadeAt, content.anchor, now(), playbackRate())) {
        // The extra 0.05 seconds lets the song time pass the fade point before evaluate() looks;
        // firing a moment early would find the lines not yet faded.
        fadeLook_ = s_.clock.after(DesktopLyricsPlanPolicy::waitOf(*delay + 0.05), [this] { evaluate(); });
    }
}

// Arms one set of timers per pause, told apart by its start time. When playback resumes, the song
// goes or the services stop, the set is dropped.
void DesktopLyricsController::schedulePauseTimers()
{
    if (servicesRunning_ && lastInputs_.songKey && !lastInputs_.isPlaying && pausedAt_) {
        // Evaluations during the same pause end here; otherwise each would cancel the timers and
        // set them again.
        if (pauseTimersFor_ == pausedAt_) {
            return;
        }
        cancelPauseTimers();
        pauseTimersFor_ = pausedAt_;
        for (const double threshold : {3.0, 300.0}) {
            // Paused at 100 and now at 110, the 3 second limit is 7 seconds past and gets no
            // timer, while the 300 second one is due in 290 seconds, plus the margin.
            const double delay = *pausedAt_ + threshold - now();
            if (delay > 0) {
                pauseTimers_.push_back(s_.clock.after(DesktopLyricsPlanPolicy::waitOf(delay + 0.05), [this] { evaluate(); }));
            }
        }
        return;
    }
    if (pauseTimersFor_) {
        cancelPauseTimers();
    }
}

void DesktopLyricsController::cancelPauseTimers()
{
    pauseTimers_.clear();
    // Forgetting the pause as well lets the next call arm timers again, even for the same start
    // time.
    pauseTimersFor_.reset();
}

// Hides one display once its fade has had time to end. A new departure replaces a pending one, so
// only the latest reason is logged.
void DesktopLyricsController::depart(std::uint32_t displayID, double duration, HiddenReason reason)
{
    cancelDeparture(displayID);
    departures_.insert(displayID, std::make_shared<Clock::TimerHandle>(s_.clock.after(
                                      DesktopLyricsPlanPolicy::waitOf(duration + 0.02), [this, displayID, reason] {
                                          // Taking the handle out marks the departure as done, and
                                          // the local copy keeps the handle alive while its own
                                          // callback runs.
                                          const std::shared_ptr<Clock::TimerHandle> self = departures_.take(displayID);
                                          const auto it = stages_.find(displayID);
                                          // The stage may have been removed or gone live again
                                          // during the wait, and a live one must not be cleared.
                                          if (it == stages_.end() || it->isLive) {
                                              return;
                                          }
                                          // Counted before clear(), so that the log tells what was
                                          // still running when the stage went.
                                          const int animations = it->renderer->animationCount();
                                          it->renderer->clear();
                                          it->window->orderOut();
                                          logHidden(displayID, reason, animations);
                                      })));
}

void DesktopLyricsController::cancelDeparture(std::uint32_t displayID)
{
    if (const std::shared_ptr<Clock::TimerHandle> departure = departures_.take(displayID)) {
        departure->cancel();
    }
}

// Takes every stage down for one reason, then stops the services. The second half runs only if
// they were running, so a repeated call does not stop them twice.
void DesktopLyricsController::teardown(HiddenReason reason)
{
    QSet<std::uint32_t> fading;
    QHash<std::uint32_t, int> animations;
    const QPointer<DesktopLyricsController> self(this);
    for (auto it = stages_.begin(); it != stages_.end(); ++it) {
        const std::uint32_t id = it.key();
        Stage& stage = *it;
        cancelDeparture(id);
        disconnect(stage.occlusionObserver);
        // A stage that is live and may fade hands its window and renderer to the fade as shared
        // pointers, so both outlive stages_.clear(). Without a fade, or with a duration of 0, it
        // is closed right here.
        if (stage.isLive && DesktopLyricsPolicy::isFading(reason)) {
            if (const double duration = stage.renderer->fadeOut(); duration > 0) {
                fading.insert(id);
                DesktopLyricsTeardownFade::start(stage.window, stage.renderer, s_.clock, DesktopLyricsPlanPolicy::waitOf(duration + 0.02),
                                                 [self, id, reason](int count) {
                                                     // The fade can end after the controller is gone,
                                                     // hence the guarded pointer.
                                                     if (self) {
                                                         self->logHidden(id, reason, count);
                                                     }
                                                 });
                continue;
            }
        }
        animations.insert(id, stage.renderer->animationCount());
        stage.renderer->clear();
        stage.window->orderOut();
        stage.window->close();
    }
    stages_.clear();

    for (auto it = presentations_.begin(); it != presentations_.end(); ++it) {
        // A display already hidden for this reason is not logged again.
        if (*it == Presentation::hidden(reason)) {
            continue;
        }
        *it = Presentation::hidden(reason);
        // Fading displays are logged by their callback, with the count known at the end of the
        // fade.
        if (!fading.contains(it.key())) {
            logHidden(it.key(), reason, animations.value(it.key(), 0));
        }
    }

    coverageFrames_.clear();
    lastShownAnchor_.reset();
    // Stands before the early return, so the engine loses its consumer even when the services
    // never started.
    setConsumer(false);

    if (!servicesRunning_) {
        return;
    }
    servicesRunning_ = false;
    s_.governor->stop();
    s_.watcher->stop();
    s_.wallpaper->stop();
    coverColours_->reset();
    awaitingPositionSince_.reset();
    lastSessionFacts_ = {true, false};
    cancelPauseTimers();
    fadeLook_.cancel();
    s_.status.update(false, false, std::nullopt);
    if (s_.energyStatus.conditions()) {
        s_.energyStatus.setConditions(std::nullopt);
    }
    if (s_.playback.setDesktopLyricsActive) {
        s_.playback.setDesktopLyricsActive(false);
    }
    exitGuard_->markStageLive(false);
    log(QStringLiteral("desktop: switched off reason=") + DesktopLyricsPolicy::toString(reason));
}

// Hides live stages at once, with no fade, but keeps their entries so the windows are still there
// for a later evaluation.
void DesktopLyricsController::reconfigurationBegan()
{
    for (auto it = stages_.begin(); it != stages_.end(); ++it) {
        Stage& stage = *it;
        if (!stage.isLive) {
            continue;
        }
        const int animations = stage.renderer->animationCount();
        stage.renderer->clear();
        stage.window->orderOut();
        stage.isLive = false;
        stage.occluded = false;
        stage.lastScene.reset();
        presentations_.insert(it.key(), Presentation::hidden(HiddenReason::reconfiguring));
        logHidden(it.key(), HiddenReason::reconfiguring, animations);
    }
    // On the next turn: while the watcher reports the reconfiguration every
    // display plans as hidden, and its end evaluates again.
    reconfigurationTurn_ = s_.clock.after(Clock::Duration(0), [this] { evaluate(); });
}

// Acts on real changes only: a stage that is not live or a repeated state returns early and costs
// no evaluation.
void DesktopLyricsController::occlusionChanged(std::uint32_t displayID)
{
    const auto it = stages_.find(displayID);
    if (it == stages_.end() || !it->isLive) {
        return;
    }
    const bool occluded = it->window->isOccluded();
    if (occluded == it->occluded) {
        return;
    }
    it->occluded = occluded;
    // The log line speaks of visibility, so the occluded flag is turned round.
    log(QStringLiteral("desktop: occlusion display=%1 visible=%2")
            .arg(displayID)
            .arg(occluded ? QStringLiteral("false") : QStringLiteral("true")));
    evaluate();
}

} // namespace larkspin
