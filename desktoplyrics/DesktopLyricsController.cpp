/*
 * Decides for each display whether the desktop lyrics show there and drives one stage, a window
 * with its renderer, per display. Settings, playback, engine, watcher, governor, wallpaper and
 * contrast changes lead to evaluate(), which builds a plan from the current facts, applies it
 * display by display and then publishes status, exit mark and timers. The maps keyed by display ID
 * carry the previous outcome into the next pass, so logging, covering and fading depend on what
 * was there before. Services start with the first evaluate() that finds the setting on, and
 * playback and engine events do not evaluate until then.
 */
#include "desktoplyrics/DesktopLyricsController.h"

#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"
#include "desktoplyrics/DesktopLyricsCoverColours.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "desktoplyrics/DesktopLyricsExitGuard.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "platform/DesktopContrast.h"
#include "settings/SettingsStore.h"

#include <QSet>

#include <algorithm>

namespace larkspin {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// Seeds the playback inputs, applies the exit guard's verdict and wires the callbacks before the
// closing evaluate(), because that call may already start the services that use them.
DesktopLyricsController::DesktopLyricsController(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
    , exitGuard_(std::make_unique<DesktopLyricsExitGuard>(
          s_.defaults, [this] { return now(); }, [this](const QString& line) { log(line); }))
    , coverColours_(std::make_unique<DesktopLyricsCoverColours>(s_.accent, [this] { evaluate(); }))
{
    // The playback callbacks are optional: an empty one counts as no song, not playing or no
    // advert.
    const std::optional<LyricsTrackContext> context = s_.playback.lyricsContext ? s_.playback.lyricsContext()
                                                                                : std::nullopt;
    lastInputs_.songKey = context ? std::optional<QString>(context->songKey()) : std::nullopt;
    lastInputs_.isPlaying =
        s_.playback.displayState && s_.playback.displayState().state == QLatin1String("playing");
    lastInputs_.isAdvert = s_.playback.adPlaying && s_.playback.adPlaying();
    // When built during a pause, the controller cannot know when that pause began, so it counts
    // from now.
    if (!lastInputs_.isPlaying) {
        pausedAt_ = now();
    }

    // Has to come before the first evaluate(), so that no stage is made in a session that is to
    // start switched off.
    if (exitGuard_->lastExitCallsForSwitchOff() && s_.settings.desktopLyrics().isOn) {
        DesktopLyricsSettings off = s_.settings.desktopLyrics();
        off.isOn = false;
        s_.settings.setDesktopLyrics(off);
        log(QStringLiteral("desktop: switched off after 2 unclean exits"));
    }

    // The service callbacks hold a guarded pointer instead of this: it turns null when the
    // controller is destroyed, and a late call then does nothing.
    const QPointer<DesktopLyricsController> self(this);
    s_.watcher->onChange = [self] {
        if (self) {
            self->evaluate();
        }
    };
    s_.watcher->onReconfigureBegin = [self] {
        if (self) {
            self->reconfigurationBegan();
        }
    };
    // A position sampled before the wake may no longer match the song, so the stages wait until
    // playbackChanged() sees a later sample. While paused the position stands still and no wait is
    // needed.
    s_.watcher->onWake = [self] {
        if (self && self->lastInputs_.isPlaying) {
            self->awaitingPositionSince_ = self->now();
            self->log(QStringLiteral("desktop: waiting for a fresh position"));
        }
    };
    // The watcher pulls the text rectangles when it wants them, so it gets those left by the
    // latest evaluate().
    s_.watcher->coverageFrames = [self] { return self ? self->coverageFrames_ : QHash<std::uint32_t, FrameRect>{}; };
    s_.watcher->onWindows = [self](const QList<FrameRect>& frames) {
        if (self) {
            self->forwardCutOuts(frames);
        }
    };
    s_.governor->onChange = [self] {
        if (self) {
            self->evaluate();
        }
    };
    s_.wallpaper->onChange = [self] {
        if (self) {
            self->evaluate();
        }
    };

    // The settings and the rate re-evaluate only on a real change.
    connect(
        &s_.settings, &SettingsStore::desktopLyricsChanged, this,
        [this, last = s_.settings.desktopLyrics()](const DesktopLyricsSettings& value) mutable {
            if (value == last) {
                return;
            }
            last = value;
            evaluate();
        },
        Qt::QueuedConnection);
    // Queued delivery keeps a signal raised in the middle of evaluate() from re-entering it; the
    // slot runs later from the event loop.
    connect(&s_.engine, &LyricsEngine::stateChanged, this, [this] { engineStateChanged(); }, Qt::QueuedConnection);
    if (s_.contrast) {
        connect(s_.contrast, &DesktopContrast::increaseContrastChanged, this, [this] { evaluate(); },
                Qt::QueuedConnection);
    }
    if (s_.followPlaybackRate) {
        // The callback keeps the last rate it saw, so repeated reports of the same rate cost one
        // comparison and no evaluation.
        s_.followPlaybackRate(this, [this, last = playbackRate()]() mutable {
            const double rate = playbackRate();
            if (rate == last) {
                return;
            }
            last = rate;
            evaluate();
        });
    }

    evaluate();
}

// Occlusion signals are disconnected first, so that closing a window cannot call back into a
// controller that is being destroyed.
DesktopLyricsController::~DesktopLyricsController()
{
    for (Stage& stage : stages_) {
        disconnect(stage.occlusionObserver);
        stage.renderer->clear();
        stage.window->close();
    }
}

// A stage that is fading out is no longer live, though its window may still be on screen.
bool DesktopLyricsController::isStageLive(std::uint32_t displayID) const
{
    const auto it = stages_.constFind(displayID);
    return it != stages_.cend() && it->isLive;
}

int DesktopLyricsController::pendingTimerCount() const
{
    int n = fadeLook_.isActive() ? 1 : 0;
    for (const Clock::TimerHandle& t : pauseTimers_) {
        n += t.isActive() ? 1 : 0;
    }
    for (const auto& d : departures_) {
        n += d->isActive() ? 1 : 0;
    }
    return n;
}

void DesktopLyricsController::recordCleanExit() { exitGuard_->recordCleanExit(); }

// Seconds, from a clock in milliseconds: 1500 ms gives 1.5. Pause starts, the wake time and the
// anchor's sampledAt are compared on this scale.
double DesktopLyricsController::now() const { return double(s_.clock.nowMs()) / 1000.0; }

void DesktopLyricsController::log(const QString& line) const
{
    if (s_.log) {
        s_.log(line);
    }
}

double DesktopLyricsController::playbackRate() const { return s_.playbackRate ? s_.playbackRate() : 1.0; }

// Takes a player update and evaluates at most once. The inputs are recorded even while the
// services are stopped, so switching on later starts from the right song and pause time.
void DesktopLyricsController::playbackChanged(const std::optional<LyricsTrackContext>& context, bool playing, bool isAd)
{
    const std::optional<QString> songKey = context ? std::optional<QString>(context->songKey()) : std::nullopt;
    const bool changed = songKey != lastInputs_.songKey || playing != lastInputs_.isPlaying
                         || isAd != lastInputs_.isAdvert;
    if (changed) {
        // A new song during a pause restarts the count: paused at 100 s and changed at 130 s, the
        // pause is 5 s long at 135 s, not 35 s.
        if (playing) {
            pausedAt_.reset();
        } else if (!pausedAt_ || songKey != lastInputs_.songKey) {
            // A pause of the same song keeps its start.
            pausedAt_ = now();
        }
        lastInputs_ = {songKey, playing, isAd};
    }
    if (!servicesRunning_) {
        return;
    }
    const LyricsClockAnchor engineClock = s_.engine.clockAnchor();
    // The sample must be strictly later than the wake: after a wake at 50.0, one from 49.8 keeps
    // the stages waiting and one from 50.3 releases them.
    if (awaitingPositionSince_ && engineClock.sampledAt > *awaitingPositionSince_) {
        awaitingPositionSince_.reset();
        log(QStringLiteral("desktop: fresh position"));
        evaluate();
        return;
    }
    if (changed) {
        evaluate();
        return;
    }
    // Catches jumps within the same song, such as a seek. The comparison is with the anchor last
    // sent to a renderer, not the last one received, so small drifts cannot add up unnoticed.
    if (lastShownAnchor_
        && DesktopLyricsPlanPolicy::clockDiffers(*lastShownAnchor_, engineClock, playbackRate())) {
        evaluate();
        return;
    }
    if (s_.watcher->sessionFacts() != lastSessionFacts_) {
        evaluate();
    }
}

// Brings stages, status and timers into line with the current facts. It can be called at any time
// and as often as needed: unchanged scenes are not sent again and unchanged presentations are not
// logged again.
void DesktopLyricsController::evaluate()
{
    const DesktopLyricsSettings s = s_.settings.desktopLyrics();
    if (!s.isOn) {
        teardown(HiddenReason::switchedOff);
        return;
    }
    // The services must run before their conditions and session facts are read below.
    startServices();
    coverColours_->follow(s_.playback.displayState ? s_.playback.displayState() : PlayerState());
    const DesktopLyricsEnergyPolicy::Conditions conditions = s_.governor->conditions();
    if (s_.energyStatus.conditions() != conditions) {
        s_.energyStatus.setConditions(conditions);
    }
    const DesktopLyricsStageRules::SessionFacts session = s_.watcher->sessionFacts();
    // Kept so that playbackChanged() can tell whether the session has moved on since this pass.
    lastSessionFacts_ = session;

    std::vector<PlannedStage> plan = makePlan(s, conditions, session);
    // Decided before any stage is touched, since apply() reads lines and clock from the engine and
    // needs it registered by then.
    const bool wantsEngine =
        std::any_of(plan.begin(), plan.end(), [](const PlannedStage& p) { return DesktopLyricsPlanPolicy::needsEngine(p.presentation); });
    if (wantsEngine) {
        const bool wasConsumer = hasConsumer_;
        setConsumer(true);
        if (!wasConsumer) {
            // Registering may reset the engine's clock and make the stages wait.
            plan = makePlan(s, conditions, session);
        }
    } else {
        setConsumer(false);
    }

    QSet<std::uint32_t> planned;
    for (const PlannedStage& p : plan) {
        planned.insert(p.id);
        apply(p, s, conditions);
        // Runs after apply(), so the bounds come from the scene just shown. A display hidden for
        // another reason keeps a rectangle, worked out without bounds if it has no stage.
        if (p.presentation == Presentation::hidden(HiddenReason::displayNotChosen)) {
            coverageFrames_.remove(p.id);
            continue;
        }
        const auto stage = stages_.constFind(p.id);
        const std::optional<QRectF> bounds =
            stage != stages_.cend() ? stage->renderer->textBounds() : std::optional<QRectF>();
        coverageFrames_.insert(p.id, DesktopLyricsPlanPolicy::textRectOnScreen(p.metrics, bounds));
    }

    // Both maps are needed: a display that was hidden from the start has a presentation but no
    // stage. The IDs are copied out because the loop below erases from the maps.
    QSet<std::uint32_t> known(stages_.keyBegin(), stages_.keyEnd());
    for (auto it = presentations_.keyBegin(); it != presentations_.keyEnd(); ++it) {
        known.insert(*it);
    }
    for (std::uint32_t gone : std::as_const(known)) {
        if (planned.contains(gone)) {
            continue;
        }
        removeStage(gone);
        std::optional<Presentation> was;
        if (const auto p = presentations_.constFind(gone); p != presentations_.cend()) {
            was = *p;
            presentations_.erase(p);
        }
        coverageFrames_.remove(gone);
        // A display that left the plan is logged as reconfiguring, unless that was already its
        // last presentation and so already logged.
        if (was != Presentation::hidden(HiddenReason::reconfiguring)) {
            logHidden(gone, HiddenReason::reconfiguring, 0);
        }
    }

    QList<Presentation> presentations;
    bool isShowing = false;
    // Showing and visible differ: with one display covered and another not, both flags are true;
    // with the only display covered, isShowing stays true but lineIsVisible is false.
    bool uncoveredShowing = false;
    for (const PlannedStage& p : plan) {
        presentations.append(p.presentation);
        isShowing = isShowing || p.presentation.isShowing();
        uncoveredShowing = uncoveredShowing || (p.presentation.isShowing() && !p.presentation.covered());
    }
    const bool lineIsVisible = uncoveredShowing && !stackHasFaded();
    // Index 0 is the first planned display, which is the main one whenever the first screen has an
    // ID.
    s_.status.update(isShowing, lineIsVisible,
                     DesktopLyricsStageRules::buttonHiddenReason(
                         presentations, plan.empty() ? std::nullopt : std::optional<qsizetype>(0)));
    if (s_.playback.setDesktopLyricsActive) {
        s_.playback.setDesktopLyricsActive(lineIsVisible);
    }

    // Without a live stage there is no shown clock to compare with, so clearing the anchor stops
    // playbackChanged() from evaluating on clock differences.
    const bool anyLive = std::any_of(stages_.cbegin(), stages_.cend(), [](const Stage& st) { return st.isLive; });
    if (!anyLive) {
        lastShownAnchor_.reset();
    }
    exitGuard_->markStageLive(anyLive);
    schedulePauseTimers();
    scheduleFadeLook(uncoveredShowing);
}

// Works out what each display should do without touching the stages. It reads stages_ and
// presentations_ as the previous pass left them, so it must run before apply() changes them. An
// empty plan makes evaluate() remove every stage.
std::vector<DesktopLyricsController::PlannedStage>
DesktopLyricsController::makePlan(const DesktopLyricsSettings& s,
                                  const DesktopLyricsEnergyPolicy::Conditions& conditions,
                                  const DesktopLyricsStageRules::SessionFacts& session)
{
    const QString unavailable = s_.stageFactory.unavailableReason();
    // Logs a reason once, not on every pass. An empty reason is remembered too, so the same
    // trouble is logged again if it comes back.
    if (unavailable != unavailableLogged_) {
        unavailableLogged_ = unavailable;
        if (!unavailable.isEmpty()) {
            log(QStringLiteral("desktop: no stage can be made: ") + unavailable);
        }
    }
    if (!unavailable.isEmpty()) {
        return {};
    }

    DesktopLyricsPlanPolicy::DisplayInputs in;
    // The last argument says whether the stage is covered; pausing is decided here for an
    // uncovered one, before covering is known.
    in.pausedOnBattery = DesktopLyricsEnergyPolicy::decision(s, conditions, false).paused;
    in.reconfiguring = s_.watcher->reconfiguring();
    in.session = session;
    in.playback = currentPlayback();
    in.awaitingPosition = awaitingPositionSince_.has_value();

    const QList<DesktopScreen> screens = s_.screens.screens();
    const std::optional<std::uint32_t> mainID = screens.isEmpty() ? std::nullopt : screens.first().displayID;
    std::vector<PlannedStage> plan;
    QSet<std::uint32_t> seen;
    for (const DesktopScreen& screen : screens) {
        // Stages are keyed by display ID, so a screen without one is skipped, and of two screens
        // sharing an ID the first wins.
        if (!screen.displayID || seen.contains(*screen.displayID)) {
            continue;
        }
        const std::uint32_t id = *screen.displayID;
        seen.insert(id);
        PlannedStage p;
        p.id = id;
        p.screen = screen;
        p.metrics = DesktopLyricsLayout::metrics(s.position, s.currentLine, s.lineCount, s.fontStyle, screen.frame,
                                                 screen.visibleFrame, screen.safeAreaTop);
        // The inputs object is reused for the next screen, so each field that belongs to one
        // display has to be set on every turn, or the previous display's value would leak in.
        in.facts = s_.watcher->displayFacts(id);
        in.isMain = mainID && *mainID == id;
        const auto stage = stages_.constFind(id);
        in.occluded = stage != stages_.cend() && stage->occluded;
        const auto current = presentations_.constFind(id);
        // Covering depends on the last presentation; a display that was hidden counts as not
        // covered.
        in.wasCovered = current != presentations_.cend() && current->isShowing() && current->covered();
        p.presentation = DesktopLyricsPlanPolicy::presentation(s, in);
        plan.push_back(std::move(p));
    }
    return plan;
}

// Moves one display from its previous presentation to the planned one. The hidden half returns
// early; the rest makes, places and fills the stage before ordering it to the front.
void DesktopLyricsController::apply(const PlannedStage& planned, const DesktopLyricsSettings& s,
                                    const DesktopLyricsEnergyPolicy::Conditions& conditions)
{
    const std::uint32_t id = planned.id;
    const Presentation& presentation = planned.presentation;
    std::optional<Presentation> previous;
    if (const auto p = presentations_.constFind(id); p != presentations_.cend()) {
        previous = *p;
    }
    presentations_.insert(id, presentation);

    if (const std::optional<HiddenReason> reason = presentation.hiddenReason()) {
        // A display not chosen loses its stage altogether. For other reasons the window and
        // renderer are kept, so showing again need not rebuild them.
        if (*reason == HiddenReason::displayNotChosen) {
            removeStage(id);
        } else if (auto it = stages_.find(id); it != stages_.end()
                                               && (it->isLive
                                                   || (departures_.contains(id) && !DesktopLyricsPolicy::isFading(*reason)))) {
            // Reached by a live stage, or by one still fading when the new reason allows no fade,
            // which cuts the fade short. Forgetting the last scene forces a full show() on return,
            // even if nothing in it changed.
            const bool wasLive = it->isLive;
            it->isLive = false;
            it->occluded = false;
            it->lastScene.reset();
            if (wasLive && DesktopLyricsPolicy::isFading(*reason)) {
                if (const double duration = it->renderer->fadeOut(); duration > 0) {
                    // The hidden line is written when the fade has run.
                    depart(id, duration, *reason);
                    return;
                }
            }
            // The immediate way out, also taken when fadeOut() returns 0 because there is nothing
            // to fade.
            cancelDeparture(id);
            it->renderer->clear();
            it->window->orderOut();
        }
        if (previous != presentation) {
            const auto stage = stages_.constFind(id);
            logHidden(id, *reason, stage != stages_.cend() ? stage->renderer->animationCount() : 0);
        }
        return;
    }

    // The display shows again, so a departure still pending must not end by hiding it.
    cancelDeparture(id);
    auto it = stages_.find(id);
    if (it == stages_.end()) {
        it = stages_.insert(id, makeStage(id, planned.metrics, planned.screen.scale));
    }
    Stage& stage = *it;
    if (stage.metrics != planned.metrics || stage.scale != planned.screen.scale) {
        // Compares old and new metrics, so it must be worked out before they are overwritten. A
        // change of scale, say from 1 to 2, is placed at once, as is a stage that is covered, not
        // live or under reduced motion.
        const bool glide = stage.isLive && !presentation.covered() && !conditions.reduceMotion
                           && stage.scale == planned.screen.scale
                           && DesktopLyricsLayout::glides(stage.metrics, planned.metrics);
        stage.metrics = planned.metrics;
        stage.scale = planned.screen.scale;
        stage.window->place(planned.metrics.stageFrame, planned.screen.scale, glide);
        stage.renderer->layout(planned.metrics, planned.screen.scale);
    }

    const DesktopLyricsEnergyPolicy::Decision decision =
        DesktopLyricsEnergyPolicy::decision(s, conditions, presentation.covered());
    const SceneContent content = sceneContent();
    const Look lookNow = look(id, planned.screen, planned.metrics);
    DesktopLyricsScene scene;
    scene.songKey = content.songKey;
    scene.lines = content.lines;
    scene.activeIndex = content.activeIndex;
    scene.anchor = content.anchor;
    scene.movement = decision.movement;
    scene.transitionMaxFPS = decision.transitionMaxFPS;
    scene.dimmed = presentation.dimmed();
    scene.covered = presentation.covered();
    scene.accent = s.textColour == DesktopLyricsTextColour::cover ? content.colours.average : content.colours.vivid;
    scene.scrimStrength = lookNow.scrimStrength;
    scene.wallpaper = lookNow.wallpaper;
    scene.textColour = s.textColour;
    scene.layout = s.movement;
    scene.playbackRate = playbackRate();
    // Sends only real differences to the renderer; the anchor is noted here because it then
    // describes what is on screen.
    if (!stage.lastScene || *stage.lastScene != scene) {
        stage.renderer->show(scene);
        stage.lastScene = scene;
        lastShownAnchor_ = scene.anchor;
    }

    // forwardCutOuts() passes over stages that are not live, so this one catches up before its
    // window comes to the front and does not first appear without its cut-outs.
    if (!stage.isLive) {
        stage.window->setCutOuts(cutOuts_);
        stage.window->orderFrontRegardless();
        stage.isLive = true;
        log(QStringLiteral("desktop: shown display=%1 window=%2 level=%3")
                .arg(id)
                .arg(stage.window->windowNumber())
                .arg(stage.window->level()));
    }

    if (previous != presentation) {
        log(QStringLiteral("desktop: showing display=%1 dimmed=%2 covered=%3 movement=%4 fps=%5")
                .arg(id)
                .arg(boolText(presentation.dimmed()), boolText(presentation.covered()),
                     DesktopLyricsPlanPolicy::label(decision.movement))
                .arg(decision.transitionMaxFPS));
    }
}

// The observer captures the display ID, not the stage, because the stage is moved into the map
// after this returns.
DesktopLyricsController::Stage DesktopLyricsController::makeStage(std::uint32_t displayID,
                                                                  const DesktopLyricsLayout::Metrics& metrics,
                                                                  double scale)
{
    DesktopStageFactory::Stage made = s_.stageFactory.make(displayID, metrics.stageFrame, scale);
    Stage stage;
    stage.window = std::move(made.window);
    stage.renderer = std::move(made.renderer);
    stage.metrics = metrics;
    stage.scale = scale;
    stage.renderer->layout(metrics, scale);
    stage.occlusionObserver = connect(stage.window.get(), &DesktopStageWindow::occlusionChanged, this,
                                      [this, displayID] { occlusionChanged(displayID); });
    return stage;
}

// Takes the stage out of the map before closing it, so anything triggered by the closing finds no
// half-closed entry. Presentation and coverage frame are left to the caller.
void DesktopLyricsController::removeStage(std::uint32_t displayID)
{
    const auto it = stages_.find(displayID);
    if (it == stages_.end()) {
        return;
    }
    Stage stage = std::move(*it);
    stages_.erase(it);
    cancelDeparture(displayID);
    disconnect(stage.occlusionObserver);
    stage.renderer->clear();
    stage.window->orderOut();
    stage.window->close();
}

DesktopLyricsPolicy::Playback DesktopLyricsController::currentPlayback() const
{
    const LyricsState& state = s_.engine.state();
    DesktopLyricsPolicy::Playback p;
    p.hasSong = lastInputs_.songKey.has_value();
    // The engine may still hold the previous song's lyrics after a change of track, so they count
    // as ready only when both song keys match.
    p.lyricsReady = state.status == LyricsStatus::success && state.currentSongKey && lastInputs_.songKey
                    && *state.currentSongKey == *lastInputs_.songKey;
    p.syncedLyrics = p.lyricsReady && state.isSynced;
    p.isPlaying = lastInputs_.isPlaying;
    p.isAdvert = lastInputs_.isAdvert;
    // Held at 0 or more, in case the clock steps back: paused at 12.0 and read at 11.9 gives 0,
    // not -0.1.
    p.pausedFor = pausedAt_ ? std::max(0.0, now() - *pausedAt_) : 0.0;
    return p;
}

DesktopLyricsController::SceneContent DesktopLyricsController::sceneContent() const
{
    const LyricsState& state = s_.engine.state();
    SceneContent content;
    content.songKey = state.currentSongKey.value_or(QString());
    content.lines = state.lines;
    content.activeIndex = state.activeLineIndex;
    content.anchor = s_.engine.clockAnchor();
    content.colours = coverColours_->colours();
    return content;
}

DesktopLyricsController::Look DesktopLyricsController::look(std::uint32_t displayID, const DesktopScreen& screen,
                                                            const DesktopLyricsLayout::Metrics& metrics)
{
    // Passes no text bounds, so the sampled wallpaper area depends on the layout and not on the
    // length of the current line. If it has no place on the screen, a default look is used.
    const FrameRect text = DesktopLyricsPlanPolicy::textRectOnScreen(metrics, std::nullopt);
    const std::optional<FrameRect> unit = DesktopLyricsPlanPolicy::unitRect(text, screen.frame);
    if (!unit) {
        return {};
    }
    Look result;
    result.wallpaper = s_.wallpaper->colour(displayID, screen, *unit);
    result.scrimStrength =
        DesktopLyricsPlanPolicy::scrimStrength(result.wallpaper, s_.contrast && s_.contrast->increaseContrast());
    return result;
}

void DesktopLyricsController::logHidden(std::uint32_t displayID, HiddenReason reason, int animations)
{
    log(QStringLiteral("desktop: hidden display=%1 reason=%2 animations=%3")
            .arg(displayID)
            .arg(DesktopLyricsPolicy::toString(reason))
            .arg(animations));
}

void DesktopLyricsController::startServices()
{
    if (servicesRunning_) {
        return;
    }
    // Set before the services start, so a change reported during start() cannot start them twice.
    // The cleared key and the lowest possible index make the next engine state count as new.
    servicesRunning_ = true;
    lastStateKey_.clear();
    lastActiveIndex_ = std::numeric_limits<qint64>::min();
    s_.governor->start();
    s_.watcher->start();
    s_.wallpaper->start();
    log(QStringLiteral("desktop: switched on displays=%1").arg(s_.screens.screens().size()));
}

void DesktopLyricsController::engineStateChanged()
{
    if (!servicesRunning_) {
        return;
    }
    const LyricsState& state = s_.engine.state();
    // Sums up what matters for the stages. The lines enter by their number alone, and clock
    // changes are left out because playbackChanged() handles them. With six separators the key is
    // never empty, so it differs from a cleared one.
    const QString key = QStringList{state.currentSongKey.value_or(QString()),
                                    toString(state.status),
                                    boolText(state.isSynced),
                                    QString::number(state.lines.size()),
                                    toString(state.letters),
                                    QString::number(state.activeLineIndex),
                                    QString::number(state.syncOffset)}
                            .join(QLatin1Char('|'));
    if (key == lastStateKey_) {
        return;
    }
    lastStateKey_ = key;
    evaluate();
    // The watcher looks again when the active line moves, after evaluate() has refreshed the text
    // rectangles it works with.
    if (state.activeLineIndex != lastActiveIndex_) {
        lastActiveIndex_ = state.activeLineIndex;
        s_.watcher->look();
    }
}

// Keeps the list for stages that go live later; apply() hands it to them.
void DesktopLyricsController::forwardCutOuts(const QList<FrameRect>& frames)
{
    if (frames == cutOuts_) {
        return;
    }
    cutOuts_ = frames;
    for (Stage& stage : stages_) {
        if (stage.isLive) {
            stage.window->setCutOuts(cutOuts_);
        }
    }
}

} // namespace larkspin
