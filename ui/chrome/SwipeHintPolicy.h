#pragma once

#include <QString>

namespace larkspin::SwipeHintPolicy {

// The sizes of the hint's two forms: the panel's and the compact one.
struct Form {
    double glyphSize;
    double shadowRadius;
    double padding;
    double flickTravel;
};

Form form(bool compact);

// How far the hint has come: 1 during a commit flick, else |charge| up to 1
// (0 for a charge that is not a number).
double intensity(double charge, bool flicking);

// +1 towards the next track, -1 towards the previous: the flick's own
// direction while it runs, else the charge's sign, 0 counting as forward.
int direction(double charge, bool flicking, int flickDirection);

// "forward.fill" for +1, "backward.fill" otherwise.
QString glyph(int direction);

double opacity(double intensity, double flickOpacity);

// Grows from 0.55 to 1 with the intensity; held at 1 under reduce motion.
double scale(double intensity, bool reduceMotion);

// Where the flick sends the glyph: the form's travel in the commit's direction.
double flickOffset(bool compact, int commitDirection);

} // namespace larkspin::SwipeHintPolicy
