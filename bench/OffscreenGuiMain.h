#pragma once

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <functional>

// The main of a benchmark that needs the GUI application (fonts, images, a
// scene graph) but shows no window: offscreen, with `prepare` run once the
// application exists.
inline int runBenchmarksOffscreen(int argc, char** argv, const std::function<void()>& prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (prepare) {
        prepare();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
