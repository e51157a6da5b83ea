#pragma once

#include <QString>

#include <optional>

namespace larkspin {

// The browser YouTube plays in; `chrome` stands for every Chromium-family one.
enum class YouTubeBrowser { safari, chrome };
enum class YouTubeBrowserPreference { automatic, safari, chrome };

QString youTubeBrowserText(YouTubeBrowser browser);
std::optional<YouTubeBrowser> youTubeBrowserFromText(const QString& text);
QString youTubeBrowserPreferenceText(YouTubeBrowserPreference preference);
std::optional<YouTubeBrowserPreference> youTubeBrowserPreferenceFromText(const QString& text);

} // namespace larkspin
