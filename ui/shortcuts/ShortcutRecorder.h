#pragma once

#include <QObject>

#include "core/async/Clock.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <optional>

namespace larkspin {

// Captures the keys typed while a chord is recorded, through one event
// filter on the application: key presses (and the shortcut check before
// them) of the host window or of the settings window are taken and
// swallowed, any mouse press cancels, and so do the application losing
// activation and the host window losing focus. Also waits for a typed key to
// be released (at most 1.5 s). Main thread.
class ShortcutRecorder : public QObject {
    Q_OBJECT
public:
    // A taken key press: the Mac key code (nothing for a key the table does
    // not know) and the Carbon bits of the modifiers held.
    struct Key {
        std::optional<int> keyCode;
        int modifiers = 0;
        bool autoRepeat = false;
    };
    using KeyHandler = std::function<void(const Key&)>;
    // Carbon bits of the modifiers held after a modifier key went down or up.
    using FlagsHandler = std::function<void(int modifiers)>;

    // The identifier (object name) of the settings window: keys typed there
    // are taken whatever the host.
    static constexpr char settingsWindowIdentifier[] = "larkspin.settings";
    static constexpr Clock::Duration releaseFallback{1500};

    explicit ShortcutRecorder(Clock& clock, QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    // Replaces an earlier recording's handlers. `host` may be null: then any
    // window losing focus cancels.
    void start(QWindow* host, KeyHandler onKey, std::function<void()> onCancel, FlagsHandler onFlags = {});
    void stop();
    bool isRecording() const { return recording_; }

    // Runs `then` once, when the key with this Mac key code is released in a
    // window of ours or 1.5 s later, whichever comes first. An earlier wait
    // ends at once (its closure runs).
    void awaitRelease(int keyCode, std::function<void()> then);
    bool isAwaitingRelease() const { return static_cast<bool>(pendingRelease_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takes(const QWindow* window) const;
    void settleRelease();
    void updateFilter();
    void cancel();

    Clock& clock_;
    bool recording_ = false;
    bool filtering_ = false;
    QPointer<QWindow> host_;
    bool anyHost_ = false;
    KeyHandler onKey_;
    std::function<void()> onCancel_;
    FlagsHandler onFlags_;
    std::vector<QMetaObject::Connection> focusObservers_;
    std::optional<int> awaitedKey_;
    std::function<void()> pendingRelease_;
    Clock::TimerHandle releaseTimer_;
};

} // namespace larkspin
