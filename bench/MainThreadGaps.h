#pragma once

// The main thread's longest turn while some work runs: a 1 ms timer's
// largest gap, in wall time and in the main thread's own CPU time (which a
// loaded machine does not stretch). Benchmarks report it beside the same
// timer's gap with nothing to do, measured in the same run.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace larkspin::bench {

inline double threadCpuMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

inline double wallMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Gaps {
    double wall = 0;
    double cpu = 0;
};

// `start` begins the work and arranges for `loop` to quit when it ends.
inline Gaps longestGaps(const std::function<void(QEventLoop&)>& start)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    double lastWall = wallMilliseconds();
    double lastCpu = threadCpuMicroseconds() / 1e3;
    Gaps longest;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double wall = wallMilliseconds();
        const double cpu = threadCpuMicroseconds() / 1e3;
        longest.wall = std::max(longest.wall, wall - lastWall);
        longest.cpu = std::max(longest.cpu, cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    });
    ticker.start(1);
    start(loop);
    loop.exec();
    return longest;
}

} // namespace larkspin::bench
