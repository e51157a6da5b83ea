#pragma once

#include <QCoroTask>
#include <QObject>

#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "nowplaying/MediaRemoteFallback.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class NowPlayingService;
class ScrobblePreferences;
class ScrobbleSessions;

namespace SystemScrobblePolicy {

// The music-player identifier of an MPRIS desktop entry ("spotify" →
// "com.spotify.client"), in lower case; an entry not in the table stays as
// it is, lower-cased.
QString playerIdentifier(const QString& desktopEntry);

} // namespace SystemScrobblePolicy

// Scrobbles what other players play while Larkspin's own player is quiet:
// every 3 s it reads the system's now-playing entry and keeps one
// "other_apps" session of the play log for it. It runs while the other-apps
// switch is on and the adapter is there, and stands aside while the
// coordinator has a session of its own. Every request it makes names the
// session's key, so it never touches a session it did not open. Main thread.
class SystemNowPlayingScrobbler final : public QObject {
    Q_OBJECT
public:
    using Snapshot =
        std::function<QCoro::Task<std::optional<MediaRemoteFallback::SystemNowPlaying>>(double timeoutSeconds)>;
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Collaborators {
        Clock& clock;
        ScrobbleSessions& sessions;
        ScrobblePreferences& preferences;
        bool adapterAvailable = false;
        Snapshot snapshot;
        LogFunction log;
    };

    static constexpr Clock::Duration interval{3000};
    static constexpr double snapshotTimeoutSeconds = 1.6;
    // Beyond this, without the any-app switch, an item is no song.
    static constexpr double longestSong = 1800;

    explicit SystemNowPlayingScrobbler(Collaborators collaborators, QObject* parent = nullptr);
    ~SystemNowPlayingScrobbler() override;

    // Follows the coordinator's own-session flag and the other-apps switch,
    // acting on their current values at once.
    void start(NowPlayingService& nowPlaying);

    bool isPolling() const { return poll_.isRunning(); }

private:
    void ownSessionChanged(bool active);
    void otherAppsChanged(bool on);
    void stopPolling();
    QCoro::Task<void> pollLoop(std::stop_token token);
    QCoro::Task<void> tick(std::stop_token token);
    void endCurrent(const QString& reason);
    void discardCurrent();
    void log(const QString& message);

    Clock& clock_;
    ScrobbleSessions& sessions_;
    ScrobblePreferences& preferences_;
    bool adapterAvailable_;
    Snapshot snapshot_;
    LogFunction log_;

    TaskSlot poll_;
    // The other player's track this scrobbler has a session for, and that
    // session's key.
    std::optional<QString> currentKey_;
    QString currentTrackKey_;
    bool ownSessionActive_ = false;
    int takeoverGeneration_ = 0;
};

} // namespace larkspin
