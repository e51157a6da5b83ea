#pragma once

#include "ui/panel/MotionArtworkController.h"

#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class Clock;
class ItunesSearchService;

// The artwork layout's album video: its controller and the iTunes matcher it
// keeps for itself (a YouTube song is matched to an album first). Made on the
// panel's first opening; it outlives the panel, which drives it. Main thread.
class MotionArtworkWiring {
public:
    // The matcher's network manager and clock outlive this wiring.
    MotionArtworkWiring(QNetworkAccessManager& network, Clock& clock, MotionArtworkController::Services services);
    ~MotionArtworkWiring();

    MotionArtworkController& controller() const { return *controller_; }

private:
    std::unique_ptr<ItunesSearchService> itunes_;
    std::unique_ptr<MotionArtworkController> controller_;
};

} // namespace larkspin
