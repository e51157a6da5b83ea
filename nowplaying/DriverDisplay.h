#pragma once

#include "core/PlayerAction.h"
#include "core/PlayerState.h"

#include <optional>

namespace larkspin {

class DriverHost;

// A driver's one writer of the display. It remembers the reading of its own
// that still waits in the host's coalescing, so that the driver knows what
// the display will be once that reading lands without asking the host: the
// host's verbs stay one-way, and the host tells the driver (through
// SourceDriver::readingSettled) when nothing of the driver waits any more.
class DriverDisplay {
public:
    explicit DriverDisplay(DriverHost& host) : host_(host) {}

    // What the display shows once this driver's reading still waiting lands;
    // the display itself when none waits (or the source is not selected).
    const PlayerState& upcoming() const;

    // A reading for the coalescing (DriverHost::publish).
    void publish(const PlayerState& state);
    // Shown at once; a reading still waiting lands over it.
    void show(const PlayerState& state);
    // Shown at once; a reading of this driver still waiting would overwrite it
    // when it lands, so the state takes that reading's place instead.
    void showInPlaceOfReading(const PlayerState& state);
    // Shown at once and put in place of a reading still waiting, so that the
    // coalesced publication carries it too.
    void showAndCarry(const PlayerState& state);

    // A seek's new position, shown at once (DriverHost::showPosition).
    void showPosition(double seconds);
    // A play/pause command's predicted state word, shown at once
    // (DriverHost::showOptimisticTransportState).
    void showOptimisticTransportState(PlayerAction action);

    // The host's word: the reading published last was shown, found equal to
    // the display, or dropped with a switch of source.
    void settled() { waiting_.reset(); }

private:
    bool waiting() const;

    DriverHost& host_;
    std::optional<PlayerState> waiting_;
};

} // namespace larkspin
