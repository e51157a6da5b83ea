#pragma once

#include <QObject>

namespace larkspin {

// Where the seek bar's Christmas rider stands ("SeasonalSeek" singleton for
// the seek bar's seasonal layer): its chest (72 % of its width) over the
// play head, held 3 points before the track at the start, hooves half a
// point into the track; its trail only once it has moved more than its own
// height along.
class SeasonalSeekRules : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE static double riderX(double width, double progress, double riderHeight);
    // The rider's frame top relative to the track's centre line.
    Q_INVOKABLE static double riderTop(double thickness, double riderHeight);
    Q_INVOKABLE static bool showsTrail(double riderX, double riderHeight);
};

} // namespace larkspin
