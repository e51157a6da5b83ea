/*
 * Gives token cases their text names and turns an artwork's address template into an absolute
 * address for one size.
 */
#include "platform/MusicCatalog.h"

namespace larkspin {

QString rawValue(MusicCatalogError::TokenCase tokenCase)
{
    using C = MusicCatalogError::TokenCase;
    switch (tokenCase) {
    case C::permissionDenied:
        return QStringLiteral("permissionDenied");
    case C::userTokenRevoked:
        return QStringLiteral("userTokenRevoked");
    case C::userNotSignedIn:
        return QStringLiteral("userNotSignedIn");
    case C::privacyAcknowledgementRequired:
        return QStringLiteral("privacyAcknowledgementRequired");
    case C::developerTokenRequestFailed:
        return QStringLiteral("developerTokenRequestFailed");
    case C::userTokenRequestFailed:
        return QStringLiteral("userTokenRequestFailed");
    case C::unknown:
        break;
    }
    // Reached by unknown and by a value outside the enumeration.
    return QStringLiteral("unknown");
}

std::optional<QUrl> MusicArtwork::url(int width, int height) const
{
    if (urlTemplate.isEmpty()) {
        return std::nullopt;
    }
    QString text = urlTemplate;
    // Replaces every occurrence, so "{w}x{h}.jpg" at 300 by 200 becomes "300x200.jpg"; the sizes
    // are not range-checked.
    text.replace(QLatin1String("{w}"), QString::number(width));
    text.replace(QLatin1String("{h}"), QString::number(height));
    const QUrl made(text, QUrl::StrictMode);
    // A relative address can be valid to QUrl, so the scheme is checked separately.
    if (!made.isValid() || made.scheme().isEmpty()) {
        return std::nullopt;
    }
    return made;
}

} // namespace larkspin
