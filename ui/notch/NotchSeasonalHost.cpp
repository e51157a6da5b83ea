/*
 * Feeds the seasonal moment its plan, trigger and midnight count, and answers layout questions
 * from the same inputs. Frames are worked out on each call from the current pill size, so a caller
 * has to ask again after inputsChanged.
 */
#include "ui/notch/NotchSeasonalHost.h"

namespace larkspin {

NotchSeasonalHost::NotchSeasonalHost(Clock& clock, const Inputs& inputs, QObject* parent)
    : QObject(parent)
    , in_(inputs)
    , moment_(clock)
{
    connect(&moment_, &NotchSeasonalMoment::momentChanged, this, &NotchSeasonalHost::momentChanged);
    moment_.setInputs(in_.plan, in_.trigger, midnightTick_);
}

void NotchSeasonalHost::setInputs(const Inputs& inputs)
{
    // Equal inputs stop here, so repeating them neither reaches the moment nor signals.
    if (inputs == in_) {
        return;
    }
    in_ = inputs;
    moment_.setInputs(in_.plan, in_.trigger, midnightTick_);
    emit inputsChanged();
}

void NotchSeasonalHost::bumpMidnightTick()
{
    // The count differs on each call, which lets the moment tell a new midnight from a repeat
    // while plan and trigger stay the same.
    ++midnightTick_;
    moment_.setInputs(in_.plan, in_.trigger, midnightTick_);
    emit inputsChanged();
}

double NotchSeasonalHost::momentOpacity() const
{
    // Without a frame the opacity is 0.
    const auto frame = moment_.frame(false);
    return frame ? frame->opacity : 0;
}

QRectF NotchSeasonalHost::eavesLightsFrame(double layerWidth) const
{
    return NotchSeasonalPolicy::eavesLightsFrame(layerWidth, in_.pillSize);
}

QRectF NotchSeasonalHost::leftBurstFrame(double layerWidth) const
{
    return NotchSeasonalPolicy::leftBurstFrame(layerWidth, in_.pillSize, in_.topInset);
}

QRectF NotchSeasonalHost::rightBurstFrame(double layerWidth) const
{
    return NotchSeasonalPolicy::rightBurstFrame(layerWidth, in_.pillSize, in_.topInset);
}

QRectF NotchSeasonalHost::confettiFrame(double layerWidth, double layerHeight) const
{
    return NotchSeasonalPolicy::confettiFrame(QSizeF(layerWidth, layerHeight), in_.pillSize);
}

} // namespace larkspin
