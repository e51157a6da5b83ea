#pragma once

#include <QtGlobal>

// The rules of the in-app player that the local-files and Subsonic stores
// share: queue edits, seek targets, and the speed and volume every origin
// passes through.
namespace larkspin::LocalPlaybackPolicy {

// The current index after moving the entry at `from` to `to` (a position in
// the list once the entry is taken out).
qsizetype indexAfterMove(qsizetype current, qsizetype from, qsizetype to);
// Where a seek lands: not below 0 (NaN counts as 0), not past `limit` when a
// length is known (limit > 0), and 0 for anything not finite.
double seekTarget(double requested, double limit);
// Speed: 0.25 to 4; a speed that is not finite or not above 0 is 1. Every
// speed of the app passes this rule, whichever source it is for.
double clampRate(double rate);
// Volume: 0 to 1; a volume that is not a number is 0.
double clampVolume(double volume);

} // namespace larkspin::LocalPlaybackPolicy
