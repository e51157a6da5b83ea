#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The companion browser extension's identity; its identifiers and the store
// host are build settings.
namespace larkspin::ChromeExtensionIdentity {

QString storeIdentifier();
QString secondIdentifier();
// 32 characters, each from "a" to "p".
bool isValidIdentifier(const QString& identifier);
std::optional<QUrl> storeListingURL();
std::optional<QUrl> storeListingURLFor(const QString& store);
// The identifiers a developer build allows besides the two above (a build
// setting, empty in a shipped build).
QStringList developerIdentifiers();
QStringList allowedOrigins();
// A developer identifier that is not well formed is left out.
QStringList allowedOriginsFor(const QString& store, const QString& second,
                              const QStringList& developer = {});

} // namespace larkspin::ChromeExtensionIdentity
