/*
 * Joins a short version and a build into one display text, coping with either being absent.
 */
#include "safari-extension/SafariExtensionVersionPolicy.h"

namespace larkspin::SafariExtensionVersionPolicy {

namespace {

QString trimmedTextOrEmpty(const QVariant& value)
{
    // A number stored in the variant counts as empty; it is not converted to text.
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

} // namespace

QString versionText(const QVariant& shortVersion, const QVariant& build)
{
    const QString version = trimmedTextOrEmpty(shortVersion);
    const QString number = trimmedTextOrEmpty(build);
    if (version.isEmpty() || number.isEmpty()) {
        return version.isEmpty() ? number : version;
    }
    return version + QStringLiteral(" (") + number + QLatin1Char(')');
}

} // namespace larkspin::SafariExtensionVersionPolicy
