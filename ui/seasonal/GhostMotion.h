#pragma once

#include "ui/seasonal/SeasonalKeyframes.h"

#include <QObject>

namespace larkspin {

// The Halloween ghosts' keyframe tracks, read by GhostDrift.qml and
// GhostHaunt.qml ("GhostMotion" singleton) at the time their animation has
// reached: the favourite button's drift on a song change, and one ghost's
// flight through the cover.
class GhostMotion : public QObject {
    Q_OBJECT
    Q_PROPERTY(double driftSeconds READ driftSeconds CONSTANT)
    Q_PROPERTY(double flightSeconds READ flightSeconds CONSTANT)

public:
    using QObject::QObject;

    static const SeasonalKeyframeTrack& driftOpacity();
    static const SeasonalKeyframeTrack& driftLift();
    static const SeasonalKeyframeTrack& flightOpacity();
    static const SeasonalKeyframeTrack& flightRise();
    static const SeasonalKeyframeTrack& flightSway();
    static const SeasonalKeyframeTrack& flightScale();

    static double driftSeconds();
    static double flightSeconds();

    // Opacities are held within 0 … 1 where the spline overshoots.
    Q_INVOKABLE static double driftOpacityAt(double time);
    Q_INVOKABLE static double driftLiftAt(double time);
    Q_INVOKABLE static double flightOpacityAt(double time);
    Q_INVOKABLE static double flightRiseAt(double time);
    Q_INVOKABLE static double flightSwayAt(double time);
    Q_INVOKABLE static double flightScaleAt(double time);
};

} // namespace larkspin
