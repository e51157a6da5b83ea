/*
 * Finds out where the running program lies and, at the points where a move could be offered or
 * asked for, writes a log line instead. offerIfNeeded passes the location and the stored flag to
 * the install-location policy, while moveFromSetup logs without asking it. Neither writes the
 * flag.
 */
#include "services/AppMover.h"

#include "core/UserDefaults.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace larkspin {

using InstallLocationPolicy::Location;

AppMover::AppMover(Services services) : services_(std::move(services)) {}

QString AppMover::runningProgramPath()
{
    // An AppImage runs from a temporary mount, so applicationFilePath would name a file inside
    // that mount; the variable holds the path of the image file itself.
    const QString appImage = QProcessEnvironment::systemEnvironment().value(QStringLiteral("APPIMAGE"));
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

Location AppMover::location() const
{
    return InstallLocationPolicy::classify(services_.bundlePath, services_.homeDirectory, {});
}

void AppMover::offerIfNeeded()
{
    const Location here = location();
    const bool offeredBefore = services_.defaults.boolValue(QString::fromLatin1(offeredKey));
    if (!InstallLocationPolicy::shouldOffer(here, std::nullopt, offeredBefore, services_.developmentBuild,
                                            services_.uiTestMode)) {
        return;
    }
    // Without a move the offer would be a button that does nothing; the flag
    // stays unset, so nothing is lost should a move ever exist.
    log(QStringLiteral("install location: running from %1; moving is not available on this system")
            .arg(InstallLocationPolicy::name(here)));
}

void AppMover::moveFromSetup()
{
    log(QStringLiteral("install location: moving is not available on this system"));
}

void AppMover::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("install"));
    }
}

} // namespace larkspin
