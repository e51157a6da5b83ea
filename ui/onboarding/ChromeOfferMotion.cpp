/*
 * Gives the start and end values of each view swap as plain data. A phase names only what differs
 * from its defaults, so opacity 0 holds throughout and every swap fades. Under reduce motion each
 * gives way to one fade without scale or offset.
 */
#include "ui/onboarding/ChromeOfferMotion.h"

namespace larkspin::ChromeOfferMotion {

namespace {

Transition reducedFade()
{
    return {Phase{.curve = Curve::reducedFade}, Phase{.curve = Curve::reducedFade}};
}

} // namespace

Transition safariLeaves(bool reduceMotion)
{
    if (reduceMotion) {
        return reducedFade();
    }
    return {Phase{.curve = Curve::reveal}, Phase{.curve = Curve::settle}};
}

Transition choiceArrives(bool reduceMotion)
{
    if (reduceMotion) {
        return reducedFade();
    }
    // The arriving view grows from 97 % to full size as it fades in; the leaving one only fades.
    return {Phase{.scale = 0.97, .curve = Curve::settle}, Phase{.curve = Curve::settle}};
}

Transition steps(bool reduceMotion)
{
    if (reduceMotion) {
        return reducedFade();
    }
    // The arriving steps rise 6 points into place.
    return {Phase{.offsetY = 6, .curve = Curve::reveal}, Phase{.curve = Curve::settle}};
}

Transition named(const QString& name, bool reduceMotion)
{
    if (name == QLatin1String("safariLeaves")) {
        return safariLeaves(reduceMotion);
    }
    if (name == QLatin1String("choiceArrives")) {
        return choiceArrives(reduceMotion);
    }
    if (name == QLatin1String("steps")) {
        return steps(reduceMotion);
    }
    return reducedFade();
}

QString curveName(Curve curve)
{
    switch (curve) {
    case Curve::reveal: return QStringLiteral("reveal");
    case Curve::settle: return QStringLiteral("settle");
    case Curve::reducedFade: return QStringLiteral("reducedFade");
    }
    return {};
}

} // namespace larkspin::ChromeOfferMotion
