#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <utility>

namespace larkspin {

// Runs fn on a later turn of the event loop of context's thread, after the
// handler that is running now has returned; nothing runs when context is
// destroyed first. Safe to call from any thread, so it is also how a worker
// hands a result back to the main thread. This is the one way to defer work
// to the next turn: no zero timers, no clock.after(0).
template <typename F>
void onNextTurn(QObject* context, F&& fn)
{
    QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::QueuedConnection);
}

// Resumes a coroutine on the main thread's next turn. Posted to the
// application object, which lives for the whole process, so it lands even if
// whatever the coroutine waited on is gone by then.
inline void resumeOnMainThread(std::coroutine_handle<> handle)
{
    onNextTurn(QCoreApplication::instance(), [handle] { handle.resume(); });
}

} // namespace larkspin
