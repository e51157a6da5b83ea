/*
 * Feeds the player settings page with values computed on demand and turns its clicks into writes
 * to the settings. Getters read the services on each call and hand the decisions to
 * PlayerPagePolicy, so nothing is cached and the constructor's connections to changed() are what
 * make a view read again. Setters take text, parse it and drop what does not parse. A source
 * change takes a longer path: it passes through sourceDidChange, which may also open the folder
 * chooser while the page is on screen.
 */
#include "ui/setup/FloatingPlayerPage.h"

#include "library/RecentHistoryStore.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/PlayerPagePolicy.h"
#include "ui/setup/SettingsSwitches.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupSectionPolicy.h"

#include <QPointer>
#include <QVariantMap>

namespace larkspin {

using namespace PlayerPagePolicy;

// The services struct is copied, but its references and pointers still refer to objects owned
// elsewhere, which must outlive the page. A getter that reads a new service or setting needs a
// matching connection here, or the view keeps showing the old value.
FloatingPlayerPage::FloatingPlayerPage(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    SettingsStore& s = services_.settings;
    using S = SettingsStore;
    // Each row gives a name, a getter, a setter and a change signal of the settings. These eight
    // settings are not wired to changed() below, because the page's own getters do not read them.
    // The page is passed as parent, so Qt deletes the object with it.
    switches_ = new SettingsSwitches(
        s,
        {{QStringLiteral("expandArtworkByDefault"), &S::expandArtworkByDefault, &S::setExpandArtworkByDefault,
          &S::expandArtworkByDefaultChanged},
         {QStringLiteral("showMiniSeekbar"), &S::showMiniSeekbar, &S::setShowMiniSeekbar, &S::showMiniSeekbarChanged},
         {QStringLiteral("showSpeedControl"), &S::showSpeedControl, &S::setShowSpeedControl,
          &S::showSpeedControlChanged},
         {QStringLiteral("seasonalTouchesEnabled"), &S::seasonalTouchesEnabled, &S::setSeasonalTouchesEnabled,
          &S::seasonalTouchesEnabledChanged},
         {QStringLiteral("showShuffleRepeatControls"), &S::showShuffleRepeatControls, &S::setShowShuffleRepeatControls,
          &S::showShuffleRepeatControlsChanged},
         {QStringLiteral("enableDynamicAccentFromArtwork"), &S::enableDynamicAccentFromArtwork,
          &S::setEnableDynamicAccentFromArtwork, &S::enableDynamicAccentFromArtworkChanged},
         {QStringLiteral("prefersEnglishLetterLyrics"), &S::prefersEnglishLetterLyrics,
          &S::setPrefersEnglishLetterLyrics, &S::prefersEnglishLetterLyricsChanged},
         {QStringLiteral("recentsEnabled"), &S::recentsEnabled, &S::setRecentsEnabled, &S::recentsEnabledChanged}},
        this);

    // A braced list in a range-for needs one element type, so a signal with a different signature
    // cannot join this loop and gets its own connect call, as below.
    for (auto signal : {&S::selfHostedEnabledChanged, &S::localFilesEnabledChanged, &S::spotifyEnabledChanged,
                        &S::setupCompletedChanged}) {
        connect(&s, signal, this, &FloatingPlayerPage::changed);
    }
    connect(&s, &S::playerPlacementChanged, this, &FloatingPlayerPage::changed);
    connect(&s, &S::playerLayoutChanged, this, &FloatingPlayerPage::changed);
    connect(&s, &S::artworkSourceChanged, this, &FloatingPlayerPage::changed);
    // This signal goes to sourceDidChange, which emits changed() itself; connecting it to
    // changed() as well would notify twice.
    connect(&s, &S::playbackSourceChanged, this, &FloatingPlayerPage::sourceDidChange);
    connect(&services_.model, &SetupModel::changed, this, &FloatingPlayerPage::changed);
    LocalFilesStore& local = services_.localFiles;
    connect(&local, &LocalFilesStore::folderChanged, this, &FloatingPlayerPage::changed);
    connect(&local, &LocalFilesStore::tracksChanged, this, &FloatingPlayerPage::changed);
    connect(&local, &LocalFilesStore::isScanningChanged, this, &FloatingPlayerPage::changed);
    // The three optional services are connected only when present. Their getters make the same
    // null test and fall back to false.
    if (services_.spotifyApp) {
        connect(services_.spotifyApp, &SpotifyAppControl::stateChanged, this, &FloatingPlayerPage::changed);
    }
    if (services_.recents) {
        connect(services_.recents, &RecentHistoryStore::itemsChanged, this, &FloatingPlayerPage::changed);
    }
    if (services_.playbackExtras) {
        connect(services_.playbackExtras, &PlaybackExtrasController::pinPlaybackRateChanged, this,
                &FloatingPlayerPage::changed);
    }
}

bool FloatingPlayerPage::canClearHistory() const
{
    return services_.recents && services_.recents->count() > 0;
}

void FloatingPlayerPage::clearHistory()
{
    // Tests again at the time of the call, so a click without a store, or on an empty one, does
    // nothing. The view is refreshed through itemsChanged, not from here.
    if (canClearHistory()) {
        services_.recents->clear();
    }
}

bool FloatingPlayerPage::showsCards() const
{
    // YouTube is ready when Safari's extension is on or the companion
    // extension of a Chromium-family browser has been seen.
    const SetupModel& m = services_.model;
    const bool youtubeReady = m.safariExtensionEnabled() || m.chromeExtensionSeen();
    // An open gate decides alone, and the setup facts then have no effect. Otherwise the policy
    // weighs three of them: setup completed, YouTube ready and app installed.
    return services_.gate == SetupGate::open
        || PlayerPagePolicy::showsCards(services_.settings.setupCompleted(), youtubeReady, m.isAppInstalled());
}

QString FloatingPlayerPage::placement() const
{
    return toString(services_.settings.playerPlacement());
}

QString FloatingPlayerPage::placementFooter() const
{
    // The namespace must be spelled out here: inside a member function the plain name finds the
    // member of the same name first and hides the policy function, despite the using directive
    // above.
    return PlayerPagePolicy::placementFooter(services_.settings.playerPlacement());
}

QString FloatingPlayerPage::layout() const
{
    return toString(services_.settings.playerLayout());
}

QString FloatingPlayerPage::playerLayoutFooter() const
{
    // The policy may return no footer for a pair of placement and layout; the property is a plain
    // QString, so that case becomes a null string.
    return PlayerPagePolicy::playerLayoutFooter(services_.settings.playerPlacement(), services_.settings.playerLayout())
        .value_or(QString());
}

bool FloatingPlayerPage::showsExpandArtwork() const
{
    return PlayerPagePolicy::showsExpandArtwork(services_.settings.playerLayout(), services_.settings.playerPlacement());
}

// Collects the facts into a plain struct and lets the policy choose. Both sourceOptions and
// pickSource call this, so the cards on offer and the clicks accepted follow one rule.
QList<PlaybackSource> FloatingPlayerPage::availablePlaybackSources() const
{
    const SettingsStore& s = services_.settings;
    SourceInputs in;
    in.selfHostedEnabled = s.selfHostedEnabled();
    in.localFilesEnabled = s.localFilesEnabled();
    in.spotifyEnabled = s.spotifyEnabled();
    // Without a Spotify control the app counts as not running, even if spotifyEnabled is true.
    in.spotifyRunning = services_.spotifyApp && services_.spotifyApp->isRunning();
    // The source in use is passed in too, so the policy can take it into account beside the
    // enabled flags.
    in.current = s.playbackSource();
    in.musicInstalled = services_.model.musicAppInstalled();
    return PlayerPagePolicy::availablePlaybackSources(in);
}

QVariantList FloatingPlayerPage::sourceOptions() const
{
    QVariantList out;
    // Makes one map per available source, in the policy's order: three sources give three cards. A
    // source that is not available is left out, not shown disabled, which is why isEnabled is true
    // throughout.
    for (PlaybackSource source : availablePlaybackSources()) {
        const SourceCard card = sourceCard(source);
        // The id is the text that pickSource parses back into a source, so toString and
        // playbackSourceFromString have to agree on it.
        out.append(QVariantMap{{QStringLiteral("id"), toString(source)},
                               {QStringLiteral("systemName"), card.symbol},
                               {QStringLiteral("title"), card.title},
                               {QStringLiteral("brandImage"), QString()},
                               {QStringLiteral("isEnabled"), true}});
    }
    return out;
}

QString FloatingPlayerPage::source() const
{
    return toString(services_.settings.playbackSource());
}

bool FloatingPlayerPage::showsFolderRow() const
{
    return PlayerPagePolicy::showsFolderRow(services_.settings.playbackSource());
}

QString FloatingPlayerPage::folderTitle() const
{
    const LocalFilesStore& l = services_.localFiles;
    return folderRowTitle(l.isConfigured(), l.folderName());
}

QString FloatingPlayerPage::folderSubtitle() const
{
    const LocalFilesStore& l = services_.localFiles;
    // The subtitle depends on the enabled switch, the scan, the folder and the track count. Each
    // has its own signal connected in the constructor, so the text can follow a running scan.
    return SetupSectionPolicy::localFilesCardSubtitle(services_.settings.localFilesEnabled(), l.isScanning(),
                                                      l.isConfigured(), l.tracks().size());
}

QString FloatingPlayerPage::folderButton() const
{
    return folderButtonTitle(services_.localFiles.isConfigured());
}

bool FloatingPlayerPage::showsArtworkSourceRow() const
{
    return PlayerPagePolicy::showsArtworkSourceRow(services_.settings.playbackSource());
}

QString FloatingPlayerPage::artworkSource() const
{
    return toString(services_.settings.artworkSource());
}

bool FloatingPlayerPage::showsKeepSpeedRow() const
{
    // Needs both a controller to act on and a source for which the policy allows the row.
    return services_.playbackExtras && PlayerPagePolicy::showsKeepSpeedRow(services_.settings.playbackSource());
}

bool FloatingPlayerPage::keepSpeed() const
{
    return services_.playbackExtras && services_.playbackExtras->pinPlaybackRate();
}

void FloatingPlayerPage::setKeepSpeed(bool keep)
{
    // Does not emit changed(); the controller's pinPlaybackRateChanged signal brings the new value
    // back to the view.
    if (services_.playbackExtras) {
        services_.playbackExtras->setPinPlaybackRate(keep);
    }
}

QObject* FloatingPlayerPage::switches() const
{
    return switches_;
}

void FloatingPlayerPage::setPlacement(const QString& value)
{
    // Text that names no placement yields an empty optional, and the stored placement stays as it
    // was.
    if (const auto placement = playerPlacementFromString(value)) {
        services_.settings.setPlayerPlacement(*placement);
    }
}

void FloatingPlayerPage::setLayout(const QString& value)
{
    // The popover is the menu bar's own layout, never a stored choice.
    const auto layout = playerLayoutFromString(value);
    // Text that parses to popover is dropped just like text that does not parse at all.
    if (layout && *layout != PlayerLayout::popover) {
        services_.settings.setPlayerLayout(*layout);
    }
}

void FloatingPlayerPage::setArtworkSource(const QString& value)
{
    if (const auto source = artworkSourceFromString(value)) {
        services_.settings.setArtworkSource(*source);
    }
}

void FloatingPlayerPage::pickSource(const QString& value)
{
    const auto source = playbackSourceFromString(value);
    // Availability is worked out anew at the click, so a card whose source has gone since the list
    // was built has no effect. An accepted click writes the setting, and its change signal leads
    // on to sourceDidChange.
    if (source && availablePlaybackSources().contains(*source)) {
        services_.settings.setPlaybackSource(*source);
    }
}

void FloatingPlayerPage::chooseFolder()
{
    SettingsStore& settings = services_.settings;
    // Local files are switched on before the chooser runs, and nothing here switches them off
    // again if no folder is picked.
    if (!settings.localFilesEnabled()) {
        settings.setLocalFilesEnabled(true);
    }
    // The callback may run after the page is deleted; the QPointer is null by then and the
    // callback does nothing. Capturing this directly would leave a dangling pointer.
    const QPointer<FloatingPlayerPage> self(this);
    services_.folderChoice.run([self] {
        // Asks whether a folder is set, not whether a new one was just picked. If the callback
        // runs with an earlier folder still set, the source becomes local files as well.
        if (self && self->services_.localFiles.isConfigured()) {
            self->services_.settings.setPlaybackSource(PlaybackSource::localFiles);
        }
    });
}

// Emits nothing, since no property reads the flag. It starts false, so source changes before the
// first call with true open no chooser, and a change made off screen is not made up for later.
void FloatingPlayerPage::setOnScreen(bool onScreen)
{
    onScreen_ = onScreen;
}

void FloatingPlayerPage::sourceDidChange(PlaybackSource source)
{
    // Emitted before the chooser runs, so the cards can already show the new source when it opens.
    emit changed();
    if (onScreen_ && changeOpensChooser(source, services_.localFiles.isConfigured())) {
        // No follow-up is passed: unlike in chooseFolder, the source has already been switched.
        services_.folderChoice.run({});
    }
}

} // namespace larkspin
