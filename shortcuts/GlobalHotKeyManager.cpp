/*
 * Keeps the set of held hot keys in step with the settings, the recording state and what the
 * registrar grants. Settings changes, the end of a recording and application activation all lead
 * to registerMissingBindings(), which tries each enabled action that is not yet held; unregister()
 * and onLost() take actions out of held_ again. Nothing is registered before a handler is set or
 * while a chord is being recorded. Presses travel the other way, from the registrar through
 * onPressed() to the handler, and count only if the action is still held when they are delivered.
 */
#include "shortcuts/GlobalHotKeyManager.h"

#include "core/async/NextTurn.h"
#include "platform/HotKeyRegistrar.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"

#include <QGuiApplication>

namespace larkspin {

// The registrar is kept by reference and is still called from the destructor, so it must outlive
// this object.
GlobalHotKeyManager::GlobalHotKeyManager(HotKeyRegistrar& registrar, LogFunction log, KeyLabelTranslator keyLabels,
                                         QObject* parent)
    : QObject(parent)
    , registrar_(registrar)
    , log_(std::move(log))
    , keyLabels_(std::move(keyLabels))
{
    connect(&registrar_, &HotKeyRegistrar::pressed, this, &GlobalHotKeyManager::onPressed);
    connect(&registrar_, &HotKeyRegistrar::lost, this, &GlobalHotKeyManager::onLost);
    // No setting changed here, but the revision still moves so that whoever follows it reads
    // boundTrigger() again.
    connect(&registrar_, &HotKeyRegistrar::triggersChanged, this, [this] {
        ++revision_;
        emit revisionChanged();
    });
    // Covers even the actions that setNotOffered() withdraws, because that set is still empty
    // during construction.
    for (const HotKeyAction action : allHotKeyActions()) {
        registrar_.describeHotKey(stableId(action), toString(action), title(action));
    }
    // Without an application object there is no state to follow, and retries on activation then
    // need a direct call to applicationBecameActive().
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                applicationBecameActive();
            }
        });
    }
}

GlobalHotKeyManager::~GlobalHotKeyManager()
{
    // keys() returns a separate list, so unregister() may remove entries from held_ during the
    // loop.
    for (const HotKeyAction action : held_.keys()) {
        unregister(action);
    }
}

void GlobalHotKeyManager::registerHandler(ActionHandler onAction)
{
    onAction_ = std::move(onAction);
    registerMissingBindings();
}

// Works in two passes, first releasing each outdated chord and only then registering. This lets
// two actions swap keys: if next moves from 124 to 123 and previous from 123 to 124, both are
// released before either is tried, so neither meets the other's old chord as a clash. During a
// recording the new settings are only stored, and endRecording() registers them.
void GlobalHotKeyManager::apply(const ShortcutOverrides& overrides, const QStringList& disabled)
{
    // Rebuilt from nothing, so an action missing from the new overrides falls back to its default
    // chord.
    overrides_.clear();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        if (const std::optional<HotKeyAction> action = hotKeyActionFromString(it.key())) {
            overrides_.insert(*action, it.value());
        }
    }
    disabled_.clear();
    for (const QString& raw : disabled) {
        if (const std::optional<HotKeyAction> action = hotKeyActionFromString(raw)) {
            disabled_.insert(*action);
        }
    }
    // In table order, so that the desktop sees the same sequence every time.
    for (const HotKeyAction action : allHotKeyActions()) {
        const auto it = held_.constFind(action);
        // Compares the chord actually held with the one now wanted; an equal pair keeps its
        // registration without a gap.
        if (it != held_.cend() && (disabled_.contains(action) || chordFor(action) != *it)) {
            unregister(action);
        }
    }
    registerMissingBindings();
    // Moves on every call, even with equal settings, and only after registration, so listeners
    // read the new state.
    ++revision_;
    emit revisionChanged();
    if (onAction_) {
        log(QStringLiteral("global hotkeys applied: overrides=%1 disabled=%2 registered=%3/%4")
                .arg(overrides_.size())
                .arg(disabled_.size())
                .arg(held_.size())
                .arg(enabledActions().size()));
    }
}

HotKeyChord GlobalHotKeyManager::defaultChord(HotKeyAction action)
{
    return defaultHotKeyChord(action);
}

std::optional<HotKeyChord> GlobalHotKeyManager::effectiveChord(HotKeyAction action) const
{
    if (disabled_.contains(action) || notOffered_.contains(action)) {
        return std::nullopt;
    }
    return chordFor(action);
}

// Ignores whether the action is switched off or not offered; effectiveChord() adds that check for
// display.
HotKeyChord GlobalHotKeyManager::chordFor(HotKeyAction action) const
{
    return overrides_.value(action, defaultChord(action));
}

QList<HotKeyAction> GlobalHotKeyManager::enabledActions() const
{
    QList<HotKeyAction> enabled;
    for (const HotKeyAction action : availableHotKeyActions()) {
        if (!disabled_.contains(action) && !notOffered_.contains(action)) {
            enabled.append(action);
        }
    }
    return enabled;
}

// Comparing counts is enough because held_ has only enabled actions: apply() releases the
// switched-off ones, and setNotOffered() has to come before registration. With nothing enabled and
// nothing held the answer is true.
bool GlobalHotKeyManager::allRegistered() const
{
    return held_.size() == enabledActions().size();
}

// Refused here means enabled but not held, so it takes in clashes and, during a recording, every
// enabled action.
QString GlobalHotKeyManager::registrationSummary() const
{
    const QList<HotKeyAction> enabled = enabledActions();
    QStringList held;
    QStringList refused;
    for (const HotKeyAction action : enabled) {
        (held_.contains(action) ? held : refused).append(toString(action));
    }
    const auto names = [](const QStringList& list) {
        return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", "));
    };
    return QStringLiteral("held=%1/%2: %3 refused: %4")
        .arg(held.size())
        .arg(enabled.size())
        .arg(names(held), names(refused));
}

bool GlobalHotKeyManager::isSupported() const
{
    return registrar_.isSupported();
}

bool GlobalHotKeyManager::desktopBindsTriggers() const
{
    return registrar_.desktopBindsTriggers();
}

QString GlobalHotKeyManager::boundTrigger(HotKeyAction action) const
{
    return held_.contains(action) ? registrar_.boundTrigger(stableId(action)) : QString();
}

bool GlobalHotKeyManager::canConfigureOnDesktop() const
{
    return registrar_.canConfigureTriggers();
}

void GlobalHotKeyManager::configureOnDesktop()
{
    registrar_.configureTriggers();
}

// A second call for another action takes over the recording. After begin(next) and begin(shuffle),
// ending next does nothing and only ending shuffle registers again.
void GlobalHotKeyManager::beginRecording(HotKeyAction action)
{
    // Set before the keys are released, so that registerMissingBindings() stays blocked from here
    // on, even if settings are applied or the application is activated meanwhile.
    recording_ = action;
    for (const HotKeyAction heldAction : allHotKeyActions()) {
        unregister(heldAction);
    }
}

void GlobalHotKeyManager::endRecording(HotKeyAction action)
{
    if (recording_ != action) {
        return;
    }
    recording_.reset();
    registerMissingBindings();
}

void GlobalHotKeyManager::applicationBecameActive()
{
    // The count check skips the work when nothing is missing. During a recording it passes, since
    // nothing is held, but registerMissingBindings() then returns at once.
    if (onAction_ && held_.size() != enabledActions().size()) {
        registerMissingBindings();
    }
}

// Collects this round's refusals and clashes in fresh sets and compares them with the previous
// round's. A refusal that persists is therefore logged once, and the signals fire only on a real
// change. An action that is held or no longer enabled drops out of both sets by not being added.
void GlobalHotKeyManager::registerMissingBindings()
{
    if (!onAction_ || recording_) {
        return;
    }
    QSet<HotKeyAction> unavailable;
    QHash<HotKeyAction, HotKeyAction> clashes;
    for (const HotKeyAction action : enabledActions()) {
        if (held_.contains(action)) {
            continue;
        }
        const HotKeyChord chord = chordFor(action);
        const QString raw = toString(action);
        if (!chord.isRegistrable()) {
            unavailable.insert(action);
            if (!unavailable_.contains(action)) {
                log(QStringLiteral("global hotkey refused: %1 chord=%2/%3 is not a usable chord")
                        .arg(raw)
                        .arg(chord.keyCode)
                        .arg(chord.modifiers));
            }
            continue;
        }
        std::optional<HotKeyAction> holder;
        // Only a held chord makes a clash. If shuffle is given playPause's chord, playPause comes
        // first in table order and wins, unless shuffle already holds it. If the registrar refused
        // playPause, shuffle is tried as well.
        for (const HotKeyAction other : availableHotKeyActions()) {
            if (other != action && held_.value(other, HotKeyChord{-1, -1}) == chord) {
                holder = other;
                break;
            }
        }
        if (holder) {
            clashes.insert(action, *holder);
            // The action itself serves as the default because it can never be its own holder, so a
            // new clash is logged, and so is a change of holder.
            if (clashes_.value(action, action) != *holder) {
                log(QStringLiteral("global hotkey clash: %1 and %2 share %3")
                        .arg(raw, toString(*holder), KeyNamePolicy::sentence(chord, keyLabels_)));
            }
            continue;
        }
        const int status = registrar_.registerHotKey(stableId(action), chord.keyCode, chord.modifiers);
        if (status == HotKeyRegistrar::ok) {
            held_.insert(action, chord);
            // unavailable_ still has the previous round's result here, which is how a recovery is
            // recognised; it must not be replaced before the loop ends.
            if (unavailable_.contains(action)) {
                log(QStringLiteral("global hotkey recovered: %1").arg(raw));
            }
        } else {
            unavailable.insert(action);
            if (!unavailable_.contains(action)) {
                log(QStringLiteral("global hotkey unavailable: %1 status=%2").arg(raw).arg(status));
            }
        }
    }
    if (unavailable != unavailable_) {
        // Stored before the signal, so that a listener calling unavailable() gets the new set.
        unavailable_ = unavailable;
        emit unavailableChanged();
    }
    if (clashes != clashes_) {
        clashes_ = clashes;
        emit clashesChanged();
    }
}

// Does nothing for an action that is not held, so callers may pass any action and the registrar is
// asked only about existing registrations.
void GlobalHotKeyManager::unregister(HotKeyAction action)
{
    if (!held_.contains(action)) {
        return;
    }
    registrar_.unregisterHotKey(stableId(action));
    held_.remove(action);
}

void GlobalHotKeyManager::onPressed(std::uint32_t id)
{
    // Run after the registrar's event handling, so that a press queued while
    // its key was being given back (a recording started) is dropped.
    onNextTurn(this, [this, id] {
        // An id outside 1 to 13 gives no action, and the press is ignored.
        const std::optional<HotKeyAction> action = hotKeyActionFromStableId(id);
        if (action && held_.contains(*action) && onAction_) {
            onAction_(*action);
        }
    });
}

// The registrar reports the key as already gone, so only held_ is corrected and no unregister call
// is made. The action stays unavailable until a later registerMissingBindings() run gets it back.
void GlobalHotKeyManager::onLost(std::uint32_t id, int status)
{
    const std::optional<HotKeyAction> action = hotKeyActionFromStableId(id);
    if (!action || !held_.contains(*action)) {
        return;
    }
    held_.remove(*action);
    if (!unavailable_.contains(*action)) {
        log(QStringLiteral("global hotkey unavailable: %1 status=%2").arg(toString(*action)).arg(status));
        unavailable_.insert(*action);
        emit unavailableChanged();
    }
}

void GlobalHotKeyManager::log(const QString& message) const
{
    if (log_) {
        log_(message);
    }
}

} // namespace larkspin
