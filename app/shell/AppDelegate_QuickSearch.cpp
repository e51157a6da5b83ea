// The quick-search panel's wiring: its model over the long-lived stores, the
// recogniser's engine, the desktop actions and the panel itself. Built the
// first time the shortcut or the menu item asks for it.
#include "app/shell/AppDelegate.h"

#include "app/shell/QuickSearchWiring.h"

#include "nowplaying/NowPlayingService.h"
#include "search/QuickSearchNextStepPolicy.h"
#include "search/QuickSearchViewModel.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "sources/spotify/SpotifySearchOpener.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/search/PopoverSearchPaneController.h"
#include "ui/search/QuickSearchPanelController.h"
#include "ui/setup/SetupTypes.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace larkspin {

QuickSearchPanelController& AppDelegate::quickSearch()
{
    if (quickSearch_)
        return *quickSearch_->controller;
    // The module takes no registrations once an engine has imported it, and
    // the quick-search panel may be the first to import it.
    registerViewTypes();
    auto wiring = std::make_unique<QuickSearchWiring>();
    QuickSearchWiring& w = *wiring;
    const QPointer<AppDelegate> self(this);
    auto logTo = [self](const QString& message, const QString& category) {
        if (self)
            self->log(message, category);
    };
    NowPlayingService& coordinator = *nowPlaying();
    w.announcer = std::make_unique<StandinAccessibilityAnnouncer>(
        [logTo](const QString& text) { logTo(QStringLiteral("announce: ") + text, QStringLiteral("hotkey")); });
    w.library = std::make_unique<StoreQuickSearchLibrary>(StoreQuickSearchLibrary::Stores{
        favoritesStore(), recentHistory(), localFilesStore(), subsonicStore(), subsonicCredentials_.get(), &w.music,
        spotifyApp_, *settingsStore_, musicLibraryAccess(), &playlistStore(),
        [this]() -> YouTubeAPIService& { return youtubeCatalogue(); }, &spotifyLibrary()});
    w.localFiles = std::make_unique<LocalFilesQueuePlayback>(localFilesStore());
    w.subsonic = std::make_unique<SubsonicQueuePlayback>(subsonicStore());
    w.nowPlaying = std::make_unique<CoordinatorQuickSearchNowPlaying>(coordinator, spotifyApp_, *settingsStore_);

    // No YouTube run or Spotify queue around a result here, and no Music app.
    w.resultTargets.push_back(std::make_unique<YouTubeResultTarget>(nullptr, *w.nowPlaying));
    w.resultTargets.push_back(std::make_unique<MusicResultTarget>(nullptr, nullptr));
    w.resultTargets.push_back(std::make_unique<TransientQueueResultTarget>(PlaybackSource::subsonic, *w.subsonic));
    w.resultTargets.push_back(std::make_unique<TransientQueueResultTarget>(PlaybackSource::localFiles, *w.localFiles));
    w.resultTargets.push_back(std::make_unique<SpotifyResultTarget>(*w.nowPlaying, nullptr));
    QuickSearchPlayback::Targets targets;
    for (const auto& target : w.resultTargets)
        targets.sources.append(target.get());

    QuickSearchViewModel::Actions actions;
    Opener* opener = &w.opener;
    actions.openYouTubeWebSearch = [opener, logTo](const QString& query, YouTubeBrowser) {
        if (const auto url = YouTubeSearchFallbackPolicy::webSearchURL(query); url && !opener->open(*url))
            logTo(QStringLiteral("quick search web fallback: no browser took the address"), QStringLiteral("hotkey"));
    };
    w.schemeHandlers = std::make_unique<XdgSchemeHandlers>(*clock_);
    actions.openSpotifySearch = [opener, handlers = w.schemeHandlers.get(), logTo](const QString& query) {
        // In the app when one takes "spotify:" links, else on the web player.
        SpotifySearchOpener::open(query,
                                  {*handlers, *opener,
                                   [logTo](const QString& m) { logTo(m, QStringLiteral("spotify-bridge")); }},
                                  [](bool) {});
    };
    actions.openSourceSettings = [self](PlaybackSource page) {
        if (self)
            self->openSettings(page == PlaybackSource::spotify ? SetupStartSection::spotifyPage
                                                                : SetupStartSection::youtubePage);
    };
    actions.openSettingsGlyphs = [self]() -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        const auto chord = self->hotKeys().effectiveChord(HotKeyAction::openSettings);
        return chord ? std::optional(chord->glyphs()) : std::nullopt;
    };
    actions.webSearchBrowser = [] { return YouTubeBrowser::chrome; };
    actions.webSearchRowTitle = [] { return QStringLiteral("Search YouTube in your browser"); };
    actions.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // The window system does not name the application in front.
    actions.frontApplication = [] { return QStringLiteral("-"); };

    // The panel's model, and the player's search pane's with the recents
    // under an empty query: the same stores, a recogniser each.
    auto makeModel = [&](bool showsRecentsWhenEmpty) {
        QuickSearchViewModel::Services services{*settingsStore_,
                                                *clock_,
                                                *w.library,
                                                youtubeAllowance(),
                                                QuickSearchPlayback(targets, *clock_, logTo),
                                                w.recognizer,
                                                nullptr,
                                                w.announcer.get(),
                                                actions,
                                                logTo};
        return std::make_unique<QuickSearchViewModel>(std::move(services), showsRecentsWhenEmpty);
    };
    w.model = makeModel(false);
    w.paneModel = makeModel(true);
    w.pane = std::make_unique<PopoverSearchPaneController>(*clock_, hotKeys_.get(), logTo);

    w.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The rows' and the recognised song's covers come through the artwork service.
    registerArtworkViewTypes(*artwork_, *clock_, w.engine);
    SettingsStore* settings = settingsStore_.get();
    w.controller = std::make_unique<QuickSearchPanelController>(QuickSearchPanelController::Services{
        w.engine, logTo, [settings] { return settings->quickSearchEnabled(); },
        [settings] { return settings->songRecognitionEnabled(); },
        [self] { return self && self->reduceMotion(); }, {}});
    w.controller->configure(w.model.get());
    quickSearch_ = std::move(wiring);
    return *quickSearch_->controller;
}

PopoverSearchPaneController& AppDelegate::searchPane()
{
    quickSearch();
    QuickSearchWiring& w = *quickSearch_;
    if (!w.pane->model()) {
        const QPointer<AppDelegate> self(this);
        w.pane->configure(w.paneModel.get(), panelState_.get(),
                          [self]() -> QQuickWindow* { return self ? self->panel_->window() : nullptr; });
    }
    return *w.pane;
}

} // namespace larkspin
