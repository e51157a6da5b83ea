/*
 * Converts a browser to its text and back; reading is case-sensitive and gives none for any text
 * but the two written here.
 */
#include "bridge/YouTubeBrowser.h"

namespace larkspin {

QString youTubeBrowserText(YouTubeBrowser browser)
{
    return browser == YouTubeBrowser::safari ? QStringLiteral("safari") : QStringLiteral("chrome");
}

std::optional<YouTubeBrowser> youTubeBrowserFromText(const QString& text)
{
    if (text == QLatin1String("safari")) {
        return YouTubeBrowser::safari;
    }
    if (text == QLatin1String("chrome")) {
        return YouTubeBrowser::chrome;
    }
    return std::nullopt;
}

} // namespace larkspin
