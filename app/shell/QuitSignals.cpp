/*
 * Carries a process signal from its handler to the main thread through a socket pair. The handler
 * writes a byte, the notifier wakes readSignal(), and that runs the quit callback or remembers the
 * request until setQuit() supplies one. The socket pair is shared by the whole process, so one
 * instance at a time can own the signals.
 */
#include "app/shell/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspin {

namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read on the main thread.
int signalSockets[2] = {-1, -1};

extern "C" void onQuitSignal(int number)
{
    const char byte = static_cast<char>(number);
    // Nothing else is safe here; a full socket means a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // A descriptor already open means another instance owns the signals. Non-blocking sockets keep
    // the handler from stalling and let the read loop end once the socket is empty.
    if (signalSockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        return;
    }
    // The reader is connected before the handlers are installed, so the first signal already has
    // someone to notice it.
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    // An instance that never took the signals over must leave them and the shared sockets alone.
    if (!notifier_) {
        return;
    }
    // Default actions return before the sockets close, so a late signal does not make the handler
    // write to a closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : quitSignals) {
        ::sigaction(number, &action, nullptr);
    }
    delete notifier_;
    notifier_ = nullptr;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void QuitSignals::setQuit(std::function<void()> quit)
{
    quit_ = std::move(quit);
    if (pending_ && quit_) {
        // Cleared before the call, so a setQuit() made from within the callback does not run a
        // second quit.
        pending_ = false;
        quit_();
    }
}

void QuitSignals::readSignal()
{
    char buffer[16];
    // Drains everything waiting, so several signals become one quit: 20 bytes are read as 16, then
    // 4, then the empty socket ends the loop.
    while (::read(signalSockets[1], buffer, sizeof buffer) > 0) {
    }
    if (quit_) {
        quit_();
    } else {
        pending_ = true;
    }
}

} // namespace larkspin
