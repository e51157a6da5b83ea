#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// The browser that carries YouTube playback.
enum class YouTubeBrowserPreference {
    automatic,
    safari,
    chrome,
};

// The stored string form.
QString toString(YouTubeBrowserPreference value);
// Exact match on a string form; any other text gives no value.
std::optional<YouTubeBrowserPreference> youTubeBrowserPreferenceFromString(QStringView text);
// Every case, in declaration order.
const std::array<YouTubeBrowserPreference, 3>& allYouTubeBrowserPreferences();

} // namespace larkspin
