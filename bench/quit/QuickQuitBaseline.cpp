// The quit baseline for bench/measure-quit: a bare Qt Quick window that ends
// on a termination signal the way the app does (through its event loop),
// and reports like the app once it is up.
#include "app/shell/QuitSignals.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QGuiApplication app(argc, argv);
    larkspin::QuitSignals quitSignals;
    quitSignals.setQuit([] { QCoreApplication::quit(); });
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 286; height: 108; visible: true; color: \"#1c1c1e\" }");
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    std::fprintf(stderr, "quit-baseline: status item visible after %lld ms\n", (long long)started.elapsed());
    return app.exec();
}
