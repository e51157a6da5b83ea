#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address test every relay and the app apply to an "openURL" command
// before it goes anywhere: https, exactly one of the YouTube hosts, no port,
// nothing around the address. The host and the app both call this one.
namespace larkspin::YouTubeNavigationPolicy {

std::optional<QUrl> safeYouTubeNavigationURL(const std::optional<QString>& raw);

} // namespace larkspin::YouTubeNavigationPolicy
