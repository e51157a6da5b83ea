#include "nowplaying/DriverDisplay.h"

#include "nowplaying/DriverHost.h"

namespace larkspin {

bool DriverDisplay::waiting() const
{
    // Only the selected source's readings wait in the coalescing.
    return waiting_.has_value() && host_.isSelected();
}

const PlayerState& DriverDisplay::upcoming() const
{
    return waiting() ? *waiting_ : host_.displayState();
}

void DriverDisplay::publish(const PlayerState& state)
{
    // Remembered before the host hears of it: a reading the host finds equal
    // to the display is settled inside the call.
    if (host_.isSelected()) {
        waiting_ = state;
    }
    host_.publish(state);
}

void DriverDisplay::show(const PlayerState& state)
{
    host_.show(state);
}

void DriverDisplay::showInPlaceOfReading(const PlayerState& state)
{
    if (waiting()) {
        waiting_ = state;
        host_.publish(state);
    } else {
        host_.show(state);
    }
}

void DriverDisplay::showAndCarry(const PlayerState& state)
{
    const bool carried = waiting();
    host_.show(state);
    if (carried) {
        waiting_ = state;
        host_.publish(state);
    }
}

void DriverDisplay::showPosition(double seconds)
{
    host_.showPosition(seconds);
}

void DriverDisplay::showOptimisticTransportState(PlayerAction action)
{
    host_.showOptimisticTransportState(action);
}

} // namespace larkspin
