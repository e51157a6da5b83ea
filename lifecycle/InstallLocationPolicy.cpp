/*
 * Decides from paths and flags where the running bundle lies, whether to offer moving it, and how
 * the move would go. classify() gives the Location that the other rules branch on. For a
 * translocated copy they need different inputs: shouldOffer() takes the origin beside the
 * location, movePrompt() has a text only when given the origin's location, and movePlan() needs
 * the translocated location itself to look up the right volume. Paths are compared in the
 * normalised() form, but those handed back keep their spelling.
 */
#include "lifecycle/InstallLocationPolicy.h"

namespace larkspin::InstallLocationPolicy {

namespace {

// In lower case because it is compared only with normalised() paths.
const QString volumesPrefix = QStringLiteral("/volumes/");

QString moveTitle(const QString& appName)
{
    return QStringLiteral("Move ") + appName + QStringLiteral(" to Applications?");
}

} // namespace

QString name(Location location)
{
    switch (location) {
    case Location::applications: return QStringLiteral("applications");
    case Location::userApplications: return QStringLiteral("userApplications");
    case Location::diskImage: return QStringLiteral("diskImage");
    case Location::downloads: return QStringLiteral("downloads");
    case Location::desktop: return QStringLiteral("desktop");
    case Location::translocated: return QStringLiteral("translocated");
    case Location::developerBuild: return QStringLiteral("developerBuild");
    case Location::elsewhere: return QStringLiteral("elsewhere");
    }
    // Only a value outside the enumeration gets here; with no default label above, a compiler can
    // warn about a case left out.
    return QStringLiteral("elsewhere");
}

QString name(Transfer transfer)
{
    return transfer == Transfer::move ? QStringLiteral("move") : QStringLiteral("copy");
}

QString normalised(const QString& path)
{
    QString out = path.toLower();
    while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) {
        out.chop(1);
    }
    return out;
}

std::optional<QString> mountedVolume(const QString& path, const QStringList& volumes)
{
    const QString n = normalised(path);
    for (const QString& volume : volumes) {
        const QString m = normalised(volume);
        // The added "/" keeps the volume "/Volumes/App" from claiming "/Volumes/App 2/X.app". A
        // listed volume mounted outside "/Volumes/" is passed over even when it holds the path.
        if (m.startsWith(volumesPrefix) && n.startsWith(m + QLatin1Char('/'))) {
            return volume;
        }
    }
    return std::nullopt;
}

Location classify(const QString& bundlePath, const QString& homeDirectory, const QStringList& mountedImageVolumes)
{
    const QString b = normalised(bundlePath);
    const QString h = normalised(homeDirectory);
    // These folder names count at any depth, so they are tested before the starts of paths:
    // "/Applications/DerivedData/X.app" is a developer build, not an installed application.
    if (b.contains(QLatin1String("/deriveddata/")) || b.contains(QLatin1String("/.xcodebuild"))) {
        return Location::developerBuild;
    }
    if (b.contains(QLatin1String("/apptranslocation/"))) {
        return Location::translocated;
    }
    if (b.startsWith(QLatin1String("/applications/"))) {
        return Location::applications;
    }
    if (!h.isEmpty() && b.startsWith(h + QStringLiteral("/applications/"))) {
        return Location::userApplications;
    }
    // A path on a volume that is not in the list, such as an external drive, goes on to the home
    // folder tests and otherwise ends as elsewhere.
    if (b.startsWith(volumesPrefix) && mountedVolume(bundlePath, mountedImageVolumes)) {
        return Location::diskImage;
    }
    // With an empty home the tests below would match "/downloads/" and "/desktop/" at the root of
    // the file system.
    if (h.isEmpty()) {
        return Location::elsewhere;
    }
    if (b.startsWith(h + QStringLiteral("/downloads/"))) {
        return Location::downloads;
    }
    if (b.startsWith(h + QStringLiteral("/desktop/"))) {
        return Location::desktop;
    }
    return Location::elsewhere;
}

std::optional<Location> effectiveLocation(Location location, std::optional<Location> origin)
{
    if (location == Location::translocated) {
        return origin;
    }
    return location;
}

bool shouldOffer(Location location, std::optional<Location> origin, bool offeredBefore, bool developmentBuild,
                 bool uiTestMode)
{
    if (offeredBefore || developmentBuild || uiTestMode) {
        return false;
    }
    const std::optional<Location> effective = effectiveLocation(location, origin);
    // A missing origin equals none of the three, so a translocated copy whose origin is unknown
    // gets no offer.
    return effective == Location::diskImage || effective == Location::downloads || effective == Location::desktop;
}

MovePlan movePlan(Location location, const QString& bundlePath, const std::optional<QString>& untranslocatedPath,
                  const QStringList& mountedImageVolumes)
{
    // Trailing slashes go first, because the last section of "/a/X.app/" is empty and the
    // destination would be "/Applications/" itself. normalised() would not do here, as it would
    // lower-case the name of the installed application.
    QString folder = bundlePath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    MovePlan plan{QStringLiteral("/Applications/") + folder.section(QLatin1Char('/'), -1), Transfer::copy, std::nullopt};
    switch (location) {
    case Location::translocated:
        // Looked up by the original's path, not by bundlePath. An original in the Downloads folder
        // lies on no listed image, so nothing is ejected, and the transfer stays a copy.
        if (untranslocatedPath) {
            plan.ejectVolume = mountedVolume(*untranslocatedPath, mountedImageVolumes);
        }
        break;
    case Location::diskImage:
        plan.ejectVolume = mountedVolume(bundlePath, mountedImageVolumes);
        break;
    case Location::downloads:
    case Location::desktop:
        plan.transfer = Transfer::move;
        break;
    default:
        break;
    }
    return plan;
}

std::optional<Prompt> movePrompt(Location location, const QString& appName)
{
    QString message;
    switch (location) {
    case Location::diskImage:
        message = appName
            + QStringLiteral(" is running from the disk image. In Applications it can update itself, the Safari "
                             "extension can register, and it keeps running after you eject the disk.");
        break;
    case Location::downloads:
        message = appName
            + QStringLiteral(" is running from your Downloads folder. In Applications it can update itself and the "
                             "Safari extension can register.");
        break;
    case Location::desktop:
        message = appName
            + QStringLiteral(" is running from your Desktop. In Applications it can update itself and the Safari "
                             "extension can register.");
        break;
    default:
        return std::nullopt;
    }
    return Prompt{moveTitle(appName), message, QStringLiteral("Move to Applications"), QStringLiteral("Not Now")};
}

Prompt replacePrompt(const QString& appName, const QString& version)
{
    return Prompt{QStringLiteral("Replace the ") + appName + QStringLiteral(" in Applications?"),
                  QStringLiteral("There is already a copy there. This one is version ") + version
                      + QStringLiteral("."),
                  QStringLiteral("Replace"), QStringLiteral("Cancel")};
}

Prompt failurePrompt(const QString& appName)
{
    return Prompt{appName + QStringLiteral(" couldn't be moved"),
                  QStringLiteral("Drag ") + appName
                      + QStringLiteral(" into Applications in the Finder window that opens."),
                  QStringLiteral("Show in Finder"), QStringLiteral("Not Now")};
}

QStringList relaunchArguments(std::int32_t pid, const QString& destination, const std::optional<QString>& ejectVolume)
{
    // After "-c" and the script, the shell takes the next argument as $0, so "larkspin-relaunch"
    // is just a name and the process id, destination and volume are $1, $2 and $3; their order
    // must match the script. "kill -0" sends no signal and only tells whether the process exists,
    // asked every 0.2 seconds. Detaching waits for that end because a program running from the
    // image keeps it busy. A failed detach is ignored and the destination still opens. Without a
    // volume the -n test skips the detach.
    return {
        QStringLiteral("-c"),
        QStringLiteral("while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; if [ -n \"$3\" ]; then "
                       "/usr/bin/hdiutil detach \"$3\" -quiet >/dev/null 2>&1; fi; /usr/bin/open \"$2\""),
        QStringLiteral("larkspin-relaunch"),
        QString::number(pid),
        destination,
        ejectVolume.value_or(QString()),
    };
}

} // namespace larkspin::InstallLocationPolicy
