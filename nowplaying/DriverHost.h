#pragma once

#include "core/PlayerAction.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// The only calls a source driver makes back to the coordinator. Each driver
// has its own host, which knows the driver's source: a driver never names
// the coordinator and never reaches another source.
class DriverHost {
public:
    virtual ~DriverHost() = default;

    // An artwork path that clears the shown cover at once.
    static constexpr char artworkClearMarker[] = "__LARKSPIN_CLEAR_ART__";

    // Whether the driver's source is the selected one.
    virtual bool isSelected() const = 0;
    // What the display shows now (whatever the source).
    virtual const PlayerState& displayState() const = 0;

    // A reading of the source for the display: coalesced with the readings
    // just before and after it, and never shown once the user has left the
    // source. The driver hears through SourceDriver::readingSettled when its
    // reading waits no more; what it will show is the driver's own to know
    // (DriverDisplay), never asked back here.
    virtual void publish(const PlayerState& state) = 0;
    // Shows a state at once: a command's pending mark, a restored state. A
    // reading still waiting lands over it.
    virtual void show(const PlayerState& state) = 0;
    // Shows a new position at once (a seek), from which the ticker goes on.
    virtual void showPosition(double seconds) = 0;
    // The optimistic state of a play/pause command: the predicted state word
    // is shown at once, and the next reading replaces it even when it equals
    // the reading before the command.
    virtual void showOptimisticTransportState(PlayerAction action) = 0;
    // Shows a repeat mode at once; remembered by the selected source.
    virtual void showRepeatMode(RepeatModeState mode) = 0;
    // A transient status line, for a few seconds.
    virtual void showTransientStatus(const StatusDisplay& status) = 0;
    // Something the driver's status lines read has changed.
    virtual void statusInputsChanged() = 0;

    // State files in the support folder. `decode` runs on the state queue
    // with the bytes read and returns what to apply on the main thread (empty:
    // nothing usable); it is not applied when the driver has written the file
    // since launch.
    using StateFileDecoder = std::function<std::function<void()>(const QByteArray& bytes)>;
    virtual void loadStateFile(const QString& fileName, StateFileDecoder decode) = 0;
    // Reads a state file now, on the main thread; none when missing or bad.
    virtual std::optional<PlayerState> readStateFileNow(const QString& fileName) = 0;
    // Written on the state queue, only when `key` differs from the key of the
    // last write there. The key stands for what the content means to the
    // driver (the bytes themselves when empty), so that a content that only
    // moves on in time need not be written each time. A failed write forgets
    // its key: the next call writes again.
    virtual void writeStateFile(const QString& fileName, const QByteArray& bytes, const QByteArray& key = {}) = 0;

    // The injected clock, for every wait of the driver.
    virtual Clock& clock() = 0;
    // Runs `fn` after `delay` on the main thread, unless the coordinator is
    // gone by then.
    virtual void after(Clock::Duration delay, std::function<void()> fn) = 0;
    // Runs a coroutine until it ends or the coordinator goes.
    virtual void run(std::function<QCoro::Task<void>(std::stop_token)> start) = 0;

    virtual void log(const QString& message, const QString& category) = 0;
    // A poll line: at most one every two seconds, across every source.
    virtual void logPoll(const QString& message) = 0;
};

} // namespace larkspin
