#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// One reading of the Spotify app.
struct SpotifyAppNowPlaying {
    QString title;
    QString artist;
    QString album;
    QString artworkURL;
    QString trackURI;
    QString state; // "playing", "paused", "stopped"
    double position = 0;
    double duration = 0;

    bool operator==(const SpotifyAppNowPlaying&) const = default;
};

// What the now-playing coordinator uses of the Spotify app controller
// (SpotifyAppController); tests give the coordinator a fake.
class SpotifyAppControl : public QObject {
    Q_OBJECT
public:
    enum class TransportIntent { playing, paused };

    // What a hidden launch completes once the app is up.
    struct LaunchIntent {
        enum class Kind { play, connect } kind = Kind::connect;
        std::optional<QString> uri; // for play: a track to play, or none for "play"
    };

    using QObject::QObject;
    ~SpotifyAppControl() override = default;

    virtual bool isRunning() const = 0;
    virtual bool isInstalled() const = 0;
    virtual bool isStartingUp() const = 0;
    virtual bool startupFailed() const = 0;
    virtual std::optional<SpotifyAppNowPlaying> nowPlaying() const = 0;
    virtual bool lastReadFailed() const = 0;
    // Running, with a song playing.
    bool isPlaying() const
    {
        const std::optional<SpotifyAppNowPlaying> shown = nowPlaying();
        return isRunning() && shown && shown->state == QLatin1String("playing");
    }
    // No command can reach the app: it neither runs nor is starting, and may
    // not be started in the background.
    bool transportUnavailable(bool backgroundLaunchEnabled) const
    {
        return !isRunning() && !isStartingUp() && !backgroundLaunchEnabled;
    }
    virtual bool automationDenied() const = 0;
    // Whether the system asks the user once before the app can be controlled.
    virtual bool asksBeforeControl() const { return false; }

    virtual bool backgroundLaunchEnabled() const = 0;
    virtual void setBackgroundLaunchEnabled(bool enabled) = 0;

    // True when the app runs; otherwise may start a hidden launch carrying the
    // intent (when background launch is enabled) and answers false.
    virtual bool ensureRunningForUserIntent(const LaunchIntent& intent) = 0;

    // Coroutine-free on purpose: the reads run on the controller's own queue
    // and finish by emitting stateChanged(); `done` runs after the read.
    virtual void refreshIfStale(int maxAgeMs, std::function<void()> done) = 0;
    virtual void refresh(std::function<void()> done) = 0;

    virtual void playPause() = 0;
    virtual void playTrack(const QString& uri) = 0;
    virtual void runTransport(const QString& verb) = 0;
    virtual void seek(double seconds) = 0;
    // Opens the Spotify app in front without waiting for it; false, with
    // nothing opened, when the app is not installed.
    virtual bool openApp() { return false; }

    virtual std::optional<TransportIntent> pendingIntent() const = 0;
    virtual qint64 pendingIntentAtMs() const = 0;
    // Clearing logs "intent cleared (<reason>)" when one was pending.
    virtual void clearPendingIntent(const QString& reason) = 0;
    virtual void setPendingIntent(TransportIntent intent, qint64 atMs) = 0;
    virtual void cancelPendingLaunchPlayback(const QString& reason) = 0;

signals:
    // isRunning, nowPlaying or one of the read flags changed.
    void stateChanged();
};

} // namespace larkspin
