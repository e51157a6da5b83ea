#pragma once

#include <QObject>

#include "shortcuts/HotKeyAction.h"
#include "ui/shortcuts/ShortcutRecorder.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace larkspin {

class GlobalHotKeyManager;
class SettingsStore;

// Records a new chord for one action at a time: pauses the global hot keys
// so that the typed chord reaches the application, refuses chords that
// cannot be used with a short note, stores an accepted chord in the settings
// and registers again once the typed key is released. Also restores default
// chords. One per settings window, shared by its shortcut rows. Main thread.
class ShortcutRecordingController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString recordingAction READ recordingActionName NOTIFY recordingActionChanged)
    Q_PROPERTY(bool pulse READ pulse NOTIFY pulseChanged)
    Q_PROPERTY(QStringList held READ held NOTIFY heldChanged)
    Q_PROPERTY(int pressCount READ pressCount NOTIFY pressCountChanged)
public:
    // While recording, Backspace (or Delete) switches the shortcut off and
    // Escape cancels; neither becomes a chord.
    static constexpr int backspaceKey = 51;
    static constexpr int forwardDeleteKey = 117;
    static constexpr int escapeKey = 53;

    ShortcutRecordingController(GlobalHotKeyManager& hotKeys, Clock& clock, QObject* parent = nullptr);
    ~ShortcutRecordingController() override;

    void start(HotKeyAction action, SettingsStore& settings);
    // Ends a recording; with the key code of the key that stored a chord, the
    // hot keys come back (and the row is confirmed) once that key is released.
    void stop(std::optional<int> afterReleaseOfKeyCode = std::nullopt);
    // Moves the shown actions back to their default chords (and switches them
    // on); answers those that could not move, each with a note.
    QList<HotKeyAction> restoreDefaults(const QList<HotKeyAction>& shown, SettingsStore& settings);

    std::optional<HotKeyAction> recordingAction() const { return recordingAction_; }
    QString recordingActionName() const { return recordingAction_ ? toString(*recordingAction_) : QString(); }
    const QHash<HotKeyAction, QString>& notes() const { return notes_; }
    void setNote(HotKeyAction action, const QString& note);
    void clearNote(HotKeyAction action);
    bool pulse() const { return pulse_; }
    std::optional<HotKeyAction> confirmed() const { return confirmed_; }
    const QStringList& held() const { return held_; }
    int pressCount() const { return pressCount_; }
    GlobalHotKeyManager& hotKeys() const { return hotKeys_; }
    ShortcutRecorder& recorder() { return recorder_; }

signals:
    void recordingActionChanged();
    void notesChanged();
    void pulseChanged();
    // Also when the same action is confirmed again.
    void confirmedChanged();
    void heldChanged();
    void pressCountChanged();

private:
    void handle(const ShortcutRecorder::Key& key);
    void handleFlags(int modifiers);
    void confirmIfRegistered(HotKeyAction action);
    void setPulse(bool value);
    void setHeld(const QStringList& value);

    GlobalHotKeyManager& hotKeys_;
    ShortcutRecorder recorder_;
    SettingsStore* settings_ = nullptr;
    std::optional<HotKeyAction> recordingAction_;
    QHash<HotKeyAction, QString> notes_;
    bool pulse_ = false;
    std::optional<HotKeyAction> confirmed_;
    QStringList held_;
    int pressCount_ = 0;
};

} // namespace larkspin
