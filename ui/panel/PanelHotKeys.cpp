/*
 * Turns a shortcut's text into a player command. Play, skip and shuffle go through the model's
 * transport, while the repeat modes go straight to the now-playing service.
 */
#include "ui/panel/PanelHotKeys.h"

#include "sources/profile/SourceProfile.h"
#include "nowplaying/NowPlayingService.h"
#include "shortcuts/HotKeyAction.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelTransport.h"

namespace larkspin::PanelHotKeys {

void handle(const QString& action, MiniPlayerModel& model, NowPlayingService& nowPlaying)
{
    const std::optional<HotKeyAction> parsed = hotKeyActionFromString(action);
    if (!parsed) {
        return;
    }
    // Asked of the source the service is playing from; for a source without its own repeat mode
    // both repeat shortcuts do nothing.
    const bool repeatable = profileOf(nowPlaying.playbackSource()).ownRepeatMode;
    switch (*parsed) {
    case HotKeyAction::playPause:
        model.transport().performPlayPause();
        break;
    case HotKeyAction::next:
        model.transport().next();
        break;
    case HotKeyAction::previous:
        model.transport().previous();
        break;
    case HotKeyAction::repeatSong:
        if (repeatable) {
            nowPlaying.setRepeatModeToggling(RepeatModeState::one);
        }
        break;
    case HotKeyAction::repeatPlaylist:
        if (repeatable) {
            nowPlaying.setRepeatModeToggling(RepeatModeState::all);
        }
        break;
    case HotKeyAction::shuffle:
        model.transport().togglePlaylistShuffle();
        break;
    // Other valid actions also arrive here and must pass without effect.
    default:
        break;
    }
}

} // namespace larkspin::PanelHotKeys
