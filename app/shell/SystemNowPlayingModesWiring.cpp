/*
 * Connects the desktop's media controls to whichever source is selected in the settings. make()
 * bundles closures that look the source up when they are called, where the source matters, so one
 * SystemNowPlayingModes object serves a change of source without being rebuilt. Shuffle goes
 * through a map of per-source seams, repeat mode through the now-playing service and volume
 * through the playback extras. An empty optional from a reader means there is nothing to show for
 * that mode at the moment. Change signals from these parts end in refresh() on the modes object.
 */
#include "app/shell/SystemNowPlayingModesWiring.h"

#include "app/shell/MusicAppLibrary.h"
#include "sources/profile/SourceProfile.h"
#include "library/PlaylistStore.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/SystemNowPlayingModes.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "settings/SettingsStore.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/TransportPolicy.h"

namespace larkspin::SystemNowPlayingModesWiring {

namespace {

// The shuffle on show for the selected source, by the panel's own rule: none
// outside a playlist of a source with its own shuffle.
std::optional<bool> shuffleOf(const PlaylistSeams& seams, PlaybackSource source)
{
    const auto seam = seams.find(source);
    // A source with no entry in the map, or with a seam that cannot fill the inputs, has no
    // shuffle to show.
    if (seam == seams.end() || !seam->second.storeInputs) {
        return std::nullopt;
    }
    // Fields that the seam leaves alone keep the defaults of PanelInputs.
    PanelInputs in;
    in.selectedSource = source;
    seam->second.storeInputs(in);
    const TransportPolicy::TransportState state = TransportPolicy::transportState(in);
    if (!state.playlistShuffle) {
        return std::nullopt;
    }
    return TransportPolicy::shuffleOn(in, state);
}

} // namespace

// The closures hold the library by reference, so it must outlive the seam and every copy of it.
MiniPlayerModel::SourceSeam musicAppSeam(MusicAppLibrary& library)
{
    return {
        .storeInputs = [&library](PanelInputs& in) {
            in.activePlaylistId = library.activePlaylistId();
            in.activePlaylist = library.activePlaylist();
            in.activeTrackId = library.activeTrackId();
            in.shuffleEnabled = library.isShuffleEnabled();
        },
        .follow = [&library](QObject* context, std::function<void()> changed) {
            // Qt drops the connection when context is destroyed, so changed is not called on
            // behalf of a receiver that is gone.
            QObject::connect(&library, &MusicAppLibrary::changed, context, std::move(changed));
        },
        .exitPlaylist = [&library](const QString& reason) { library.deactivatePlayback(reason); },
        .toggleShuffle = [&library] { library.toggleShuffle(); },
    };
}

PlaylistSeams playlistSeams(PlaylistStore& youtube, MusicAppLibrary* musicApp)
{
    PlaylistSeams seams;
    seams[PlaybackSource::youtube] = PanelStoreSeams::youtube(youtube);
    // A null musicApp leaves the music key out of the map, and shuffleOf() then gives nullopt for
    // that source.
    if (musicApp) {
        seams[PlaybackSource::music] = musicAppSeam(*musicApp);
    }
    return seams;
}

std::unique_ptr<SystemNowPlayingModes> make(Services s)
{
    // Plain pointers to services that s only refers to: they must outlive the returned object,
    // whose closures go on using them.
    SettingsStore* settings = &s.settings;
    NowPlayingService* nowPlaying = &s.nowPlaying;
    PlaybackExtrasController* extras = &s.extras;
    // Both shuffle closures need the same map after this function has returned, so they share its
    // ownership.
    auto playlists = std::make_shared<PlaylistSeams>(std::move(s.playlists));
    SystemNowPlayingModes::Seams seams{
        .shuffle = [settings, playlists] { return shuffleOf(*playlists, settings->playbackSource()); },
        .setShuffle = [settings, playlists](bool) {
            const auto seam = playlists->find(settings->playbackSource());
            if (seam != playlists->end() && seam->second.toggleShuffle) {
                seam->second.toggleShuffle();
            }
        },
        .repeatMode = [settings, nowPlaying]() -> std::optional<RepeatModeState> {
            if (!profileOf(settings->playbackSource()).ownRepeatMode) {
                return std::nullopt;
            }
            return nowPlaying->repeatMode();
        },
        .setRepeatMode = [nowPlaying](RepeatModeState mode) { nowPlaying->requestRepeatMode(mode); },
        .volume = [settings, extras]() -> std::optional<double> {
            const PlaybackSource source = settings->playbackSource();
            // The published volume is the current source's only once the
            // extras have read that source.
            if (extras->currentSource() != source || !extras->slideStartLevel(source, true)) {
                return std::nullopt;
            }
            // The start level was only tested for a result; the level handed out is this one.
            return extras->volume();
        },
        .setVolume = [settings, extras](double level) { extras->slideVolume(level, settings->playbackSource()); },
    };
    // The extras read the selected source first, so that the first
    // publication already carries its volume.
    extras->requestRefresh(settings->playbackSource());
    auto modes = std::make_unique<SystemNowPlayingModes>(s.target, std::move(seams));
    // Moving the unique_ptr to the caller does not move the object, so this pointer stays valid.
    // As the context of the connections below, it also ends them when it is destroyed.
    SystemNowPlayingModes* self = modes.get();
    const auto refresh = [self] { self->refresh(); };
    // Seams of sources that are not selected are followed too; their changes cost a refresh, but
    // the closures still read the selected source.
    for (const auto& [source, seam] : *playlists) {
        if (seam.follow) {
            seam.follow(self, refresh);
        }
    }
    QObject::connect(nowPlaying, &NowPlayingService::repeatModeChanged, self, refresh);
    QObject::connect(extras, &PlaybackExtrasController::volumeChanged, self, refresh);
    // The extras are asked for the new source before the refresh. While they still report the
    // former one, the volume closure gives nullopt, and a later volumeChanged brings another
    // refresh.
    QObject::connect(settings, &SettingsStore::playbackSourceChanged, self, [self, extras](PlaybackSource source) {
        extras->requestRefresh(source);
        self->refresh();
    });
    return modes;
}

} // namespace larkspin::SystemNowPlayingModesWiring
