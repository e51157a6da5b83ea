/*
 * Keeps the panel's lyrics overlay, its claim on the lyrics engine and the hand-over to the
 * desktop lyrics in step. Signals from the panel, settings, playback, engine and desktop status
 * arrive in small handlers that compare against cached values, so the outgoing signals fire on
 * real differences. setArtworkLyricsMode is the single place where the overlay flag changes, and
 * it moves the panel state, Escape watch and engine claim along with it. applyFloatingLyricsRule
 * sends the current situation to the policy, stores the verdict in `handed_` and `yielded_`, then
 * closes or reopens panes. Manual skips run apart from this, as delayed tasks.
 */
#include "ui/panel/PanelLyricsCoordinator.h"

#include "core/async/TaskSlot.h"
#include "desktoplyrics/DesktopLyricsPolicy.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "ui/panel/ArtworkLyricsOverlayPolicy.h"
#include "ui/panel/DesktopLyricsButtonPolicy.h"
#include "ui/chrome/PanelState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace larkspin {

using FloatingLyricsPolicy::Pane;

PanelLyricsCoordinator::PanelLyricsCoordinator(Services services, Seams seams, QObject* parent)
    : QObject(parent), s_(services), seams_(std::move(seams))
{
    // The caches are filled before any signal is connected, so the first notification is compared
    // with real values rather than with defaults.
    facts_ = desktopFacts();
    searchDetails_ = lyricsSearchDetails();
    refreshURL_ = s_.nowPlaying.displayState().refreshURL;
    entry_ = FloatingLyricsPolicy::lyricsEntry(s_.engine.currentTrackHasLyrics(), s_.settings.effectivePlayerLayout(),
                                               facts_, handed_);

    PanelState& panel = s_.panelState;
    connect(&panel, &PanelState::modeChanged, this, [this] {
        if (s_.panelState.mode() != PanelState::Mode::player) {
            setArtworkLyricsMode(false);
        }
    });
    connect(&panel, &PanelState::searchPaneOpenChanged, this, [this] {
        if (s_.panelState.searchPaneOpen()) {
            setArtworkLyricsMode(false);
        }
    });
    connect(&panel, &PanelState::isPanelVisibleChanged, this, [this] {
        if (s_.panelState.isPanelVisible()) {
            appear();
        } else if (artworkLyricsMode_) {
            // Only the panel's claim goes; the overlay is still open when it comes back.
            s_.engine.removeConsumer(LyricsConsumer::panel);
        }
    });
    connect(&s_.settings, &SettingsStore::effectivePlayerLayoutChanged, this, [this] { followLayout(); });
    connect(&s_.settings, &SettingsStore::desktopLyricsChanged, this, [this] { desktopFactsMayHaveChanged(); });
    // A new source can mean another track context, so both the overlay's claim and the
    // availability probe are renewed without waiting for a display state.
    connect(&s_.settings, &SettingsStore::playbackSourceChanged, this, [this] {
        refreshArtworkLyricsContext();
        refreshAvailability();
    });
    connect(&s_.nowPlaying, &NowPlayingService::displayStateChanged, this,
            [this](const PlayerState& state) { followDisplayState(state); });
    connect(&s_.engine, &LyricsEngine::currentTrackHasLyricsChanged, this, [this] { updateEntry(); });
    // Synced lyrics affect the desktop button's state, so this goes through the full comparison of
    // facts; the signal above concerns just the entry point.
    connect(&s_.engine, &LyricsEngine::currentTrackHasSyncedLyricsChanged, this,
            &PanelLyricsCoordinator::desktopFactsMayHaveChanged);
    if (DesktopLyricsStatus* status = seams_.desktopStatus) {
        connect(status, &DesktopLyricsStatus::lineIsVisibleChanged, this,
                &PanelLyricsCoordinator::desktopFactsMayHaveChanged);
        connect(status, &DesktopLyricsStatus::buttonHiddenReasonChanged, this,
                &PanelLyricsCoordinator::desktopFactsMayHaveChanged);
    }

    if (panel.isPanelVisible()) {
        appear();
    }
}

PanelLyricsCoordinator::~PanelLyricsCoordinator()
{
    // The filter sits on the application object, so it is taken off here while this object's
    // members still exist.
    setEscapeWatch(false);
}

FloatingLyricsPolicy::Desktop PanelLyricsCoordinator::desktopFacts() const
{
    const bool isOn = s_.settings.desktopLyrics().isOn;
    const DesktopLyricsStatus* status = seams_.desktopStatus;
    if (!status) {
        return {.lineIsVisible = false, .isOn = isOn, .button = {}};
    }
    return {.lineIsVisible = status->lineIsVisible(),
            .isOn = isOn,
            .button = DesktopLyricsControlsPolicy::buttonState(s_.engine.currentTrackHasSyncedLyrics(), isOn,
                                                                status->buttonHiddenReason())};
}

QString PanelLyricsCoordinator::desktopButtonName() const
{
    // Name and help text come from the cached `facts_`, so they match what the last
    // desktopButtonChanged announced.
    return DesktopLyricsControlsPolicy::toString(facts_.button.kind);
}

QString PanelLyricsCoordinator::desktopButtonHelp() const
{
    return DesktopLyricsPolicy::playerButtonHelp(facts_.button).value_or(QString());
}

Pane PanelLyricsCoordinator::openLyricsPane() const
{
    return FloatingLyricsPolicy::openLyricsPane(s_.panelState.mode(), s_.settings.effectivePlayerLayout(),
                                                artworkLyricsMode_);
}

QString PanelLyricsCoordinator::lyricsSearchDetails() const
{
    const PlayerState& shown = s_.nowPlaying.displayState();
    return FloatingLyricsPolicy::lyricsSearchDetails(shown.track, shown.artist, shown.duration);
}

bool PanelLyricsCoordinator::isLyricsMode() const { return s_.panelState.mode() == PanelState::Mode::lyrics; }

void PanelLyricsCoordinator::setArtworkLyricsMode(bool on)
{
    if (artworkLyricsMode_ == on) {
        return;
    }
    // The flag is set before the calls below, so a nested call with the same value, caused by a
    // signal they raise, stops at the check above.
    artworkLyricsMode_ = on;
    s_.panelState.setArtworkLyricsOpen(on);
    setEscapeWatch(on);
    if (on) {
        // With the panel hidden this does nothing. The overlay then counts as open without a claim
        // until appear() takes one.
        refreshArtworkLyricsContext();
    } else if (!isLyricsMode()) {
        // The lyrics page keeps the claim it shares with the overlay.
        s_.engine.removeConsumer(LyricsConsumer::panel);
    }
    emit artworkLyricsModeChanged();
}

void PanelLyricsCoordinator::refreshArtworkLyricsContext()
{
    if (!artworkLyricsMode_ || !s_.panelState.isPanelVisible()) {
        return;
    }
    const PlayerState& shown = s_.nowPlaying.displayState();
    // This may run while the claim is already held, since a new track, a new source or a
    // reappearing panel also leads here; the call then passes on the current track and position.
    // `adPlaying` is tested first because calling an empty std::function throws.
    s_.engine.addConsumer(LyricsConsumer::panel, s_.nowPlaying.currentLyricsTrackContext(), shown.position,
                          seams_.adPlaying && seams_.adPlaying());
    s_.engine.setPlaying(shown.state == QLatin1String("playing"));
}

void PanelLyricsCoordinator::refreshAvailability()
{
    // A hidden panel shows no lyrics button; it probes again when it appears.
    if (s_.panelState.isPanelVisible()) {
        s_.engine.refreshAvailability(s_.nowPlaying.currentLyricsTrackContext());
    }
}

void PanelLyricsCoordinator::appear()
{
    refreshArtworkLyricsContext();
    refreshAvailability();
    // The rule comes last. If it closes the overlay, setArtworkLyricsMode(false) gives back the
    // claim taken above, unless the lyrics page is showing.
    applyFloatingLyricsRule();
}

void PanelLyricsCoordinator::followDisplayState(const PlayerState& state)
{
    // Two keys trigger two separate reactions. A new refreshURL with the same title, artist and
    // duration re-targets the overlay but does not probe. A title arriving later under the same
    // refreshURL probes but leaves the claim alone. A mere play or pause changes neither.
    if (state.refreshURL != refreshURL_) {
        refreshURL_ = state.refreshURL;
        refreshArtworkLyricsContext();
    }
    QString details = lyricsSearchDetails();
    if (details != searchDetails_) {
        searchDetails_ = std::move(details);
        refreshAvailability();
    }
}

void PanelLyricsCoordinator::followLayout()
{
    // The overlay is closed before the rule runs, so the rule already sees it as closed when it
    // asks openLyricsPane().
    if (s_.settings.effectivePlayerLayout() != PlayerLayout::artwork || s_.panelState.searchPaneOpen()) {
        setArtworkLyricsMode(false);
    }
    applyFloatingLyricsRule();
    updateEntry();
}

void PanelLyricsCoordinator::desktopFactsMayHaveChanged()
{
    const FloatingLyricsPolicy::Desktop facts = desktopFacts();
    if (facts == facts_) {
        return;
    }
    // The buttons must be compared before `facts_` is overwritten, and the signal must follow the
    // overwrite, because its listeners read the button from `facts_`.
    const bool buttonChanged = facts.button != facts_.button;
    facts_ = facts;
    if (buttonChanged) {
        emit desktopButtonChanged();
    }
    applyFloatingLyricsRule();
    updateEntry();
}

void PanelLyricsCoordinator::updateEntry()
{
    // The desktop facts are gathered anew here instead of taken from `facts_`, so the entry does
    // not depend on which handler ran first.
    const auto entry = FloatingLyricsPolicy::lyricsEntry(s_.engine.currentTrackHasLyrics(),
                                                         s_.settings.effectivePlayerLayout(), desktopFacts(), handed_);
    if (entry != entry_) {
        entry_ = entry;
        emit lyricsEntryChanged();
    }
}

void PanelLyricsCoordinator::applyFloatingLyricsRule()
{
    const FloatingLyricsPolicy::Decision d = FloatingLyricsPolicy::floatingLyricsRule({
        .facts = desktopFacts(),
        .open = openLyricsPane(),
        .yielded = yielded_,
        .handed = handed_,
        .layout = s_.settings.effectivePlayerLayout(),
        .mode = s_.panelState.mode(),
    });
    // Both fields are stored before any pane moves, because closing and reopening raise signals
    // whose listeners may read them. Closing also precedes reopening, so the old pane is gone
    // before another one opens.
    const bool handedChanged = d.handed != handed_;
    handed_ = d.handed;
    yielded_ = d.yielded;
    close(d.close);
    reopen(d.reopen);
    if (handedChanged) {
        updateEntry();
    }
}

void PanelLyricsCoordinator::close(Pane pane)
{
    switch (pane) {
    case Pane::none:
        return;
    case Pane::artworkOverlay:
        setArtworkLyricsMode(false);
        return;
    case Pane::compactPane:
    case Pane::popoverPane:
        // In these layouts the lyrics are a mode of the panel rather than an overlay, so closing
        // them means going back to the player.
        s_.panelState.showPlayer(false);
        return;
    }
}

void PanelLyricsCoordinator::reopen(Pane pane)
{
    switch (pane) {
    case Pane::none:
        return;
    case Pane::artworkOverlay:
        setArtworkLyricsMode(true);
        return;
    case Pane::compactPane:
    case Pane::popoverPane:
        // This is a toggle, so it relies on the policy asking for a reopen just while the lyrics
        // page is closed.
        s_.panelState.toggleLyrics();
        return;
    }
}

void PanelLyricsCoordinator::handLyricsToDesktop()
{
    if (!handed_) {
        // The entry is updated here because applyFloatingLyricsRule compares `handed_` with its
        // value on entry and would not notice this change. The flag must also be set first, since
        // it is an input of the rule.
        handed_ = true;
        updateEntry();
    }
    applyFloatingLyricsRule();
}

void PanelLyricsCoordinator::returnLyricsFromDesktop()
{
    // The pane to bring back is recorded before the setting is switched off. The setting's change
    // signal runs the rule, which would otherwise work with the previous `yielded_`. The pane
    // belongs to the current layout, which may differ from the one that gave way.
    yielded_ = FloatingLyricsPolicy::paneOf(s_.settings.effectivePlayerLayout());
    DesktopLyricsSettings desktop = s_.settings.desktopLyrics();
    desktop.isOn = false;
    s_.settings.setDesktopLyrics(desktop);
    playHaptic();
}

void PanelLyricsCoordinator::toggleDesktopLyrics()
{
    DesktopLyricsSettings desktop = s_.settings.desktopLyrics();
    desktop.isOn = !desktop.isOn;
    // The setting is stored before the hand-over below, so the rule run there already finds
    // desktop lyrics switched on.
    s_.settings.setDesktopLyrics(desktop);
    playHaptic();
    // The controller follows the setting by itself; the panel only lets its
    // pane go at once instead of waiting for the first desktop line.
    if (desktop.isOn) {
        handLyricsToDesktop();
    }
}

void PanelLyricsCoordinator::playHaptic()
{
    if (s_.settings.hapticsEnabled() && seams_.hapticFeedback) {
        seams_.hapticFeedback();
    }
}

void PanelLyricsCoordinator::openArtworkLyrics()
{
    // With the guard of 500, an overlay closed at 1000 ignores a request at 1200 and opens again
    // from 1500 on. The guard is checked just here: reopen() and direct calls of
    // setArtworkLyricsMode pass it by.
    if (s_.clock.now() >= reopenGuardUntil_) {
        setArtworkLyricsMode(true);
    }
}

void PanelLyricsCoordinator::closeArtworkLyrics()
{
    // Closing through this method or Escape arms the guard. Closing because of a mode, layout or
    // search pane change does not.
    reopenGuardUntil_ = s_.clock.now() + reopenGuard;
    setArtworkLyricsMode(false);
}

void PanelLyricsCoordinator::seekToArtworkLyric(int index)
{
    const LyricsState& state = s_.engine.state();
    // The index comes from the view and may belong to lyrics that have since been replaced by a
    // shorter list, so it is checked against the current lines.
    if (index < 0 || index >= state.lines.size()) {
        return;
    }
    const std::optional<double> t =
        ArtworkLyricsOverlayPolicy::seekTime(state.isSynced, state.lines[index].timeSeconds);
    if (!t) {
        return;
    }
    s_.nowPlaying.seek(*t);
    // The engine gets the new time directly, so the lyrics need not wait for the next position
    // tick.
    s_.engine.updatePlaybackTime(*t, seams_.adPlaying && seams_.adPlaying(), true);
}

void PanelLyricsCoordinator::toggleLyricsPage() { s_.panelState.toggleLyrics(); }

void PanelLyricsCoordinator::beginLyricsTrackTransition()
{
    // This serves the lyrics page alone. The artwork overlay is re-targeted by followDisplayState
    // when the refreshURL changes.
    if (!isLyricsMode()) {
        return;
    }
    s_.engine.prepareForTrackChange();
    // Finished slots are cleared here because a task cannot destroy the slot it is running in.
    // Running ones stay, so two quick skips leave two tasks, each using the track that is current
    // when it wakes.
    std::erase_if(skips_, [](const std::unique_ptr<TaskSlot>& slot) { return !slot->isRunning(); });
    // The slots live behind pointers, so a running task's slot keeps its address when the vector
    // grows.
    auto& slot = skips_.emplace_back(std::make_unique<TaskSlot>());
    slot->replace([this](std::stop_token token) { return runSkip(token); });
}

QCoro::Task<void> PanelLyricsCoordinator::runSkip(std::stop_token token)
{
    co_await s_.clock.sleep(skipSettle, token);
    // The song is checked at most six times: after 800, then at 1600, 2400, 3200, 4000 and 4800.
    // If it is still loading at the sixth check, where `extra` is 5, the task ends without
    // updating the engine.
    for (int extra = 0;; ++extra) {
        // Either condition may have changed during the sleep, so both are tested again after each
        // wait.
        if (token.stop_requested() || !isLyricsMode()) {
            co_return;
        }
        if (!seams_.trackChangeLoading || !seams_.trackChangeLoading()) {
            s_.engine.update(s_.nowPlaying.currentLyricsTrackContext());
            co_return;
        }
        if (extra == skipExtraChecks) {
            co_return;
        }
        co_await s_.clock.sleep(skipSettle, token);
    }
}

void PanelLyricsCoordinator::setEscapeWatch(bool on)
{
    if (on == watchingEscape_) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    // The flag is set after the application was found, so it does not claim a filter that was
    // never installed.
    watchingEscape_ = on;
    if (on) {
        app->installEventFilter(this);
    } else {
        app->removeEventFilter(this);
    }
}

bool PanelLyricsCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    // As an application filter this sees events of many types. The type test must stay ahead of
    // the cast to QKeyEvent below, which is valid for key events alone.
    if (event->type() != QEvent::KeyPress || !artworkLyricsMode_) {
        return false;
    }
    // Items receive the same event after their window.
    const auto* window = qobject_cast<QWindow*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in this mask, so Shift+Escape closes the overlay as plain Escape does.
    constexpr Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!window || key->key() != Qt::Key_Escape || (key->modifiers() & blocking)) {
        return false;
    }
    const QWindow* quickSearch = seams_.quickSearchWindow ? seams_.quickSearchWindow() : nullptr;
    const QWindow* player = seams_.playerWindow ? seams_.playerWindow() : nullptr;
    // The walk goes up through owners, preferring the transient parent, so Escape in a popup
    // belonging to the player also closes the overlay. Quick search is tested first at each step:
    // if its window is owned by the player, the walk stops there and the key is left to it.
    for (const QWindow* w = window; w; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (quickSearch && w == quickSearch) {
            return false;
        }
        if (player && w == player) {
            closeArtworkLyrics();
            return true;
        }
    }
    return false;
}

} // namespace larkspin
