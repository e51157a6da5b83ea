#include "ui/panel/LyricsOffsetKeys.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

namespace larkspin {

namespace {

// Whether the window's focus is on something that takes typed text: a text
// field or area of Qt Quick or of widgets.
bool textInputHasFocus(QWindow& window)
{
    QObject* focus = window.focusObject();
    if (!focus) {
        return false;
    }
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

LyricsOffsetKeys::LyricsOffsetKeys(Seams seams) : seams_(std::move(seams))
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

LyricsOffsetKeys::~LyricsOffsetKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool LyricsOffsetKeys::belongsToQuickSearch(const QWindow* window) const
{
    const QWindow* quickSearch = seams_.quickSearchWindow ? seams_.quickSearchWindow() : nullptr;
    if (!quickSearch) {
        return false;
    }
    for (const QWindow* w = window; w; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (w == quickSearch) {
            return true;
        }
    }
    return false;
}

bool LyricsOffsetKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    // A key reaches its window first and then the window's focus item or
    // widget; deciding at the window decides once, before any of them.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    constexpr Qt::KeyboardModifiers blocking =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const LyricsPanePolicy::OffsetKey action =
        LyricsPanePolicy::offsetKey(key->text(), bool(key->modifiers() & blocking));
    if (action == LyricsPanePolicy::OffsetKey::none || belongsToQuickSearch(window) || textInputHasFocus(*window)) {
        return false;
    }
    if (seams_.act) {
        seams_.act(action);
    }
    return true;
}

} // namespace larkspin
