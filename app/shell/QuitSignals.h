#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace larkspin {

// Turns SIGTERM, SIGINT and SIGHUP into a call of the application's own quit
// path on the main thread, so that a desktop logging out or a terminal's
// Ctrl+C ends the app as its Quit command does: pending settings and state
// are written first. The handler only writes the signal's number to a
// socket; the main thread reads it on its next turn. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the signals could not be taken over; they then keep their
    // default action.
    bool isInstalled() const { return notifier_ != nullptr; }
    // What a signal runs; until set, a signal is kept and runs it once set.
    void setQuit(std::function<void()> quit);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> quit_;
    bool pending_ = false;
};

} // namespace larkspin
