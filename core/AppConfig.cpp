/*
 * Derives the app's names and folders from one compiled-in identifier. The identifier yields an
 * environment suffix, the suffix yields the display name, and that name ends the data, cache and
 * log paths, so builds for different environments keep their files apart. A UI-test container,
 * when there is one, replaces the system folders. Suffix and display name are computed once and
 * shared; the paths are worked out on each call.
 */
#include "core/AppConfig.h"

#include "core/UITestMode.h"

#include <QDir>
#include <QStandardPaths>

#ifndef LARKSPIN_APP_ID
// Used when the build defines no identifier of its own.
#define LARKSPIN_APP_ID "com.quillmarsh.larkspin"
#endif

namespace larkspin::AppConfig {

namespace {

// Once-computed values: a function-local static is initialised thread-safely.
struct Identity {
    QString suffix;
    QString displayName;
};

const Identity& identity()
{
    static const Identity value = [] {
        // Both values come from the same suffix, so the name and the environment cannot disagree.
        const QString suffix = environmentSuffixFor(bundleIdentifier());
        return Identity{suffix, displayNameFor(suffix)};
    }();
    return value;
}

// The first folder the system names for a location, or the home-folder fallback.
QString standardFolder(QStandardPaths::StandardLocation location, const QString& fallbackRelative)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (!base.isEmpty()) {
        return base;
    }
    return QDir::homePath() + QLatin1Char('/') + fallbackRelative;
}

// Logs belong in the XDG state folder, which Qt 6.4 has no location for; the
// base-directory rule ignores a relative value.
QString stateHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return QDir::cleanPath(fromEnvironment);
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

QStringList knownEnvironments()
{
    return {QStringLiteral("dev"), QStringLiteral("staging")};
}

QString environmentSuffixFor(QStringView identifier)
{
    const QLatin1String product(productIdentifier);
    if (identifier.isEmpty() || identifier == product) {
        return {};
    }
    // The trailing dot matters: an identifier that merely begins with the product's letters, such
    // as the product plus "x", is not taken for an environment build.
    const QString prefix = product + QLatin1Char('.');
    if (!identifier.startsWith(prefix)) {
        return {};
    }
    const auto pieces = identifier.mid(prefix.size()).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? QString() : pieces.first().toString();
    // The product followed by ".dev.local" gives "dev". An unknown piece such as "qa" gives an
    // empty suffix, and the build then counts as production.
    return knownEnvironments().contains(first, Qt::CaseSensitive) ? first : QString();
}

QString displayNameFor(const QString& suffix)
{
    const QString stem = QLatin1String(displayNameStem);
    if (suffix.isEmpty()) {
        return stem;
    }
    // "dev" becomes the stem followed by " Dev".
    return stem + QLatin1Char(' ') + suffix.left(1).toUpper() + suffix.mid(1);
}

QString bundleIdentifier()
{
    return QStringLiteral(LARKSPIN_APP_ID);
}

QString organizationDomain()
{
    const QStringList labels = bundleIdentifier().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // "com.example.app" gives "example.com". A single label is returned as it is, and no labels
    // give an empty string.
    return labels.size() < 2 ? labels.value(0) : labels.at(1) + QLatin1Char('.') + labels.at(0);
}

QString organizationName()
{
    // The part before the first dot, capitalised: "example.com" gives "Example".
    const QString word = organizationDomain().section(QLatin1Char('.'), 0, 0);
    return word.left(1).toUpper() + word.mid(1);
}

QString version()
{
    // The macro must expand to a string literal, and unlike the identifier it has no fallback
    // above.
    return QStringLiteral(LARKSPIN_VERSION);
}

QString buildNumber()
{
    return QStringLiteral(LARKSPIN_BUILD_NUMBER);
}

QString environmentSuffix()
{
    return identity().suffix;
}

bool isDevelopmentBuild()
{
    return !identity().suffix.isEmpty();
}

QString displayName()
{
    return identity().displayName;
}

QString appName()
{
    return identity().displayName;
}

QString supportDir()
{
    if (const auto container = UITestMode::containerURL()) {
        return *container + QStringLiteral("/Application Support/") + appName();
    }
    return standardFolder(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share")) +
           QLatin1Char('/') + appName();
}

QString cacheDir()
{
    if (const auto container = UITestMode::containerURL()) {
        return *container + QStringLiteral("/Caches/") + appName();
    }
    return standardFolder(QStandardPaths::GenericCacheLocation, QStringLiteral(".cache")) +
           QLatin1Char('/') + appName();
}

QString logsDir()
{
    if (const auto container = UITestMode::containerURL()) {
        // The container's log folder does not carry the app name, unlike the other two.
        return *container + QStringLiteral("/Logs");
    }
    return stateHome() + QLatin1Char('/') + appName();
}

QString keychainService()
{
    // The display name already tells environments apart, so only the UI-test suffix is added.
    return appName() + (UITestMode::isActive() ? QLatin1String(UITestMode::keychainSuffix) : QLatin1String());
}

QString keychainService(const QString& production)
{
    // The environment goes before the test suffix: "Name" in a dev build becomes "Name.dev", then
    // gains the suffix under UI tests. Changing the order or the separator would make entries
    // stored earlier unreachable.
    QString name = production;
    if (isDevelopmentBuild()) {
        name += QLatin1Char('.') + environmentSuffix();
    }
    if (UITestMode::isActive()) {
        name += QLatin1String(UITestMode::keychainSuffix);
    }
    return name;
}

} // namespace larkspin::AppConfig
