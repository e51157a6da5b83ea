#pragma once

#include "core/async/TaskSlot.h"

#include <QCoroTask>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace larkspin {

class ArtworkService;
class Clock;
class SecretStoreLock;
class SettingsStore;
class SleepWake;
class SubsonicCredentialsStore;
class SubsonicHeadersStore;
class SubsonicSession;
class SubsonicStore;
class SubsonicTrustCoordinator;
class SubsonicTrustStore;

// The Subsonic server's sign-in, headers, pins, certificate decisions and
// network session: one of each for the run, shared by the settings' launch
// check, the store, the lyrics provider and the stream relay. The store, with
// its player and its wake from sleep, is made on first use. Main thread.
class SubsonicWiring {
public:
    struct Options {
        // The environment brings its own Subsonic player: no store is made.
        bool ownPlayback = true;
        // Sleep and wake announcements, asked for when the store is made;
        // none when empty or null.
        std::function<SleepWake*()> sleepWake;
        // The playback extras: told of every item the store's player opens.
        std::function<void()> localTrackChanged;
        // The secret store's lock: a locked store is watched (and its unlock
        // prompt asked for) and read again once it unlocks; none when null.
        SecretStoreLock* secretStoreLock = nullptr;
    };

    SubsonicWiring(Clock& clock, ArtworkService& artwork, Options options);
    ~SubsonicWiring();

    SubsonicCredentialsStore& credentials() const { return *credentials_; }
    SubsonicTrustCoordinator& trust() const { return *trust_; }
    SubsonicSession& session() const { return *session_; }
    Clock& clock() const { return clock_; }
    // Made on first use; none when the environment brings its own player.
    SubsonicStore* store();
    // None before the store is made.
    SubsonicStore* builtStore() const { return store_.get(); }

    // Whether a sign-in is stored, as far as the secret store's cache knows
    // (none before its first answer); the settings' launch check asks it.
    std::function<std::optional<bool>()> credentialsStoredCheck() const;
    // The launch check kept a chosen Subsonic source because the secret store
    // is never asked on the main thread: its answer, from the keychain's
    // queue, settles the source. A locked store is no answer: the source
    // stays, and the store is asked again when it unlocks.
    void answerLaunchCheck(SettingsStore& settings);
    // No answer reaches the settings after this.
    void stopLaunchCheck();

private:
    Clock& clock_;
    ArtworkService& artwork_;
    Options options_;
    std::unique_ptr<SubsonicCredentialsStore> credentials_;
    std::unique_ptr<SubsonicHeadersStore> headers_;
    std::unique_ptr<SubsonicTrustStore> pins_;
    std::unique_ptr<SubsonicTrustCoordinator> trust_;
    std::unique_ptr<SubsonicSession> session_;
    std::unique_ptr<SubsonicStore> store_;
    TaskSlot launchAnswer_;
    QMetaObject::Connection launchAnswerOnUnlock_;
    std::vector<QMetaObject::Connection> lockConnections_;
    QCoro::Task<> readForLaunchCheck(SettingsStore& settings, std::stop_token stop);
};

} // namespace larkspin
