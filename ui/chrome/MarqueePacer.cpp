/*
 * Relays the timeline's frames and subscriber changes as its own signals; given no timeline, it
 * connects nothing and never ticks.
 */
#include "ui/chrome/MarqueePacer.h"

namespace larkspin {

MarqueePacer::MarqueePacer(SeasonalTimeline* timeline, QObject* parent)
    : QObject(parent), timeline_(timeline)
{
    if (!timeline_)
        return;
    connect(timeline_, &SeasonalTimeline::hasSubscribersChanged, this, &MarqueePacer::tickingChanged);
    connect(timeline_, &SeasonalTimeline::framed, this, &MarqueePacer::frame);
    connect(timeline_, &SeasonalTimeline::retiring, this, [this] {
        // Cleared before the signal, so slots that read ticking() get false.
        timeline_ = nullptr;
        emit tickingChanged();
    });
}

} // namespace larkspin
