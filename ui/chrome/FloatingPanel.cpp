#include "ui/chrome/FloatingPanel.h"

#include "ui/chrome/ScreenGeometry.h"

#include <QPainterPath>
#include <QRegion>

namespace larkspin {

FloatingPanel::FloatingPanel(QWindow* parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setColor(Qt::transparent);
    setTitle(QString());
}

FloatingPanel::~FloatingPanel()
{
    // Hidden here, while this is still a whole FloatingPanel: QWindow's own
    // destructor would hide a shown window too, but only after this part of
    // it is gone, and its visibleChanged would reach receivers that treat the
    // sender as a panel (a downcast of a half-destroyed object).
    if (isVisible()) {
        setVisible(false);
    }
}

FrameRect FloatingPanel::frame() const
{
    return FrameRect::fromQt(QRectF(geometry()), ScreenGeometry::primaryHeight());
}

void FloatingPanel::setFrame(const FrameRect& frame)
{
    setGeometry(frame.toQt(ScreenGeometry::primaryHeight()).toRect());
}

void FloatingPanel::setMovable(bool movable)
{
    if (movable_ != movable) {
        movable_ = movable;
        emit movableChanged();
    }
}

void FloatingPanel::setLevel(int level)
{
    level_ = level;
    const bool onTop = level > 0;
    if (flags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        setFlag(Qt::WindowStaysOnTopHint, onTop);
    }
    if (isVisible()) {
        raise();
    }
}

void FloatingPanel::exposeEvent(QExposeEvent* event)
{
    QQuickWindow::exposeEvent(event);
    if (isExposed() != exposed_) {
        exposed_ = isExposed();
        emit exposedChanged();
    }
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QQuickWindow::resizeEvent(event);
    if (shaped_) {
        setShapedToCorners(true);
    }
}

void FloatingPanel::setShapedToCorners(bool shaped)
{
    // Every show asks again; the shape is made and sent to the window system
    // only when the window's size or corners call for a new one.
    if (shaped == shaped_ && (!shaped || maskSize_ == size())) {
        return;
    }
    shaped_ = shaped;
    if (!shaped || width() <= 0 || height() <= 0) {
        maskSize_ = QSize();
        setMask(QRegion());
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    maskSize_ = size();
}

void FloatingPanel::setCornerRadius(double radius)
{
    radius_ = radius;
    maskSize_ = QSize();
    if (shaped_)
        setShapedToCorners(true);
}

} // namespace larkspin
