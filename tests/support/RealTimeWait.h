#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace larkspin::test {

// Waits in real time, with events flowing, until `ready` holds or timeoutMs
// passes. Only for what runs outside our clock — another process, a bus name,
// a port, Qt's animation timer — never for a timing rule of our own, which
// tests drive with ManualClock. Between checks the thread sits in an event
// loop, so objects living here keep answering the peer. The default bound
// is wide because a loaded machine starts processes and pipelines slowly;
// a wait that must time out names its own short bound.
inline bool waitUntil(const std::function<bool()>& ready, int timeoutMs = 20000, int checkEveryMs = 5)
{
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
