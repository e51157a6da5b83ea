/*
 * Makes the credentials, headers, pins, trust and session of a run at once, and the store over
 * that session when it is first asked for. A new store has its connection tied to waking from
 * sleep and to the secret store's lock. Apart from that, the launch check reads the credentials in
 * a coroutine, reports to the settings and starts again after an unlock. Both paths listen to the
 * same lock through connections of their own, and the destructor undoes both.
 */
#include "app/shell/SubsonicWiring.h"

#include "app/shell/ArtworkAdapters.h"
#include "artwork/ArtworkService.h"
#include "platform/KeychainBackend.h"
#include "platform/SecretStoreLock.h"
#include "platform/SleepWake.h"
#include "playback/GstLocalAudioPlayer.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"

namespace larkspin {

SubsonicWiring::SubsonicWiring(Clock& clock, ArtworkService& artwork, Options options)
    : clock_(clock)
    , artwork_(artwork)
    , options_(options)
{
    // Each object is built on references to earlier ones: trust on the pins, the session on trust,
    // credentials and headers. The members are declared in this order too, so they are destroyed
    // in reverse.
    credentials_ = std::make_unique<SubsonicCredentialsStore>();
    headers_ = std::make_unique<SubsonicHeadersStore>();
    pins_ = std::make_unique<SubsonicTrustStore>();
    trust_ = std::make_unique<SubsonicTrustCoordinator>(*pins_);
    session_ = std::make_unique<SubsonicSession>(*trust_, *credentials_, *headers_);
}

SubsonicWiring::~SubsonicWiring()
{
    // The unlock handler captures `this` but has the lock as its context, so Qt would not drop it
    // when this object goes.
    stopLaunchCheck();
    for (const QMetaObject::Connection& c : lockConnections_) {
        QObject::disconnect(c);
    }
}

SubsonicStore* SubsonicWiring::store()
{
    // With ownPlayback off this is false at every call, and the result stays null.
    if (!store_ && options_.ownPlayback) {
        SubsonicStore::PlaybackDependencies deps;
        deps.player = std::make_unique<GstLocalAudioPlayer>();
        deps.fallbackArtwork = ArtworkAdapters::subsonicFallback(artwork_);
        deps.localTrackChanged = options_.localTrackChanged;
        store_ = std::make_unique<SubsonicStore>(clock_, *session_, std::move(deps));
        // Calling an empty std::function throws, so it is tested before it is asked.
        if (SleepWake* sleepWake = options_.sleepWake ? options_.sleepWake() : nullptr) {
            QObject::connect(sleepWake, &SleepWake::didWake, &store_->connection(), &SubsonicConnection::systemDidWake);
        }
        if (SecretStoreLock* lock = options_.secretStoreLock) {
            SubsonicConnection* connection = &store_->connection();
            lockConnections_.push_back(
                QObject::connect(connection, &SubsonicConnection::secretStoreLocked, lock, [lock] {
                    lock->watch();
                    lock->requestUnlock();
                }));
            lockConnections_.push_back(QObject::connect(lock, &SecretStoreLock::unlocked, connection,
                                                        &SubsonicConnection::secretStoreUnlocked));
        }
    }
    return store_.get();
}

std::function<std::optional<bool>()> SubsonicWiring::credentialsStoredCheck() const
{
    // Holds a raw pointer to the credentials, so it must not be called after this object is gone.
    // An absent sign-in gives an optional holding false, which still tests as having a value:
    // callers must read the value itself.
    return [credentials = credentials_.get()]() -> std::optional<bool> {
        switch (credentials->presence()) {
        case SubsonicCredentialsStore::Presence::stored:
            return true;
        case SubsonicCredentialsStore::Presence::absent:
            return false;
        case SubsonicCredentialsStore::Presence::unknown:
            break;
        }
        return std::nullopt;
    };
}

void SubsonicWiring::answerLaunchCheck(SettingsStore& settings)
{
    // Runs again from the unlock handler with the same settings, which must therefore live until
    // stopLaunchCheck.
    launchAnswer_.replace([this, &settings](std::stop_token stop) { return readForLaunchCheck(settings, stop); });
}

void SubsonicWiring::stopLaunchCheck()
{
    // The exchange leaves the member empty, so a later check can wait for an unlock again.
    // Disconnecting first removes the way a new read could start before the current one is
    // cancelled.
    QObject::disconnect(std::exchange(launchAnswerOnUnlock_, {}));
    launchAnswer_.cancel();
}

QCoro::Task<> SubsonicWiring::readForLaunchCheck(SettingsStore& settings, std::stop_token stop)
{
    const Result<void> restored = co_await credentials_->restore();
    // Tested right after the wait: a stopped check must neither report to the settings nor leave a
    // new unlock handler behind.
    if (stop.stop_requested()) {
        co_return;
    }
    if (!restored) {
        // Still no answer: the chosen source stays. A locked store answers
        // once it unlocks.
        SecretStoreLock* lock = options_.secretStoreLock;
        // Only a locked store is worth waiting for; other errors end the check without an answer.
        // The last test keeps a second handler from being added while one waits.
        if (lock && restored.error().code == KeychainBackend::kLocked && !launchAnswerOnUnlock_) {
            launchAnswerOnUnlock_ = QObject::connect(lock, &SecretStoreLock::unlocked, lock, [this, &settings] {
                // Serves once: the member is cleared before the new read, so if the store turns
                // out to be locked again, that read can register a new handler.
                QObject::disconnect(std::exchange(launchAnswerOnUnlock_, {}));
                answerLaunchCheck(settings);
            });
            lock->watch();
            lock->requestUnlock();
        }
        co_return;
    }
    // Reached only after a successful read. Finding nothing stored counts as an answer too: false.
    settings.subsonicCredentialsAnswered(credentials_->isConfigured());
}

} // namespace larkspin
