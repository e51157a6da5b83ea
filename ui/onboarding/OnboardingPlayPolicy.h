#pragma once

#include "bridge/ChromeUIPolicy.h"
#include "core/PlaybackSource.h"
#include "platform/MusicPermissions.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the first-run card's play and lives pages say and which single button
// they offer, over plain inputs.
namespace larkspin::OnboardingPlayPolicy {

// A try to play a song from the play page: none yet, asked less than 5 s
// ago, or 5 s gone by.
enum class Attempt { none, pending, settled };

// The consent to control the Music app or the Spotify app, as far as the
// card can tell.
enum class Consent { notAsked, allowed, refused };

// The play page's one primary button.
enum class Capsule {
    moveAndReopen,
    openSafariSettings,
    openYouTube,
    allowAndPlay,
    openSpotifyAndPlay,
    getSpotify,
    openAutomationSettings,
    next,
};
QString capsuleTitle(Capsule capsule);
// The name the QML and the logs use ("openYouTube").
QString capsuleName(Capsule capsule);

// The rows of the Safari checklist.
enum class YouTubeStep { turnOnExtension = 0, allowOnYouTube = 1, playSomething = 2 };
const std::array<YouTubeStep, 3>& allYouTubeSteps();

struct YouTubeFacts {
    bool inApplications = false;
    bool extensionEnabled = false;
    bool tabConnected = false;
    bool playing = false;
    bool operator==(const YouTubeFacts&) const = default;
};

// What the play page shows for the Music app or Spotify.
struct AppSourcePage {
    QString subtitle;
    std::optional<QString> status;
    bool statusIsWarning = false;
    Capsule capsule = Capsule::next;
    bool operator==(const AppSourcePage&) const = default;
};

// The lives page's shortcut line; `trayOnly` where the desktop offers no
// global shortcuts at all, so the page teaches the tray click instead.
enum class ChordLine { proved, ready, unavailable, off, trayOnly };
QString chordLineName(ChordLine line);

// The sources with a guided play page: the only ones the card remembers and
// resumes at.
const QStringList& offeredSources();
bool isOffered(const QString& raw);

AppSourcePage musicPage(Consent consent, Attempt attempt, bool playing);
Consent musicConsent(bool automationGranted, const std::optional<MusicAutomationStatus>& lastStatus);

struct SpotifyInputs {
    bool installed = false;
    bool running = false;
    Consent consent = Consent::notAsked;
    Attempt attempt = Attempt::none;
    bool playing = false;
    // Whether the system asks once before Larkspin may control the app; on
    // Linux nothing asks, so the page must not promise a prompt.
    bool asksBeforeControl = true;
};
AppSourcePage spotifyPage(const SpotifyInputs& in);

struct SpotifyConsentInputs {
    bool automationDenied = false;
    bool probeRequested = false;
    bool lastReadFailed = false;
    bool running = false;
    // The source of the playback follower's current track, if any.
    std::optional<PlaybackSource> trackSource;
};
Consent spotifyConsent(const SpotifyConsentInputs& in);

// A page on a system without settings panes: a refusal cannot be undone
// from the card, so the page keeps its warning and offers Continue instead
// of the automation settings.
AppSourcePage withoutSettingsPanes(AppSourcePage page);

Capsule youtubeCapsule(const YouTubeFacts& facts);

// The first pick plays in a browser tab (its page is the browser's steps).
bool playsInBrowser(std::optional<PlaybackSource> firstPick);

// The capsule of the play page, by the first pick. `appPage` is the Music or
// Spotify page when the pick is one of those.
Capsule playCapsule(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice, const YouTubeFacts& facts,
                    const std::optional<AppSourcePage>& appPage);

bool offersLater(bool onPlayPage, Capsule capsule);
// Whether the YouTube play page offers the Safari/Chromium choice rather
// than the Safari checklist. Where Safari is not on this system the choice
// always shows, so no late fact (the browser lookup) moves the page onto
// Safari's steps.
bool showsBrowserChoice(std::optional<PlaybackSource> firstPick, ChromeUIPolicy::ChromeOffer offer,
                        bool safariOnSystem);
// The "Use Chromium instead" link: only beside the Safari checklist.
bool offersUseChromeInstead(bool onPlayPage, std::optional<PlaybackSource> firstPick, bool chromeOfferIsSwitch,
                            bool showsBrowserChoice);

// The show-or-hide shortcut's line on the lives page.
ChordLine chordLine(int pressesOnLivesPage, bool hasEffectiveChord, bool unavailable, bool desktopHasShortcuts);
// `chord` as KeyNamePolicy::sentence gives it; none or empty: the sentence
// without the keys.
QString livesSubtitle(const std::optional<QString>& chord);
// The chord handed to livesSubtitle: none while the line is unavailable or
// only the tray works.
std::optional<QString> livesChord(ChordLine line, const std::optional<QString>& chord);

// The play page's subtitle while the song does not play; none while it plays.
// Without Safari the Chromium steps show alone and no browser is asked for.
std::optional<QString> playSubtitle(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice,
                                    const std::optional<AppSourcePage>& appPage, bool playing,
                                    bool safariOnSystem);
// Which controls the play page shows under its copy.
enum class PlayControls { browserChoice, safariChecklist, statusLabel, nothing };
PlayControls playControls(std::optional<PlaybackSource> firstPick, bool showsBrowserChoice);

// The stage waits for the first song on the Music and Spotify pages while
// their capsule is `next` and no song plays.
bool stageWaiting(bool onPlayPage, std::optional<PlaybackSource> firstPick, Capsule capsule, bool playing);

// The symbol of the first pick in the stage's floating player.
QString sourceGlyph(std::optional<PlaybackSource> firstPick);

} // namespace larkspin::OnboardingPlayPolicy
