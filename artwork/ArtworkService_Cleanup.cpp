/*
 * Decides when a clean-up of the artwork folders is due, runs it on a serial queue and keeps its
 * time in the settings. That time is written only after the queue is done, so until then the flag
 * cleanupScheduled stops further requests from starting a second run.
 */
#include "artwork/ArtworkCleanup.h"
#include "artwork/ArtworkServicePrivate.h"

#include <QSettings>

#include <memory>

namespace larkspin {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& path)
{
    if (path.isEmpty()) {
        return std::make_unique<QSettings>();
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

double ArtworkService::Private::lastCleanupAt() const
{
    bool ok = false;
    const double value =
        openSettings(options.settingsPath)->value(QLatin1String(cleanupKey)).toDouble(&ok);
    // A missing or unreadable value counts as 0, as if no clean-up had been done.
    return ok ? value : 0.0;
}

void ArtworkService::Private::storeCleanupAt(double when)
{
    openSettings(options.settingsPath)->setValue(QLatin1String(cleanupKey), when);
}

void ArtworkService::Private::scheduleCleanupIfNeeded(ArtworkService* owner)
{
    const double now = nowSeconds();
    if (now - lastCleanupAt() > cleanupInterval && !cleanupScheduled) {
        cleanupScheduled = true;
        runCleanup(QPointer<ArtworkService>(owner), now);
    }
}

QCoro::Task<> ArtworkService::Private::runCleanup(QPointer<ArtworkService> self, double now)
{
    const QString art = artDir();
    const QString meta = metaDir();
    co_await cleanupQueue.run([art, meta, now] {
        ArtworkCleanup::run(art, meta, now, cleanupMaxAge, cleanupMaxBytes);
        return true;
    });
    if (!self) {
        co_return;
    }
    // The time stored is the start of the run. The flag falls before the signal, so a slot sees
    // the clean-up as over.
    storeCleanupAt(now);
    cleanupScheduled = false;
    emit self->cleanupFinished();
}

} // namespace larkspin
