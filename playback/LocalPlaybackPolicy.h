#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The rules of the in-app player that the local-files and Subsonic stores
// share: queue edits, the previous step, the state word, seek targets, and
// the speed and volume every origin passes through.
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

// What previous does with a queue: start the current entry again (on the
// first entry, or once the song has played longer than the source's
// `restartAfter`), or go back one entry.
enum class PreviousStep { restart, stepBack };
PreviousStep previousStep(qsizetype index, double position, std::optional<double> restartAfter);

// The reading's state word: "playing" while the player plays or a chosen
// song starts, "paused" while it holds an item, else "idle".
QString stateWord(bool playing, bool startingShownSong, bool hasItem);

} // namespace larkspin::LocalPlaybackPolicy
