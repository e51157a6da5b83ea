#pragma once

#include "app/shell/SourceModule.h"
#include "nowplaying/SourceDriver.h"
#include "shortcuts/HotKeyChord.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace larkspin {

class AppNotifications;
class ArtworkService;
class Clock;
class NowPlayingService;
class PowerStatus;
class ScrobbleWiring;
class SettingsStore;
class SourceDriver;
class SystemNowPlaying;
class SystemNowPlayingScrobbler;

// The coordinator with every source's driver, the desktop's now-playing
// player it publishes to and the scrobbler of other players' plays. Main
// thread.
class CoordinatorWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        SettingsStore& settings;
        Clock& clock;
        AppNotifications& notifications;
        ArtworkService& artwork;
        // Each makes its driver here; none is read after.
        const SourceModules& sources;
        // Made when the coordinator asks for the play log.
        std::function<ScrobbleWiring&()> scrobbling;
        // The desktop's now-playing information; the session-bus player when
        // null and `startServices`, else none.
        SystemNowPlaying* systemNowPlaying = nullptr;
        bool startServices = true;
        LogFunction log;
        // Names the keys of the layout in force where a status line names a shortcut.
        KeyLabelTranslator keyLabels;
    };

    // The battery's state, then the sources' drivers, in the sources' order,
    // the play log, the desktop's player, the coordinator and the scrobbler,
    // which starts.
    explicit CoordinatorWiring(Services services);
    ~CoordinatorWiring();

    NowPlayingService& nowPlaying() const { return *nowPlaying_; }
    // The coordinator's driver of that type, which the panel and the lyrics
    // read; none when no source made one.
    template <typename Driver>
    Driver* driver() const
    {
        for (SourceDriver* each : drivers_) {
            if (auto* found = dynamic_cast<Driver*>(each)) {
                return found;
            }
        }
        return nullptr;
    }
    // The desktop's now-playing player the coordinator publishes to; none without one.
    SystemNowPlaying* systemNowPlaying() const { return systemNowPlaying_; }

private:
    std::unique_ptr<PowerStatus> powerStatus_;
    // Owned by the coordinator, which goes first.
    std::vector<SourceDriver*> drivers_;
    // The coordinator publishes to it until its own end.
    std::unique_ptr<SystemNowPlaying> ownedSystemNowPlaying_;
    SystemNowPlaying* systemNowPlaying_ = nullptr;
    std::unique_ptr<NowPlayingService> nowPlaying_;
    // Other players' plays, while the coordinator has none of its own.
    std::unique_ptr<SystemNowPlayingScrobbler> systemScrobbler_;
};

} // namespace larkspin
