#include "ui/chrome/TrackpadScrollFilter.h"

#include "ui/chrome/TrackpadGestureService.h"

#include <QPointingDevice>
#include <QWheelEvent>

namespace larkspin {

namespace {

using Phase = GestureScrollEvent::Phase;

Phase phaseOf(Qt::ScrollPhase phase)
{
    switch (phase) {
    case Qt::ScrollBegin:
        return Phase::began;
    case Qt::ScrollUpdate:
        return Phase::changed;
    case Qt::ScrollEnd:
        return Phase::ended;
    case Qt::NoScrollPhase:
    case Qt::ScrollMomentum:
        break;
    }
    return Phase::none;
}

} // namespace

TrackpadScrollFilter::TrackpadScrollFilter(Clock& clock, Sink sink, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , sink_(std::move(sink))
{
}

TrackpadScrollFilter::~TrackpadScrollFilter() = default;

bool TrackpadScrollFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    // Items and widgets get the event from their window after it: reading it
    // only at the window counts it once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointingDevice* device = wheel->pointingDevice();
    const bool mouse = !device || device->type() == QInputDevice::DeviceType::Mouse;
    const Qt::ScrollPhase phase = wheel->phase();

    GestureScrollEvent out;
    out.window = window;
    // The begin and end of a phased stream carry no delta, yet are a
    // touchpad's; a mouse wheel has neither phases nor pixel deltas.
    out.precise = !mouse && (!wheel->pixelDelta().isNull() || phase != Qt::NoScrollPhase);
    out.momentum = phase == Qt::ScrollMomentum;
    out.phase = phaseOf(phase);
    // Qt's pixel delta has the sign of the content's scrolling, as the
    // gestures read it: with natural scrolling, the touchpad's usual setting,
    // fingers moving right give +x (next track) and fingers moving down +y
    // (quieter); traditional scrolling reverses both, as it reverses the
    // content.
    out.dx = wheel->pixelDelta().x();
    out.dy = wheel->pixelDelta().y();

    if (out.precise && phase == Qt::NoScrollPhase && device->type() == QInputDevice::DeviceType::TouchPad)
        synthesise(out);
    else
        deliver(out);
    return false;
}

void TrackpadScrollFilter::deliver(const GestureScrollEvent& event)
{
    // Some window systems put the first or last movement on the begin or the
    // end itself; the gesture sums only movements.
    const bool moved = event.dx != 0 || event.dy != 0;
    if (!moved || (event.phase != Phase::began && event.phase != Phase::ended)) {
        sink_(event);
        return;
    }
    GestureScrollEvent bare = event;
    bare.dx = 0;
    bare.dy = 0;
    GestureScrollEvent movement = event;
    movement.phase = Phase::changed;
    if (event.phase == Phase::began) {
        sink_(bare);
        sink_(movement);
    } else {
        sink_(movement);
        sink_(bare);
    }
}

void TrackpadScrollFilter::synthesise(GestureScrollEvent event)
{
    if (!streaming_ || streamWindow_ != event.window) {
        streaming_ = true;
        streamWindow_ = event.window;
        GestureScrollEvent begin = event;
        begin.phase = Phase::began;
        begin.dx = 0;
        begin.dy = 0;
        sink_(begin);
    }
    event.phase = Phase::changed;
    sink_(event);
    quiet_ = clock_.after(quietGap, [this] {
        streaming_ = false;
        GestureScrollEvent end;
        end.window = streamWindow_.data();
        end.precise = true;
        end.phase = Phase::ended;
        sink_(end);
    });
}

} // namespace larkspin
