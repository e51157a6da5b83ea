#pragma once

#include "search/QuickSearchViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

class GlobalHotKeyManager;
class PanelState;

// The player panel's search pane: follows the panel state's searchPaneOpen,
// prepares its own quick-search model and puts the caret in the pane's field
// when the pane opens, applies quick search's key table to the player window
// while it is open, and ends the model's work and takes the keyboard from the
// field when it closes. Also the search button's tooltip and label, which
// follow the quick-search shortcut. Main thread.
class PopoverSearchPaneController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject CONSTANT)
    Q_PROPERTY(QString glassHelp READ glassHelp NOTIFY glassChanged)
    Q_PROPERTY(QString glassAccessibleName READ glassAccessibleName NOTIFY glassChanged)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    static constexpr int kFocusAttempts = 5;
    static constexpr Clock::Duration kFocusRetry = std::chrono::milliseconds(50);

    // hotKeys may be null (no shortcuts: the button names no chord).
    PopoverSearchPaneController(Clock& clock, GlobalHotKeyManager* hotKeys, Log log, QObject* parent = nullptr);
    ~PopoverSearchPaneController() override;

    // Once, at launch. `window` answers the player panel's window, or null.
    void configure(QuickSearchViewModel* model, PanelState* panelState, std::function<QQuickWindow*()> window);

    QuickSearchViewModel* model() const { return model_; }
    QObject* modelObject() const { return model_; }
    bool isOpen() const { return isOpen_; }
    QString glassHelp() const;
    QString glassAccessibleName() const;

signals:
    void glassChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paneChanged(bool open);
    void installKeyFilter();
    void removeKeyFilter();
    void focusField(int attemptsLeft);
    void close();
    QQuickWindow* window() const;
    void log(const QString& message) const;

    Clock& clock_;
    QPointer<GlobalHotKeyManager> hotKeys_;
    Log log_;
    QPointer<QuickSearchViewModel> model_;
    QPointer<PanelState> panelState_;
    std::function<QQuickWindow*()> window_;
    QPointer<QQuickWindow> filtered_;
    Clock::TimerHandle focusRetry_;
    bool isOpen_ = false;
};

// The first visible, editable text field under item, depth first in child order.
QQuickItem* firstTextField(QQuickItem* item);

} // namespace larkspin
