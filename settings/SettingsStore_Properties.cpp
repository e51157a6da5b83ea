// The properties whose only rule is to write the file.
#include "settings/SettingsStore.h"

namespace larkspin {

// The field pointer and the change member are passed to assign as a pair, chosen by name in each
// setter. Most setters here take a bool, so a copied body with one name left unchanged may still
// compile and then store or announce the wrong setting. Change both names together.
void SettingsStore::setArtworkSource(ArtworkSource value)
{
    // Runs before save() so that the payload already holds the new value when the file is written;
    // swapped, the write would miss this change.
    assign(&SettingsPayload::artworkSource, value, &SettingsStore::artworkSourceChanged);
    // Not guarded by any comparison, so setting the value already held reaches save() too. A
    // caller that changes three settings in a row calls save() three times.
    save();
}

void SettingsStore::setSetupCompleted(bool value)
{
    assign(&SettingsPayload::setupCompleted, value, &SettingsStore::setupCompletedChanged);
    save();
}

void SettingsStore::setNowPlayingDisplay(NowPlayingDisplay value)
{
    assign(&SettingsPayload::nowPlayingDisplay, value, &SettingsStore::nowPlayingDisplayChanged);
    save();
}

// The enum is handed on as it comes, with no range check here, so a caller that converts from a
// number or text must do its own check first.
void SettingsStore::setYoutubeBrowserPreference(YouTubeBrowserPreference value)
{
    assign(&SettingsPayload::youtubeBrowserPreference, value, &SettingsStore::youtubeBrowserPreferenceChanged);
    save();
}

void SettingsStore::setShowNotchArtwork(bool value)
{
    assign(&SettingsPayload::showNotchArtwork, value, &SettingsStore::showNotchArtworkChanged);
    save();
}

void SettingsStore::setShowNotchLyrics(bool value)
{
    assign(&SettingsPayload::showNotchLyrics, value, &SettingsStore::showNotchLyricsChanged);
    save();
}

void SettingsStore::setQuickSearchEnabled(bool value)
{
    assign(&SettingsPayload::quickSearchEnabled, value, &SettingsStore::quickSearchEnabledChanged);
    save();
}

void SettingsStore::setSongRecognitionEnabled(bool value)
{
    assign(&SettingsPayload::songRecognitionEnabled, value, &SettingsStore::songRecognitionEnabledChanged);
    save();
}

void SettingsStore::setShowVolumeControl(bool value)
{
    assign(&SettingsPayload::showVolumeControl, value, &SettingsStore::showVolumeControlChanged);
    save();
}

void SettingsStore::setShowSpeedControl(bool value)
{
    assign(&SettingsPayload::showSpeedControl, value, &SettingsStore::showSpeedControlChanged);
    save();
}

void SettingsStore::setSeasonalTouchesEnabled(bool value)
{
    assign(&SettingsPayload::seasonalTouchesEnabled, value, &SettingsStore::seasonalTouchesEnabledChanged);
    save();
}

void SettingsStore::setTrackpadGesturesEnabled(bool value)
{
    assign(&SettingsPayload::trackpadGesturesEnabled, value, &SettingsStore::trackpadGesturesEnabledChanged);
    save();
}

void SettingsStore::setHapticsEnabled(bool value)
{
    assign(&SettingsPayload::hapticsEnabled, value, &SettingsStore::hapticsEnabledChanged);
    save();
}

// Independent of setMenuBarScrollsLongTitles: choosing a style leaves the scrolling flag as it
// was, and the reverse holds too.
void SettingsStore::setMenuBarTextStyle(MenuBarTextStyle value)
{
    assign(&SettingsPayload::menuBarTextStyle, value, &SettingsStore::menuBarTextStyleChanged);
    save();
}

void SettingsStore::setMenuBarScrollsLongTitles(bool value)
{
    assign(&SettingsPayload::menuBarScrollsLongTitles, value, &SettingsStore::menuBarScrollsLongTitlesChanged);
    save();
}

void SettingsStore::setNotchPeeksOnTrackChange(bool value)
{
    // The doubled ending is correct: the property name itself ends in "Change" and the member adds
    // "Changed" as for the other settings.
    assign(&SettingsPayload::notchPeeksOnTrackChange, value, &SettingsStore::notchPeeksOnTrackChangeChanged);
    save();
}

void SettingsStore::setNotchHidesInFullScreen(bool value)
{
    assign(&SettingsPayload::notchHidesInFullScreen, value, &SettingsStore::notchHidesInFullScreenChanged);
    save();
}

// An empty optional and an optional holding an empty byte array are different values, and both
// pass through as given. The bytes are not inspected here, so this setter cannot tell a usable
// bookmark from a stale one.
void SettingsStore::setLocalFilesFolderBookmark(const std::optional<QByteArray>& value)
{
    assign(&SettingsPayload::localFilesFolderBookmark, value, &SettingsStore::localFilesFolderBookmarkChanged);
    save();
}

// Stores the flag and nothing more; this body clears no other setting when it is switched off.
void SettingsStore::setRecentsEnabled(bool value)
{
    assign(&SettingsPayload::recentsEnabled, value, &SettingsStore::recentsEnabledChanged);
    save();
}

void SettingsStore::setExpandArtworkByDefault(bool value)
{
    assign(&SettingsPayload::expandArtworkByDefault, value, &SettingsStore::expandArtworkByDefaultChanged);
    save();
}

void SettingsStore::setAutoUpdateChecksEnabled(bool value)
{
    assign(&SettingsPayload::autoUpdateChecksEnabled, value, &SettingsStore::autoUpdateChecksEnabledChanged);
    save();
}

void SettingsStore::setSpotifyBackgroundLaunchEnabled(bool value)
{
    assign(&SettingsPayload::spotifyBackgroundLaunchEnabled, value, &SettingsStore::spotifyBackgroundLaunchEnabledChanged);
    save();
}

// Replaces the whole list in the order given. Nothing is merged, trimmed or checked for duplicates
// here, so to move one entry to the front the caller must build the full new list and pass that.
void SettingsStore::setSourceMRU(const QStringList& value)
{
    assign(&SettingsPayload::sourceMRU, value, &SettingsStore::sourceMRUChanged);
    save();
}

void SettingsStore::setAllowSafariFocusFallback(bool value)
{
    assign(&SettingsPayload::allowSafariFocusFallback, value, &SettingsStore::allowSafariFocusFallbackChanged);
    save();
}

void SettingsStore::setShowMiniSeekbar(bool value)
{
    assign(&SettingsPayload::showMiniSeekbar, value, &SettingsStore::showMiniSeekbarChanged);
    save();
}

void SettingsStore::setShowMenuBarTransportControl(bool value)
{
    assign(&SettingsPayload::showMenuBarTransportControl, value, &SettingsStore::showMenuBarTransportControlChanged);
    save();
}

void SettingsStore::setEnableDynamicAccentFromArtwork(bool value)
{
    assign(&SettingsPayload::enableDynamicAccentFromArtwork, value, &SettingsStore::enableDynamicAccentFromArtworkChanged);
    save();
}

void SettingsStore::setPanelAutoHideLearned(bool value)
{
    assign(&SettingsPayload::panelAutoHideLearned, value, &SettingsStore::panelAutoHideLearnedChanged);
    save();
}

void SettingsStore::setCrashReportsEnabled(bool value)
{
    assign(&SettingsPayload::crashReportsEnabled, value, &SettingsStore::crashReportsEnabledChanged);
    save();
}

// Separate from the crash report flag, so switching one off leaves the other as it is. The body
// does not touch funnelMilestones either.
void SettingsStore::setUsageCountsEnabled(bool value)
{
    assign(&SettingsPayload::usageCountsEnabled, value, &SettingsStore::usageCountsEnabledChanged);
    save();
}

// No list and an empty list are distinct values here, so a caller must not pass one for the other.
// A list that is given replaces the old one rather than adding to it.
void SettingsStore::setFunnelMilestones(const std::optional<QStringList>& value)
{
    assign(&SettingsPayload::funnelMilestones, value, &SettingsStore::funnelMilestonesChanged);
    save();
}

// Takes the group of lyrics settings as one value. To change a single member, copy the current
// group, edit the copy and pass it; a freshly built group would overwrite the other members too.
void SettingsStore::setDesktopLyrics(const larkspin::DesktopLyricsSettings& value)
{
    assign(&SettingsPayload::desktopLyrics, value, &SettingsStore::desktopLyricsChanged);
    save();
}

void SettingsStore::setPrefersEnglishLetterLyrics(bool value)
{
    assign(&SettingsPayload::prefersEnglishLetterLyrics, value, &SettingsStore::prefersEnglishLetterLyricsChanged);
    save();
}
} // namespace larkspin
