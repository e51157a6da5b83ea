// The start-up baseline for bench/measure-app-cost: a Qt program with only a
// tray icon, reporting like the app does and then idling until it is ended.
#include "BareTrayIcon.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    showBareTrayIcon(icon);
    std::fprintf(stderr, "tray-only: status item visible after %lld ms\n", (long long)started.elapsed());
    return app.exec();
}
