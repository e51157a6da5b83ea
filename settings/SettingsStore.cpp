/*
 * Loads the settings once at construction, keeps them in memory as one payload and writes that
 * payload back whole from a background queue. A setter stores its value and calls save(), which
 * arms a timer; the timer calls flush(), which queues a copy of the payload for the Writer.
 * Loading runs through the same setters with isApplyingLoadedPayload_ raised, which holds back
 * saving and the bookkeeping meant for the user's own choices. The hooks, the writer and the queue
 * must be ready before load() runs, and the destructor flushes before it lets the queue go.
 */
#include "settings/SettingsStore.h"

#include "logging/LogService.h"
#include "core/AppConfig.h"
#include "core/DocumentSaver.h"
#include "core/StoredDocument.h"
#include "core/async/SerialQueue.h"
#include "settings/SettingsFile.h"
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

#include <utility>

namespace larkspin {

namespace {

// The legacy switch for recent history, kept by builds before the settings file
// had "recentsEnabled". Only read, never written.
std::optional<bool> standardDefaultsRecentHistoryEnabled()
{
    // An absent key gives an invalid QVariant, which matches neither type below and ends as no
    // answer.
    const QVariant value = QSettings().value(QStringLiteral("larkspin_recent_history_enabled"));
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // Text-based settings formats hand booleans back as text.
    if (value.typeId() == QMetaType::QString) {
        // The comparison is exact and case-sensitive: "True" or "1" counts as no legacy value, not
        // as a switch.
        if (value.toString() == QLatin1String("true")) {
            return true;
        }
        if (value.toString() == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

} // namespace

// Owns the file on the io queue: every member is touched only by queue jobs.
class SettingsStore::Writer {
public:
    Writer(QString path, Log log, DocumentSaver saver)
        : path_(std::move(path)), log_(std::move(log)), saver_(std::move(saver))
    {
    }

    // Called through a queue job, because asideAt_ has no lock and write() reads it on the queue.
    void keepAsideBeforeNextWrite(const QDateTime& at) { asideAt_ = at; }

    void write(const SettingsPayload& payload)
    {
        // Counted before the file is set aside, so a write skipped below is included in the total.
        writes_.fetch_add(1);
        if (asideAt_ && !moveUnusableFileAside()) {
            return;
        }
        (void)saver_.save(SettingsFile::encode(payload));
    }

    // Read from outside the queue by writeCount(), which is why the counter is atomic.
    std::size_t writes() const { return writes_.load(); }

private:
    // The unusable file is the user's; it is never silently replaced. When it
    // cannot be moved, this write is skipped and the next one tries again.
    bool moveUnusableFileAside()
    {
        // Uses the time noted when the file was found unusable, not the time of this write.
        const Result<QString> moved = StoredDocument::keepAside(path_, *asideAt_);
        if (moved) {
            log_(QStringLiteral("settings file kept aside as %1").arg(QFileInfo(*moved).fileName()),
                 QStringLiteral("settings"));
        } else if (QFileInfo(path_).exists() || QFileInfo(path_).isSymLink()) {
            // Reached only while something still occupies the path. exists() follows links and is
            // false for a dangling one, so isSymLink() is asked as well.
            log_(QStringLiteral("settings write failed: %1").arg(moved.error().message),
                 QStringLiteral("settings"));
            return false;
        }
        // Either the file was moved or nothing was left to move. Clearing the time lets this write
        // go ahead and spares later ones the attempt.
        asideAt_.reset();
        return true;
    }

    const QString path_;
    const Log log_;
    DocumentSaver saver_;
    // Has a value from the moment an unusable file is reported until the path has been cleared for
    // writing.
    std::optional<QDateTime> asideAt_;
    std::atomic<std::size_t> writes_{0};
};

QString SettingsStore::defaultFilePath()
{
    return AppConfig::supportDir() + QStringLiteral("/settings.json");
}

SettingsStore::SettingsStore(QString filePath, Clock& clock, LoginItem& loginItem, Hooks hooks, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
    , clock_(clock)
    , loginItem_(loginItem)
    , hooks_(std::move(hooks))
{
    // Filled in before the writer is built, because the writer takes its own copy of the log
    // function.
    if (!hooks_.log) {
        hooks_.log = [](const QString& message, const QString& category) {
            LogService::shared().log(message, category);
        };
    }
    if (!hooks_.legacyRecentHistoryEnabled) {
        hooks_.legacyRecentHistoryEnabled = &standardDefaultsRecentHistoryEnabled;
    }
    // A full disk fails every write until it is mended: said once, and once
    // more when writing works again. The store outlives its queue (the
    // destructor drains it first); a report still posted then goes with it.
    writer_ = std::make_shared<Writer>(
        filePath_, hooks_.log,
        DocumentSaver(filePath_, this,
                      [this](const QString& line, bool failing) {
                          log(line, QStringLiteral("settings"));
                          setSavesFailing(failing);
                      },
                      {.files = hooks_.files.get()}));
    // Must exist before load(), which posts a job to it when the file turns out to be unusable.
    ioQueue_ = std::make_unique<SerialQueue>(QStringLiteral("Larkspin.settings"));
    load();
}

SettingsStore::~SettingsStore()
{
    // Cancelling alone would lose a change that is still waiting; dirty_ stays set, so flush()
    // queues it at once.
    writeTimer_.cancel();
    flush();
    ioQueue_.reset(); // runs every queued write before it returns
}

void SettingsStore::log(const QString& message, const QString& category) const
{
    hooks_.log(message, category);
}

// ---- Persistence

void SettingsStore::load()
{
    // Runs on the calling thread, so the values are in place when the constructor returns.
    const Result<QByteArray> bytes = SettingsFile::readFile(filePath_);
    if (!bytes) {
        // No file is not a failure: the defaults stay, nothing is set aside, and no file is
        // written until something calls save().
        if (bytes.error().code == QLatin1String("not_found")) {
            startedWithoutFile_ = true;
        } else {
            setAsideUnusableFile(bytes.error().message);
        }
        return;
    }
    SettingsFile::Fallbacks fallbacks;
    fallbacks.loginItemEnabled = [this] { return loginItem_.isEnabled(); };
    fallbacks.legacyRecentHistoryEnabled = hooks_.legacyRecentHistoryEnabled;
    // Bytes that were read but cannot be decoded are treated like a file that could not be read;
    // no part of them is applied.
    const Result<SettingsPayload> payload = SettingsFile::decode(*bytes, fallbacks);
    if (!payload) {
        setAsideUnusableFile(payload.error().message);
        return;
    }
    applyLoadedPayload(*payload);
}

void SettingsStore::setAsideUnusableFile(const QString& reason)
{
    // An installation whose file cannot be read never agreed to usage counts.
    isApplyingLoadedPayload_ = true;
    // While the flag is up save() returns at once, so this switch does not by itself schedule a
    // write that would move the user's file.
    setUsageCountsEnabled(false);
    isApplyingLoadedPayload_ = false;

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC);
    // The queue runs its jobs in order, so the note reaches the writer before any later write can
    // replace the file.
    ioQueue_->async([writer = writer_, at] { writer->keepAsideBeforeNextWrite(at); });
    log(QStringLiteral("settings file unusable, defaults in use; it is kept aside at the next write: %1")
            .arg(reason),
        QStringLiteral("settings"));
}

void SettingsStore::applyLoadedPayload(const SettingsPayload& s)
{
    // The values go through the setters instead of being copied in one piece, so that signals and
    // cross-field rules apply. The flag keeps this from saving, reordering the recent sources or
    // marking the shuffle switch as the user's own.
    isApplyingLoadedPayload_ = true;
    setArtworkSource(s.artworkSource);
    setSetupCompleted(s.setupCompleted);
    // Set before the source switches further down, so that their fall-back sees the stored choice.
    // With spotify stored and spotifyEnabled false, setSpotifyEnabled() then moves the source to
    // youtube, and the recent-sources list is not consulted.
    setPlaybackSource(s.playbackSource);
    setAllowSafariFocusFallback(s.allowSafariFocusFallback);
    setShowMiniSeekbar(s.showMiniSeekbar);
    setShowMenuBarTransportControl(s.showMenuBarTransportControl);
    // The stored switch counts only once the user has changed it: earlier
    // builds wrote a default of false.
    values_.hasExplicitShuffleRepeatPreference = s.hasExplicitShuffleRepeatPreference;
    // A stored false with no explicit preference therefore loads as true.
    setShowShuffleRepeatControls(s.hasExplicitShuffleRepeatPreference ? s.showShuffleRepeatControls : true);
    setEnableDynamicAccentFromArtwork(s.enableDynamicAccentFromArtwork);
    setCrashReportsEnabled(s.crashReportsEnabled);
    setUsageCountsEnabled(s.usageCountsEnabled);
    setFunnelMilestones(s.funnelMilestones);
    setDesktopLyrics(s.desktopLyrics);
    setPrefersEnglishLetterLyrics(s.prefersEnglishLetterLyrics);
    // Their rules move a switched-off source to youtube.
    setSelfHostedEnabled(s.selfHostedEnabled);
    setSpotifyEnabled(s.spotifyEnabled);
    setLocalFilesEnabled(s.localFilesEnabled);
    setLocalFilesFolderBookmark(s.localFilesFolderBookmark);
    setRecentsEnabled(s.recentsEnabled);
    setExpandArtworkByDefault(s.expandArtworkByDefault);
    setAutoUpdateChecksEnabled(s.autoUpdateChecksEnabled);
    setSpotifyBackgroundLaunchEnabled(s.spotifyBackgroundLaunchEnabled);
    setSourceMRU(s.sourceMRU);
    setNowPlayingDisplay(s.nowPlayingDisplay);
    setPlayerLayout(s.playerLayout);
    setPlayerPlacement(s.playerPlacement);
    setYoutubeBrowserPreference(s.youtubeBrowserPreference);
    setShowNotchArtwork(s.showNotchArtwork);
    setShowNotchLyrics(s.showNotchLyrics);
    setQuickSearchEnabled(s.quickSearchEnabled);
    setSongRecognitionEnabled(s.songRecognitionEnabled);
    setShowVolumeControl(s.showVolumeControl);
    setShowSpeedControl(s.showSpeedControl);
    setSeasonalTouchesEnabled(s.seasonalTouchesEnabled);
    setTrackpadGesturesEnabled(s.trackpadGesturesEnabled);
    setHapticsEnabled(s.hapticsEnabled);
    setMenuBarTextStyle(s.menuBarTextStyle);
    setMenuBarScrollsLongTitles(s.menuBarScrollsLongTitles);
    setNotchPeeksOnTrackChange(s.notchPeeksOnTrackChange);
    setNotchHidesInFullScreen(s.notchHidesInFullScreen);

    // Both lists are checked together, and each correction leaves a note; any note causes a save
    // at the end.
    const StoredShortcutsPolicy::Sanitised cleaned = ShortcutSettings::sanitisedShortcuts(s.shortcutOverrides, s.disabledShortcuts);
    setShortcutOverrides(cleaned.overrides);
    setDisabledShortcuts(cleaned.disabled);
    for (const QString& note : cleaned.notes) {
        log(QStringLiteral("shortcut setting changed at launch: ") + note, QStringLiteral("hotkey"));
    }

    setPanelAutoHideLearned(s.panelAutoHideLearned);
    // Starts from true, so only a stored false reaches the login item.
    setLaunchAtLogin(s.launchAtLogin);

    // The switch alone is not enough: without a remembered folder local files cannot be chosen.
    const bool localFilesConfigured = values_.localFilesEnabled && values_.localFilesFolderBookmark.has_value();
    // Three outcomes: true, false, or no value while the secret store cannot answer yet. A missing
    // hook counts as false.
    const std::optional<bool> subsonicStored =
        hooks_.subsonicCredentialsStored ? hooks_.subsonicCredentialsStored() : std::optional<bool>(false);
    // An undecided answer is passed as false here, but in that case the result is not used: the
    // branch below keeps subsonic.
    const PlaybackSource usable =
        firstAvailableSource(values_.playbackSource, values_.sourceMRU, values_.selfHostedEnabled,
                             values_.spotifyEnabled, localFilesConfigured, subsonicStored.value_or(false),
                             musicAppInstalled());
    const bool subsonicUndecided = values_.playbackSource == PlaybackSource::subsonic
                                   && values_.selfHostedEnabled && !subsonicStored.has_value();
    subsonicAwaitsSecretStore_ = subsonicUndecided;
    if (subsonicUndecided) {
        log(QStringLiteral("playback source subsonic kept at launch until the secret store answers"),
            QStringLiteral("source"));
    } else if (usable != values_.playbackSource) {
        log(QStringLiteral("playback source %1 unavailable at launch; falling back to %2")
                .arg(toString(values_.playbackSource), toString(usable)),
            QStringLiteral("source"));
        // The flag is still up, so this fall-back leaves the recent-sources list as it was.
        setPlaybackSource(usable);
    }
    // Lowered before the check below, since save() does nothing while it is up.
    isApplyingLoadedPayload_ = false;
    // The file is rewritten only if the launch moved the source or corrected shortcuts. An
    // ordinary start leaves it untouched.
    if (values_.playbackSource != s.playbackSource || !cleaned.notes.isEmpty()) {
        save();
    }
}

bool SettingsStore::musicAppInstalled() const
{
    // The empty hook is tested first because calling an empty std::function throws.
    return !hooks_.musicAppInstalled || hooks_.musicAppInstalled();
}

void SettingsStore::subsonicCredentialsAnswered(bool stored)
{
    // The exchange clears the waiting flag on every call, whatever the answer, so only the first
    // one can move the source.
    if (!std::exchange(subsonicAwaitsSecretStore_, false) || stored
        || values_.playbackSource != PlaybackSource::subsonic || !values_.selfHostedEnabled) {
        return;
    }
    const bool localFilesConfigured = values_.localFilesEnabled && values_.localFilesFolderBookmark.has_value();
    // Self-hosting is known to be on and the credentials to be missing, hence the fixed true and
    // false. If the recent list names subsonic and then spotify, and spotify is enabled, subsonic
    // is passed over and spotify is chosen.
    const PlaybackSource usable = firstAvailableSource(values_.playbackSource, values_.sourceMRU, true,
                                                       values_.spotifyEnabled, localFilesConfigured, false,
                                                       musicAppInstalled());
    log(QStringLiteral("playback source subsonic unavailable at launch; falling back to %1").arg(toString(usable)),
        QStringLiteral("source"));
    // The launch check's fall-back, late: the recent-sources list stays.
    isApplyingLoadedPayload_ = true;
    setPlaybackSource(usable);
    isApplyingLoadedPayload_ = false;
    // setPlaybackSource() did not save while the flag was up, so the new source is saved here.
    save();
}

void SettingsStore::save()
{
    if (isApplyingLoadedPayload_) {
        return;
    }
    dirty_ = true;
    // A running timer is not restarted, so a steady stream of changes cannot postpone the write.
    // With a delay of 200, changes at 0, 50 and 150 share one write at 200.
    if (!writeTimer_.isActive()) {
        writeTimer_ = clock_.after(kWriteDelay, [this] { flush(); });
    }
}

void SettingsStore::flush()
{
    // The destructor calls this whether or not anything changed; without the check each exit would
    // rewrite the file.
    if (!dirty_) {
        return;
    }
    // Cleared when the payload is handed over, not when it is on disk; the outcome arrives
    // separately through setSavesFailing().
    dirty_ = false;
    // The payload is a copy: the write never reads the store again.
    ioQueue_->async([writer = writer_, payload = values_] { writer->write(payload); });
}

void SettingsStore::setSavesFailing(bool failing)
{
    // Repeated reports of the same state stay silent, so observers hear only the turn to failing
    // and the turn back.
    if (savesFailing_ != failing) {
        savesFailing_ = failing;
        emit savesFailingChanged(failing);
    }
}

// Blocks the calling thread until the queue is idle, then delivers the calls already posted to
// this object, so savesFailing() is current on return without a turn of the event loop.
void SettingsStore::waitForWrites()
{
    ioQueue_->waitForIdle();
    // The outcome of those writes, as the store's own thread would hear it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::size_t SettingsStore::writeCount() const
{
    return writer_->writes();
}

// ---- Properties with rules of their own

void SettingsStore::setPlaybackSource(PlaybackSource value)
{
    // Read before assign() overwrites it; the comparison below decides whether the recent list
    // changes.
    const PlaybackSource previous = values_.playbackSource;
    assign(&SettingsPayload::playbackSource, value, &SettingsStore::playbackSourceChanged);
    // Changes made while loading, or by the late subsonic answer, are not the user's choices: they
    // neither enter the recent list nor save.
    if (isApplyingLoadedPayload_) {
        return;
    }
    if (value != previous) {
        // The chosen source moves to the front without appearing twice: from music, spotify,
        // youtube, choosing youtube gives youtube, music, spotify.
        QStringList mru = values_.sourceMRU;
        const QString form = toString(value);
        mru.removeAll(form);
        mru.prepend(form);
        // Four, not five: with every source chosen once the oldest drops out.
        while (mru.size() > 4) {
            mru.removeLast();
        }
        setSourceMRU(mru);
    }
    save();
}

void SettingsStore::fallBackFrom(PlaybackSource source)
{
    // Does nothing unless this source is the current one. Outside loading the move counts as a
    // choice, so youtube goes to the front of the recent list.
    if (values_.playbackSource == source) {
        setPlaybackSource(PlaybackSource::youtube);
    }
}

void SettingsStore::setSelfHostedEnabled(bool value)
{
    // The switch is stored before the source moves, so observers of the source change already see
    // self-hosting as off.
    assign(&SettingsPayload::selfHostedEnabled, value, &SettingsStore::selfHostedEnabledChanged);
    if (!value) {
        fallBackFrom(PlaybackSource::subsonic);
    }
    save();
}

void SettingsStore::setSpotifyEnabled(bool value)
{
    assign(&SettingsPayload::spotifyEnabled, value, &SettingsStore::spotifyEnabledChanged);
    if (!value) {
        fallBackFrom(PlaybackSource::spotify);
    }
    save();
}

void SettingsStore::setLocalFilesEnabled(bool value)
{
    // Switching off leaves the folder bookmark alone, so switching on again finds the same folder.
    assign(&SettingsPayload::localFilesEnabled, value, &SettingsStore::localFilesEnabledChanged);
    if (!value) {
        fallBackFrom(PlaybackSource::localFiles);
    }
    save();
}

void SettingsStore::setShowShuffleRepeatControls(bool value)
{
    assign(&SettingsPayload::showShuffleRepeatControls, value, &SettingsStore::showShuffleRepeatControlsChanged);
    // Any call outside loading marks the preference as explicit, even one that repeats the current
    // value.
    if (!isApplyingLoadedPayload_) {
        values_.hasExplicitShuffleRepeatPreference = true;
        save();
    }
}

void SettingsStore::setLaunchAtLogin(bool value)
{
    // An unchanged value must not reach the login item. This is also why markSetupCompleted()
    // registers it directly.
    if (value == values_.launchAtLogin) {
        return;
    }
    assign(&SettingsPayload::launchAtLogin, value, &SettingsStore::launchAtLoginChanged);
    LoginItemService::setEnabled(loginItem_, value, hooks_.log);
    save();
}

void SettingsStore::setPlayerPlacement(PlayerPlacement value)
{
    // Taken before the change, because the effective layout is computed on demand and the old one
    // could not be recovered afterwards. With a compact layout, moving to the menu bar turns it
    // from compact into popover.
    const PlayerLayout before = effectivePlayerLayout();
    assign(&SettingsPayload::playerPlacement, value, &SettingsStore::playerPlacementChanged);
    // The shortcut state is passed as it stands now, so it compares equal and only the layout
    // signal can fire.
    notifyDerived(before, hasCustomShortcuts());
    save();
}

void SettingsStore::setPlayerLayout(PlayerLayout value)
{
    // In the menu bar placement the effective layout is popover before and after, so only
    // playerLayoutChanged can fire.
    const PlayerLayout before = effectivePlayerLayout();
    assign(&SettingsPayload::playerLayout, value, &SettingsStore::playerLayoutChanged);
    notifyDerived(before, hasCustomShortcuts());
    save();
}

void SettingsStore::setShortcutOverrides(const ShortcutOverrides& value)
{
    // Only the step between none and some is signalled: with an override already present,
    // disabling another shortcut leaves the answer true and the derived signal silent.
    const bool before = hasCustomShortcuts();
    assign(&SettingsPayload::shortcutOverrides, value, &SettingsStore::shortcutOverridesChanged);
    notifyDerived(effectivePlayerLayout(), before);
    save();
}

void SettingsStore::setDisabledShortcuts(const QStringList& value)
{
    const bool before = hasCustomShortcuts();
    assign(&SettingsPayload::disabledShortcuts, value, &SettingsStore::disabledShortcutsChanged);
    notifyDerived(effectivePlayerLayout(), before);
    save();
}

bool SettingsStore::hasCustomShortcuts() const
{
    // A shortcut that is merely disabled counts as customised too.
    return !values_.shortcutOverrides.isEmpty() || !values_.disabledShortcuts.isEmpty();
}

void SettingsStore::notifyDerived(PlayerLayout layoutBefore, bool customBefore)
{
    // Must run after the new value is stored: it compares the state now with the state the caller
    // captured before.
    if (effectivePlayerLayout() != layoutBefore) {
        emit effectivePlayerLayoutChanged(effectivePlayerLayout());
    }
    if (hasCustomShortcuts() != customBefore) {
        emit hasCustomShortcutsChanged(hasCustomShortcuts());
    }
}

PlayerLayout SettingsStore::effectivePlayerLayout() const
{
    // The stored layout is not overwritten, so leaving the menu bar brings the user's own choice
    // back.
    return values_.playerPlacement == PlayerPlacement::menuBar ? PlayerLayout::popover : values_.playerLayout;
}

// ---- First run and sources

void SettingsStore::markSetupCompleted()
{
    setSetupCompleted(true);
    setPanelAutoHideLearned(false);
    // Called directly because launchAtLogin starts as true: setLaunchAtLogin(true) would return
    // early and the login item would never be registered.
    LoginItemService::setEnabled(loginItem_, values_.launchAtLogin, hooks_.log);
}

PlaybackSource SettingsStore::firstAvailableSource(PlaybackSource preferring, const QStringList& mru,
                                                   bool selfHostedEnabled, bool spotifyEnabled,
                                                   bool localFilesConfigured, bool subsonicCredentialsStored,
                                                   bool musicAppInstalled)
{
    // Takes everything from the arguments and reads no store state, so the launch check and the
    // late subsonic answer can each supply what they know.
    const auto usable = [&](PlaybackSource source) {
        switch (source) {
        case PlaybackSource::youtube:
            return true;
        case PlaybackSource::music:
            return musicAppInstalled;
        case PlaybackSource::subsonic:
            return selfHostedEnabled && subsonicCredentialsStored;
        case PlaybackSource::spotify:
            return spotifyEnabled;
        case PlaybackSource::localFiles:
            return localFilesConfigured;
        }
        // A value that matches no case counts as unusable.
        return false;
    };
    if (usable(preferring)) {
        return preferring;
    }
    // The list is tried from the front, so the most recently chosen usable source wins. With music
    // then spotify listed, the Music app missing and spotify enabled, the result is spotify.
    for (const QString& entry : mru) {
        // Exact string forms only; the legacy "navidrome" is skipped here.
        if (const std::optional<PlaybackSource> source = playbackSourceFromString(entry); source && usable(*source)) {
            return *source;
        }
    }
    // youtube is usable in every case, so the result is a source that passes the check even with
    // an empty list.
    return PlaybackSource::youtube;
}

} // namespace larkspin
