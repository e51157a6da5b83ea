#pragma once

#include "bridge/ChromeUIPolicy.h"
#include "platform/MusicPermissions.h"

#include <QString>

#include <optional>

// What the YouTube, Apple Music and Spotify pages show, over plain inputs.
namespace larkspin::SourcePagesPolicy {

// YouTube page, over what the settings, the setup model and the Google
// account say.
struct YouTubeInputs {
    bool setupCompleted = false;
    bool isAppInstalled = false;
    bool safariExtensionEnabled = false;
    bool chromeExtensionSeen = false;
    bool chromeTabConnected = false;
    // The setup model's: the newest tab state is fresh.
    bool youtubeConnected = false;
    bool hasYouTubeTabOpen = false;
    // The bridge cannot listen for the browsers (another program holds its
    // port): why, in the bridge's words. No browser can link meanwhile.
    std::optional<QString> browserLinkTrouble;
    bool choiceIsChrome = false;
    // The Chromium browser's display name (the extension's, else the launch target's).
    QString chromeBrowserName;
    ChromeUIPolicy::ChromeOffer offer = ChromeUIPolicy::ChromeOffer::none;
    // Safari is on this system; where it is not, YouTube plays in a
    // Chromium browser alone: no choice, and the extension row is the
    // Chromium extension's.
    bool safariOnSystem = true;
    // The build names a store listing for the Chromium extension.
    bool hasExtensionListing = false;
    // The build carries a Google client ID; without one no sign-in can start.
    bool signInAvailable = true;
    bool signedIn = false;
    bool signingIn = false;
    std::optional<QString> signedInEmail;
    std::optional<QString> authError;
};

struct Pill {
    QString text;
    bool ready = false;
    bool neutral = false;
    bool operator==(const Pill&) const = default;
};

struct YouTubeView {
    // The full card; otherwise the setup card.
    bool fullCard = false;
    bool showsBrowserChoice = false;
    bool showsChromeLink = false;
    // "safari" or "chrome".
    QString selectedBrowser;
    // "Safari Extension", or the Chromium extension's name without Safari.
    QString extensionTitle;
    QString extensionSubtitle;
    Pill extensionPill;
    // "Open Safari Extensions" (both cards) and the auto-play "Show me how".
    bool showsSafariActions = false;
    // "Get it": the Chromium extension's store listing (both cards).
    bool showsGetExtension = false;
    QString connectionHint;
    Pill connectionPill;
    // Empty: the connection row has no button (Safari chosen but absent).
    QString openYouTubeTitle;
    // Background playback is Safari's: the row shows only with Safari.
    bool showsBackgroundPlayback = false;
    QString backgroundSubtitle;
    QString setupSubtitle;
    // The setup card's tip (Safari's pinned tab); empty without Safari.
    QString setupFooter;
    Pill setupPill;
    QString accountIcon;
    QString accountSubtitle;
    Pill accountPill;
    // "Sign out", "Cancel" or "Sign in"; empty when no sign-in can start.
    QString accountButton;
    bool operator==(const YouTubeView&) const = default;
};
YouTubeView youtubePage(const YouTubeInputs& in);
bool youtubeReady(const YouTubeInputs& in);
QString youtubeConnectionHint(const YouTubeInputs& in);
QString accountSubtitle(bool signedIn, const std::optional<QString>& email, const std::optional<QString>& authError);

// Apple Music page: the sentence the Music Control popover shows after
// "Grant Control", chosen from the automation status known before the
// prompt answers (none: never probed); none when control is granted and no
// popover is due.
std::optional<QString> automationHelp(const std::optional<MusicAutomationStatus>& lastStatus);
// Granted, the buttons open the permission's settings pane: empty (no
// button) where the system has no such pane.
QString accessButtonTitle(bool granted, bool canOpenSystemSettings);
QString automationButtonTitle(bool granted, bool canOpenSystemSettings);
// The Apple Music page where the Music app is not on this system: its
// header's subtitle and its one row.
QString musicNotInstalledHeader();
QString musicNotInstalledLine();

// Spotify page: the source row's status line, first match wins.
struct SpotifyReading {
    bool enabled = false;
    bool automationDenied = false;
    bool running = false;
    // None while the app is not watched in this run.
    std::optional<bool> installed;
};
QString spotifyStatusLine(const SpotifyReading& reading);

} // namespace larkspin::SourcePagesPolicy
