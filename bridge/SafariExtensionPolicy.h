#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

struct SafariServicesError;

// The rules of the Safari extension's registration and of the texts the user
// reads about it: the tools' output read and cut, which registrations are
// stale, the signature trouble, the extension's version and the line for a
// refusal from Safari. No I/O: a file's existence is asked of the caller.
namespace SafariExtensionPolicy {

inline constexpr int kToolOutputCap = 1'500;
inline constexpr char kExtensionPoint[] = "com.apple.Safari.extension";
inline constexpr char kEmbeddedExtensionName[] = "LarkspinSafariExtension.appex";

// The tool's combined output as UTF-8 (invalid sequences replaced), cut to
// 1,500 characters followed by "…".
QString toolOutputText(const QByteArray& bytes);

// From the registry's list of extensions: whether the first line naming
// `identifier` is switched on ("+"); none without output or without such a line.
std::optional<bool> enabledFromRegistryList(const std::optional<QString>& output, const QString& identifier);

struct Registrations {
    QStringList extensionPaths;
    QStringList hostPaths;
    bool operator==(const Registrations&) const = default;
};
// The "Path =" and "Parent Bundle =" values of the registry's detailed
// listing, each in the order of first appearance, without repeats.
Registrations registrationsFromListing(const std::optional<QString>& output);

// Copies under /Applications and the home folder's Applications folder are
// the installed ones; only they touch the registry.
bool isPreferredInstallBundlePath(const QString& path, const QString& homeFolder);

// Whether a registered extension is stale and goes.
bool shouldPruneRegisteredExtensionPath(const QString& path, const QString& runningBundlePath,
                                        const std::function<bool(const QString&)>& exists);

// The user's sentence for a broken signature or a blocked unnotarized copy.
std::optional<QString> bundleTrustIssue(const QString& bundlePath, const std::optional<QString>& spctlOutput,
                                        const std::optional<QString>& codesignOutput);

// "1.2 (7)", "1.2", "7" or "Unknown" from the two trimmed version texts.
QString extensionVersionText(const QString& shortVersion, const QString& build);

// What the user reads for a refusal from Safari; `trustIssue` follows the
// unreachable-extension sentence when there is one.
QString friendlySafariServicesError(const SafariServicesError& error, const std::optional<QString>& trustIssue);

} // namespace SafariExtensionPolicy

} // namespace larkspin
