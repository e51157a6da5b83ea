/*
 * Builds the playback coordinator and what surrounds it, all in the constructor. Each source makes
 * a driver from a shared context; the drivers move into the coordinator while plain pointers stay
 * behind for driver(). The coordinator and the scrobbler of other players share one play log
 * store. The order of steps matters, since later objects hold references to earlier ones.
 */
#include "app/shell/CoordinatorWiring.h"

#include "app/shell/ArtworkAdapters.h"
#include "app/shell/ScrobbleWiring.h"
#include "core/AppConfig.h"
#include "nowplaying/MediaRemoteFallback.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/SystemNowPlayingScrobbler.h"
#include "platform/linux/MprisNowPlaying.h"
#include "platform/linux/SysfsPowerStatus.h"
#include "scrobbling/ScrobbleStore.h"

namespace larkspin {

CoordinatorWiring::CoordinatorWiring(Services services)
{
    Services& s = services;
    // The battery wording of the YouTube status lines.
    powerStatus_ = std::make_unique<SysfsPowerStatus>();
    // The context refers to *powerStatus_, so that object must be made before any driver.
    const SourceModule::DriverContext context{
        .settings = s.settings,
        .notifications = s.notifications,
        .artwork = s.artwork,
        .powerStatus = *powerStatus_,
        .keyLabels = s.keyLabels,
    };
    std::vector<std::unique_ptr<SourceDriver>> drivers;
    for (const std::unique_ptr<SourceModule>& source : s.sources) {
        drivers.push_back(source->makeDriver(context));
        // Noted before the vector is moved into the coordinator. Moving a unique_ptr leaves the
        // driver at its address, so these pointers stay valid.
        drivers_.push_back(drivers.back().get());
    }
    ScrobbleStore& scrobbleSessions = s.scrobbling().store();
    SystemNowPlaying* systemNowPlaying = s.systemNowPlaying;
    // A player that was passed in wins, even with startServices off. With neither, the pointer
    // stays null and the coordinator is given none.
    if (!systemNowPlaying && s.startServices) {
        ownedSystemNowPlaying_ = std::make_unique<MprisNowPlaying>(
            s.clock, [log = s.log](const QString& message) { log(message, QStringLiteral("nowplaying")); });
        systemNowPlaying = ownedSystemNowPlaying_.get();
    }
    systemNowPlaying_ = systemNowPlaying;
    NowPlayingService::Collaborators c{
        .settings = s.settings,
        .clock = s.clock,
        .drivers = std::move(drivers),
        .supportDir = AppConfig::supportDir(),
        .scrobbleSessions = &scrobbleSessions,
        .systemNowPlaying = systemNowPlaying,
        .imageLoader = ArtworkAdapters::imageLoader(s.artwork),
        .log = {},
    };
    nowPlaying_ = std::make_unique<NowPlayingService>(std::move(c));
    // Availability is asked once, here, and the adapter is looked up once and captured, so each
    // snapshot call reuses it.
    systemScrobbler_ = std::make_unique<SystemNowPlayingScrobbler>(SystemNowPlayingScrobbler::Collaborators{
        .clock = s.clock,
        .sessions = s.scrobbling().store(),
        .preferences = s.scrobbling().preferences(),
        .adapterAvailable = MediaRemoteFallback::isAvailable(),
        .snapshot = [adapter = MediaRemoteFallback::installedAdapter(s.clock)](double timeout) {
            return MediaRemoteFallback::nowPlayingSnapshot(timeout, adapter);
        },
        .log = s.log,
    });
    // Comes last because it needs the finished coordinator. Members are destroyed in reverse
    // order, so the scrobbler also goes before the coordinator it was started on.
    systemScrobbler_->start(*nowPlaying_);
}

// Defined here, where the types that the header only declares are complete, as unique_ptr needs to
// delete them.
CoordinatorWiring::~CoordinatorWiring() = default;

} // namespace larkspin
