#pragma once

#include "ui/chrome/FloatingRowWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;
class QRegion;

namespace larkspin {

class FloatingControlsModel;
class FloatingControlsWindowController;

// The floating row's window on the desktop: a borderless tool window that
// never takes the focus, transparent, above other windows like the panel,
// showing FloatingControlsRowView over the controller's model. While the
// row's content is faded out the window lets the pointer through to what lies
// beneath it. Where nothing composites (the panel is cut to its shape) a
// transparent window would show black: there the window is cut to its
// buttons while the row shows, and off the screen while it does not.
class QuickFloatingRowWindow final : public FloatingRowWindow {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // Loads the row's view with `engine`; a view that fails to load leaves
    // the window empty and the failure in the log.
    QuickFloatingRowWindow(QQmlEngine& engine, FloatingControlsWindowController& controller, const Log& log);
    ~QuickFloatingRowWindow() override;

    FrameRect frame() const override;
    void setFrame(const FrameRect& frame) override;
    void setLevel(int level) override;
    // Ordered front, whether or not the desktop shows it just now.
    bool isVisible() const override { return front_; }
    const FloatingRowParent* parentWindow() const override { return parent_; }
    void setParentWindow(FloatingRowParent* parent) override;
    void orderFront() override;
    void orderOut() override;

    QQuickWindow& quickWindow() const { return *window_; }

private:
    void present();
    QRegion buttonsRegion() const;

    FloatingControlsModel& model_;
    std::unique_ptr<QQuickWindow> window_;
    QPointer<FloatingRowParent> parent_;
    bool front_ = false;
    bool cutToButtons_ = false;
};

} // namespace larkspin
