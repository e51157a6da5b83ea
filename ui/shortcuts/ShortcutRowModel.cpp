/*
 * Computes what one shortcut row displays from the recording controller, the hot-key manager and
 * the settings, each time a getter is called. Their change signals are funnelled into one
 * changed(), upon which the view reads the properties again. Confirmations and counted presses
 * have handlers of their own, because they trigger feedback in the onboarding style: a haptic, an
 * announcement, a timed "Saved" or a nudge. User actions go the other way, to the controller, the
 * settings or the desktop, and come back as signals.
 */
#include "ui/shortcuts/ShortcutRowModel.h"

#include "platform/AccessibilityAnnouncer.h"
#include "platform/HapticFeedback.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"
#include "ui/shortcuts/ShortcutRecordingController.h"

#include <QPointer>

namespace larkspin {

namespace {

// Shared by the drawn texts and the accessibility value, so a screen reader says what the cap
// shows.
const QString pressKeys = QStringLiteral("Press keys");
const QString off = QStringLiteral("Off");
const QString inUseElsewhere = QStringLiteral("In use by another app");
const QString notOnThisDesktop = QStringLiteral("Not available on this desktop");
const QString refusedByDesktop = QStringLiteral("Refused by the desktop");

} // namespace

// The collaborators are held as references, so they must outlive the row.
ShortcutRowModel::ShortcutRowModel(Collaborators collaborators, HotKeyAction action, QString label, QString icon,
                                   Style style, QObject* parent)
    : QObject(parent)
    , c_(collaborators)
    , action_(action)
    , label_(std::move(label))
    , icon_(std::move(icon))
    , style_(style)
{
    const auto redraw = [this] { emit changed(); };
    ShortcutRecordingController* controller = &c_.controller;
    GlobalHotKeyManager* hotKeys = &controller->hotKeys();
    // The braced list works because these signals have one common pointer type; a signal with
    // parameters would need a connect of its own.
    for (const auto signal : {&ShortcutRecordingController::recordingActionChanged,
                              &ShortcutRecordingController::notesChanged, &ShortcutRecordingController::pulseChanged,
                              &ShortcutRecordingController::heldChanged}) {
        connections_.push_back(connect(controller, signal, this, redraw));
    }
    for (const auto signal : {&GlobalHotKeyManager::unavailableChanged, &GlobalHotKeyManager::clashesChanged,
                              &GlobalHotKeyManager::revisionChanged}) {
        connections_.push_back(connect(hotKeys, signal, this, redraw));
    }
    connections_.push_back(connect(&c_.settings, &SettingsStore::disabledShortcutsChanged, this, redraw));
    connections_.push_back(
        connect(controller, &ShortcutRecordingController::confirmedChanged, this, &ShortcutRowModel::onConfirmed));
    connections_.push_back(
        connect(controller, &ShortcutRecordingController::pressCountChanged, this, &ShortcutRowModel::onPress));
}

ShortcutRowModel::~ShortcutRowModel()
{
    // QObject would drop these connections itself, but only after the members of this class are
    // gone.
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
}

void ShortcutRowModel::setProved(bool value)
{
    if (proved_ == value) {
        return;
    }
    proved_ = value;
    // The view is told first; the announcement follows only on the change to true.
    emit changed();
    if (proved_) {
        announce(QStringLiteral("That is the one."));
    }
}

// A steady row does not count nudges in onPress(); refusals are still announced.
void ShortcutRowModel::setSteady(bool value)
{
    if (steady_ != value) {
        steady_ = value;
        emit changed();
    }
}

bool ShortcutRowModel::recording() const
{
    // An empty optional never equals an action, so this is false while nothing is recorded.
    return c_.controller.recordingAction() == action_;
}

bool ShortcutRowModel::unavailable() const
{
    return c_.controller.hotKeys().unavailable().contains(action_);
}

bool ShortcutRowModel::isOn() const
{
    return !c_.settings.disabledShortcuts().contains(toString(action_));
}

std::optional<HotKeyChord> ShortcutRowModel::chord() const
{
    return c_.controller.hotKeys().effectiveChord(action_);
}

QStringList ShortcutRowModel::chordCaps() const
{
    const std::optional<HotKeyChord> current = chord();
    if (!current) {
        return {};
    }
    // The desktop may have bound other keys than the ones asked for.
    if (const QString trigger = c_.controller.hotKeys().boundTrigger(action_); !trigger.isEmpty()) {
        // The desktop's trigger is one ready-made text, so it fills a single cap, where a chord
        // such as Ctrl, Alt and M fills three.
        return {trigger};
    }
    return KeyNamePolicy::keyCaps(*current, c_.controller.hotKeys().keyLabels());
}

QString ShortcutRowModel::unavailableText() const
{
    const GlobalHotKeyManager& hotKeys = c_.controller.hotKeys();
    // Without global hot keys on this desktop nobody else is to blame; where
    // the desktop binds them, it was the desktop that said no.
    if (!hotKeys.isSupported()) {
        return notOnThisDesktop;
    }
    return hotKeys.desktopBindsTriggers() ? refusedByDesktop : inUseElsewhere;
}

QString ShortcutRowModel::note() const
{
    return c_.controller.notes().value(action_);
}

std::optional<HotKeyAction> ShortcutRowModel::clash() const
{
    const auto& clashes = c_.controller.hotKeys().clashes();
    const auto it = clashes.constFind(action_);
    return it == clashes.cend() ? std::nullopt : std::optional<HotKeyAction>(*it);
}

// The order sets the priority: the note about the user's last attempt, then a clash with another
// of our actions, then a failed registration. statusTooltip() must test in the same order, or it
// would explain a different line from the one shown.
QString ShortcutRowModel::statusText() const
{
    if (const QString n = note(); !n.isEmpty()) {
        return n;
    }
    if (const std::optional<HotKeyAction> other = clash()) {
        return QStringLiteral("Already used by ") + title(*other);
    }
    if (unavailable()) {
        return unavailableText();
    }
    return {};
}

QString ShortcutRowModel::statusTooltip() const
{
    // A note gets no tooltip.
    if (!note().isEmpty()) {
        return {};
    }
    if (clash()) {
        return QStringLiteral("Change one of the two, or switch one off.");
    }
    // Where the desktop has no global hot keys there is nothing to advise, so the status line
    // stands without a tooltip.
    if (unavailable() && c_.controller.hotKeys().isSupported()) {
        if (c_.controller.hotKeys().desktopBindsTriggers()) {
            return QStringLiteral("The desktop did not bind this shortcut. Record other keys, or allow it when the "
                                  "desktop asks.");
        }
        return QStringLiteral("Another app registered this shortcut first. Quit it or change its shortcut, then "
                              "bring Larkspin to the front.");
    }
    return {};
}

QString ShortcutRowModel::warningText() const
{
    if (const QString n = note(); !n.isEmpty()) {
        return n;
    }
    if (const std::optional<HotKeyAction> other = clash()) {
        return QStringLiteral("Already used by ") + title(*other);
    }
    // Differs from statusText() here: the failed registration is left out while the user is
    // recording a replacement.
    if (unavailable() && !recording()) {
        return unavailableText();
    }
    return {};
}

QString ShortcutRowModel::confirmationText() const
{
    // A warning wins over good news, and while recording neither "Saved" nor the proof is shown.
    if (!warningText().isEmpty() || recording()) {
        return {};
    }
    // "Saved" covers the proof text for as long as it lasts; after that the proof text returns if
    // proved_ is still set.
    if (saved_) {
        return QStringLiteral("Saved");
    }
    if (proved_) {
        return QStringLiteral("That is the one.");
    }
    return {};
}

QString ShortcutRowModel::capsText() const
{
    if (recording()) {
        return pressKeys;
    }
    // Tested for the settings style alone; the onboarding row shows "Off" only when the manager
    // has no effective chord for the action.
    if (style_ == Style::settings && !isOn()) {
        return off;
    }
    return chord() ? QString() : off;
}

// Recording is tested first, so a row being recorded is not dimmed for being off or unavailable.
// The controller keeps the pulse set from start() to stop(), which makes 0.45 the value during a
// recording; nothing here alternates it.
double ShortcutRowModel::capsOpacity() const
{
    if (recording()) {
        return pulse() ? 0.45 : 1.0;
    }
    if (style_ == Style::settings && !isOn()) {
        return 0.45;
    }
    return unavailable() ? 0.4 : 1.0;
}

QString ShortcutRowModel::tooltip() const
{
    using Recording = ShortcutRecordingController;
    if (recording()) {
        // The key names come from the same constants that the controller's handle() tests, so the
        // hint follows if those change.
        return QStringLiteral("%1 cancels, %2 turns it off")
            .arg(KeyNamePolicy::keyLabel(Recording::escapeKey), KeyNamePolicy::keyLabel(Recording::backspaceKey));
    }
    return asksTheDesktop() ? QStringLiteral("Click to choose the keys in the desktop\u2019s shortcut settings")
                            : QStringLiteral("Click, then press the keys you want");
}

// Follows capsText() and chordCaps() in the same order, with the chord in its spoken form, so what
// is heard matches what is drawn.
QString ShortcutRowModel::accessibilityValue() const
{
    if (recording()) {
        return pressKeys;
    }
    if (style_ == Style::settings && !isOn()) {
        return off;
    }
    const std::optional<HotKeyChord> current = chord();
    if (!current) {
        return off;
    }
    if (const QString trigger = c_.controller.hotKeys().boundTrigger(action_); !trigger.isEmpty()) {
        return trigger;
    }
    return KeyNamePolicy::spoken(*current, c_.controller.hotKeys().keyLabels());
}

QString ShortcutRowModel::accessibilityHint() const
{
    return style_ == Style::onboarding ? QStringLiteral("Click to change") : QString();
}

bool ShortcutRowModel::resetVisible() const
{
    if (recording()) {
        return false;
    }
    const std::optional<HotKeyChord> current = chord();
    // A switched-off shortcut is not at its default: reset switches it on.
    return !current || *current != GlobalHotKeyManager::defaultChord(action_);
}

QStringList ShortcutRowModel::held() const
{
    // The held modifiers and the pulse are shared by all rows of the controller, so a row passes
    // them on only while it is the one recording.
    return recording() ? c_.controller.held() : QStringList();
}

bool ShortcutRowModel::pulse() const
{
    return recording() && c_.controller.pulse();
}

bool ShortcutRowModel::asksTheDesktop() const
{
    // A desktop that lets the user choose the keys in its own settings is
    // asked there: what is recorded here would only be a wish it may ignore.
    return isOn() && c_.controller.hotKeys().canConfigureOnDesktop() && !unavailable();
}

void ShortcutRowModel::startRecording()
{
    if (asksTheDesktop()) {
        c_.controller.hotKeys().configureOnDesktop();
        return;
    }
    c_.controller.start(action_, c_.settings);
}

void ShortcutRowModel::setEnabled(bool on)
{
    // A returned action already uses this chord, so the switch was refused and the note says by
    // whom. A successful flip removes an older note.
    if (const std::optional<HotKeyAction> other = c_.settings.shortcuts().setShortcutEnabled(on, action_)) {
        c_.controller.setNote(action_, QStringLiteral("Already used by ") + title(*other));
    } else {
        c_.controller.clearNote(action_);
    }
    // Redrawn in the stored position, also when nothing was stored.
    emit changed();
}

void ShortcutRowModel::reset()
{
    // The result is not needed: if the default cannot be restored, the controller has already left
    // a note, which this row shows.
    c_.controller.restoreDefaults({action_}, c_.settings);
}

void ShortcutRowModel::onConfirmed()
{
    // The signal reaches every row of the controller, so a row checks that the confirmed action is
    // its own.
    if (style_ != Style::onboarding || c_.controller.confirmed() != action_) {
        return;
    }
    // Haptic and announcement repeat with each confirmation, the timed text does not: a second one
    // after 1000 ms is felt and spoken again, yet "Saved" still goes away 1200 ms after the first.
    if (c_.settings.hapticsEnabled()) {
        c_.haptics.perform(HapticPattern::generic);
    }
    announce(QStringLiteral("Saved"));
    if (saved_) {
        return; // a second confirmation does not extend the one showing
    }
    saved_ = true;
    emit changed();
    const QPointer<ShortcutRowModel> self(this);
    savedTimer_ = c_.clock.after(savedDuration, [self] {
        if (self) {
            self->saved_ = false;
            emit self->changed();
        }
    });
}

void ShortcutRowModel::onPress()
{
    // The controller emits the count after the press has had its outcome. An accepted chord has
    // ended the recording by then, so a press that gets past this test with a note in place was a
    // refused one.
    if (style_ != Style::onboarding || !recording()) {
        return;
    }
    const QString refusal = note();
    if (refusal.isEmpty()) {
        return;
    }
    if (!steady_) {
        // A growing count rather than a flag, so that the same refusal twice in a row, say 1 and
        // then 2, is still a change the view can react to.
        ++nudges_;
        emit nudgesChanged();
    }
    announce(refusal);
}

void ShortcutRowModel::announce(const QString& text)
{
    if (c_.announcer.isScreenReaderRunning()) {
        c_.announcer.announce(text);
    }
}

} // namespace larkspin
