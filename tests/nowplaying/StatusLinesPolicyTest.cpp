/*
 * Checks the rules that turn playback conditions into the short status lines shown to the user,
 * along with their action and idle flag. The functions under test take all their inputs as
 * arguments, including the battery state and the current time, so the tests need no fixture and
 * run mostly from tables. An empty result means that there is no line to show. The separate rules
 * for holding back YouTube's connect lines and for forcing the app's title are covered in the same
 * way.
 */
#include "nowplaying/StatusLinesPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using Action = StatusDisplay::OpenAction;
using namespace StatusLinesPolicy;

// Builds an expected display with only the parts a row needs. The defaults are no second line, no
// action and not idle, so a row that omits them also asserts their absence.
StatusDisplay lines(const char* primary, std::optional<QString> secondary = std::nullopt,
                    std::optional<Action> action = std::nullopt, bool idle = false)
{
    return StatusDisplay{QString::fromUtf8(primary), std::move(secondary), action, idle};
}

TEST(StatusLinesPolicy, YouTubeRows)
{
    struct Case {
        const char* name;
        std::optional<QString> message;
        std::optional<StatusDisplay> chrome;
        YouTubeModeStatus status;
        bool battery;
        std::optional<StatusDisplay> expected;
    };
    const StatusDisplay chromeLines = lines("Chrome lines", QStringLiteral("second"));
    // The rows follow the order of precedence: a message that isn't blank, then the Chromium
    // lines, then the table by status. A message of whitespace only falls through to the table,
    // and a real one stands alone, without a second line or an action. The battery flag changes
    // the text for blocked autoplay, from the Auto-Play advice to the advice to plug in.
    const Case cases[] = {
        {"blank message ignored", QStringLiteral(" \n\t "), std::nullopt, YouTubeModeStatus::noTab, false,
         lines("YouTube isn't connected", QStringLiteral("Keep a YouTube tab open"), Action::openYouTube)},
        {"message wins over everything", QStringLiteral("Tab didn't answer"), chromeLines,
         YouTubeModeStatus::noTab, false, lines("Tab didn't answer")},
        {"chromium lines win over the table", std::nullopt, chromeLines, YouTubeModeStatus::noTab, false,
         chromeLines},
        {"ok has no lines", std::nullopt, std::nullopt, YouTubeModeStatus::ok, false, std::nullopt},
        {"no video is idle", std::nullopt, std::nullopt, YouTubeModeStatus::noVideo, false,
         lines("Nothing playing on YouTube", QStringLiteral("Play resumes your last song"), std::nullopt, true)},
        {"autoplay blocked on battery", std::nullopt, std::nullopt, YouTubeModeStatus::autoplayBlocked, true,
         lines("Safari blocked playback on battery", QStringLiteral("Open it in Safari, or plug in"),
               Action::showYouTubeTab)},
        {"autoplay blocked on mains", std::nullopt, std::nullopt, YouTubeModeStatus::autoplayBlocked, false,
         lines("Autoplay blocked by Safari", QStringLiteral("Open it in Safari, or allow Auto-Play"),
               Action::showYouTubeTab)},
        {"muted names the site", std::nullopt, std::nullopt, YouTubeModeStatus::mutedByPolicy, false,
         lines("Playing muted by Safari", QStringLiteral("Allow Auto-Play for example.org"))},
        {"suspended tab", std::nullopt, std::nullopt, YouTubeModeStatus::tabSuspended, true,
         lines("Safari put the YouTube tab to sleep", QStringLiteral("Open it in Safari to wake it"),
               Action::showYouTubeTab)},
        {"not connected", std::nullopt, std::nullopt, YouTubeModeStatus::notConnected, false,
         lines("Can't reach your YouTube tab", QStringLiteral("Check Safari extension settings"))},
    };
    for (const Case& c : cases) {
        // The host is passed to every row, but only the muted row expects it in its text, so the
        // other rows also show that it does not leak into their lines.
        EXPECT_EQ(youtubeLines(c.message, c.chrome, c.status, c.battery, u"example.org"), c.expected) << c.name;
    }
}

// On a first run YouTube is only the default: its connect lines wait until
// the user chose a source, finished setup or played something on YouTube.
TEST(StatusLinesPolicy, YouTubeConnectLinesWaitForTheUsersFirstChoice)
{
    struct Case {
        const char* name;
        YouTubeUse use;
        YouTubeModeStatus status;
        bool waits;
    };
    // A default value stands for a user who has done nothing yet. The later rows set one member
    // each, which shows that any single one of them is enough to end the wait.
    const YouTubeUse firstRun;
    // On a first run only the states without a usable connection wait. Blocked or muted playback
    // means that a tab was reached, so those lines are shown at once even with every flag unset.
    const Case cases[] = {
        {"first run, not connected", firstRun, YouTubeModeStatus::notConnected, true},
        {"first run, no tab", firstRun, YouTubeModeStatus::noTab, true},
        {"first run, extension off", firstRun, YouTubeModeStatus::extensionDisabled, true},
        {"first run, a tab plays blocked", firstRun, YouTubeModeStatus::autoplayBlocked, false},
        {"first run, a tab plays muted", firstRun, YouTubeModeStatus::mutedByPolicy, false},
        {"setup completed", {.setupCompleted = true}, YouTubeModeStatus::notConnected, false},
        {"a source was chosen", {.sourceEverChosen = true}, YouTubeModeStatus::notConnected, false},
        {"youtube was used", {.youtubeUsed = true}, YouTubeModeStatus::noTab, false},
        {"the user's action answered", {.hasControlMessage = true}, YouTubeModeStatus::notConnected, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectLinesWait(c.use, c.status), c.waits) << c.name;
    }
}

TEST(StatusLinesPolicy, MusicRows)
{
    PlayerState stopped;
    stopped.state = QStringLiteral("stopped");
    // A title of spaces counts as no title; otherwise the idle line expected below would be held
    // back.
    stopped.track = QStringLiteral("  ");

    // A message about the Automation permission is replaced by a fixed pair of lines, while the
    // next check shows another message passed through word for word.
    EXPECT_EQ(musicLines(QStringLiteral("Allow Larkspin in Privacy > Automation"), stopped, false),
              lines("Larkspin can't control Music", QStringLiteral("Allow in Privacy, Automation")));
    EXPECT_EQ(musicLines(QStringLiteral("Grant Music control"), stopped, false), lines("Grant Music control"));
    EXPECT_EQ(musicLines(std::nullopt, stopped, false),
              lines("Nothing playing in Music", std::nullopt, std::nullopt, true));
    // A running sync, a loading track, a paused track or a title each keep the line away.
    EXPECT_EQ(musicLines(std::nullopt, stopped, true), std::nullopt);
    // Each variant starts from the stopped state and changes one field, so a missing line can be
    // traced to that field alone.
    PlayerState loading = stopped;
    loading.metaLoading = true;
    EXPECT_EQ(musicLines(std::nullopt, loading, false), std::nullopt);
    PlayerState paused = stopped;
    paused.state = QStringLiteral("paused");
    EXPECT_EQ(musicLines(std::nullopt, paused, false), std::nullopt);
    PlayerState titled = stopped;
    titled.track = QStringLiteral("Song");
    EXPECT_EQ(musicLines(std::nullopt, titled, false), std::nullopt);
}

TEST(StatusLinesPolicy, SpotifyRows)
{
    // These two displays play the part of what the Spotify side reports; the function then adds an
    // action or the idle flag, or leaves them as they are.
    const StatusDisplay notRunning = lines("Spotify isn't running", QStringLiteral("Open the Spotify app"));
    const StatusDisplay nothing = lines("Nothing playing on Spotify", QStringLiteral("Choose a song in Spotify"));

    // Both leading flags are set here, and the starting line wins over the failed start as well as
    // over the reported display.
    EXPECT_EQ(spotifyLines(true, true, notRunning, false), lines("Starting Spotify…"));
    // The failed start replaces the reported lines and offers the open action even though the last
    // flag is set. That flag takes the action away only in the plain not-running case, as the
    // check with the unchanged display shows.
    EXPECT_EQ(spotifyLines(false, true, notRunning, true),
              lines("Spotify didn't start", QStringLiteral("Open it manually"), Action::openSpotify));
    EXPECT_EQ(spotifyLines(false, false, notRunning, false),
              lines("Spotify isn't running", QStringLiteral("Open the Spotify app"), Action::openSpotify));
    EXPECT_EQ(spotifyLines(false, false, notRunning, true), notRunning);
    // The same report comes back with its idle flag set, so having nothing to play is presented as
    // a resting state rather than a problem.
    EXPECT_EQ(spotifyLines(false, false, nothing, false),
              lines("Nothing playing on Spotify", QStringLiteral("Choose a song in Spotify"), std::nullopt, true));
    EXPECT_EQ(spotifyLines(false, false, std::nullopt, false), std::nullopt);
}

TEST(StatusLinesPolicy, SettingsShortcutLine)
{
    EXPECT_EQ(settingsShortcutLine(QStringLiteral("Ctrl+Alt+,")),
              QStringLiteral("Pick another source in Settings (Ctrl+Alt+,)"));
    // Without a shortcut the sentence points to the tray icon, so no empty brackets are left
    // behind.
    EXPECT_EQ(settingsShortcutLine(std::nullopt),
              QStringLiteral("Pick another source in Settings, from the tray icon"));
}

TEST(StatusLinesPolicy, ForcedTitleFollowsTheLastYouTubeTab)
{
    // A fixed time in milliseconds, from which the ages in the table are counted; the result does
    // not depend on the real clock.
    const qint64 now = 1'700'000'000'000;
    // The spaces around the address are intended: the sighting must still count as a YouTube tab.
    const QString watch = QStringLiteral(" https://www.youtube.com/watch?v=abcdefghijk ");
    struct Case {
        const char* name;
        PlaybackSource source;
        YouTubeModeStatus status;
        std::optional<TabSighting> tab;
        bool expected;
    };
    // With no tab connected, a recent sighting keeps the title from being forced. The limit is
    // exclusive: 119,999 ms is still recent, 120,000 ms is not. A sighting 1 ms ahead of now does
    // not count as recent either, nor does one of another site. The no-video status forces the
    // title even with a sighting of age 0, and another source never does in this table.
    const Case cases[] = {
        {"other source", PlaybackSource::spotify, YouTubeModeStatus::noTab, std::nullopt, false},
        {"no video", PlaybackSource::youtube, YouTubeModeStatus::noVideo, TabSighting{watch, now}, true},
        {"ok", PlaybackSource::youtube, YouTubeModeStatus::ok, std::nullopt, false},
        {"suspended", PlaybackSource::youtube, YouTubeModeStatus::tabSuspended, std::nullopt, false},
        {"no tab ever", PlaybackSource::youtube, YouTubeModeStatus::noTab, std::nullopt, true},
        {"heard 119,999 ms ago", PlaybackSource::youtube, YouTubeModeStatus::noTab,
         TabSighting{watch, now - 119'999}, false},
        {"heard 120,000 ms ago", PlaybackSource::youtube, YouTubeModeStatus::noTab,
         TabSighting{watch, now - 120'000}, true},
        {"from the future", PlaybackSource::youtube, YouTubeModeStatus::noTab, TabSighting{watch, now + 1}, true},
        {"another site", PlaybackSource::youtube, YouTubeModeStatus::noTab,
         TabSighting{QStringLiteral("https://example.org/"), now}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forceLarkspinTitle(c.source, c.status, c.tab, now), c.expected) << c.name;
    }
}

} // namespace
} // namespace larkspin
