#pragma once

#include "bridge/YouTubePlaybackState.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"

#include <QUrl>

// Pure rules of the bridge object.
namespace larkspin::YouTubeBridgePolicy {

YouTubePlaybackState mapPlaybackState(const YouTubeTabState& state);
// "uuid:<uuid>", else "url:<url>", else "fallback"; both trimmed.
// Delay before the listener's n-th retry (n counted after the failure):
// doubling from 2 s up to the ceiling. A port another copy of the app holds
// stays held for as long as that copy runs, so the ceiling is minutes, not
// seconds.
inline constexpr Clock::Duration listenerRetryCeiling = std::chrono::minutes(5);
Clock::Duration listenerRetryDelay(int attempts);
// Host-only test: a YouTube host (the site's name followed by a dot) or the
// short-link host.
bool looksLikeYouTubeURL(const QUrl& url);
// Window in which a fresh tab state answers the tab-presence question.
qint64 presenceStateWindowMs(qint64 cacheTTLms);

} // namespace larkspin::YouTubeBridgePolicy
