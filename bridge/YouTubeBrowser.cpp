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

QString youTubeBrowserPreferenceText(YouTubeBrowserPreference preference)
{
    switch (preference) {
    case YouTubeBrowserPreference::safari:
        return QStringLiteral("safari");
    case YouTubeBrowserPreference::chrome:
        return QStringLiteral("chrome");
    case YouTubeBrowserPreference::automatic:
        break;
    }
    return QStringLiteral("automatic");
}

std::optional<YouTubeBrowserPreference> youTubeBrowserPreferenceFromText(const QString& text)
{
    if (text == QLatin1String("automatic")) {
        return YouTubeBrowserPreference::automatic;
    }
    if (auto browser = youTubeBrowserFromText(text)) {
        return *browser == YouTubeBrowser::safari ? YouTubeBrowserPreference::safari
                                                  : YouTubeBrowserPreference::chrome;
    }
    return std::nullopt;
}

} // namespace larkspin
