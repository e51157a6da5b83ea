#include "ui/panel/PanelHotKeys.h"

#include "core/SourceProfile.h"
#include "nowplaying/NowPlayingService.h"
#include "shortcuts/HotKeyAction.h"
#include "ui/panel/MiniPlayerModel.h"

namespace larkspin::PanelHotKeys {

void handle(const QString& action, MiniPlayerModel& model, NowPlayingService& nowPlaying)
{
    const std::optional<HotKeyAction> parsed = hotKeyActionFromString(action);
    if (!parsed) {
        return;
    }
    const bool repeatable = profileOf(nowPlaying.playbackSource()).ownRepeatMode;
    switch (*parsed) {
    case HotKeyAction::playPause:
        model.performPlayPause();
        break;
    case HotKeyAction::next:
        model.next();
        break;
    case HotKeyAction::previous:
        model.previous();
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
        model.togglePlaylistShuffle();
        break;
    default:
        break;
    }
}

} // namespace larkspin::PanelHotKeys
