/*
 * Ties the player panel's search pane to its quick-search model, its keyboard handling and its
 * caret. PanelState holds whether the pane is open: close() only changes that state, and the
 * change signal then brings paneChanged(), which sets up or winds down the rest. Opening prepares
 * the model, filters the window's keys and looks for the field to focus; closing undoes these.
 * configure() has to supply the model first, since paneChanged() does nothing without one.
 */
#include "ui/search/PopoverSearchPaneController.h"

#include "core/PlaybackSource.h"
#include "core/async/NextTurn.h"
#include "logging/LogService.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"
#include "ui/chrome/PanelState.h"
#include "ui/search/PopoverSearchPolicy.h"
#include "ui/search/QuickSearchPanelController.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace larkspin {

namespace {

bool isTextEditor(const QQuickItem* item)
{
    // Matched by class name because these Qt Quick classes are private; controls derived from them
    // match too.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace

QQuickItem* firstTextField(QQuickItem* item)
{
    // A hidden item ends the search of its whole subtree.
    if (!item || !item->isVisible())
        return nullptr;
    if (isTextEditor(item) && !item->property("readOnly").toBool())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* field = firstTextField(child))
            return field;
    }
    return nullptr;
}

PopoverSearchPaneController::PopoverSearchPaneController(Clock& clock, GlobalHotKeyManager* hotKeys, Log log,
                                                         QObject* parent)
    : QObject(parent), clock_(clock), hotKeys_(hotKeys), log_(std::move(log))
{
    if (hotKeys)
        connect(hotKeys, &GlobalHotKeyManager::revisionChanged, this, &PopoverSearchPaneController::glassChanged);
}

// The window may outlive this object, so its event filter is taken off.
PopoverSearchPaneController::~PopoverSearchPaneController() { removeKeyFilter(); }

void PopoverSearchPaneController::configure(QuickSearchViewModel* model, PanelState* panelState,
                                            std::function<QQuickWindow*()> window)
{
    model_ = model;
    panelState_ = panelState;
    window_ = std::move(window);
    if (model) {
        // The model may hold this callback longer than the controller lives; the guarded pointer
        // turns a late call into nothing.
        const QPointer<PopoverSearchPaneController> self(this);
        model->setOnRequestHide([self] {
            if (self)
                self->close();
        });
    }
    if (panelState) {
        connect(panelState, &PanelState::searchPaneOpenChanged, this,
                [this] { paneChanged(panelState_ && panelState_->searchPaneOpen()); });
        // The signal reports only later changes, so a pane that is already open is picked up here.
        paneChanged(panelState->searchPaneOpen());
    }
}

QString PopoverSearchPaneController::glassHelp() const
{
    // hotKeys_ turns null when the manager is destroyed. A chord therefore also proves the manager
    // is there for the keyLabels() call below.
    const auto chord = hotKeys_ ? hotKeys_->effectiveChord(HotKeyAction::quickSearch) : std::nullopt;
    return PopoverSearchPolicy::help(chord ? std::optional(KeyNamePolicy::sentence(*chord, hotKeys_->keyLabels()))
                                           : std::nullopt);
}

QString PopoverSearchPaneController::glassAccessibleName() const
{
    const auto chord = hotKeys_ ? hotKeys_->effectiveChord(HotKeyAction::quickSearch) : std::nullopt;
    return PopoverSearchPolicy::accessibilityLabel(
        chord ? std::optional(KeyNamePolicy::spoken(*chord, hotKeys_->keyLabels())) : std::nullopt);
}

QQuickWindow* PopoverSearchPaneController::window() const { return window_ ? window_() : nullptr; }

void PopoverSearchPaneController::log(const QString& message) const
{
    if (log_)
        log_(message, QStringLiteral("player"));
    else
        LogService::shared().log(message, QStringLiteral("player"));
}

void PopoverSearchPaneController::close()
{
    if (panelState_ && panelState_->searchPaneOpen())
        panelState_->setSearchPaneOpen(false);
}

void PopoverSearchPaneController::paneChanged(bool open)
{
    // isOpen_ makes a repeated report of the same state harmless, so the model is prepared and
    // ended once per opening.
    if (open == isOpen_ || !model_)
        return;
    isOpen_ = open;
    if (open) {
        model_->prepareForShow();
        installKeyFilter();
        const QPointer<PopoverSearchPaneController> self(this);
        // Focus is sought on a later turn, not in the middle of the panel state's change signal.
        onNextTurn(this, [self] {
            if (self)
                self->focusField(kFocusAttempts);
        });
        log(QStringLiteral("search pane shown source=") + toString(model_->source()));
        return;
    }
    removeKeyFilter();
    // Drops a focus attempt that is still waiting on the clock.
    focusRetry_.cancel();
    model_->surfaceHidden();
    // The field gives the keyboard up.
    if (QQuickWindow* w = window(); w && w->activeFocusItem())
        w->activeFocusItem()->setFocus(false);
    log(QStringLiteral("search pane closed"));
}

void PopoverSearchPaneController::installKeyFilter()
{
    // window() may answer another window than last time, so the old one is let go before the new
    // one is filtered.
    removeKeyFilter();
    filtered_ = window();
    if (filtered_)
        filtered_->installEventFilter(this);
}

void PopoverSearchPaneController::removeKeyFilter()
{
    if (filtered_)
        filtered_->removeEventFilter(this);
    filtered_ = nullptr;
}

bool PopoverSearchPaneController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isOpen_ || !model_ || !filtered_ || watched != filtered_)
        return QObject::eventFilter(watched, event);
    // True stops the key here, before the focused field gets it; false lets it go on to the field.
    return QuickSearchPanelController::handleKey(*static_cast<QKeyEvent*>(event), *model_, *filtered_,
                                                 [this] { close(); });
}

// Tries until a text field holds the active focus. With 5 attempts 50 ms apart, the first comes at
// once and the last about 200 ms later; only that one logs a failure.
void PopoverSearchPaneController::focusField(int attemptsLeft)
{
    QQuickWindow* w = window();
    if (!isOpen_ || !w)
        return;
    // This merely asks the window system, which may activate the window later; the retries cover
    // that delay.
    if (!w->isActive())
        w->requestActivate();
    // An editor that already has the caret keeps it, which also ends the retries.
    if (isTextEditor(w->activeFocusItem()))
        return;
    if (QQuickItem* field = firstTextField(w->contentItem())) {
        field->forceActiveFocus(Qt::OtherFocusReason);
        // Checked afterwards because an item in a window without the keyboard can be given focus
        // and still not have active focus.
        if (field->hasActiveFocus())
            return;
    }
    if (attemptsLeft > 1) {
        const QPointer<PopoverSearchPaneController> self(this);
        focusRetry_ = clock_.after(kFocusRetry, [self, attemptsLeft] {
            if (self)
                self->focusField(attemptsLeft - 1);
        });
        return;
    }
    log(QStringLiteral("search pane: no field to focus"));
}

} // namespace larkspin
