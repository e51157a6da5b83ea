#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyChord.h"
#include "shortcuts/ShortcutOverrides.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace larkspin {

class HotKeyRegistrar;

// The one owner of the system-wide hot keys: adopts the user's custom chords
// and switched-off actions, registers every enabled action it can through the
// desktop's registrar, and publishes which actions could not be registered
// (`unavailable`: the chord is unusable or another program holds it) and which
// lost a clash with another action. Presses reach the one action handler.
// Main thread.
class GlobalHotKeyManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    using ActionHandler = std::function<void(HotKeyAction)>;
    // One line under the log category "hotkey".
    using LogFunction = std::function<void(const QString& message)>;

    // `keyLabels` names the keys of the layout in force wherever a chord is
    // shown (log lines, rows); empty: named keys and "Key N" only.
    GlobalHotKeyManager(HotKeyRegistrar& registrar, LogFunction log, KeyLabelTranslator keyLabels = {},
                        QObject* parent = nullptr);
    ~GlobalHotKeyManager() override;

    // Stores the handler (replacing an earlier one) and registers what is
    // missing. Until it is called nothing is registered or logged.
    void registerHandler(ActionHandler onAction);

    // Adopts the stored shortcut settings, keyed by action raw value; keys
    // and names that match no action are ignored. Changed and switched-off
    // registrations are dropped and done again; unchanged ones stay.
    void apply(const ShortcutOverrides& overrides, const QStringList& disabled);

    // Actions this desktop has nothing behind (no notch to move the song
    // to, no desktop lyrics): never registered, counted or given a chord, so
    // that no key press is taken for nothing. Set once, before registerHandler.
    void setNotOffered(const QSet<HotKeyAction>& actions) { notOffered_ = actions; }
    bool isOffered(HotKeyAction action) const { return !notOffered_.contains(action); }

    static HotKeyChord defaultChord(HotKeyAction action);
    const KeyLabelTranslator& keyLabels() const { return keyLabels_; }
    // The chord the user should see, registered or not; nothing when the
    // action is switched off.
    std::optional<HotKeyChord> effectiveChord(HotKeyAction action) const;

    QList<HotKeyAction> enabledActions() const;
    bool allRegistered() const;
    // Which enabled actions hold their chord and which do not, in table
    // order, for the log: "held=11/13: playPause, next, … refused:
    // togglePanel, openSettings".
    QString registrationSummary() const;
    int registeredCount() const { return int(held_.size()); }
    bool isRegistered(HotKeyAction action) const { return held_.contains(action); }
    bool isSwitchedOff(HotKeyAction action) const { return disabled_.contains(action); }
    // False on a desktop without global hot keys: every action is then
    // unavailable for that reason, not because another program holds it.
    bool isSupported() const;

    // Where the desktop binds the keys itself (the desktop portal): the
    // rows show its words for what it bound, and an action it left out is
    // refused by the desktop, not held by another program.
    bool desktopBindsTriggers() const;
    // The desktop's words for the keys of a held action; empty where it took
    // the chord as asked.
    QString boundTrigger(HotKeyAction action) const;
    // Whether the desktop has a place of its own to choose the keys, and
    // sending the user there.
    bool canConfigureOnDesktop() const;
    void configureOnDesktop();

    const QSet<HotKeyAction>& unavailable() const { return unavailable_; }
    const QHash<HotKeyAction, HotKeyAction>& clashes() const { return clashes_; }
    int revision() const { return revision_; }

    // While an action's chord is being recorded no hot key is held, so the
    // typed chord reaches the recorder; endRecording for the same action
    // registers again (another action's end changes nothing).
    void beginRecording(HotKeyAction action);
    void endRecording(HotKeyAction action);
    bool isRecording() const { return recording_.has_value(); }

    // Retries chords refused earlier (another program may have let go) and
    // re-checks clashes; the application calls it on each activation.
    void applicationBecameActive();

signals:
    void unavailableChanged();
    void clashesChanged();
    void revisionChanged();

private:
    void registerMissingBindings();
    void unregister(HotKeyAction action);
    HotKeyChord chordFor(HotKeyAction action) const;
    void onPressed(std::uint32_t id);
    void onLost(std::uint32_t id, int status);
    void log(const QString& message) const;

    HotKeyRegistrar& registrar_;
    LogFunction log_;
    KeyLabelTranslator keyLabels_;
    ActionHandler onAction_;
    QHash<HotKeyAction, HotKeyChord> held_;
    QHash<HotKeyAction, HotKeyChord> overrides_;
    QSet<HotKeyAction> disabled_;
    QSet<HotKeyAction> notOffered_;
    std::optional<HotKeyAction> recording_;
    QSet<HotKeyAction> unavailable_;
    QHash<HotKeyAction, HotKeyAction> clashes_;
    int revision_ = 0;
};

} // namespace larkspin
