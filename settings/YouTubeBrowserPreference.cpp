/*
 * Converts the browser choice to and from its stored text, with one table behind both directions
 * and behind the list of cases, so the three cannot disagree.
 */
#include "settings/YouTubeBrowserPreference.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// A new case needs a row here and a larger count here and in the list's array type.
constexpr EnumForms::Table<YouTubeBrowserPreference, 3> kForms = {{
    std::pair{YouTubeBrowserPreference::automatic, QLatin1String("automatic")},
    std::pair{YouTubeBrowserPreference::safari, QLatin1String("safari")},
    std::pair{YouTubeBrowserPreference::chrome, QLatin1String("chrome")},
}};

} // namespace

QString toString(YouTubeBrowserPreference value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<YouTubeBrowserPreference> youTubeBrowserPreferenceFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<YouTubeBrowserPreference, 3>& allYouTubeBrowserPreferences()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::array<YouTubeBrowserPreference, 3> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
