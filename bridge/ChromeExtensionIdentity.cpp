/*
 * Turns the extension identifiers fixed at build time into what the rest of the program needs: a
 * store link and the list of origins that may talk to the native host. The functions without
 * arguments feed the build's values to their "For" counterparts, which work on whatever they are
 * given and so can be tried with other identifiers.
 */
#include "bridge/ChromeExtensionIdentity.h"

#ifndef LARKSPIN_CHROME_EXTENSION_ID
#error "LARKSPIN_CHROME_EXTENSION_ID must be set by the build"
#endif

namespace larkspin::ChromeExtensionIdentity {

QString storeIdentifier()
{
    return QStringLiteral(LARKSPIN_CHROME_EXTENSION_ID);
}

QString secondIdentifier()
{
    return QStringLiteral(LARKSPIN_CHROME_EXTENSION_SECOND_ID);
}

QStringList developerIdentifiers()
{
    // Skipping empty parts makes an empty setting an empty list, not a list of one empty string.
    return QStringLiteral(LARKSPIN_CHROME_DEVELOPER_EXTENSION_IDS).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool isValidIdentifier(const QString& identifier)
{
    if (identifier.size() != 32) {
        return false;
    }
    // Chromium writes the hex digits of an extension id as the letters a to p.
    for (const QChar c : identifier) {
        if (c < QLatin1Char('a') || c > QLatin1Char('p')) {
            return false;
        }
    }
    return true;
}

std::optional<QUrl> storeListingURL()
{
    return storeListingURLFor(storeIdentifier());
}

std::optional<QUrl> storeListingURLFor(const QString& id)
{
    if (!isValidIdentifier(id)) {
        return std::nullopt;
    }
    return QUrl(QStringLiteral("https://%1/detail/%2").arg(QStringLiteral(LARKSPIN_CHROME_STORE_HOST), id));
}

QStringList allowedOrigins()
{
    return allowedOriginsFor(storeIdentifier(), secondIdentifier(), developerIdentifiers());
}

QStringList allowedOriginsFor(const QString& store, const QString& second, const QStringList& developer)
{
    QStringList origins;
    if (isValidIdentifier(store)) {
        // The trailing slash belongs to the origin form that native messaging manifests use.
        origins << QStringLiteral("chrome-extension://%1/").arg(store);
    }
    if (!second.isEmpty()) {
        origins << QStringLiteral("chrome-extension://%1/").arg(second);
    }
    for (const QString& id : developer) {
        if (isValidIdentifier(id)) {
            origins << QStringLiteral("chrome-extension://%1/").arg(id);
        }
    }
    return origins;
}

} // namespace larkspin::ChromeExtensionIdentity
