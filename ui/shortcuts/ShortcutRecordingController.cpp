/*
 * Runs the life of one recording between the key recorder, the hot-key manager and the settings.
 * start() calls beginRecording() and points the recorder's callbacks at handle(), handleFlags()
 * and stop(). A refused chord leaves a note and the recording goes on; an accepted one is stored
 * and ends it through stop(keyCode), which puts off endRecording() until the key is up. Rows
 * follow all this through the change signals, so state is set before its signal goes out.
 */
#include "ui/shortcuts/ShortcutRecordingController.h"

#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/HotKeyChord.h"
#include "shortcuts/KeyNamePolicy.h"
#include "shortcuts/ShortcutRecordingPolicy.h"

#include <QGuiApplication>
#include <QPointer>

namespace larkspin {

namespace {

QString alreadyUsedBy(HotKeyAction other)
{
    return QStringLiteral("Already used by ") + title(other);
}

// Names the modifiers validate() accepts as making a chord usable.
QString needsModifierNote()
{
    // The text takes three names in the order modifierNames() gives them; value() yields an empty
    // string where the list is shorter.
    const QStringList names = KeyNamePolicy::modifierNames(HotKeyChord::controlModifier | HotKeyChord::optionModifier
                                                           | HotKeyChord::commandModifier);
    return QStringLiteral("Needs %1, %2 or %3").arg(names.value(0), names.value(1), names.value(2));
}

} // namespace

ShortcutRecordingController::ShortcutRecordingController(GlobalHotKeyManager& hotKeys, Clock& clock, QObject* parent)
    : QObject(parent)
    , hotKeys_(hotKeys)
    , recorder_(clock)
{
}

ShortcutRecordingController::~ShortcutRecordingController()
{
    // Cuts off the callbacks first, then balances the beginRecording() of a recording still open.
    // Unlike stop(), this emits no signals.
    recorder_.stop();
    if (recordingAction_) {
        hotKeys_.endRecording(*recordingAction_);
    }
}

void ShortcutRecordingController::start(HotKeyAction action, SettingsStore& settings)
{
    if (recordingAction_) {
        // Gives the earlier action its endRecording() before another one begins.
        stop();
    }
    settings_ = &settings;
    recordingAction_ = action;
    confirmed_.reset();
    setHeld({});
    emit recordingActionChanged();
    hotKeys_.beginRecording(action);
    setPulse(true);
    const QPointer<ShortcutRecordingController> self(this);
    recorder_.start(
        QGuiApplication::focusWindow(),
        [self](const ShortcutRecorder::Key& key) {
            if (self) {
                self->handle(key);
            }
        },
        [self] {
            if (self) {
                self->stop();
            }
        },
        [self](int modifiers) {
            if (self) {
                self->handleFlags(modifiers);
            }
        });
}

void ShortcutRecordingController::stop(std::optional<int> afterReleaseOfKeyCode)
{
    // Makes a call without a recording harmless, which restoreDefaults() relies on.
    if (!recordingAction_) {
        return;
    }
    // Copied since recordingAction_ is reset below, while the action is still needed for its note
    // and for endRecording().
    const HotKeyAction action = *recordingAction_;
    recorder_.stop();
    recordingAction_.reset();
    emit recordingActionChanged();
    // A refusal note belongs to the recording and does not outlast it.
    clearNote(action);
    setHeld({});
    setPulse(false);
    if (afterReleaseOfKeyCode) {
        const QPointer<ShortcutRecordingController> self(this);
        // The key that made the chord is still down here. Bringing the hot keys back at once could
        // let the new shortcut fire on the very press that recorded it.
        recorder_.awaitRelease(*afterReleaseOfKeyCode, [self, action] {
            if (self) {
                self->hotKeys_.endRecording(action);
                // Comes after endRecording(), so that it reads the manager's state with the
                // recording over.
                self->confirmIfRegistered(action);
            }
        });
    } else {
        hotKeys_.endRecording(action);
    }
}

void ShortcutRecordingController::handleFlags(int modifiers)
{
    if (!recordingAction_) {
        return;
    }
    setHeld(KeyNamePolicy::modifierNames(modifiers));
}

// Sorts one press: bare Backspace, Delete and Escape are commands, a lone modifier is ignored, and
// the rest is tried as a chord. Auto-repeats are dropped, so holding a refused key does not count
// again and again.
void ShortcutRecordingController::handle(const ShortcutRecorder::Key& key)
{
    if (!recordingAction_ || !settings_ || key.autoRepeat) {
        return;
    }
    const HotKeyAction action = *recordingAction_;
    // Rows react to the count once the press has had its outcome (its note).
    struct CountPress {
        ShortcutRecordingController* self;
        bool counted = false;
        ~CountPress()
        {
            if (counted) {
                emit self->pressCountChanged();
            }
        }
    } countPress{this};
    if (!key.keyCode) {
        // A key the table does not know cannot be registered.
        ++pressCount_;
        countPress.counted = true;
        setNote(action, QStringLiteral("This key cannot be used"));
        return;
    }
    const int keyCode = *key.keyCode;
    // These keys are commands only without modifiers: code 53 with 0 modifiers cancels, while 53
    // with Control held goes on to validate() like other chords.
    if (key.modifiers == 0) {
        if (keyCode == backspaceKey || keyCode == forwardDeleteKey) {
            stop();
            clearNote(action);
            // stop() leaves settings_ set, so it can still be used here.
            settings_->shortcuts().setShortcutEnabled(false, action);
            return;
        }
        if (keyCode == escapeKey) {
            stop();
            return;
        }
    }
    // Modifiers on their own are shown through handleFlags() and are neither counted nor refused.
    if (HotKeyChord::isModifierKey(keyCode)) {
        return;
    }
    ++pressCount_;
    countPress.counted = true;
    const HotKeyChord chord{keyCode, key.modifiers};
    // This refusal and the next one return without stop(), so the user can try other keys right
    // away.
    if (const std::optional<HotKeyChord::Problem> problem = chord.validate()) {
        setNote(action, *problem == HotKeyChord::Problem::needsModifier ? needsModifierNote()
                                                                        : QStringLiteral("Reserved by the system"));
        return;
    }
    // A returned action is the one already holding the chord; an empty result means the chord was
    // stored.
    if (const std::optional<HotKeyAction> other = settings_->shortcuts().setShortcut(chord, action)) {
        setNote(action, alreadyUsedBy(*other));
        return;
    }
    stop(keyCode);
}

void ShortcutRecordingController::confirmIfRegistered(HotKeyAction action)
{
    // A new recording may have begun during the wait for the release, and a chord that is switched
    // off or could not be registered must not be shown as confirmed.
    if (recordingAction_ || hotKeys_.isSwitchedOff(action) || hotKeys_.unavailable().contains(action)) {
        return;
    }
    confirmed_ = action;
    emit confirmedChanged();
}

QList<HotKeyAction> ShortcutRecordingController::restoreDefaults(const QList<HotKeyAction>& shown,
                                                                 SettingsStore& settings)
{
    stop();
    QList<HotKeyAction> all;
    for (const HotKeyAction action : allHotKeyActions()) {
        all.append(action);
    }
    // The plan compares the current and default chords of all actions, not just the shown ones,
    // since an action outside the list may hold a default that is wanted back.
    const auto plan = ShortcutRecordingPolicy::restorePlan<HotKeyAction, HotKeyChord>(
        shown, all, [&settings](HotKeyAction a) { return settings.shortcuts().effectiveShortcut(a); },
        [](HotKeyAction a) { return GlobalHotKeyManager::defaultChord(a); });
    QList<HotKeyAction> notRestored;
    for (const HotKeyAction action : shown) {
        // The second test keeps an action listed twice in `shown` from being reported twice.
        if (plan.refused.contains(action) && !notRestored.contains(action)) {
            setNote(action, alreadyUsedBy(plan.refused.value(action)));
            notRestored.append(action);
        }
    }
    // Off first, so that the moving actions are out of each other's way.
    for (const HotKeyAction action : plan.moving) {
        settings.shortcuts().setShortcutEnabled(false, action);
    }
    // Example: two actions hold each other's default chords. With both switched off by the loop
    // above, neither chord is in the way when it is assigned here. A refusal is still possible and
    // ends up as a note and in the result.
    for (const HotKeyAction action : plan.moving) {
        if (const std::optional<HotKeyAction> other = settings.shortcuts().setShortcut(GlobalHotKeyManager::defaultChord(action), action)) {
            setNote(action, alreadyUsedBy(*other));
            notRestored.append(action);
        } else {
            clearNote(action);
        }
    }
    return notRestored;
}

void ShortcutRecordingController::setNote(HotKeyAction action, const QString& note)
{
    notes_.insert(action, note);
    // Emitted even when the text is the same, unlike clearNote(), which stays silent if there was
    // nothing to remove.
    emit notesChanged();
}

void ShortcutRecordingController::clearNote(HotKeyAction action)
{
    if (notes_.remove(action) > 0) {
        emit notesChanged();
    }
}

void ShortcutRecordingController::setPulse(bool value)
{
    if (pulse_ != value) {
        pulse_ = value;
        emit pulseChanged();
    }
}

void ShortcutRecordingController::setHeld(const QStringList& value)
{
    if (held_ != value) {
        held_ = value;
        emit heldChanged();
    }
}

} // namespace larkspin
