/*
 * Finds where the running program lies, asks the user about a move and carries it out through the
 * AppMoveSystem pointer. The launch offer and the setup request both build a plan from the place
 * found and hand it to the same move. That move clears the destination, transfers, checks the
 * result and relaunches, in this order, and each step runs only if the one before it succeeded.
 * Without the pointer, both entry points do no more than log.
 */
#include "lifecycle/AppMover.h"

#include "core/UserDefaults.h"
#include "platform/AppMoveSystem.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace larkspin {

using InstallLocationPolicy::Location;
using InstallLocationPolicy::MovePlan;
using InstallLocationPolicy::Prompt;
using InstallLocationPolicy::Transfer;

namespace {

const QString kApplicationsFolder = QStringLiteral("/Applications");

QString identifierText(const std::optional<QString>& identifier)
{
    return identifier ? *identifier : QStringLiteral("none");
}

} // namespace

AppMover::AppMover(Services services) : services_(std::move(services)) {}

QString AppMover::runningProgramPath()
{
    // Inside an AppImage the executable's path lies in a temporary mount, so the image file named
    // by the APPIMAGE variable comes first.
    const QString appImage = QProcessEnvironment::systemEnvironment().value(QStringLiteral("APPIMAGE"));
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

Location AppMover::location() const
{
    // The empty volume list spares the disk-image lookup that findPlace() may make.
    return InstallLocationPolicy::classify(services_.bundlePath, services_.homeDirectory, {});
}

void AppMover::offerIfNeeded()
{
    if (!services_.system) {
        const Location here = location();
        const bool offeredBefore = services_.defaults.boolValue(QString::fromLatin1(offeredKey));
        if (!InstallLocationPolicy::shouldOffer(here, std::nullopt, offeredBefore, services_.developmentBuild,
                                                services_.uiTestMode)) {
            return;
        }
        // Without a move the offer would be a button that does nothing; the
        // flag stays unset, so nothing is lost should a move ever exist.
        log(QStringLiteral("install location: running from %1; moving is not available on this system")
                .arg(InstallLocationPolicy::name(here)));
        return;
    }
    AppMoveSystem& system = *services_.system;
    const Place place = findPlace(system);
    const bool offeredBefore = services_.defaults.boolValue(QString::fromLatin1(offeredKey));
    if (!InstallLocationPolicy::shouldOffer(place.location, place.origin, offeredBefore, services_.developmentBuild,
                                            services_.uiTestMode)) {
        return;
    }
    // The location is dereferenced unchecked, so shouldOffer() may accept only places for which
    // effectiveLocation() has a value. Keep the two in step.
    const std::optional<Prompt> prompt = InstallLocationPolicy::movePrompt(
        *InstallLocationPolicy::effectiveLocation(place.location, place.origin), services_.displayName);
    // Leaves before the flag is set, so a place without a prompt does not use up the one offer.
    if (!prompt) {
        return;
    }
    // Before the answer: the offer is made once, whatever the user says.
    services_.defaults.setBool(QString::fromLatin1(offeredKey), true);
    log(QStringLiteral("install location: offering the move (%1, original=%2)")
            .arg(InstallLocationPolicy::name(place.location),
                 place.origin ? InstallLocationPolicy::name(*place.origin) : QStringLiteral("nil")));
    if (!ask(system, *prompt)) {
        log(QStringLiteral("install location: Not Now"));
        return;
    }
    move(system, InstallLocationPolicy::movePlan(place.location, services_.bundlePath, place.untranslocatedPath,
                                                 place.volumes));
}

void AppMover::moveFromSetup()
{
    if (!services_.system) {
        log(QStringLiteral("install location: moving is not available on this system"));
        return;
    }
    AppMoveSystem& system = *services_.system;
    // Comes before the flag is set and before any file is touched, so a development or test run
    // shows both folders and changes nothing.
    if (services_.developmentBuild || services_.uiTestMode) {
        log(QStringLiteral("install location: setup asked for the move in a development build; showing it in the "
                           "Finder"));
        system.reveal(services_.bundlePath);
        system.openFolder(kApplicationsFolder);
        return;
    }
    const Place place = findPlace(system);
    // Set before the move, so that even a failed one counts and the next launch does not offer it
    // again.
    services_.defaults.setBool(QString::fromLatin1(offeredKey), true);
    log(QStringLiteral("install location: moving from setup (%1)").arg(InstallLocationPolicy::name(place.location)));
    move(system, InstallLocationPolicy::movePlan(place.location, services_.bundlePath, place.untranslocatedPath,
                                                 place.volumes));
}

// Looks up the original path first, because either path may lie on a volume and call for the
// disk-image list. Both paths are then classified against that same list. The origin stays empty
// when the program was not translocated.
AppMover::Place AppMover::findPlace(AppMoveSystem& system) const
{
    Place place;
    place.untranslocatedPath = system.originalPathIfTranslocated(services_.bundlePath);
    // The disk-image tool starts only for a path on a volume, not in the
    // common case.
    const QString volumesPrefix = QStringLiteral("/Volumes/");
    if (services_.bundlePath.startsWith(volumesPrefix)
        || (place.untranslocatedPath && place.untranslocatedPath->startsWith(volumesPrefix))) {
        place.volumes = system.mountedDiskImageVolumes();
    }
    place.location = InstallLocationPolicy::classify(services_.bundlePath, services_.homeDirectory, place.volumes);
    if (place.untranslocatedPath) {
        place.origin =
            InstallLocationPolicy::classify(*place.untranslocatedPath, services_.homeDirectory, place.volumes);
    }
    return place;
}

void AppMover::move(AppMoveSystem& system, const MovePlan& plan)
{
    // Must come before anything at the destination is touched: a program already running from
    // there would otherwise go on to trash itself. Both sides go through resolvedPath(), so that
    // two spellings of one place compare equal.
    if (system.resolvedPath(services_.bundlePath) == system.resolvedPath(plan.destination)) {
        return; // already running from there
    }
    // Stays empty when the destination was free, so a failed transfer puts back only a copy that
    // this call has trashed.
    std::optional<QString> trashedAt;
    if (system.exists(plan.destination) && !clearDestination(system, plan.destination, trashedAt)) {
        return;
    }
    if (const Result<void> moved = transfer(system, plan); !moved) {
        log(QStringLiteral("install location: the move failed: ") + moved.error().message);
        // A failed transfer can leave something at the destination, such as a copy whose
        // identifier did not match. The old copy is put back only when the place is free.
        if (trashedAt && !system.exists(plan.destination)) {
            // Best effort: the old copy stays in the trash when it cannot go back.
            (void)system.moveItem(*trashedAt, plan.destination);
        }
        showFailure(system);
        return;
    }
    // Done only after transfer() has checked the identifier, and before the relaunch, since macOS
    // may run a quarantined application from a translocated path.
    system.removeQuarantine(plan.destination);
    log(QStringLiteral("install location: moved (%1), relaunching from Applications")
            .arg(InstallLocationPolicy::name(plan.transfer)));
    relaunch(system, plan);
}

bool AppMover::clearDestination(AppMoveSystem& system, const QString& destination, std::optional<QString>& trashedAt)
{
    // Only an older copy of this application is replaced: whatever else
    // bears its name stays where it is.
    const std::optional<QString> there = system.bundleIdentifier(destination);
    // Without an identifier of its own the program cannot recognise an older copy, so it replaces
    // nothing. A destination with no identifier differs from a known one and is left alone too.
    if (!services_.bundleIdentifier || there != services_.bundleIdentifier) {
        log(QStringLiteral("install location: %1 is another application (%2); leaving it in place")
                .arg(destination, identifierText(there)));
        showFailure(system);
        return false;
    }
    if (!ask(system, InstallLocationPolicy::replacePrompt(services_.displayName, services_.version))) {
        log(QStringLiteral("install location: Replace cancelled"));
        return false;
    }
    // Only after the user has agreed, and before the files go, so that a copy running from there
    // is asked to quit while its bundle is still in place.
    quitRunningCopyAt(system, destination);
    const Result<QString> trashed = system.moveToTrash(destination);
    if (!trashed) {
        log(QStringLiteral("install location: could not move the old copy to the Trash: ") + trashed.error().message);
        showFailure(system);
        return false;
    }
    trashedAt = *trashed;
    return true;
}

Result<void> AppMover::transfer(AppMoveSystem& system, const MovePlan& plan)
{
    Result<void> done = plan.transfer == Transfer::move ? system.moveItem(services_.bundlePath, plan.destination)
                                                        : system.copyItem(services_.bundlePath, plan.destination);
    // A move can fail where a copy works, for instance when the source folder cannot be written
    // to. The original then stays where it was.
    if (!done && plan.transfer == Transfer::move) {
        done = system.copyItem(services_.bundlePath, plan.destination);
    }
    if (!done) {
        return done;
    }
    // Success reported by the file call is not enough: a different identifier at the destination
    // turns it into a failure, which keeps move() from relaunching the wrong program.
    const std::optional<QString> copied = system.bundleIdentifier(plan.destination);
    if (copied != services_.bundleIdentifier) {
        return fail(QStringLiteral("fileReadCorruptFile"),
                    QStringLiteral("the copy at %1 is not this application (its identifier: %2)")
                        .arg(plan.destination, identifierText(copied)));
    }
    return {};
}

void AppMover::relaunch(AppMoveSystem& system, const MovePlan& plan)
{
    // The process ID tells the shell whose end to wait for; the plan also names the volume to
    // eject, if there is one.
    const Result<void> started = system.startShell(InstallLocationPolicy::relaunchArguments(
        std::int32_t(services_.processID), plan.destination, plan.ejectVolume));
    // This process ends only once the shell has started. Otherwise the user would be left with no
    // program running, so here it stays open and shows the new copy instead.
    if (!started) {
        log(QStringLiteral("install location: relaunch could not start: ") + started.error().message);
        system.reveal(plan.destination);
        return;
    }
    // The relaunch waits for this process to end before it opens the new copy.
    system.terminate();
}

void AppMover::quitRunningCopyAt(AppMoveSystem& system, const QString& destination)
{
    const QString target = system.resolvedPath(destination);
    // This process is skipped, or it would ask itself to quit in the middle of the move. The first
    // other copy whose resolved path matches is asked, and the search ends there.
    for (const AppMoveSystem::RunningCopy& copy : system.runningCopies(services_.bundleIdentifier.value_or(QString()))) {
        if (copy.pid != services_.processID && system.resolvedPath(copy.path) == target) {
            system.requestQuit(copy.pid);
            return;
        }
    }
}

bool AppMover::ask(AppMoveSystem& system, const Prompt& prompt)
{
    return system.ask(prompt.title, prompt.message, prompt.confirm, prompt.cancel);
}

void AppMover::showFailure(AppMoveSystem& system)
{
    // Agreeing shows both ends of the move, the program where it lies and the applications folder;
    // declining closes the matter.
    if (ask(system, InstallLocationPolicy::failurePrompt(services_.displayName))) {
        system.reveal(services_.bundlePath);
        system.openFolder(kApplicationsFolder);
    }
}

void AppMover::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("install"));
    }
}

} // namespace larkspin
