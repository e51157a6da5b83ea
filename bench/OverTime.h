#pragma once

// What a window on screen costs the process over wall time on the system
// clock, and the bare baseline the lyric views are held to: a plain Qt Quick
// window of the same size whose one text changes at each lyric line.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

struct OverTimeFigures {
    double coreSharePercent = 0;
    double framesPerSecond = 0;
    // Context switches of all the process's threads: each is one of them
    // going to sleep or being put aside, so about one wake-up each.
    double wakeupsPerSecond = 0;
};

namespace overtime {

struct Sample {
    double cpuSeconds = 0;
    double switches = 0;
};

inline Sample sample()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            double(usage.ru_nvcsw + usage.ru_nivcsw)};
}

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace overtime

// `window` on screen for `seconds` of the event loop, after one to settle.
inline OverTimeFigures overTime(QQuickWindow& window, int seconds)
{
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    overtime::runFor(1000);
    const int framesBefore = frames;
    const overtime::Sample before = overtime::sample();
    overtime::runFor(seconds * 1000);
    const overtime::Sample after = overtime::sample();
    QObject::disconnect(counting);
    return {100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds, double(frames - framesBefore) / seconds,
            (after.switches - before.switches) / seconds};
}

// The bare baseline: a black window of `size` with one white text that
// changes every `lineMs`, measured as overTime measures.
inline OverTimeFigures bareLineWindowOverTime(QSize size, int lineMs, int seconds)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(size);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "Text {\n"
                                        "  property int line: 0\n"
                                        "  property int lineMs\n"
                                        "  width: parent ? parent.width : 0\n"
                                        "  anchors.centerIn: parent\n"
                                        "  text: 'Line ' + line + ' of a song that goes on and on'\n"
                                        "  color: 'white'; wrapMode: Text.Wrap; horizontalAlignment: "
                                        "Text.AlignHCenter\n"
                                        "  Timer { interval: parent.lineMs; repeat: true; running: true;"
                                        " onTriggered: parent.line++ }\n"
                                        "}\n"),
                      QUrl());
    std::unique_ptr<QQuickItem> text(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("lineMs"), lineMs}})));
    if (!text) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    text->setParentItem(window.contentItem());
    window.show();
    return overTime(window, seconds);
}

// Seconds to measure for: the environment's `variable`, 10 when unset.
inline int overTimeSeconds(const char* variable)
{
    const int seconds = qEnvironmentVariableIntValue(variable);
    return seconds > 0 ? seconds : 10;
}

// Each iteration of `state` runs `measure` (returning OverTimeFigures), timed
// on the wall clock, and reports its figures as the benchmark's counters.
template <typename Measure>
void benchmarkOverTime(benchmark::State& state, Measure&& measure)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const OverTimeFigures figures = measure();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["coreSharePercent"] = figures.coreSharePercent;
        state.counters["framesPerSecond"] = figures.framesPerSecond;
        state.counters["wakeupsPerSecond"] = figures.wakeupsPerSecond;
    }
}
