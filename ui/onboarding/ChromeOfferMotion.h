#pragma once

#include <QString>

// How the YouTube setup blocks of the play page replace each other: the
// browser choice and the Safari-only checklist (choiceArrives, safariLeaves)
// and the two browsers' steps under the picker (steps). The view plays a
// transition; the curves are ui/chrome's Motion presets by name.
namespace larkspin::ChromeOfferMotion {

enum class Curve { reveal, settle, reducedFade };

// One half of a transition: the arriving view starts from these values, the
// leaving view ends at them; both animate with the curve.
struct Phase {
    double opacity = 0;
    double scale = 1;  // about the top edge's middle
    double offsetY = 0; // points below its place
    Curve curve = Curve::settle;
    bool operator==(const Phase&) const = default;
};

struct Transition {
    Phase insertion;
    Phase removal;
    bool operator==(const Transition&) const = default;
};

// The ease-in-out that replaces every transition under reduce motion.
inline constexpr int reducedFadeMs = 140;

Transition safariLeaves(bool reduceMotion);
Transition choiceArrives(bool reduceMotion);
Transition steps(bool reduceMotion);
// By name, for the view: "safariLeaves", "choiceArrives" or "steps"; any
// other name is a plain fade.
Transition named(const QString& name, bool reduceMotion);
QString curveName(Curve curve);

} // namespace larkspin::ChromeOfferMotion
