#pragma once

#include "core/PlaybackSource.h"
#include "ui/panel/MiniPlayerModel.h"

#include <map>
#include <memory>

namespace larkspin {

class MusicAppLibrary;
class NowPlayingService;
class PlaybackExtrasController;
class PlaylistStore;
class SettingsStore;
class SystemNowPlaying;
class SystemNowPlayingModes;

// What the desktop's media controls read and turn of the source that plays:
// the shuffle of the playlist in play (the same seams the panel's shuffle
// button turns), the coordinator's repeat mode where the source keeps one,
// and the playback extras' volume.
namespace SystemNowPlayingModesWiring {

using PlaylistSeams = std::map<PlaybackSource, MiniPlayerModel::SourceSeam>;

// The Music app's playlist context as the panel reads and turns it.
MiniPlayerModel::SourceSeam musicAppSeam(MusicAppLibrary& library);

// The sources that play playlists with a shuffle of their own: the YouTube
// run, and the Music app's playlist context where that app is there.
PlaylistSeams playlistSeams(PlaylistStore& youtube, MusicAppLibrary* musicApp);

struct Services {
    SystemNowPlaying& target;
    SettingsStore& settings;
    NowPlayingService& nowPlaying;
    PlaybackExtrasController& extras;
    PlaylistSeams playlists;
};

std::unique_ptr<SystemNowPlayingModes> make(Services services);

} // namespace SystemNowPlayingModesWiring

} // namespace larkspin
