#pragma once

#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QObject;

namespace larkspin {

class Clock;
class LastFMService;
class ListenBrainzService;
class Opener;
class ScrobbleDispatcher;
class ScrobblePreferences;
class ScrobbleStore;
class UserDefaults;

// The play log and its hand-over to the scrobbling services: their
// preferences, the two services (started here) and the dispatcher the play
// log sinks into. Made with the coordinator, which feeds the play log until
// its own end. Main thread.
class ScrobbleWiring {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // The play log logs from its own thread: its lines hop to `logContext`'s
    // thread before they reach `log`.
    ScrobbleWiring(QNetworkAccessManager& network, Clock& clock, QObject& logContext, LogFunction log);
    ~ScrobbleWiring();

    ScrobbleStore& store() const { return *store_; }
    ScrobblePreferences& preferences() const { return *preferences_; }
    LastFMService& lastfm() const { return *lastfm_; }
    ListenBrainzService& listenbrainz() const { return *listenbrainz_; }

    // The last play the play log closed reaches the services' queues, and
    // their files (waiting up to `timeoutMs` for each), before the process ends.
    void flush(int timeoutMs);

private:
    // In this order: each outlives what is made after it.
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<ScrobblePreferences> preferences_;
    std::unique_ptr<Opener> opener_;
    std::unique_ptr<LastFMService> lastfm_;
    std::unique_ptr<ListenBrainzService> listenbrainz_;
    std::unique_ptr<ScrobbleDispatcher> dispatcher_;
    std::unique_ptr<ScrobbleStore> store_;
};

} // namespace larkspin
