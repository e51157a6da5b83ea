#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The build's identity and folders. Every environment build (production,
// "dev", "staging") gets its own name, folders and Keychain service names, so
// that builds of different environments run side by side.
namespace larkspin::AppConfig {

// The product's application identifier; environment builds append "." and a word.
inline constexpr char productIdentifier[] = "com.quillmarsh.larkspin";
inline constexpr char displayNameStem[] = "Larkspin";

// {"dev", "staging"}: the only environment words that count.
QStringList knownEnvironments();

// The suffix rule over any identifier: the empty text for production, for an
// identifier outside the product's prefix, or for an unknown word.
QString environmentSuffixFor(QStringView identifier);
// "Larkspin" for the empty suffix, else "Larkspin" and the suffix with its
// first character upper-cased ("Larkspin Dev").
QString displayNameFor(const QString& suffix);

// The application identifier this build was made with.
QString bundleIdentifier();

// The maker, from the identifier's two leading labels: the domain they name
// in reverse ("quillmarsh.com") and its first word capitalised
// ("Quillmarsh"). Every build of the product shares them.
QString organizationDomain();
QString organizationName();

// The build's version, the project's own ("0.1.0").
QString version();
// The build number, the build setting LARKSPIN_BUILD_NUMBER ("1" unless set).
QString buildNumber();

// Fixed for the life of the process.
QString environmentSuffix();
bool isDevelopmentBuild();
QString displayName();
QString appName();

// Absolute folder paths, computed afresh on every call; never created here.
QString supportDir();
QString cacheDir();
QString logsDir();

// The build's Keychain service name (the Google, Spotify and Subsonic items).
QString keychainService();
// A build-specific service name derived from a fixed production name:
// "." and the environment word appended for environment builds.
QString keychainService(const QString& production);

} // namespace larkspin::AppConfig
