#pragma once

#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class AboutWindowController;
class AppMover;
class Clock;
class FunnelReporter;
class NowPlayingService;
class Opener;
class SettingsStore;
class SystemMajorVersion;
class UserDefaults;

// The usage milestones, the About window and the install location: the
// reporter and the mover are made here and started at launch, the About
// window on its first opening. Main thread.
class MilestoneAboutWiring {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        // The run's network manager, which the milestones go out on.
        QNetworkAccessManager& network;
        std::function<Opener&()> opener;
        std::function<UserDefaults&()> defaults;
        std::function<bool()> reduceMotion;
        Log log;
    };

    explicit MilestoneAboutWiring(Services services);
    ~MilestoneAboutWiring();

    // Start-up: the reporter watches the settings and every displayed
    // state, and the install location is looked at once.
    void startAtLaunch(SettingsStore& settings, NowPlayingService& nowPlaying);

    // The status item's "About Larkspin".
    void showAbout();

    // Whether a usage milestone could ever be sent from this build and run:
    // the usage-counts switch acts only when this holds.
    bool usageCountsCanAct() const;

private:
    Services services_;
    std::unique_ptr<SystemMajorVersion> system_;
    std::unique_ptr<FunnelReporter> funnel_;
    std::unique_ptr<AppMover> mover_;
    // The About window's own engine, made with it.
    struct About;
    std::unique_ptr<About> about_;
};

} // namespace larkspin
