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
QStringList allowedOrigins();
QStringList allowedOriginsFor(const QString& store, const QString& second);

} // namespace larkspin::ChromeExtensionIdentity
