#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "settings/PlayerLayout.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/YouTubeModeStatus.h"
#include "ui/chrome/PanelState.h"
#include "ui/chrome/SeasonalPolicy.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// One reading of everything the player panel's rules look at: the settings,
// the coordinator's display state and working flags, the panel state and the
// source stores. The model gathers it whenever one of them publishes; the
// rules are pure functions of it. Values of stores that are not wired read as
// none or false.
struct PanelInputs {
    // Settings.
    PlaybackSource selectedSource = PlaybackSource::youtube;
    PlayerLayout layout = PlayerLayout::compact;
    bool showShuffleRepeatControls = false;
    bool showMiniSeekbar = false;
    bool spotifyEnabled = false;
    bool spotifyBackgroundLaunchEnabled = false;
    bool quickSearchEnabled = false;
    bool showSpeedControl = false;
    bool selfHostedEnabled = false;
    bool localFilesEnabled = false;
    // The sources' stored texts, most recently used first, as stored: a text
    // that names no source may be among them.
    QStringList sourceMRU;

    // Coordinator.
    PlayerState display;
    PlaybackSource coordinatorSource = PlaybackSource::youtube;
    bool spotifyTransportUnavailable = false;
    RepeatModeState repeatMode = RepeatModeState::off;
    std::optional<StatusDisplay> statusDisplay;

    // The YouTube and Music drivers' working flags.
    YouTubeModeStatus youtubeStatus = YouTubeModeStatus::notConnected;
    bool youtubeTrackTransitionLoading = false;
    bool youtubeTrackTransitionSoftTimedOut = false;
    bool youtubeAdPlaying = false;
    // The ad's length (0: none known), its Skip offer, the seconds before
    // Skip (while counting down) and whether the ad's own tab can be brought
    // forward (else only the browser).
    double youtubeAdLength = 0;
    YouTubeAdSkip youtubeAdSkip = YouTubeAdSkip::none;
    std::optional<int> youtubeAdSkipIn;
    bool youtubeAdShowsTab = false;
    // The video a YouTube track change is heading for, trimmed; none outside
    // a change.
    std::optional<QString> youtubePendingVideoID;
    bool musicSyncingAction = false;
    // What stands between the user and Music; none when nothing does.
    std::optional<QString> musicStatusMessage;

    // Spotify app.
    bool spotifyRunning = false;
    bool spotifyPlaying = false;

    // What the sources stand on: the Music app on this system, stored
    // server credentials, a chosen music folder.
    bool musicInstalled = true;
    // Server credentials are stored (the store's load() has a value).
    bool subsonicConfigured = false;
    // A music folder is chosen (the store has a folder URL).
    bool localFolderConfigured = false;

    // Panel state.
    PanelState::Mode mode = PanelState::Mode::player;
    bool isArtExpanded = false;
    bool isPanelVisible = true;
    bool searchPaneOpen = false;
    bool isMouseOver = false;
    bool isPinned = false;

    // The selected source's playlist store, read through that source's panel
    // seam; none or false for a source without one.
    std::optional<QString> activePlaylistId;
    std::optional<Playlist> activePlaylist;
    std::optional<QString> activeTrackId;
    bool shuffleEnabled = false;
    // Up Next plays over the playlist mode.
    bool queueOverlayActive = false;

    // Up Next queue store.
    std::optional<QString> activeQueueTitle;
    std::optional<QString> nextQueuedTitle; // title of the queue's next track, untrimmed

    // Quick search: the search pane's controller has a model.
    bool hasSearchModel = false;

    // Seasons, none with seasonal touches off: the Halloween week shows, and
    // today's winter season.
    bool spooky = false;
    std::optional<SeasonalPolicy::Season> winterSeason;

    // The aspect (width / height) of the cover the artwork view last loaded.
    double loadedArtAspect = 1.0;

    bool operator==(const PanelInputs&) const = default;
};

} // namespace larkspin
