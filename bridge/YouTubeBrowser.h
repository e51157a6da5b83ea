#pragma once

#include "settings/YouTubeBrowserPreference.h"

#include <QString>

#include <optional>

namespace larkspin {

// The browser YouTube plays in; `chrome` stands for every Chromium-family one.
enum class YouTubeBrowser { safari, chrome };

QString youTubeBrowserText(YouTubeBrowser browser);
std::optional<YouTubeBrowser> youTubeBrowserFromText(const QString& text);

} // namespace larkspin
