#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyAppPlatform.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class TaskSlot;

// The application's one controller of the Spotify desktop app: whether it is
// installed and runs (two negative looks 2 s apart before "gone"), what it
// plays (read on demand and at most every 5 s while it runs, published only
// when it changes), the transport with the expected state re-sent once when
// the app did not follow, and the hidden launch that carries a user's action
// when the app is not running. Where the platform announces changes, looks
// and reads follow its announcements and only a playing app is read on the
// clock; elsewhere a 2 s watch looks. It reaches the app only through its
// platform.
class SpotifyAppController final : public SpotifyAppControl {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool lastReadFailed READ lastReadFailed NOTIFY stateChanged)
    Q_PROPERTY(bool automationDenied READ automationDenied NOTIFY stateChanged)
    Q_PROPERTY(bool isStartingUp READ isStartingUp NOTIFY stateChanged)
    Q_PROPERTY(bool startupFailed READ startupFailed NOTIFY stateChanged)
public:
    using Log = std::function<void(const QString& message)>;

    static constexpr Clock::Duration monitorInterval{2000};
    static constexpr qint64 monitorReadAgeMs = 5000;
    static constexpr qint64 installCheckAgeMs = 60000;
    static constexpr qint64 intentStaleMs = 15000;
    static constexpr qint64 launchLimitMs = 15000;
    static constexpr Clock::Duration startupFailedFor{8000};

    SpotifyAppController(SpotifyAppPlatform& platform, Clock& clock, Log log, QObject* parent = nullptr);
    ~SpotifyAppController() override;

    // Starts the running-state watch once; the first look is taken at once.
    // Where the platform announces changes, no timer runs while the app is
    // away or idle.
    void startMonitor();

    bool isRunning() const override { return isRunning_; }
    bool isInstalled() const override { return isInstalled_; }
    bool isStartingUp() const override { return isStartingUp_; }
    bool startupFailed() const override { return startupFailed_; }
    std::optional<SpotifyAppNowPlaying> nowPlaying() const override { return nowPlaying_; }
    bool lastReadFailed() const override { return lastReadFailed_; }
    bool automationDenied() const override { return platform_.automationDenied(); }
    bool asksBeforeControl() const override { return platform_.asksBeforeControl(); }

    bool backgroundLaunchEnabled() const override { return backgroundLaunchEnabled_; }
    void setBackgroundLaunchEnabled(bool enabled) override { backgroundLaunchEnabled_ = enabled; }

    bool ensureRunningForUserIntent(const LaunchIntent& intent) override;
    void refreshIfStale(int maxAgeMs, std::function<void()> done) override;
    void refresh(std::function<void()> done) override;

    void playPause() override;
    void playTrack(const QString& uri) override;
    // "playpause", "play", "pause", "next track" or "previous track".
    void runTransport(const QString& verb) override;
    void seek(double seconds) override;
    // False, with nothing opened, when the app is not installed.
    bool openApp() override;
    // Opens a playlist in the app, starting it when needed and allowed.
    void openPlaylist(const QString& uri);
    // The app's volume as a fraction 0 to 1; none when it does not answer.
    QCoro::Task<std::optional<double>> fetchSoundVolume();
    // True when the level was sent.
    QCoro::Task<bool> setSoundVolume(double fraction);

    std::optional<TransportIntent> pendingIntent() const override { return pendingIntent_; }
    qint64 pendingIntentAtMs() const override { return pendingIntentAtMs_; }
    void clearPendingIntent(const QString& reason) override;
    void setPendingIntent(TransportIntent intent, qint64 atMs) override;
    void cancelPendingLaunchPlayback(const QString& reason) override;

    // One now-playing read, awaited (the callback forms above start one).
    QCoro::Task<void> read();
    // One running-state observation.
    QCoro::Task<void> refreshRunningState();

private:
    QCoro::Task<void> readThen(std::optional<int> maxAgeMs, std::function<void()> done);
    QCoro::Task<void> monitor(std::stop_token token);
    void followAppearance();
    QCoro::Task<void> lookAfterAppearance(std::stop_token token);
    void followPlayback();
    QCoro::Task<void> readWhilePlaying(std::stop_token token);
    bool installCheckDue() const;
    QCoro::Task<void> sendThenRead(SpotifyTransportVerb verb);
    QCoro::Task<void> seekThenRead(double seconds);
    QCoro::Task<void> playTrackThenRead(QString uri);
    QCoro::Task<void> openPlaylistSoon(QString uri);
    QCoro::Task<void> waitToOpenPlaylist(QString uri);
    QCoro::Task<void> launchWatchdog(std::stop_token token);
    QCoro::Task<void> clearStartupFailedLater();

    bool reachable() const;
    void send(SpotifyTransportVerb verb, const QString& word);
    void applyRunningObservation(bool running);
    void reconcileTransportIntent(const SpotifyAppNowPlaying& reading);
    void beginHiddenLaunch(const LaunchIntent& intent);
    void markStartupFailed();
    void completePendingLaunchIntent();
    void log(const QString& message) const;
    // Sleeps on the clock; false when the controller is going away.
    QCoro::Task<bool> pause(Clock::Duration d);

    SpotifyAppPlatform& platform_;
    Clock& clock_;
    Log log_;
    // Stopped first thing in the destructor: every coroutine of the
    // controller checks it after each wait.
    std::stop_source lifetime_;

    bool isRunning_ = false;
    bool isInstalled_ = false;
    std::optional<SpotifyAppNowPlaying> nowPlaying_;
    bool lastReadFailed_ = false;
    bool isStartingUp_ = false;
    bool startupFailed_ = false;
    bool backgroundLaunchEnabled_ = true;

    std::unique_ptr<TaskSlot> monitor_;
    std::unique_ptr<TaskSlot> playback_;
    // Announced install places changed since the last check.
    bool installStale_ = true;
    bool monitorStarted_ = false;
    qint64 lastFetchAtMs_ = 0;
    int consecutiveNotRunningChecks_ = 0;
    qint64 lastKnownPid_ = 0;
    qint64 lastInstalledCheckAtMs_ = 0;
    quint64 probeGeneration_ = 0;
    quint64 appliedProbeGeneration_ = 0;

    std::optional<TransportIntent> pendingIntent_;
    qint64 pendingIntentAtMs_ = 0;
    std::optional<LaunchIntent> pendingLaunchIntent_;
    std::unique_ptr<TaskSlot> launchWatchdog_;
};

} // namespace larkspin
