/*
 * Carries shuffle, repeat and volume between the desktop's media controls and the playing source,
 * through the seams. A request from the desktop goes to the matching setter, then refresh() asks
 * the source again and publishes its answer, so the controls follow the source and not the
 * request.
 */
#include "nowplaying/SystemNowPlayingModes.h"

#include "nowplaying/SystemNowPlayingModesPolicy.h"
#include "platform/SystemNowPlaying.h"

namespace larkspin {

namespace {

// An unset seam answers the same as one that has no value now.
template <typename T>
std::optional<T> ask(const std::function<std::optional<T>()>& seam)
{
    return seam ? seam() : std::nullopt;
}

} // namespace

SystemNowPlayingModes::SystemNowPlayingModes(SystemNowPlaying& target, Seams seams, QObject* parent)
    : QObject(parent), target_(&target), seams_(std::move(seams))
{
    connect(&target, &SystemNowPlaying::shuffleRequested, this, &SystemNowPlayingModes::shuffleRequested);
    connect(&target, &SystemNowPlaying::loopRequested, this, [this](SystemNowPlaying::Loop loop) {
        repeatRequested(SystemNowPlayingModesPolicy::repeatModeOf(loop));
    });
    connect(&target, &SystemNowPlaying::volumeRequested, this, &SystemNowPlayingModes::volumeRequested);
    refresh();
}

void SystemNowPlayingModes::refresh()
{
    if (!target_) {
        return;
    }
    // Built anew each time, so no value from an earlier source is carried over.
    SystemNowPlaying::Modes modes;
    modes.shuffle = ask(seams_.shuffle);
    if (const std::optional<RepeatModeState> mode = ask(seams_.repeatMode)) {
        modes.loop = SystemNowPlayingModesPolicy::loopOf(*mode);
    }
    modes.volume = ask(seams_.volume);
    target_->setModes(modes);
}

void SystemNowPlayingModes::shuffleRequested(bool on)
{
    const std::optional<bool> shown = ask(seams_.shuffle);
    // A request for the value already in force is not passed on, nor is one for a mode the source
    // lacks.
    if (shown && *shown != on && seams_.setShuffle) {
        seams_.setShuffle(on);
    }
    refresh();
}

void SystemNowPlayingModes::repeatRequested(RepeatModeState mode)
{
    const std::optional<RepeatModeState> shown = ask(seams_.repeatMode);
    if (shown && *shown != mode && seams_.setRepeatMode) {
        seams_.setRepeatMode(mode);
    }
    refresh();
}

void SystemNowPlayingModes::volumeRequested(double level)
{
    // The level is not compared with the current one; it is enough that the source has a volume.
    if (ask(seams_.volume) && seams_.setVolume) {
        seams_.setVolume(level);
    }
    refresh();
}

} // namespace larkspin
