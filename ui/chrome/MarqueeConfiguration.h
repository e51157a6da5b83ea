#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace larkspin {

// Everything a marquee line shows and how it moves. Every user fills in all
// fields. Two configurations are equal when each field is; a NaN in any
// number makes a configuration unequal to everything, itself included, so it
// always counts as a change.
struct MarqueeConfiguration {
    QString text;
    QFont font;
    QColor color;
    double speed = 30;              // points per second; below 1 counts as 1
    double spacing = 26;            // gap between the two copies while looping
    bool gapFollowsWidth = true;    // gap at least 90 % of the width
    double startDelay = 0.55;       // seconds before the first scroll of a restart
    bool animated = true;           // the caller allows motion
    double edgeFade = 0;            // width of each edge fade while scrolling
    double staticTrailingFadeFraction = 0; // trailing fade of still, overflowing text
    bool bounces = false;           // bounce to the end and back instead of looping
    double endHold = 1.2;           // seconds held at the far end when bouncing

    friend bool operator==(const MarqueeConfiguration& a, const MarqueeConfiguration& b)
    {
        // Plain == on doubles: NaN compares unequal, which is the rule.
        return a.text == b.text && a.font == b.font && a.color == b.color && a.speed == b.speed
            && a.spacing == b.spacing && a.gapFollowsWidth == b.gapFollowsWidth
            && a.startDelay == b.startDelay && a.animated == b.animated && a.edgeFade == b.edgeFade
            && a.staticTrailingFadeFraction == b.staticTrailingFadeFraction && a.bounces == b.bounces
            && a.endHold == b.endHold;
    }
    friend bool operator!=(const MarqueeConfiguration& a, const MarqueeConfiguration& b) { return !(a == b); }
};

} // namespace larkspin
