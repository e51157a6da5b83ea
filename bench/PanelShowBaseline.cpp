// The panel-show baseline for bench/measure-panel-show: a tray icon whose
// click shows a bare Qt Quick window (frameless, above the others, as the
// panel is) and hides it on the next, built once at the first click, and
// reporting each show from the click to the first frame drawn as the app does.
#include "BareTrayIcon.h"
#include "app/shell/PanelShowReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    larkspin::PanelShowReport report("panel-show-baseline");
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject::connect(&icon, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) {
            return;
        }
        if (window && window->isVisible()) {
            window->hide();
            return;
        }
        report.clickArrived();
        if (!window) {
            window = std::make_unique<QQuickWindow>();
            window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            window->setColor(Qt::transparent);
            window->setGeometry(1100, 30, 320, 108);
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nRectangle { anchors.fill: parent; radius: 26; color: \"#1c1c1e\" }",
                              QUrl());
            auto* content = qobject_cast<QQuickItem*>(component.create());
            if (!content) {
                std::fprintf(stderr, "panel-show-baseline: %s\n", qPrintable(component.errorString()));
                QCoreApplication::exit(1);
                return;
            }
            content->setParentItem(window->contentItem());
            content->setParent(window->contentItem());
            report.watch(window.get());
        }
        window->show();
        window->raise();
        window->requestActivate();
    });
    showBareTrayIcon(icon);
    std::fprintf(stderr, "panel-show-baseline: status item visible after %lld ms\n", (long long)started.elapsed());
    return app.exec();
}
