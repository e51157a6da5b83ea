#pragma once

// QObject first: moc cannot read the standard <concepts> header when it comes
// before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "settings/LoginItemService.h"
#include "settings/SettingsPayload.h"
#include "settings/ShortcutSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class DocumentFiles;
class LoginItem;
class SerialQueue;

// Every user setting, published as a property. The settings file is read once
// by the constructor; after that every change writes the whole file again on
// the queue "Larkspin.settings". Changes close together are written once, a
// short delay after the first of them, always with the newest values.
class SettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(larkspin::ArtworkSource artworkSource READ artworkSource WRITE setArtworkSource NOTIFY artworkSourceChanged)
    Q_PROPERTY(bool setupCompleted READ setupCompleted WRITE setSetupCompleted NOTIFY setupCompletedChanged)
    Q_PROPERTY(larkspin::PlaybackSource playbackSource READ playbackSource WRITE setPlaybackSource NOTIFY playbackSourceChanged)
    Q_PROPERTY(larkspin::NowPlayingDisplay nowPlayingDisplay READ nowPlayingDisplay WRITE setNowPlayingDisplay NOTIFY nowPlayingDisplayChanged)
    Q_PROPERTY(larkspin::PlayerPlacement playerPlacement READ playerPlacement WRITE setPlayerPlacement NOTIFY playerPlacementChanged)
    Q_PROPERTY(larkspin::YouTubeBrowserPreference youtubeBrowserPreference READ youtubeBrowserPreference WRITE setYoutubeBrowserPreference NOTIFY youtubeBrowserPreferenceChanged)
    Q_PROPERTY(larkspin::PlayerLayout playerLayout READ playerLayout WRITE setPlayerLayout NOTIFY playerLayoutChanged)
    Q_PROPERTY(bool showNotchArtwork READ showNotchArtwork WRITE setShowNotchArtwork NOTIFY showNotchArtworkChanged)
    Q_PROPERTY(bool showNotchLyrics READ showNotchLyrics WRITE setShowNotchLyrics NOTIFY showNotchLyricsChanged)
    Q_PROPERTY(bool quickSearchEnabled READ quickSearchEnabled WRITE setQuickSearchEnabled NOTIFY quickSearchEnabledChanged)
    Q_PROPERTY(bool songRecognitionEnabled READ songRecognitionEnabled WRITE setSongRecognitionEnabled NOTIFY songRecognitionEnabledChanged)
    Q_PROPERTY(bool showVolumeControl READ showVolumeControl WRITE setShowVolumeControl NOTIFY showVolumeControlChanged)
    Q_PROPERTY(bool showSpeedControl READ showSpeedControl WRITE setShowSpeedControl NOTIFY showSpeedControlChanged)
    Q_PROPERTY(bool seasonalTouchesEnabled READ seasonalTouchesEnabled WRITE setSeasonalTouchesEnabled NOTIFY seasonalTouchesEnabledChanged)
    Q_PROPERTY(bool trackpadGesturesEnabled READ trackpadGesturesEnabled WRITE setTrackpadGesturesEnabled NOTIFY trackpadGesturesEnabledChanged)
    Q_PROPERTY(bool hapticsEnabled READ hapticsEnabled WRITE setHapticsEnabled NOTIFY hapticsEnabledChanged)
    Q_PROPERTY(larkspin::MenuBarTextStyle menuBarTextStyle READ menuBarTextStyle WRITE setMenuBarTextStyle NOTIFY menuBarTextStyleChanged)
    Q_PROPERTY(bool menuBarScrollsLongTitles READ menuBarScrollsLongTitles WRITE setMenuBarScrollsLongTitles NOTIFY menuBarScrollsLongTitlesChanged)
    Q_PROPERTY(bool notchPeeksOnTrackChange READ notchPeeksOnTrackChange WRITE setNotchPeeksOnTrackChange NOTIFY notchPeeksOnTrackChangeChanged)
    Q_PROPERTY(bool notchHidesInFullScreen READ notchHidesInFullScreen WRITE setNotchHidesInFullScreen NOTIFY notchHidesInFullScreenChanged)
    Q_PROPERTY(larkspin::ShortcutOverrides shortcutOverrides READ shortcutOverrides WRITE setShortcutOverrides NOTIFY shortcutOverridesChanged)
    Q_PROPERTY(QStringList disabledShortcuts READ disabledShortcuts WRITE setDisabledShortcuts NOTIFY disabledShortcutsChanged)
    Q_PROPERTY(bool selfHostedEnabled READ selfHostedEnabled WRITE setSelfHostedEnabled NOTIFY selfHostedEnabledChanged)
    Q_PROPERTY(bool localFilesEnabled READ localFilesEnabled WRITE setLocalFilesEnabled NOTIFY localFilesEnabledChanged)
    Q_PROPERTY(std::optional<QByteArray> localFilesFolderBookmark READ localFilesFolderBookmark WRITE setLocalFilesFolderBookmark NOTIFY localFilesFolderBookmarkChanged)
    Q_PROPERTY(bool spotifyEnabled READ spotifyEnabled WRITE setSpotifyEnabled NOTIFY spotifyEnabledChanged)
    Q_PROPERTY(bool recentsEnabled READ recentsEnabled WRITE setRecentsEnabled NOTIFY recentsEnabledChanged)
    Q_PROPERTY(bool expandArtworkByDefault READ expandArtworkByDefault WRITE setExpandArtworkByDefault NOTIFY expandArtworkByDefaultChanged)
    Q_PROPERTY(bool autoUpdateChecksEnabled READ autoUpdateChecksEnabled WRITE setAutoUpdateChecksEnabled NOTIFY autoUpdateChecksEnabledChanged)
    Q_PROPERTY(bool spotifyBackgroundLaunchEnabled READ spotifyBackgroundLaunchEnabled WRITE setSpotifyBackgroundLaunchEnabled NOTIFY spotifyBackgroundLaunchEnabledChanged)
    Q_PROPERTY(QStringList sourceMRU READ sourceMRU WRITE setSourceMRU NOTIFY sourceMRUChanged)
    Q_PROPERTY(bool allowSafariFocusFallback READ allowSafariFocusFallback WRITE setAllowSafariFocusFallback NOTIFY allowSafariFocusFallbackChanged)
    Q_PROPERTY(bool showMiniSeekbar READ showMiniSeekbar WRITE setShowMiniSeekbar NOTIFY showMiniSeekbarChanged)
    Q_PROPERTY(bool showMenuBarTransportControl READ showMenuBarTransportControl WRITE setShowMenuBarTransportControl NOTIFY showMenuBarTransportControlChanged)
    Q_PROPERTY(bool showShuffleRepeatControls READ showShuffleRepeatControls WRITE setShowShuffleRepeatControls NOTIFY showShuffleRepeatControlsChanged)
    Q_PROPERTY(bool enableDynamicAccentFromArtwork READ enableDynamicAccentFromArtwork WRITE setEnableDynamicAccentFromArtwork NOTIFY enableDynamicAccentFromArtworkChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool panelAutoHideLearned READ panelAutoHideLearned WRITE setPanelAutoHideLearned NOTIFY panelAutoHideLearnedChanged)
    Q_PROPERTY(bool crashReportsEnabled READ crashReportsEnabled WRITE setCrashReportsEnabled NOTIFY crashReportsEnabledChanged)
    Q_PROPERTY(bool usageCountsEnabled READ usageCountsEnabled WRITE setUsageCountsEnabled NOTIFY usageCountsEnabledChanged)
    Q_PROPERTY(std::optional<QStringList> funnelMilestones READ funnelMilestones WRITE setFunnelMilestones NOTIFY funnelMilestonesChanged)
    Q_PROPERTY(larkspin::DesktopLyricsSettings desktopLyrics READ desktopLyrics WRITE setDesktopLyrics NOTIFY desktopLyricsChanged)
    Q_PROPERTY(bool prefersEnglishLetterLyrics READ prefersEnglishLetterLyrics WRITE setPrefersEnglishLetterLyrics NOTIFY prefersEnglishLetterLyricsChanged)
    Q_PROPERTY(larkspin::PlayerLayout effectivePlayerLayout READ effectivePlayerLayout NOTIFY effectivePlayerLayoutChanged)
    Q_PROPERTY(bool hasCustomShortcuts READ hasCustomShortcuts NOTIFY hasCustomShortcutsChanged)
    Q_PROPERTY(bool savesFailing READ savesFailing NOTIFY savesFailingChanged)

public:
    using Log = LoginItemService::Log;

    // What the store asks of the rest of the application. Each may be left
    // empty: no stored Subsonic credentials, the standard user defaults for
    // the legacy key, and LogService for the log. subsonicCredentialsStored
    // answers none while the secret store cannot be asked yet; a chosen
    // Subsonic source is then kept as it is.
    struct Hooks {
        std::function<std::optional<bool>()> subsonicCredentialsStored;
        std::function<std::optional<bool>()> legacyRecentHistoryEnabled;
        Log log;
        // Without the Music app a stored Music source is not usable; none:
        // the app is there.
        std::function<bool()> musicAppInstalled;
        // The file system's steps of a write; the real one when none.
        std::shared_ptr<DocumentFiles> files;
    };

    // How long a change waits for the changes that follow it before the file
    // is written.
    static constexpr Clock::Duration kWriteDelay{200};

    // "settings.json" in the application-support folder.
    static QString defaultFilePath();

    // Reads the file synchronously. Called once, on the main thread.
    SettingsStore(QString filePath, Clock& clock, LoginItem& loginItem, Hooks hooks = {},
                  QObject* parent = nullptr);
    // Writes a change that is still waiting, then finishes every write.
    ~SettingsStore() override;

    ArtworkSource artworkSource() const { return values_.artworkSource; }
    bool setupCompleted() const { return values_.setupCompleted; }
    PlaybackSource playbackSource() const { return values_.playbackSource; }
    NowPlayingDisplay nowPlayingDisplay() const { return values_.nowPlayingDisplay; }
    PlayerPlacement playerPlacement() const { return values_.playerPlacement; }
    YouTubeBrowserPreference youtubeBrowserPreference() const { return values_.youtubeBrowserPreference; }
    PlayerLayout playerLayout() const { return values_.playerLayout; }
    bool showNotchArtwork() const { return values_.showNotchArtwork; }
    bool showNotchLyrics() const { return values_.showNotchLyrics; }
    bool quickSearchEnabled() const { return values_.quickSearchEnabled; }
    bool songRecognitionEnabled() const { return values_.songRecognitionEnabled; }
    bool showVolumeControl() const { return values_.showVolumeControl; }
    bool showSpeedControl() const { return values_.showSpeedControl; }
    bool seasonalTouchesEnabled() const { return values_.seasonalTouchesEnabled; }
    bool trackpadGesturesEnabled() const { return values_.trackpadGesturesEnabled; }
    bool hapticsEnabled() const { return values_.hapticsEnabled; }
    MenuBarTextStyle menuBarTextStyle() const { return values_.menuBarTextStyle; }
    bool menuBarScrollsLongTitles() const { return values_.menuBarScrollsLongTitles; }
    bool notchPeeksOnTrackChange() const { return values_.notchPeeksOnTrackChange; }
    bool notchHidesInFullScreen() const { return values_.notchHidesInFullScreen; }
    const larkspin::ShortcutOverrides& shortcutOverrides() const { return values_.shortcutOverrides; }
    const QStringList& disabledShortcuts() const { return values_.disabledShortcuts; }
    bool selfHostedEnabled() const { return values_.selfHostedEnabled; }
    bool localFilesEnabled() const { return values_.localFilesEnabled; }
    const std::optional<QByteArray>& localFilesFolderBookmark() const { return values_.localFilesFolderBookmark; }
    bool spotifyEnabled() const { return values_.spotifyEnabled; }
    bool recentsEnabled() const { return values_.recentsEnabled; }
    bool expandArtworkByDefault() const { return values_.expandArtworkByDefault; }
    bool autoUpdateChecksEnabled() const { return values_.autoUpdateChecksEnabled; }
    bool spotifyBackgroundLaunchEnabled() const { return values_.spotifyBackgroundLaunchEnabled; }
    const QStringList& sourceMRU() const { return values_.sourceMRU; }
    bool allowSafariFocusFallback() const { return values_.allowSafariFocusFallback; }
    bool showMiniSeekbar() const { return values_.showMiniSeekbar; }
    bool showMenuBarTransportControl() const { return values_.showMenuBarTransportControl; }
    bool showShuffleRepeatControls() const { return values_.showShuffleRepeatControls; }
    bool enableDynamicAccentFromArtwork() const { return values_.enableDynamicAccentFromArtwork; }
    bool launchAtLogin() const { return values_.launchAtLogin; }
    bool panelAutoHideLearned() const { return values_.panelAutoHideLearned; }
    bool crashReportsEnabled() const { return values_.crashReportsEnabled; }
    bool usageCountsEnabled() const { return values_.usageCountsEnabled; }
    const std::optional<QStringList>& funnelMilestones() const { return values_.funnelMilestones; }
    const larkspin::DesktopLyricsSettings& desktopLyrics() const { return values_.desktopLyrics; }
    bool prefersEnglishLetterLyrics() const { return values_.prefersEnglishLetterLyrics; }

    void setArtworkSource(ArtworkSource value);
    void setSetupCompleted(bool value);
    void setPlaybackSource(PlaybackSource value);
    // The source can no longer play (switched off, its server disconnected,
    // its folder forgotten): a choice of it goes back to YouTube.
    void fallBackFrom(PlaybackSource source);
    void setNowPlayingDisplay(NowPlayingDisplay value);
    void setPlayerPlacement(PlayerPlacement value);
    void setYoutubeBrowserPreference(YouTubeBrowserPreference value);
    void setPlayerLayout(PlayerLayout value);
    void setShowNotchArtwork(bool value);
    void setShowNotchLyrics(bool value);
    void setQuickSearchEnabled(bool value);
    void setSongRecognitionEnabled(bool value);
    void setShowVolumeControl(bool value);
    void setShowSpeedControl(bool value);
    void setSeasonalTouchesEnabled(bool value);
    void setTrackpadGesturesEnabled(bool value);
    void setHapticsEnabled(bool value);
    void setMenuBarTextStyle(MenuBarTextStyle value);
    void setMenuBarScrollsLongTitles(bool value);
    void setNotchPeeksOnTrackChange(bool value);
    void setNotchHidesInFullScreen(bool value);
    void setShortcutOverrides(const larkspin::ShortcutOverrides& value);
    void setDisabledShortcuts(const QStringList& value);
    void setSelfHostedEnabled(bool value);
    void setLocalFilesEnabled(bool value);
    void setLocalFilesFolderBookmark(const std::optional<QByteArray>& value);
    void setSpotifyEnabled(bool value);
    void setRecentsEnabled(bool value);
    void setExpandArtworkByDefault(bool value);
    void setAutoUpdateChecksEnabled(bool value);
    void setSpotifyBackgroundLaunchEnabled(bool value);
    void setSourceMRU(const QStringList& value);
    void setAllowSafariFocusFallback(bool value);
    void setShowMiniSeekbar(bool value);
    void setShowMenuBarTransportControl(bool value);
    void setShowShuffleRepeatControls(bool value);
    void setEnableDynamicAccentFromArtwork(bool value);
    void setLaunchAtLogin(bool value);
    void setPanelAutoHideLearned(bool value);
    void setCrashReportsEnabled(bool value);
    void setUsageCountsEnabled(bool value);
    void setFunnelMilestones(const std::optional<QStringList>& value);
    void setDesktopLyrics(const larkspin::DesktopLyricsSettings& value);
    void setPrefersEnglishLetterLyrics(bool value);

    // popover while the panel hangs under the status item, else playerLayout.
    PlayerLayout effectivePlayerLayout() const;

    // The secret store's late answer to the launch check that kept a chosen
    // Subsonic source while the store could not be asked: with no sign-in
    // stored the source falls back as the launch check would have; an answer
    // after the user chose a source, or a second answer, changes nothing.
    void subsonicCredentialsAnswered(bool stored);
    // True from a launch check that kept Subsonic for want of an answer
    // until subsonicCredentialsAnswered().
    bool subsonicAwaitsSecretStore() const { return subsonicAwaitsSecretStore_; }

    // Ends the first run: marks setup done, lets the panel teach auto-hiding
    // again and registers the login item as the setting says.
    void markSetupCompleted();

    // A preferred source that is usable, else the first usable entry of the
    // list of string forms, else youtube.
    static PlaybackSource firstAvailableSource(PlaybackSource preferring, const QStringList& mru,
                                               bool selfHostedEnabled, bool spotifyEnabled,
                                               bool localFilesConfigured, bool subsonicCredentialsStored,
                                               bool musicAppInstalled);

    // Whether any shortcut differs from the built-in bindings.
    bool hasCustomShortcuts() const;
    // Whether the last write of the file failed (a full or read-only disk):
    // the changes since then live only until the app quits.
    bool savesFailing() const { return savesFailing_; }
    ShortcutSettings& shortcuts() { return shortcuts_; }
    const ShortcutSettings& shortcuts() const { return shortcuts_; }

    // Every value as the next write would store it.
    const SettingsPayload& snapshot() const { return values_; }

    // True when no settings file was there as this run started: the
    // program's first launch here. A file set aside as unreadable was an
    // earlier installation's.
    bool startedWithoutFile() const { return startedWithoutFile_; }

    // Blocks until every write handed to the queue so far has finished. A
    // change still waiting for its delay is not written by this.
    void waitForWrites();
    // Writes started so far, for diagnostics.
    std::size_t writeCount() const;

signals:
    void artworkSourceChanged(larkspin::ArtworkSource value);
    void setupCompletedChanged(bool value);
    void playbackSourceChanged(larkspin::PlaybackSource value);
    void nowPlayingDisplayChanged(larkspin::NowPlayingDisplay value);
    void playerPlacementChanged(larkspin::PlayerPlacement value);
    void youtubeBrowserPreferenceChanged(larkspin::YouTubeBrowserPreference value);
    void playerLayoutChanged(larkspin::PlayerLayout value);
    void showNotchArtworkChanged(bool value);
    void showNotchLyricsChanged(bool value);
    void quickSearchEnabledChanged(bool value);
    void songRecognitionEnabledChanged(bool value);
    void showVolumeControlChanged(bool value);
    void showSpeedControlChanged(bool value);
    void seasonalTouchesEnabledChanged(bool value);
    void trackpadGesturesEnabledChanged(bool value);
    void hapticsEnabledChanged(bool value);
    void menuBarTextStyleChanged(larkspin::MenuBarTextStyle value);
    void menuBarScrollsLongTitlesChanged(bool value);
    void notchPeeksOnTrackChangeChanged(bool value);
    void notchHidesInFullScreenChanged(bool value);
    void shortcutOverridesChanged(const larkspin::ShortcutOverrides& value);
    void disabledShortcutsChanged(const QStringList& value);
    void selfHostedEnabledChanged(bool value);
    void localFilesEnabledChanged(bool value);
    void localFilesFolderBookmarkChanged(const std::optional<QByteArray>& value);
    void spotifyEnabledChanged(bool value);
    void recentsEnabledChanged(bool value);
    void expandArtworkByDefaultChanged(bool value);
    void autoUpdateChecksEnabledChanged(bool value);
    void spotifyBackgroundLaunchEnabledChanged(bool value);
    void sourceMRUChanged(const QStringList& value);
    void allowSafariFocusFallbackChanged(bool value);
    void showMiniSeekbarChanged(bool value);
    void showMenuBarTransportControlChanged(bool value);
    void showShuffleRepeatControlsChanged(bool value);
    void enableDynamicAccentFromArtworkChanged(bool value);
    void launchAtLoginChanged(bool value);
    void panelAutoHideLearnedChanged(bool value);
    void crashReportsEnabledChanged(bool value);
    void usageCountsEnabledChanged(bool value);
    void funnelMilestonesChanged(const std::optional<QStringList>& value);
    void desktopLyricsChanged(const larkspin::DesktopLyricsSettings& value);
    void prefersEnglishLetterLyricsChanged(bool value);

    void effectivePlayerLayoutChanged(larkspin::PlayerLayout value);
    void hasCustomShortcutsChanged(bool value);
    void savesFailingChanged(bool value);

private:
    class Writer;

    template <typename T, typename Signal>
    bool assign(T SettingsPayload::*field, const T& value, Signal changed);
    bool musicAppInstalled() const;
    void notifyDerived(PlayerLayout layoutBefore, bool customBefore);

    void load();
    void applyLoadedPayload(const SettingsPayload& stored);
    void setAsideUnusableFile(const QString& reason);
    void save();
    void flush();
    void log(const QString& message, const QString& category) const;
    void setSavesFailing(bool failing);

    QString filePath_;
    Clock& clock_;
    LoginItem& loginItem_;
    Hooks hooks_;
    SettingsPayload values_;
    ShortcutSettings shortcuts_{*this};
    bool isApplyingLoadedPayload_ = false;
    bool subsonicAwaitsSecretStore_ = false;
    bool startedWithoutFile_ = false;
    bool dirty_ = false;
    bool savesFailing_ = false;
    Clock::TimerHandle writeTimer_;
    std::shared_ptr<Writer> writer_;
    std::unique_ptr<SerialQueue> ioQueue_;
};

// Stores a changed value and tells its observers; an equal value stays silent.
template <typename T, typename Signal>
inline bool SettingsStore::assign(T SettingsPayload::*field, const T& value, Signal changed)
{
    if (values_.*field == value) {
        return false;
    }
    values_.*field = value;
    (this->*changed)(value);
    return true;
}

} // namespace larkspin
