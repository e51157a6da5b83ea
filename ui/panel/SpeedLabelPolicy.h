#pragma once

#include "core/PlaybackSource.h"

#include <QString>

// What the panel's speed button shows and where a click takes it.
namespace larkspin::SpeedLabelPolicy {

// The rate to two decimals (half away from zero): a whole number as "1x",
// "2x"; else two decimals without a trailing zero before the x ("0.5x",
// "1.05x", "1.25x").
QString speedLabel(double rate);
// "Playback speed, now 1.25x. Click to change."
QString speedHelp(double rate);
// The next of the offered speeds after `current`, round to the first; a
// speed that is none of them steps as normal speed does (to 1.25).
double nextRate(double current);
// The button shows while the setting is on and the source has a speed.
bool showsSpeed(bool showSpeedControl, PlaybackSource source);

} // namespace larkspin::SpeedLabelPolicy
