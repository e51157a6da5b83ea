/*
 * Holds the settings as one plain value that SettingsFile decodes from and encodes to, and that
 * SettingsStore keeps as its only copy of the current settings. The store reads and changes fields
 * in place, and copies the whole struct into each write job, so a write on the queue is unaffected
 * by later changes. The struct enforces no rules between fields; those live in the store's
 * setters.
 */
#pragma once

#include "core/PlaybackSource.h"
#include "settings/ArtworkSource.h"
#include "settings/DesktopLyricsSettings.h"
#include "settings/MenuBarTextStyle.h"
#include "settings/NowPlayingDisplay.h"
#include "settings/PlayerLayout.h"
#include "settings/PlayerPlacement.h"
#include "settings/YouTubeBrowserPreference.h"
#include "shortcuts/ShortcutOverrides.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace larkspin {

// Every value of the settings file, one field per key and named like it. The
// defaults are those of a fresh installation; what an absent key reads as is
// decided by SettingsFile, not here.
struct SettingsPayload {
    ArtworkSource artworkSource = ArtworkSource::apple;
    bool setupCompleted = false;
    PlaybackSource playbackSource = PlaybackSource::youtube;
    bool allowSafariFocusFallback = false;
    bool showMiniSeekbar = false;
    bool showMenuBarTransportControl = true;
    bool showShuffleRepeatControls = true;
    // Qualifies showShuffleRepeatControls: while this is false, loading ignores the stored switch
    // and shows the controls.
    bool hasExplicitShuffleRepeatPreference = false;
    bool enableDynamicAccentFromArtwork = false;
    bool crashReportsEnabled = true;
    // Starts as true and is set to false by markSetupCompleted() at the end of the first run.
    bool panelAutoHideLearned = true;
    bool launchAtLogin = true;
    bool selfHostedEnabled = false;
    bool spotifyEnabled = true;
    bool localFilesEnabled = false;
    // An empty optional means the key is left out of the file.
    std::optional<QByteArray> localFilesFolderBookmark;
    bool recentsEnabled = true;
    bool expandArtworkByDefault = false;
    bool autoUpdateChecksEnabled = true;
    bool spotifyBackgroundLaunchEnabled = true;
    // String forms of the chosen sources, newest first; setPlaybackSource() keeps at most four.
    QStringList sourceMRU;
    NowPlayingDisplay nowPlayingDisplay = NowPlayingDisplay::menuBar;
    PlayerLayout playerLayout = PlayerLayout::compact;
    PlayerPlacement playerPlacement = PlayerPlacement::floating;
    YouTubeBrowserPreference youtubeBrowserPreference = YouTubeBrowserPreference::automatic;
    bool showNotchArtwork = true;
    bool showNotchLyrics = false;
    bool quickSearchEnabled = true;
    bool songRecognitionEnabled = true;
    bool showVolumeControl = true;
    bool showSpeedControl = true;
    bool seasonalTouchesEnabled = true;
    bool trackpadGesturesEnabled = true;
    bool hapticsEnabled = true;
    MenuBarTextStyle menuBarTextStyle = MenuBarTextStyle::title;
    bool menuBarScrollsLongTitles = true;
    bool notchPeeksOnTrackChange = true;
    bool notchHidesInFullScreen = true;
    ShortcutOverrides shortcutOverrides;
    QStringList disabledShortcuts;
    bool usageCountsEnabled = true;
    DesktopLyricsSettings desktopLyrics;
    std::optional<QStringList> funnelMilestones;
    bool prefersEnglishLetterLyrics = false;

    // Compares member by member, so a new field needs a type with its own equality or this
    // operator is deleted.
    bool operator==(const SettingsPayload&) const = default;
};

} // namespace larkspin
