#pragma once

#include "core/PlayerState.h"

// The marks the YouTube display puts over a state: the track transition's
// pending and loading look with its placeholder title, and a command's
// pending mark. Every part that changes the display hands its state and what
// it knows of the transition and the command to `display`, and the driver's
// one writer shows the result. Pure functions over plain values.
namespace larkspin::YouTubeDisplayPolicy {

// Where the track transition stands for the state in hand.
enum class Transition {
    unchanged, // nothing to say: the state keeps the marks it has
    loading,   // heading for another video: pending, loading, a placeholder title
    softEnd,   // ended without the tab's word: still loading, no longer pending
    settled,   // confirmed, or none under way: neither mark
};

// What the command slot says of the state in hand.
enum class Command {
    unchanged,
    inFlight,       // a command was sent: the pending mark
    answered,       // the pending mark goes
    answeredLoaded, // the pending and the loading marks go
};

struct Inputs {
    // The state built from the tab's last accepted report, or the one that
    // shows.
    PlayerState state;
    Transition transition = Transition::unchanged;
    Command command = Command::unchanged;
    // The ad's cover names the song held under it, blank or not: no
    // placeholder title.
    bool adCover = false;
};

PlayerState display(const Inputs& in);

} // namespace larkspin::YouTubeDisplayPolicy
