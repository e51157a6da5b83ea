#pragma once

#include <QMouseEvent>
#include <QQuickWindow>

namespace larkspin::test {

// A frameless window that counts the presses it gets.
class PressTarget final : public QQuickWindow {
public:
    // extraFlags: Qt::BypassWindowManagerHint for one that shows where it is
    // put without waiting on the window manager.
    explicit PressTarget(Qt::WindowFlags extraFlags = {})
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | extraFlags);
        setColor(Qt::darkGreen);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        QQuickWindow::mousePressEvent(event);
    }
};

} // namespace larkspin::test
