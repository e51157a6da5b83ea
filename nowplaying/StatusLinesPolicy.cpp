/*
 * Decides which status lines replace the track, from the arguments alone and without keeping any
 * state. Each source has its own function, in which the checks run from the most pressing to the
 * least and the first match wins; no value means that the track is shown. Two further checks
 * decide whether the connection rows hold back and whether the application's title takes the
 * song's place.
 */
#include "nowplaying/StatusLinesPolicy.h"

#include "nowplaying/YouTubeURLPolicy.h"
#include "sources/profile/SourceProfile.h"

namespace larkspin::StatusLinesPolicy {

namespace {

StatusDisplay lines(const QString& primary, const std::optional<QString>& secondary,
                    std::optional<StatusDisplay::OpenAction> action = std::nullopt, bool isIdle = false)
{
    return StatusDisplay{primary, secondary, action, isIdle};
}

// musicLines compares the whole message with this text; a message worded differently is shown as
// it stands, on a single line.
const QString kMusicDeniedMessage = QStringLiteral("Allow Larkspin in Privacy > Automation");

} // namespace

std::optional<StatusDisplay> youtubeLines(const std::optional<QString>& controlMessage,
                                          const std::optional<StatusDisplay>& chromeLines, YouTubeModeStatus status,
                                          bool onBattery, QStringView siteDomain)
{
    // A message of spaces only counts as none, but one that is shown keeps its own spacing.
    if (controlMessage && !controlMessage->trimmed().isEmpty()) {
        return lines(*controlMessage, std::nullopt);
    }
    if (chromeLines) {
        return chromeLines;
    }
    using Action = StatusDisplay::OpenAction;
    switch (status) {
    case YouTubeModeStatus::ok:
        return std::nullopt;
    case YouTubeModeStatus::extensionDisabled:
        return lines(QStringLiteral("Enable the Larkspin extension"), QStringLiteral("Safari Settings, Extensions"));
    case YouTubeModeStatus::notConnected:
        return lines(QStringLiteral("Can't reach your YouTube tab"), QStringLiteral("Check Safari extension settings"));
    case YouTubeModeStatus::noTab:
        return lines(QStringLiteral("YouTube isn't connected"), QStringLiteral("Keep a YouTube tab open"),
                     Action::openYouTube);
    case YouTubeModeStatus::noVideo:
        // The one YouTube row built here that is marked idle: the tab is there, it just has no
        // video.
        return lines(QStringLiteral("Nothing playing on YouTube"), QStringLiteral("Play resumes your last song"),
                     std::nullopt, true);
    case YouTubeModeStatus::autoplayBlocked:
        if (onBattery) {
            return lines(QStringLiteral("Safari blocked playback on battery"),
                         QStringLiteral("Open it in Safari, or plug in"), Action::showYouTubeTab);
        }
        return lines(QStringLiteral("Autoplay blocked by Safari"), QStringLiteral("Open it in Safari, or allow Auto-Play"),
                     Action::showYouTubeTab);
    case YouTubeModeStatus::mutedByPolicy:
        return lines(QStringLiteral("Playing muted by Safari"),
                     QStringLiteral("Allow Auto-Play for ") + siteDomain.toString());
    case YouTubeModeStatus::tabSuspended:
        return lines(QStringLiteral("Safari put the YouTube tab to sleep"), QStringLiteral("Open it in Safari to wake it"),
                     Action::showYouTubeTab);
    }
    // Reached only by a value outside the enum's cases above; the switch has no default, so
    // compilers can warn when a new status is left out.
    return std::nullopt;
}

bool connectLinesWait(const YouTubeUse& use, YouTubeModeStatus status)
{
    // A single sign of use ends the wait for good reason: with youtubeUsed true and the other
    // three false, a noTab status shows its lines at once.
    if (use.setupCompleted || use.sourceEverChosen || use.youtubeUsed || use.hasControlMessage) {
        return false;
    }
    switch (status) {
    case YouTubeModeStatus::extensionDisabled:
    case YouTubeModeStatus::notConnected:
    case YouTubeModeStatus::noTab:
        return true;
    default:
        // A tab that reports (blocked, muted, asleep) plays something the
        // user asked for: its lines stand.
        return false;
    }
}

std::optional<StatusDisplay> musicLines(const std::optional<QString>& statusMessage, const PlayerState& display,
                                        bool syncing)
{
    if (statusMessage) {
        if (*statusMessage == kMusicDeniedMessage) {
            return lines(QStringLiteral("Larkspin can't control Music"), QStringLiteral("Allow in Privacy, Automation"));
        }
        return lines(*statusMessage, std::nullopt);
    }
    const bool settled = !display.metaLoading && !syncing;
    // Any state other than these two counts as stateless, an empty text included. With state
    // "idle", a track of two spaces and nothing loading, the idle line appears; while syncing is
    // true it holds back, since a track may still arrive.
    const bool stateless = display.state != QLatin1String("playing") && display.state != QLatin1String("paused");
    if (settled && stateless && display.track.trimmed().isEmpty()) {
        return lines(QStringLiteral("Nothing playing in Music"), std::nullopt, std::nullopt, true);
    }
    return std::nullopt;
}

std::optional<StatusDisplay> spotifyLines(bool startingUp, bool startupFailed,
                                          const std::optional<StatusDisplay>& reported, bool backgroundLaunchEnabled)
{
    // Starting up goes before a failure, so a new attempt hides the outcome of an earlier one if
    // both flags are set.
    if (startingUp) {
        return lines(QStringLiteral("Starting Spotify…"), std::nullopt);
    }
    if (startupFailed) {
        return lines(QStringLiteral("Spotify didn't start"), QStringLiteral("Open it manually"),
                     StatusDisplay::OpenAction::openSpotify);
    }
    if (!reported) {
        return std::nullopt;
    }
    // Only the two texts are taken over; the button and the idle flag are worked out afresh below,
    // from the exact primary text. A reworded primary line would lose both.
    StatusDisplay out = lines(reported->primary, reported->secondary);
    // With background launch enabled no button is offered for an app that is not running.
    if (out.primary == QLatin1String("Spotify isn't running") && !backgroundLaunchEnabled) {
        out.action = StatusDisplay::OpenAction::openSpotify;
    }
    out.isIdle = out.primary == QLatin1String("Nothing playing on Spotify");
    return out;
}

QString settingsShortcutLine(const std::optional<QString>& chordName)
{
    if (chordName) {
        return QStringLiteral("Pick another source in Settings (") + *chordName + QLatin1Char(')');
    }
    return QStringLiteral("Pick another source in Settings, from the tray icon");
}

bool forceLarkspinTitle(PlaybackSource source, YouTubeModeStatus status, const std::optional<TabSighting>& lastTab,
                        qint64 nowMs)
{
    // Only a browser tab's source can lose its tab or its video.
    if (!profileOf(source).playsInBrowserTab) {
        return false;
    }
    switch (status) {
    case YouTubeModeStatus::noVideo:
        return true;
    case YouTubeModeStatus::noTab:
        break;
    default:
        return false;
    }
    // With no tab and no earlier sighting there is no song worth keeping in the title.
    if (!lastTab) {
        return true;
    }
    const qint64 age = nowMs - lastTab->updatedAtMs;
    // A recent YouTube sighting keeps the song through a short loss of the tab. Seen at 1,000,000
    // ms, it still counts at 1,119,999 (age 119,999) but no longer at 1,120,000, where the age
    // equals the window. A negative age, from a clock set back, counts as too old.
    return age < 0 || !YouTubeURLPolicy::isYouTubeURL(lastTab->url.trimmed()) || age >= kRecentTabWindowMs;
}

} // namespace larkspin::StatusLinesPolicy
