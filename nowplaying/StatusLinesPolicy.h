#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/YouTubeModeStatus.h"

#include <QString>
#include <QStringView>

#include <optional>

// The status lines the player panel shows instead of a track, decided from
// plain inputs so that every row can be checked without a live source.
namespace larkspin::StatusLinesPolicy {

// The YouTube rows: a non-blank control message first, then the Chromium
// lines when there are some, then the Safari wording for `status`. None for
// ok. `siteDomain` names the site in the muted-playback line.
std::optional<StatusDisplay> youtubeLines(const std::optional<QString>& controlMessage,
                                          const std::optional<StatusDisplay>& chromeLines, YouTubeModeStatus status,
                                          bool onBattery, QStringView siteDomain);

// What tells that the user has not turned to YouTube yet.
struct YouTubeUse {
    bool setupCompleted = false;
    // Some source was switched to at least once.
    bool sourceEverChosen = false;
    // A YouTube address was played or reported by a tab (this run or one
    // before it).
    bool youtubeUsed = false;
    // A control message answers something the user did.
    bool hasControlMessage = false;
};

// Whether the YouTube rows that ask for a connection (the browser's
// companion, a tab to keep open) wait: on a first run, before setup is
// completed, while no source was chosen and YouTube was never used, YouTube
// is only the default source and nothing was asked of it yet.
bool connectLinesWait(const YouTubeUse& use, YouTubeModeStatus status);

// The Music rows: the consent message when there is one, else "Nothing
// playing in Music" for an empty, settled display.
std::optional<StatusDisplay> musicLines(const std::optional<QString>& statusMessage, const PlayerState& display,
                                        bool syncing);

// The Spotify rows. `reported` carries the controller's own status lines
// (primary and secondary only); this adds the button and the idle flag.
std::optional<StatusDisplay> spotifyLines(bool startingUp, bool startupFailed,
                                          const std::optional<StatusDisplay>& reported, bool backgroundLaunchEnabled);

// The line under "Spotify isn't installed"; `chordName` is the open-settings
// shortcut as KeyNamePolicy::sentence gives it, none when that shortcut is off.
QString settingsShortcutLine(const std::optional<QString>& chordName);

// The last tab the YouTube bridge heard from.
struct TabSighting {
    QString url;
    qint64 updatedAtMs = 0;
};

inline constexpr qint64 kRecentTabWindowMs = 120'000;

// Whether the menu-bar item shows the application's title instead of a song.
bool forceLarkspinTitle(PlaybackSource source, YouTubeModeStatus status, const std::optional<TabSighting>& lastTab,
                        qint64 nowMs);

} // namespace larkspin::StatusLinesPolicy
