/*
 * Translates repeat modes to the desktop's loop values and back, reading one table in both
 * directions.
 */
#include "nowplaying/SystemNowPlayingModesPolicy.h"

namespace larkspin::SystemNowPlayingModesPolicy {

namespace {

using Loop = SystemNowPlaying::Loop;

struct Row {
    RepeatModeState mode;
    Loop loop;
};

// Each mode and each loop value appears once, so a round trip gives back the start: one becomes
// track, and track becomes one.
constexpr Row rows[] = {
    {RepeatModeState::off, Loop::none},
    {RepeatModeState::one, Loop::track},
    {RepeatModeState::all, Loop::playlist},
};

} // namespace

Loop loopOf(RepeatModeState mode)
{
    for (const Row& row : rows) {
        if (row.mode == mode) {
            return row.loop;
        }
    }
    return Loop::none;
}

RepeatModeState repeatModeOf(Loop loop)
{
    for (const Row& row : rows) {
        if (row.loop == loop) {
            return row.mode;
        }
    }
    return RepeatModeState::off;
}

} // namespace larkspin::SystemNowPlayingModesPolicy
