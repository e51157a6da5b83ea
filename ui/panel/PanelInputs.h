#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "settings/PlayerLayout.h"
#include "nowplaying/RepeatModeState.h"
#include "nowplaying/StatusDisplay.h"
#include "ui/chrome/PanelState.h"
#include "ui/chrome/SeasonalPolicy.h"
#include "ui/panel/SourcePanelFacts.h"

#include <QString>
#include <QStringList>

#include <algorithm>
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
    bool quickSearchEnabled = false;
    bool showSpeedControl = false;
    // The sources' stored texts, most recently used first, as stored: a text
    // that names no source may be among them.
    QStringList sourceMRU;

    // Coordinator.
    PlayerState display;
    PlaybackSource coordinatorSource = PlaybackSource::youtube;
    RepeatModeState repeatMode = RepeatModeState::off;
    std::optional<StatusDisplay> statusDisplay;

    // What each source tells of itself through its panel seam.
    SourceFactsTable sources;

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

    // The facts of the selected source, and of the source the coordinator
    // drives (they differ for a moment while the source changes).
    const SourcePanelFacts& selectedFacts() const { return sources[selectedSource]; }
    const SourcePanelFacts& drivenFacts() const { return sources[coordinatorSource]; }

    // Some source plays an ad, selected or not: the lyrics hold still for it.
    bool adPlaying() const
    {
        return std::any_of(allPlaybackSources().begin(), allPlaybackSources().end(),
                           [this](PlaybackSource source) { return sources[source].adPlaying; });
    }

    bool operator==(const PanelInputs&) const = default;
};

} // namespace larkspin
