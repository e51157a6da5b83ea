#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address test every relay and the app apply to an "openURL" command
// before it goes anywhere: https and exactly one of the YouTube hosts.
namespace larkspin::YouTubeNavigationPolicy {

std::optional<QUrl> safeYouTubeNavigationURL(const std::optional<QString>& raw);

} // namespace larkspin::YouTubeNavigationPolicy
