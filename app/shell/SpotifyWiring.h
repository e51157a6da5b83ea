#pragma once

#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class Clock;
class Opener;
class SpotifyAppControl;
class SpotifyAppPlatform;
class SpotifyAuthService;
class SpotifyFlagStore;
class SpotifyLibraryStore;
class SpotifyQueueStore;

// The Spotify family: the sign-in and the library over the Web API (made on
// first use: the library's launch check asks the Web API), the client's player
// the driver controls, its flags and the queue the driver plays. Main thread.
class SpotifyWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // `opener` opens the sign-in page, made by whoever asks first.
    SpotifyWiring(QNetworkAccessManager& network, Clock& clock, std::function<Opener&()> opener, LogFunction log);
    ~SpotifyWiring();

    SpotifyAuthService& auth();
    // After the sign-in, which it asks for tokens.
    SpotifyLibraryStore& library();
    // The client's player: `given` when there is one, else the Spotify
    // client's on the session bus, monitored from here on; with the flags the
    // driver reads. Once, with the coordinator.
    void makeApp(SpotifyAppControl* given);
    // None before makeApp.
    SpotifyAppControl* app() const { return app_; }
    SpotifyFlagStore& flags() const { return *flags_; }
    // The queue the driver plays; made on first use.
    SpotifyQueueStore& queue();
    SpotifyQueueStore* builtQueue() const { return queue_.get(); }

private:
    QNetworkAccessManager& network_;
    Clock& clock_;
    std::function<Opener&()> opener_;
    LogFunction log_;
    // In this order: each outlives what is made after it.
    std::unique_ptr<SpotifyAuthService> auth_;
    std::unique_ptr<SpotifyLibraryStore> library_;
    std::unique_ptr<SpotifyQueueStore> queue_;
    std::unique_ptr<SpotifyAppPlatform> platform_;
    std::unique_ptr<SpotifyAppControl> ownedApp_;
    SpotifyAppControl* app_ = nullptr;
    std::unique_ptr<SpotifyFlagStore> flags_;
};

} // namespace larkspin
