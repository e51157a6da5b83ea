/*
 * Makes the parts of playback when they are first asked for and keeps them until the end. Building
 * the coordinator may pull in the others: it gets the play log through a callback and is then tied
 * to the Music app's library. The link back from the Music side looks at the coordinator only when
 * called, which lets either be requested first. The built... accessors and the shutdown path only
 * look at what exists and make nothing.
 */
#include "app/shell/PlaybackWiring.h"

#include "app/shell/ArtworkAdapters.h"
#include "app/shell/CoordinatorWiring.h"
#include "app/shell/MusicWiring.h"
#include "artwork/ArtworkEndpoints.h"
#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "app/shell/ScrobbleWiring.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"

namespace larkspin {

PlaybackWiring::PlaybackWiring(Services services)
    : s_(std::move(services))
{
}

PlaybackWiring::~PlaybackWiring() = default;

LocalFilesStore& PlaybackWiring::localFiles()
{
    if (!localFiles_) {
        LocalFilesStore::Dependencies deps;
        deps.catalogueLookup = ArtworkAdapters::catalogueLookup(s_.artwork);
        // Copied rather than moved, since s_ stays in use for as long as this object lives.
        deps.localTrackChanged = s_.localTrackChanged;
        localFiles_ = std::make_unique<LocalFilesStore>(s_.settings, s_.clock, std::move(deps));
    }
    return *localFiles_;
}

CoordinatorWiring& PlaybackWiring::coordinator()
{
    if (coordinator_) {
        return *coordinator_;
    }
    // coordinator_ stays null until the constructor returns. Nothing called on the way, such as
    // sources() or the scrobbling callback, may go through coordinator() or nowPlaying(), or a
    // second coordinator would be started.
    coordinator_ = std::make_unique<CoordinatorWiring>(CoordinatorWiring::Services{
        .settings = s_.settings,
        .clock = s_.clock,
        .notifications = s_.notifications,
        .artwork = s_.artwork,
        .sources = s_.sources(),
        .scrobbling = [this]() -> ScrobbleWiring& { return scrobbling(); },
        .systemNowPlaying = s_.systemNowPlaying,
        .startServices = s_.startServices,
        .log = s_.log,
        .keyLabels = s_.keyLabels,
    });
    // The Music app's playlist context checks every displayed state.
    if (MusicAppLibrary* musicApp = music().musicAppLibrary()) {
        NowPlayingService& nowPlaying = coordinator_->nowPlaying();
        // The library is the receiver, so the connection ends when either side is destroyed.
        // Without a library no connection is made.
        QObject::connect(&nowPlaying, &NowPlayingService::displayStateChanged, musicApp,
                         [musicApp, &nowPlaying, settings = &s_.settings](const PlayerState& state) {
                             // The state comes with the signal, but the chosen source and the
                             // repeat mode are read at the time it arrives.
                             musicApp->syncWithPlayback(state, settings->playbackSource(),
                                                        toString(nowPlaying.repeatMode()));
                         });
    }
    return *coordinator_;
}

MusicWiring& PlaybackWiring::music()
{
    if (!music_) {
        music_ = std::make_unique<MusicWiring>(MusicWiring::Services{
            .appleScriptRunner = s_.appleScriptRunner,
            .clock = s_.clock,
            .supportFolder = AppConfig::supportDir(),
            .network = &s_.network,
            .itunesSearch = ArtworkEndpoints{}.itunesSearch,
            .userDefaults = s_.userDefaults,
            .log = s_.log,
            .musicAppInstalled = s_.musicAppInstalled,
            .playlistOrders = s_.playlistOrders,
            .resolveArtwork = ArtworkAdapters::resolve(s_.artwork),
            .registerExpected =
                [this](const QString& persistentID, const QString& title, const QString& artist,
                       const std::optional<QString>& artworkURL, const QString& reason) {
                    // Checked on each call because the Music wiring can exist before the
                    // coordinator. With no coordinator or no Music driver the expected selection
                    // is dropped; calling coordinator() here would build it as a side effect.
                    if (MusicDriver* driver = coordinator_ ? coordinator_->driver<MusicDriver>() : nullptr) {
                        driver->registerExpectedMusicSelection(persistentID, title, artist, std::nullopt, artworkURL,
                                                               reason);
                    }
                },
        });
    }
    return *music_;
}

NowPlayingService& PlaybackWiring::nowPlaying()
{
    return coordinator().nowPlaying();
}

// For callers that must not set playback up just by asking, unlike nowPlaying(), which builds the
// coordinator.
NowPlayingService* PlaybackWiring::builtNowPlaying() const
{
    return coordinator_ ? &coordinator_->nowPlaying() : nullptr;
}

ScrobbleWiring& PlaybackWiring::scrobbling()
{
    if (!scrobbling_) {
        scrobbling_ = std::make_unique<ScrobbleWiring>(s_.network, s_.clock, s_.logContext, s_.log);
    }
    return *scrobbling_;
}

void PlaybackWiring::prepareForTermination(int scrobbleWriteTimeoutMs)
{
    // Every store saves its own state when it changes; the desktop-lyrics
    // crash guard arrives with the desktop lyrics.
    if (coordinator_) {
        // Goes before the flush because the coordinator feeds the play log, so whatever it still
        // hands over now is included in the write below.
        coordinator_->nowPlaying().prepareForTermination();
    }
    if (scrobbling_) {
        // Tests the pointer instead of calling scrobbling(), so a run that never made a play log
        // does not create one while quitting.
        scrobbling_->flush(scrobbleWriteTimeoutMs);
    }
}

} // namespace larkspin
