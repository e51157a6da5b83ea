#pragma once

#include "sources/spotify/SpotifyAppControl.h"

namespace larkspin {

// The Spotify app is driven through the Mac's script runner, which this
// system does not have: the app always reads as not running, nothing is ever
// launched, and every command is dropped.
class SpotifyAppStandIn final : public SpotifyAppControl {
    Q_OBJECT
public:
    using SpotifyAppControl::SpotifyAppControl;

    bool isRunning() const override { return false; }
    bool isStartingUp() const override { return false; }
    bool startupFailed() const override { return false; }
    std::optional<SpotifyAppNowPlaying> nowPlaying() const override { return std::nullopt; }
    bool lastReadFailed() const override { return false; }
    bool automationDenied() const override { return false; }

    bool backgroundLaunchEnabled() const override { return backgroundLaunch_; }
    void setBackgroundLaunchEnabled(bool enabled) override { backgroundLaunch_ = enabled; }

    bool ensureRunningForUserIntent(const LaunchIntent&) override { return false; }
    void refreshIfStale(int, std::function<void()> done) override;
    void refresh(std::function<void()> done) override;

    void playPause() override {}
    void playTrack(const QString&) override {}
    void runTransport(const QString&) override {}
    void seek(double) override {}

    std::optional<TransportIntent> pendingIntent() const override { return std::nullopt; }
    qint64 pendingIntentAtMs() const override { return 0; }
    void clearPendingIntent(const QString&) override {}
    void setPendingIntent(TransportIntent, qint64) override {}
    void cancelPendingLaunchPlayback(const QString&) override {}

private:
    bool backgroundLaunch_ = false;
};

} // namespace larkspin
