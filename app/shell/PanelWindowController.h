#pragma once

#include "app/shell/AttachedPanelPolicy.h"
#include "core/FrameRect.h"
#include "core/async/Clock.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelSurface.h"
#include "ui/chrome/PanelState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;
class QWindow;
class QVariantAnimation;

namespace larkspin {

class DialogConfirmer;
class NowPlayingService;
class PanelDismissMonitor;
class Screens;
class SettingsStore;
class StatusItem;

// The player panel's window once built: showing and hiding it, its dismissal,
// its auto-hide, its size and its place, and its stepping aside for the
// settings window. It owns its timers on the injected clock. Main thread.
class PanelWindowController : public QObject {
    Q_OBJECT
public:
    using CloseReason = AttachedPanelPolicy::CloseReason;
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        SettingsStore& settings;
        PanelState& panelState;
        // The status item the attached panel hangs under.
        StatusItem& statusItem;
        Screens& screens;
        // The panel's own questions: hiding the panel or Escape answers "Cancel".
        DialogConfirmer& confirmer;
        std::function<bool()> reduceMotion;
        LogFunction log;
        // Builds the window on its first opening and hands it to attach();
        // no window follows when it could not be built.
        std::function<void()> ensureWindow;
        // Just before the panel shows, and as it hides.
        std::function<void()> willShow;
        std::function<void()> willHide;
        // Windows whose own click toggles the panel (the notch player): a
        // click there is no click outside, so the toggle can hide the panel.
        std::function<bool(const QWindow*)> togglesPanel;
        // How the window comes onto the desktop; none: as a window the
        // window system places at its frame.
        std::shared_ptr<PanelSurface> surface;
    };

    static constexpr Clock::Duration autoHideDelay{5000};
    static constexpr Clock::Duration fadeOutDuration{100};
    static constexpr Clock::Duration fadeInGuardDelay{350};
    static constexpr Clock::Duration contentHeightDebounce{150};
    static constexpr Clock::Duration frameSettleDelay{450};

    explicit PanelWindowController(Services services, QObject* parent = nullptr);
    ~PanelWindowController() override;

    // Takes the built window, hidden, and the content whose implicit height
    // is the panel's wish; none when the content failed.
    void attach(FloatingPanel* window, QQuickItem* content);
    // Lets go of the window and deletes it (at quit): its signals are cut off
    // first, so that nothing of this controller runs while it is destroyed.
    void destroyWindow();
    // The panel's window; none before the panel first opens.
    FloatingPanel* window() const { return window_; }
    // Where the panel stands on screen (top-left origin), or will stand when
    // it first opens.
    QRect openingFrame();

    // The panel follows the displayed song (a debounced content-height
    // check), its page, layout, pin, placement and art settings, and the
    // application's deactivation.
    void installSubscriptions(NowPlayingService& nowPlaying);

    void showPanel();
    void hidePanelAndChildren(CloseReason reason);
    bool closes(CloseReason reason) const;
    void togglePanel();
    void updateAttachedState();
    void resetAutoHideTimer();
    bool isPanelShowing() const;
    bool isPanelFadingOut() const { return panelFadingOut_; }
    bool isAutoHideTimerRunning() const { return autoHideTimer_.isActive(); }
    bool isAttached() const;

    // Sizing and placement.
    QSizeF panelSize(PanelState::Mode mode, bool artExpanded);
    // Where a panel of that size first stands on the primary screen.
    FrameRect firstFrame(QSizeF size) const;
    void applyPanelSize(PanelState::Mode mode, bool artExpanded);
    std::optional<FrameRect> anchoredFrame(QSizeF size) const;
    void animatePanel(const FrameRect& target);
    int frameAnimationsStarted() const { return frameAnimationsStarted_; }
    bool isFrameAnimating() const { return panelFrameInFlight_.has_value(); }
    double lastPopoverPlayerHeight() const { return lastPopoverPlayerHeight_; }
    // The content-height check, debounced.
    void scheduleContentHeightCheck();

    // The panel hides while the settings window is open and comes back after.
    // A show asked for meanwhile (the launch without a tray) comes then too.
    void showUnlessSettingsOpen();
    void settingsDidShow();
    void settingsDidDismiss();

signals:
    // A show begins, before the window is built on the first.
    void showStarted();
    void panelShown();
    void panelHidden();

private:
    void checkContentHeight();
    // Puts a floating panel that lies beyond its screen's usable area back
    // inside it.
    void keepFloatingPanelOnScreen();
    // Whether the pointer is over the panel's window or a window that hangs
    // from it (the floating controls row, the source fan), asked of the
    // window system rather than of the views' hover state.
    bool pointerInPanel() const;
    void onPlacementChanged();
    void onPinChanged();
    bool onEscape();
    bool reduceMotion() const;
    void log(const QString& message) const;

    Services s_;
    std::unique_ptr<PanelDismissMonitor> dismissMonitor_;
    QPointer<FloatingPanel> window_;
    std::function<double()> idealHeight_;
    double lastPopoverPlayerHeight_ = 0;
    std::optional<FrameRect> panelFrameInFlight_;
    QPointer<QVariantAnimation> frameAnimation_;
    int frameAnimationsStarted_ = 0;
    int hideGeneration_ = 0;
    bool panelFadingOut_ = false;
    Clock::TimerHandle autoHideTimer_;
    Clock::TimerHandle fadeOutTimer_;
    Clock::TimerHandle fadeInGuard_;
    Clock::TimerHandle contentHeightTimer_;
    Clock::TimerHandle frameSettleTimer_;
    // Whether the panel showed when the settings window opened, kept from
    // that first show until the window closes.
    std::optional<bool> visibleBeforeSettings_;
    std::vector<QMetaObject::Connection> connections_;
    // The window's own signals, cut before it is deleted.
    std::vector<QMetaObject::Connection> windowConnections_;
};

} // namespace larkspin
