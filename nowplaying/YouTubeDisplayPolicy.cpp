/*
 * Lays the transition's marks over a copy of the state and then the command's, so the command has
 * the last word on pending: loading with answered ends up not pending but still metaLoading.
 */
#include "nowplaying/YouTubeDisplayPolicy.h"

namespace larkspin::YouTubeDisplayPolicy {

PlayerState display(const Inputs& in)
{
    PlayerState s = in.state;
    switch (in.transition) {
    case Transition::unchanged:
        break;
    case Transition::loading:
        s.pending = true;
        s.metaLoading = true;
        // Only a blank title gives way to the placeholder; a later settled clears the marks, not
        // this text.
        if (!in.adCover && s.track.trimmed().isEmpty()) {
            s.track = QStringLiteral("Loading...");
        }
        break;
    case Transition::softEnd:
        s.pending = false;
        s.metaLoading = true;
        break;
    case Transition::settled:
        s.pending = false;
        s.metaLoading = false;
        break;
    }
    switch (in.command) {
    case Command::unchanged:
        break;
    case Command::inFlight:
        s.pending = true;
        break;
    case Command::answered:
        s.pending = false;
        break;
    case Command::answeredLoaded:
        s.pending = false;
        s.metaLoading = false;
        break;
    }
    return s;
}

} // namespace larkspin::YouTubeDisplayPolicy
