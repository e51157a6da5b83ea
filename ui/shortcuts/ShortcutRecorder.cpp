/*
 * Turns Qt key events into Mac key codes and Carbon modifier bits and hands them to the callbacks
 * given to start(), by filtering the events of the application object. Two independent jobs share
 * that filter: a recording, and a wait for one key to go up. start() and awaitRelease() open them,
 * stop() and settleRelease() close them, and updateFilter() keeps the filter installed while
 * either lasts. Focus loss and mouse presses go through cancel(), which calls the owner's handler
 * and leaves the stop() to it.
 */
#include "ui/shortcuts/ShortcutRecorder.h"

#include "platform/linux/MacKeyCodes.h"
#include "shortcuts/HotKeyChord.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace larkspin {

namespace {

// The modifier a modifier key sets itself, for the state after its event.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    stop();
    // A closure still waiting for a key release runs now instead of being dropped with the
    // recorder.
    settleRelease();
}

void ShortcutRecorder::start(QWindow* host, KeyHandler onKey, std::function<void()> onCancel, FlagsHandler onFlags)
{
    // Ends an earlier recording without calling its cancel handler.
    stop();
    recording_ = true;
    host_ = host;
    // Kept apart from host_, because that QPointer also turns null when a given window is
    // destroyed.
    anyHost_ = host == nullptr;
    onKey_ = std::move(onKey);
    onCancel_ = std::move(onCancel);
    onFlags_ = std::move(onFlags);
    if (qGuiApp) {
        focusObservers_.push_back(connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                          [this](Qt::ApplicationState state) {
                                              if (state != Qt::ApplicationActive) {
                                                  cancel();
                                              }
                                          }));
        focusObservers_.push_back(connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            // The host resigned focus (any window did, without a host).
            if (anyHost_ || now != host_) {
                cancel();
            }
        }));
    }
    updateFilter();
}

// Reports no cancel to the owner, and leaves a pending awaitRelease() in place.
void ShortcutRecorder::stop()
{
    recording_ = false;
    for (const auto& c : focusObservers_) {
        disconnect(c);
    }
    focusObservers_.clear();
    onKey_ = nullptr;
    onCancel_ = nullptr;
    onFlags_ = nullptr;
    host_.clear();
    updateFilter();
}

void ShortcutRecorder::cancel()
{
    if (recording_ && onCancel_) {
        // The handler usually stops this recorder; keep it alive for the call.
        const std::function<void()> handler = onCancel_;
        handler();
    }
}

void ShortcutRecorder::awaitRelease(int keyCode, std::function<void()> then)
{
    settleRelease();
    pendingRelease_ = std::move(then);
    awaitedKey_ = keyCode;
    const QPointer<ShortcutRecorder> self(this);
    // A key released while another application is in front never reaches us.
    releaseTimer_ = clock_.after(releaseFallback, [self] {
        if (self) {
            self->settleRelease();
        }
    });
    updateFilter();
}

// Ends the wait, from the key release, the timer, a newer wait or the destructor. State is cleared
// before the closure runs, so the closure may call awaitRelease() itself and cannot be run twice.
void ShortcutRecorder::settleRelease()
{
    awaitedKey_.reset();
    releaseTimer_.cancel();
    std::function<void()> then = std::move(pendingRelease_);
    // updateFilter() tests this member, and a moved-from std::function is not guaranteed to be
    // empty.
    pendingRelease_ = nullptr;
    updateFilter();
    if (then) {
        then();
    }
}

void ShortcutRecorder::updateFilter()
{
    // If stop() comes during a wait, this is still true and the filter stays.
    const bool wanted = recording_ || pendingRelease_;
    if (wanted == filtering_ || !QCoreApplication::instance()) {
        return;
    }
    filtering_ = wanted;
    if (wanted) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool ShortcutRecorder::takes(const QWindow* window) const
{
    return window && ((host_ && window == host_.data())
                      || window->objectName() == QLatin1String(settingsWindowIdentifier));
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Sent to the focused item before the press: taking it keeps the
        // window's own shortcuts from firing on the typed chord.
        if (recording_ && takes(QGuiApplication::focusWindow())) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        // Each press reaches the window first, then its focused item: take it once.
        auto* window = qobject_cast<QWindow*>(watched);
        if (!recording_ || !takes(window)) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key's own bit is forced on, whatever the event reports for it: Shift pressed while
        // Control is held gives Control plus Shift.
        if (const Qt::KeyboardModifier own = modifierOfKey(key->key()); own != Qt::NoModifier && onFlags_) {
            onFlags_(HotKeyChord::carbonModifiers(key->modifiers() | own));
        }
        if (onKey_) {
            // Copied because the handler may call stop(), which empties onKey_ while the call is
            // still running.
            const KeyHandler handler = onKey_;
            handler(Key{MacKeyCodes::macFromKeyEvent(*key), HotKeyChord::carbonModifiers(key->modifiers()),
                        key->isAutoRepeat()});
        }
        return true;
    }
    case QEvent::KeyRelease: {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (recording_ && takes(window) && onFlags_) {
            if (const Qt::KeyboardModifier own = modifierOfKey(key->key()); own != Qt::NoModifier) {
                // The mirror of the press: the released key's bit is forced off, so letting go of
                // Shift with Control still down leaves Control.
                onFlags_(HotKeyChord::carbonModifiers(key->modifiers() & ~own));
            }
        }
        // Auto-repeat releases come while the key is still held down, so they do not end the wait.
        // The test on awaitedKey_ comes first because a key without a Mac code would otherwise
        // equal an empty awaited key.
        if (awaitedKey_ && !key->isAutoRepeat() && MacKeyCodes::macFromKeyEvent(*key) == awaitedKey_) {
            settleRelease();
        }
        // Releases are passed on, even those of a recorded key.
        return false;
    }
    case QEvent::MouseButtonPress:
        // A click anywhere ends the recording and still does what it does.
        if (recording_ && qobject_cast<QWindow*>(watched)) {
            cancel();
        }
        return false;
    default:
        return false;
    }
}

} // namespace larkspin
