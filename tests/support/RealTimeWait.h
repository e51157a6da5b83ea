#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace larkspin::test {

// The one bound for an outside program to do what a test waits for: come up
// (name its display, print its bus address, own its bus name, map its tray
// panel, answer on its port) or answer a step. It holds on two cores that
// other tests keep busy, where a tray host took over 20 s to show its panel.
// A wait ends as soon as the event comes, so a wide bound costs nothing when
// things work; only a program that never comes up waits it out.
inline constexpr int kPeerBudgetMs = 90'000;

// Waits in real time, with events flowing, until `ready` holds or timeoutMs
// passes. Only for what runs outside our clock — another process, a bus name,
// a port, Qt's animation timer — never for a timing rule of our own, which
// tests drive with ManualClock. Between checks the thread sits in an event
// loop, so objects living here keep answering the peer. The default bound
// is wide because a loaded machine starts processes and pipelines slowly;
// a wait that must time out names its own short bound.
inline bool waitUntil(const std::function<bool()>& ready, int timeoutMs = 20000, int checkEveryMs = 5)
{
    // Needs the application's event loop: before it exists, block on the
    // peer itself (ChildProcess::waitUntilUp does).
    Q_ASSERT(QCoreApplication::instance());
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(checkEveryMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace larkspin::test
