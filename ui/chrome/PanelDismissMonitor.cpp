#include "ui/chrome/PanelDismissMonitor.h"

#include "core/async/NextTurn.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace larkspin {

PanelDismissMonitor::PanelDismissMonitor(QObject* parent)
    : QObject(parent)
{
}

PanelDismissMonitor::~PanelDismissMonitor()
{
    stop();
}

void PanelDismissMonitor::start(QWindow* panel, AlsoInside alsoInside, std::function<void()> onDismiss,
                                std::function<bool()> onEscape)
{
    stop();
    panel_ = panel;
    alsoInside_ = std::move(alsoInside);
    onDismiss_ = std::move(onDismiss);
    onEscape_ = std::move(onEscape);
    started_ = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        // The panel's own window as the focus is not proof: it is still
        // named while the focus it gave up on hiding is being taken away.
        const QWindow* focus = QGuiApplication::focusWindow();
        seenInUse_ = app->applicationState() == Qt::ApplicationActive && focus && focus->isVisible()
                     && !isInsidePanel(focus);
        focusChange_ = connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window) {
                seenInUse_ = true;
            }
        });
        // Presses in other applications never reach us; the desktop takes
        // activation away from us for them instead.
        const QPointer<PanelDismissMonitor> self(this);
        deactivation_ = connect(app, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive || !self->seenInUse_) {
                return;
            }
            // On the next turn, once the desktop's own handling of the
            // press that took activation has run.
            onNextTurn(self, [self] {
                if (self && self->started_ && self->panel_ && self->onDismiss_) {
                    self->onDismiss_();
                }
            });
        });
    }
}

void PanelDismissMonitor::stop()
{
    if (!started_) {
        return;
    }
    started_ = false;
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    disconnect(deactivation_);
    disconnect(focusChange_);
    seenInUse_ = false;
    onDismiss_ = nullptr;
    onEscape_ = nullptr;
    alsoInside_ = nullptr;
    panel_.clear();
}

bool PanelDismissMonitor::isInsidePanel(const QWindow* window) const
{
    for (const QWindow* w = window; w; w = w->transientParent() ? w->transientParent() : w->parent()) {
        if (w == panel_) {
            return true;
        }
    }
    return false;
}

bool PanelDismissMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (!started_ || !panel_) {
        return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) {
        // Items and widgets receive the same event after their window.
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
            return false;
        }
        if ((alsoInside_ && alsoInside_(window)) || isInsidePanel(window)) {
            return false;
        }
        // The callback may stop this monitor; keep it alive for the call.
        const auto dismiss = onDismiss_;
        if (dismiss) {
            dismiss();
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        constexpr Qt::KeyboardModifiers blocking
            = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat() || (key->modifiers() & blocking)
            || !isInsidePanel(window)) {
            return false;
        }
        const auto escape = onEscape_;
        return escape && escape();
    }
    return false;
}

} // namespace larkspin
