#pragma once

#include "app/shell/SourceModule.h"

#include <memory>

namespace larkspin {

class PlaybackExtrasController;
class UserDefaults;

// The playback extras (speed, volume and mute per source) over the backend
// each source's module owns. Made after the modules and gone before them.
// Main thread.
class PlaybackExtrasWiring {
public:
    struct Services {
        UserDefaults& defaults;
        const SourceModules& sources;
    };

    explicit PlaybackExtrasWiring(Services services);
    ~PlaybackExtrasWiring();

    PlaybackExtrasController& controller() const { return *controller_; }
    // The sources' services have started: each backend's own reports (the
    // tab's states) reach the controller from here on.
    void followSources();

private:
    const SourceModules& sources_;
    std::unique_ptr<PlaybackExtrasController> controller_;
};

} // namespace larkspin
