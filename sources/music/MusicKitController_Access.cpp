/*
 * Settles whether the app may use Apple Music and whether the account can play catalogue songs.
 * ensureAuthorized is the way in for callers that may prompt: it passes an undetermined status to
 * requestAuthorization, which on a grant goes on to refreshSubscription. The status is read afresh
 * at the start of each, and answers are published through the controller's setters. Code that
 * resumes after a wait checks that the controller still exists before touching its members.
 */
#include "sources/music/MusicKitController.h"

#include <QPointer>

namespace larkspin {

namespace {

QString trueFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QCoro::Task<bool> MusicKitController::requestAuthorization(QString reason)
{
    // A status that is already settled is answered here, so the prompt is asked for only while
    // undetermined.
    if (const Status now = readStatus(); now != Status::notDetermined) {
        co_return now == Status::authorized;
    }
    log(QStringLiteral("musickit authorisation requested reason=") + reason);

    // The system's prompt holds its caller until the user answers, so it is
    // asked on a queue of its own; the controller may be gone by then.
    const QPointer<MusicKitController> self(this);
    // The queued work captures this reference instead of the controller, so it reads no member of
    // an object that may be gone.
    MusicPermissions& permissions = services_.permissions;
    const MusicAccessStatus answer =
        co_await authorizationQueue_.run([&permissions] { return permissions.requestMusicAccess(); });
    if (!self) {
        co_return false;
    }
    const Status granted = fromPlatform(answer);
    publishStatus(granted);
    // The framework describes a status by its own name.
    componentLog(QStringLiteral("MusicKit authorization: ") + rawText(granted));
    log(QStringLiteral("musickit authorisation result=") + rawText(granted) + QStringLiteral(" reason=") + reason);
    if (granted != Status::authorized) {
        co_return false;
    }
    // The result is dropped on purpose: access stays granted even when the subscription check
    // fails. No member is used afterwards, so no further check of self is needed.
    co_await refreshSubscription();
    co_return true;
}

// Three answers: true, false, or none when access is missing, the request failed or the controller
// is gone. playRow treats none as leave to try.
QCoro::Task<std::optional<bool>> MusicKitController::refreshSubscription()
{
    if (readStatus() != Status::authorized) {
        co_return std::nullopt;
    }
    const QPointer<MusicKitController> self(this);
    const MusicResult<MusicSubscription> subscription = co_await services_.catalog.currentSubscription();
    if (!self) {
        co_return std::nullopt;
    }
    if (!subscription) {
        // Forgets the earlier answer, so the property reads null instead of repeating an outdated
        // yes or no.
        setCanPlayCatalogContent(std::nullopt);
        log(QStringLiteral("musickit subscription check failed detail=") + subscription.error().description);
        co_return std::nullopt;
    }
    setCanPlayCatalogContent(subscription->canPlayCatalogContent);
    log(QStringLiteral("musickit subscription canPlayCatalogContent=") + trueFalse(subscription->canPlayCatalogContent)
        + QStringLiteral(" canBecomeSubscriber=") + trueFalse(subscription->canBecomeSubscriber));
    co_return subscription->canPlayCatalogContent;
}

QCoro::Task<bool> MusicKitController::ensureAuthorized()
{
    switch (readStatus()) {
    case Status::authorized:
        co_return true;
    case Status::notDetermined:
        co_return co_await requestAuthorization(QStringLiteral("unspecified"));
    case Status::denied:
    case Status::restricted:
        break;
    }
    co_return false;
}

} // namespace larkspin
