#pragma once

#include "core/FrameRect.h"

#include <QQuickWindow>

namespace larkspin {

// The player panel's window: frameless, above other windows, a tool window
// that takes keyboard focus, with a transparent background so the content's
// rounded corners show. Frames are given in bottom-left coordinates.
class FloatingPanel : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable NOTIFY movableChanged)
public:
    static constexpr int windowLevel = 25;
    static constexpr double cornerRadius = 26;

    explicit FloatingPanel(QWindow* parent = nullptr);
    ~FloatingPanel() override;

    FrameRect frame() const;
    void setFrame(const FrameRect& frame);

    bool isMovable() const { return movable_; }
    void setMovable(bool movable);
    // Raises the window above ordinary windows again (level 25 on the Mac).
    void setLevel(int level);
    int level() const { return level_; }

    // Cuts the window to its rounded shape, for a desktop without a
    // compositor, where the transparent corners would show black.
    void setShapedToCorners(bool shaped);
    // The corner radius of that shape (cornerRadius unless set).
    void setCornerRadius(double radius);
    bool isShapedToCorners() const { return shaped_; }

signals:
    void movableChanged();
    // The window system reported the window exposed or covered; on X11 this
    // comes after visibleChanged, so "on screen" needs both.
    void exposedChanged();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool movable_ = true;
    bool exposed_ = false;
    bool shaped_ = false;
    int level_ = windowLevel;
    double radius_ = cornerRadius;
    // The size the window's shape was made for; none while unshaped.
    QSize maskSize_;
};

} // namespace larkspin
