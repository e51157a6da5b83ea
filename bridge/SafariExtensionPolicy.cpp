/*
 * Turns the text of the macOS pluginkit, spctl and codesign tools, along with bundle paths and
 * version texts, into decisions and sentences for the user. The functions keep no state between
 * calls and can be called in any order; the prune rule asks its caller whether a path exists.
 * Missing tool output is an accepted input that leads to none or an empty result.
 */
#include "bridge/SafariExtensionPolicy.h"

#include "platform/SafariExtensionMessenger.h"

namespace larkspin::SafariExtensionPolicy {

QString toolOutputText(const QByteArray& bytes)
{
    // Decoding comes before the cut, so the cap counts QChars, not bytes, and no UTF-8 sequence is
    // split by it. A text of 1,600 becomes 1,501 long with the ellipsis; one of exactly 1,500 is
    // left alone.
    QString text = QString::fromUtf8(bytes);
    if (text.size() > kToolOutputCap) {
        text.truncate(kToolOutputCap);
        text += QChar(0x2026);
    }
    return text;
}

std::optional<bool> enabledFromRegistryList(const std::optional<QString>& output, const QString& identifier)
{
    if (!output) {
        return std::nullopt;
    }
    const auto lines = output->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const auto& line : lines) {
        // The first match settles the answer, even if a later line names the same identifier with
        // another sign. Anything but a leading plus reads as off.
        if (line.contains(identifier)) {
            return line.trimmed().startsWith(QLatin1Char('+'));
        }
    }
    return std::nullopt;
}

Registrations registrationsFromListing(const std::optional<QString>& output)
{
    Registrations r;
    if (!output) {
        return r;
    }
    const auto take = [](QString line, QLatin1String label, QStringList& into) {
        // The line is a copy, so the removal leaves the listing intact. What remains is the value:
        // "  Path = /A/x.appex" gives "/A/x.appex".
        const QString value = line.remove(label).trimmed();
        if (!value.isEmpty() && !into.contains(value)) {
            into.append(value);
        }
    };
    for (const auto& line : output->split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Path ="))) {
            take(line, QLatin1String("Path ="), r.extensionPaths);
        } else if (line.contains(QLatin1String("Parent Bundle ="))) {
            take(line, QLatin1String("Parent Bundle ="), r.hostPaths);
        }
    }
    return r;
}

bool isPreferredInstallBundlePath(const QString& path, const QString& homeFolder)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    // The closing slash matters: /Applications-old/Larkspin.app does not pass.
    if (trimmed.startsWith(QLatin1String("/Applications/"))) {
        return true;
    }
    return !homeFolder.isEmpty() && trimmed.startsWith(homeFolder + QLatin1String("/Applications/"));
}

bool shouldPruneRegisteredExtensionPath(const QString& path, const QString& runningBundlePath,
                                        const std::function<bool(const QString&)>& exists)
{
    // A blank entry is kept, as it gives a removal no path to name.
    if (path.trimmed().isEmpty()) {
        return false;
    }
    if (!exists(path)) {
        return true;
    }
    // Build products, scratch folders, backups and the update feed's
    // working copies are never the copy the user runs.
    static const QLatin1String throwaway[] = {
        QLatin1String("/DerivedData/"),          QLatin1String("/.xcodebuild/"),
        QLatin1String("/private/tmp/"),          QLatin1String("/Larkspin-backups/"),
        QLatin1String("/Larkspin-old-builds/"),  QLatin1String("/.update-feed-work/"),
    };
    for (const auto& segment : throwaway) {
        if (path.contains(segment)) {
            return true;
        }
    }
    // From here on the path exists and lies in no throwaway folder. Only a copy running from
    // /Applications may displace it; one running from the home folder's Applications leaves it
    // registered.
    const QString running = runningBundlePath.trimmed();
    if (!running.startsWith(QLatin1String("/Applications/"))) {
        return false;
    }
    // With /Applications/Larkspin.app running, an extension inside /Applications/Other.app goes,
    // and one in the running bundle's own PlugIns folder stays.
    return !path.startsWith(running + QLatin1String("/Contents/PlugIns/"));
}

std::optional<QString> bundleTrustIssue(const QString& bundlePath, const std::optional<QString>& spctlOutput,
                                        const std::optional<QString>& codesignOutput)
{
    // Both outputs are lowered to match the lower-case phrases below. Missing output becomes an
    // empty text that matches nothing, so a result of none means only that no known complaint was
    // found.
    const QString spctl = spctlOutput.value_or(QString()).toLower();
    const QString codesign = codesignOutput.value_or(QString()).toLower();
    for (const auto* sealed : {"a sealed resource is missing or invalid",
                               "code has no resources but signature indicates they must be present"}) {
        if (codesign.contains(QLatin1String(sealed)) || spctl.contains(QLatin1String(sealed))) {
            return QStringLiteral("Larkspin app signature is invalid (missing sealed resources). "
                                  "Rebuild/reinstall Larkspin so Safari can load the extension.");
        }
    }
    // Asked after the seal test, so a broken signature wins when both apply. A copy in the home
    // folder's Applications gets this sentence too.
    if (spctl.contains(QLatin1String("unnotarized developer id"))
        && !bundlePath.startsWith(QLatin1String("/Applications/"))) {
        return QStringLiteral("Safari may block unnotarized builds from non-/Applications paths. "
                              "Use a notarized Larkspin build in /Applications.");
    }
    return std::nullopt;
}

QString extensionVersionText(const QString& shortVersion, const QString& build)
{
    if (!shortVersion.isEmpty() && !build.isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(shortVersion, build);
    }
    if (!shortVersion.isEmpty()) {
        return shortVersion;
    }
    if (!build.isEmpty()) {
        return build;
    }
    return QStringLiteral("Unknown");
}

QString friendlySafariServicesError(const SafariServicesError& error, const std::optional<QString>& trustIssue)
{
    // Other errors keep their own description, without the trust issue.
    if (!error.isExtensionUnreachable()) {
        return error.description;
    }
    QString line = QStringLiteral(
        "Safari didn\u2019t return the extension state. Enable \u201CLarkspin YouTube Control\u201D in Safari "
        "Settings \u203A Extensions and allow youtube.com in Safari Settings \u203A Websites \u203A Extensions.");
    if (trustIssue && !trustIssue->isEmpty()) {
        line += QLatin1Char(' ') + *trustIssue;
    }
    return line;
}

} // namespace larkspin::SafariExtensionPolicy
