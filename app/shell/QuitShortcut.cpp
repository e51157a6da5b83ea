/*
 * Filters application events for a quit key pressed in a window, runs the quit callback and
 * swallows the press.
 */
#include "app/shell/QuitShortcut.h"

#include <QKeyEvent>
#include <QWindow>

namespace larkspin {

QuitShortcut::QuitShortcut(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , quit_(std::move(quit))
{
}

bool QuitShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // Qt can pass one key press on to objects inside the window too; accepting windows only keeps
    // a press from quitting twice.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The second test covers platforms whose standard Quit sequence is not Ctrl+Q. It needs
        // exactly Ctrl, so Ctrl+Shift+Q does not match it.
        if (key->matches(QKeySequence::Quit) || (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier)) {
            quit_();
            return true;
        }
    }
    return false;
}

} // namespace larkspin
