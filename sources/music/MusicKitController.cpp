/*
 * Keeps the current music access status and whether catalogue content can be played, and signals
 * when either changes. A platform status is mapped by fromPlatform(), stored and announced by
 * publishStatus(), and translated by access() for the search policy and by rawText() for text. The
 * constructor also loads the cache and wires up the motion artwork lookup, which calls back here
 * for authorisation, status text and logging.
 */
#include "sources/music/MusicKitController.h"

#include "core/AppConfig.h"
#include "core/async/Clock.h"
#include "logging/LogService.h"
#include "logging/Logger.h"

#include <QDir>

#include <memory>

namespace larkspin {

// The cache and the lookup are built from services_, not from the moved-from parameter, so
// services_ must be declared before them in the class. The lookup's callbacks hold `this` and go
// through log() and componentLog(), so they pick up the default sinks set in the body below.
MusicKitController::MusicKitController(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , cache_(services_.supportFolder)
    , motion_(MusicKitMotionLookup::Services{
          .catalog = services_.catalog,
          .clock = services_.clock,
          .apiOrigin = services_.apiOrigin,
          .ensureAuthorized = [this] { return ensureAuthorized(); },
          .statusText = [this] { return rawText(readStatus()); },
          .log = [this](const QString& message, const QString& category) { log(message, category); },
          .componentLog = [this](const QString& message) { componentLog(message); },
      })
{
    // Fills only the sinks the caller left empty. log() and componentLog() call them unchecked,
    // and calling an empty std::function throws.
    if (!services_.log) {
        services_.log = [](const QString& message, const QString& category) {
            LogService::shared().log(message, category);
        };
    }
    if (!services_.componentLog) {
        // Held by shared pointer because a std::function must be copyable; copies of the sink
        // share this one Logger, which lives as long as the last of them.
        auto file = std::make_shared<Logger>(QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log")));
        services_.componentLog = [file](const QString& message) { file->log(message); };
    }
    // Set directly rather than through publishStatus(): nothing can be connected yet, so a signal
    // would reach nobody.
    status_ = fromPlatform(services_.permissions.musicAccessStatus());
    cache_.load(QDateTime::fromMSecsSinceEpoch(services_.clock.nowMs(), Qt::UTC));
}

MusicKitController::~MusicKitController() = default;

QCoro::Task<std::optional<MusicKitController::MotionArtwork>>
MusicKitController::fetchMotionArtwork(QString albumTitle, std::optional<QString> artist, bool requireExactIdentity)
{
    // Not a coroutine itself: it passes on the lookup's own task, with the arguments moved into
    // it.
    return motion_.fetchMotionArtwork(std::move(albumTitle), std::move(artist), requireExactIdentity);
}

QVariant MusicKitController::canPlayCatalogContentValue() const
{
    // An invalid QVariant means not known yet, which is distinct from a known false.
    return canPlayCatalogContent_ ? QVariant(*canPlayCatalogContent_) : QVariant();
}

MusicKitController::Status MusicKitController::fromPlatform(MusicAccessStatus status)
{
    switch (status) {
    case MusicAccessStatus::notDetermined:
        return Status::notDetermined;
    case MusicAccessStatus::denied:
        return Status::denied;
    case MusicAccessStatus::authorized:
        return Status::authorized;
    case MusicAccessStatus::restricted:
    case MusicAccessStatus::unavailable:
        // No framework to ask is access barred on this system, not refused.
        return Status::restricted;
    }
    // Reached only by a value outside the enumerators; it reads as barred, never as authorised.
    return Status::restricted;
}

AppleMusicSearchPolicy::Access MusicKitController::access(Status status)
{
    using A = AppleMusicSearchPolicy::Access;
    switch (status) {
    case Status::notDetermined:
        return A::needsPermission;
    case Status::denied:
        return A::denied;
    case Status::restricted:
        return A::restricted;
    case Status::authorized:
        return A::ready;
    }
    // The fallback is a refusal, so an unexpected value cannot come out as ready; rawText() falls
    // back to the matching word.
    return A::denied;
}

QString MusicKitController::rawText(Status status)
{
    switch (status) {
    case Status::notDetermined:
        return QStringLiteral("notDetermined");
    case Status::denied:
        return QStringLiteral("denied");
    case Status::restricted:
        return QStringLiteral("restricted");
    case Status::authorized:
        return QStringLiteral("authorized");
    }
    return QStringLiteral("denied");
}

// Reading has a side effect: a changed status is stored and announced before this returns. The
// lookup's status text comes through here, so asking for it can emit statusChanged() too.
MusicKitController::Status MusicKitController::readStatus()
{
    const Status now = fromPlatform(services_.permissions.musicAccessStatus());
    publishStatus(now);
    return now;
}

void MusicKitController::publishStatus(Status status)
{
    if (status != status_) {
        // Stored before the signal, so a slot that reads the status back sees the new one; an
        // unchanged status emits nothing.
        status_ = status;
        emit statusChanged();
    }
}

void MusicKitController::setCanPlayCatalogContent(std::optional<bool> value)
{
    // Compares the optionals whole, so going from unknown to false counts as a change and is
    // signalled.
    if (value != canPlayCatalogContent_) {
        canPlayCatalogContent_ = value;
        emit canPlayCatalogContentChanged();
    }
}

void MusicKitController::log(const QString& message, const QString& category) const
{
    services_.log(message, category);
}

void MusicKitController::componentLog(const QString& message) const { services_.componentLog(message); }

} // namespace larkspin
