/*
 * Converts Qt's top-left screen positions to bottom-left ones by measuring from the bottom edge of
 * the primary screen.
 */
#include "ui/chrome/ScreenGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace larkspin::ScreenGeometry {

double primaryHeight()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

FrameRect visibleFrame(const QScreen& screen)
{
    return FrameRect::fromQt(QRectF(screen.availableGeometry()), primaryHeight());
}

QScreen* screenFor(const QWindow* window)
{
    if (window && window->screen()) {
        return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

QPointF pointerLocation()
{
    const QPoint qt = QCursor::pos();
    // With a primary screen 1080 high at y 0, a pointer at Qt's y 100 is at 980 here; below that
    // screen's bottom edge the result is negative.
    return {double(qt.x()), primaryHeight() - qt.y()};
}

} // namespace larkspin::ScreenGeometry
