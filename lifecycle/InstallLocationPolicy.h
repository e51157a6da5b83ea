#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Where the running program lies, and the texts and arguments of moving it
// into the system-wide applications folder. Pure.
namespace larkspin::InstallLocationPolicy {

// The names are also the texts log lines print.
enum class Location {
    applications,
    userApplications,
    diskImage,
    downloads,
    desktop,
    translocated,
    developerBuild,
    elsewhere,
};
QString name(Location location);

enum class Transfer { copy, move };
QString name(Transfer transfer);

struct Prompt {
    QString title;
    QString message;
    QString confirm; // the first, default button
    QString cancel;

    friend bool operator==(const Prompt&, const Prompt&) = default;
};

// The comparison form of a path: lower-cased, trailing "/" removed ("/" stays).
QString normalised(const QString& path);

// The mount point, spelled as listed, of the listed volume under "/Volumes/"
// that holds the path; a volume does not hold itself.
std::optional<QString> mountedVolume(const QString& path, const QStringList& volumes);

Location classify(const QString& bundlePath, const QString& homeDirectory, const QStringList& mountedImageVolumes);

// The location an offer is about: a translocated copy's origin, else the
// location itself (none for a translocated copy without an origin).
std::optional<Location> effectiveLocation(Location location, std::optional<Location> origin);

// Offered once per installation, never to a development build or in the UI
// test mode, and only from a disk image, the Downloads folder or the Desktop.
bool shouldOffer(Location location, std::optional<Location> origin, bool offeredBefore, bool developmentBuild,
                 bool uiTestMode);

// Where the application goes and how, by where it lies (a translocated
// copy's volume is the one its original lies on): copied from a disk image
// or a translocated copy, so the original stays, moved from the Downloads
// folder and the Desktop, copied from anywhere else.
struct MovePlan {
    QString destination;
    Transfer transfer = Transfer::copy;
    // The disk image to detach once the application has ended.
    std::optional<QString> ejectVolume;

    friend bool operator==(const MovePlan&, const MovePlan&) = default;
};
MovePlan movePlan(Location location, const QString& bundlePath, const std::optional<QString>& untranslocatedPath,
                  const QStringList& mountedImageVolumes);

// The offer for a disk image, the Downloads folder and the Desktop; none elsewhere.
std::optional<Prompt> movePrompt(Location location, const QString& appName);
Prompt replacePrompt(const QString& appName, const QString& version);
Prompt failurePrompt(const QString& appName);

// The shell's arguments that wait for `pid` to end, detach the volume when
// one is given and open the destination; the paths reach the script only as
// its positional arguments, never inside its text.
QStringList relaunchArguments(std::int32_t pid, const QString& destination, const std::optional<QString>& ejectVolume);

} // namespace larkspin::InstallLocationPolicy
