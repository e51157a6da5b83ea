#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include "core/FrameRect.h"
#include "search/QuickSearchViewModel.h"

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QKeyEvent;
class QQuickWindow;
class QScreen;
class QVariantAnimation;

namespace larkspin {

class FloatingPanel;
class WindowBlur;

// The floating quick-search panel: a frameless, always-on-top tool window,
// 560 wide with 18-point corners, built on the first show, placed in the
// upper part of the screen under the pointer, following the model's height
// with a short animation, and closed by Escape, by a click elsewhere (the
// window losing activation) or when the model asks. On Linux the window
// manager gives the keyboard back to the application that had it. Its glass
// is translucent only over a blur behind it, else opaque in the same tint.
class QuickSearchPanelController : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        QQmlEngine& engine;
        Log log;
        // The quick-search and song-recognition switches.
        std::function<bool()> isEnabled;
        std::function<bool()> isRecognitionEnabled;
        std::function<bool()> reduceMotion;
        // The pointer in Qt's screen coordinates (QCursor::pos() when empty).
        std::function<QPointF()> pointer;
        // Blur behind the panel; none: the glass draws opaque.
        WindowBlur* blur = nullptr;
    };

    static constexpr int kResizeMs = 220;
    static constexpr int kResizeReducedMs = 120;
    static constexpr int kFadeMs = 120;
    static constexpr int kFadeReducedMs = 60;

    explicit QuickSearchPanelController(Services services, QObject* parent = nullptr);
    ~QuickSearchPanelController() override;

    // The panel's model, held for the life of the process.
    void configure(QuickSearchViewModel* model);
    QuickSearchViewModel* model() const { return model_; }

    bool isShown() const { return shown_; }
    bool isRecognitionEnabled() const;
    // Nothing when already shown, without a model, or (unless ignoringSwitch)
    // with quick search switched off.
    void show(bool ignoringSwitch);
    void hide();
    // The quick-search shortcut and menu item.
    void toggle();
    // The recognise-song shortcut and menu item.
    void recognise();

    // The key table applied to a key press in `window`, the quick-search
    // surface's window: true when the key was taken. `close` closes the surface.
    static bool handleKey(const QKeyEvent& key, QuickSearchViewModel& model, QQuickWindow& window,
                          const std::function<void()>& close);

    // The window, once built (for tests).
    FloatingPanel* panel() const { return panel_; }
    QQuickItem* content() const { return content_; }
    // The frame the panel takes for a height now (bottom-left coordinates).
    FrameRect targetFrame(double height) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();
    QScreen* screenUnderPointer() const;
    void anchorTo(QScreen* screen);
    void resize(double height);
    void reseat();
    void watchScreens();
    void focusField();
    void log(const QString& message) const;
    bool reduceMotion() const;

    Services services_;
    QPointer<QuickSearchViewModel> model_;
    FloatingPanel* panel_ = nullptr;
    QPointer<QQuickItem> content_;
    // Children of the controller.
    QVariantAnimation* resizeAnimation_ = nullptr;
    QVariantAnimation* fadeAnimation_ = nullptr;
    std::optional<FrameRect> frameInFlight_;
    QPointer<QScreen> anchorScreen_;
    double anchorTop_ = 0;
    bool shown_ = false;
    bool wasActive_ = false;
};

} // namespace larkspin
