// The panel-show baseline for bench/measure-panel-show: a tray icon whose
// click shows a bare Qt Quick window (frameless, above the others, as the
// panel is) and hides it on the next, built once at the first click, and
// reporting each show from the click to the first frame drawn as the app does.
//   panel-show-baseline [width height [frames per second]]
// the window's size (320 x 108 unless given) and, for a bench of frames drawn
// while shown, how many frames a second a small dot in it changes and so
// asks the window to draw (none unless given).
#include "BareTrayIcon.h"
#include "app/shell/PanelShowReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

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
    const QStringList arguments = QCoreApplication::arguments();
    const QSize size = arguments.size() >= 3 ? QSize(arguments[1].toInt(), arguments[2].toInt()) : QSize(320, 108);
    const double framesPerSecond = arguments.size() >= 4 ? arguments[3].toDouble() : 0;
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
            window->setGeometry(QRect(QPoint(1100, 30), size));
            QQmlComponent component(&engine);
            component.setData(QByteArrayLiteral(
                                  "import QtQuick\n"
                                  "Rectangle {\n"
                                  "  anchors.fill: parent; radius: 26; color: \"#1c1c1e\"\n"
                                  "  Rectangle { objectName: \"dot\"; x: 30; y: 30; width: 3; height: 10; color: \"white\" }\n"
                                  "}\n"),
                              QUrl());
            auto* content = qobject_cast<QQuickItem*>(component.create());
            if (!content) {
                std::fprintf(stderr, "panel-show-baseline: %s\n", qPrintable(component.errorString()));
                QCoreApplication::exit(1);
                return;
            }
            if (framesPerSecond > 0) {
                auto* dot = content->findChild<QQuickItem*>(QStringLiteral("dot"));
                auto* steps = new QTimer(content);
                QObject::connect(steps, &QTimer::timeout, dot, [dot] { dot->setHeight(14 - dot->height()); });
                steps->start(int(1000 / framesPerSecond));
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
