// The start-up baseline for bench/measure-app-cost: a Qt program with only a
// tray icon, reporting like the app does and then idling until it is ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    std::fprintf(stderr, "tray-only: status item visible after %lld ms\n", (long long)started.elapsed());
    return app.exec();
}
