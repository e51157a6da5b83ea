/*
 * Answers the default poll interval by handing the driver's own pollRow() to PollIntervalPolicy.
 */
#include "nowplaying/SourceDriver.h"

namespace larkspin {

double SourceDriver::pollInterval(const PlayerState& shown, bool lyricsActive) const
{
    return PollIntervalPolicy::interval(pollRow(), shown, lyricsActive, false);
}

} // namespace larkspin
