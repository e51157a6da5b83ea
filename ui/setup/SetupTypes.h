#pragma once

#include <QString>

#include <optional>

namespace larkspin {

// Where the settings window is asked to open: one source's page, no page in
// particular (launch, the notch), or the settings proper (menus, shortcut,
// player panel). The window frame turns it into a page.
enum class SetupStartSection { youtubePage, spotifyPage, automatic, settings };

// The next step before YouTube works through the browser extension.
enum class YouTubeOnboardingPhase { installToApplications, enableExtension, allowWebsites, openYouTube, connected };

struct YouTubeOnboardingState {
    YouTubeOnboardingPhase phase = YouTubeOnboardingPhase::installToApplications;
    bool isAppInstalled = false;
    bool extensionEnabled = false;
    bool hasYouTubeTabOpen = false;
    bool youtubeConnected = false;
    bool websiteAccessLikelyNeeded = false;
    std::optional<QString> lastError;
    bool operator==(const YouTubeOnboardingState&) const = default;
};

} // namespace larkspin
