// The quick-search panel's wiring: its model over the long-lived stores, the
// recogniser's engine, the desktop actions and the panel itself.
#include "app/shell/QuickSearchWiring.h"

#include "artwork/ArtworkService.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "sources/profile/SourceProfile.h"
#include "shortcuts/KeyNamePolicy.h"
#include "sources/spotify/SpotifySearchOpener.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/setup/SetupTypes.h"

#include <QGuiApplication>

namespace larkspin {

// Builds from the bottom up: handles from the sources, the library and playback adapters over
// them, result targets, actions, search sources, the two models, and last the panel. Later steps
// hold raw pointers and references to earlier ones, so the order matters.
QuickSearchWiring::QuickSearchWiring(Services s)
{
    QuickSearchWiring& w = *this;
    // The services struct is a local copy that ends with this constructor, so callbacks that
    // outlive it copy what they need. Taking &s.hotKeys later is fine, since that is the address
    // of the manager itself and not of a field.
    const LogFunction logTo = s.log;
    NowPlayingService& coordinator = s.nowPlaying;
    w.announcer = std::make_unique<StandinAccessibilityAnnouncer>(
        [logTo](const QString& text) { logTo(QStringLiteral("announce: ") + text, QStringLiteral("hotkey")); });
    // Each source adds its own handles to this one struct. The loop must finish before the stores
    // are assembled, because the required handles are dereferenced there and the optional ones may
    // stay null.
    QuickSearchReach reach;
    for (const auto& source : s.sources)
        source->reachFromQuickSearch(reach);
    // Every run has a module for each source quick search reads.
    Q_ASSERT(reach.localFiles && reach.musicLibrary && reach.youtubeAllowance);
    StoreQuickSearchLibrary::Stores stores{
        .favorites = s.favorites,
        .recents = s.recents,
        .localFiles = *reach.localFiles,
        .subsonic = reach.subsonic,
        .subsonicCredentials = reach.subsonicCredentials,
        .musicKit = reach.musicKit,
        .spotifyApp = reach.spotifyApp,
        .settings = s.settings,
        .musicLibrary = *reach.musicLibrary,
        .youtubeAccount = reach.youtubeAccount,
        .youtubeCatalogue = reach.youtubeCatalogue,
        .spotifyLibrary = reach.spotifyLibrary,
    };
    w.library = std::make_unique<StoreQuickSearchLibrary>(stores);
    w.nowPlaying = std::make_unique<CoordinatorQuickSearchNowPlaying>(coordinator, stores.spotifyApp, stores.settings);

    // A source may return no target and is then skipped. The adapter passed in is owned by this
    // object and was built just above, so the targets can refer to it.
    for (const auto& source : s.sources)
        if (std::unique_ptr<ResultTarget> target = source->resultTarget(*w.nowPlaying, reach))
            w.resultTargets.push_back(std::move(target));
    // A non-owning list over resultTargets, which must keep the targets alive for as long as
    // either model can play a result.
    QuickSearchPlayback::Targets targets;
    for (const auto& target : w.resultTargets)
        targets.sources.append(target.get());

    QuickSearchViewModel::Actions actions;
    Opener* opener = &w.opener;
    // The browser argument is ignored and the desktop opener decides. A query that yields no
    // address is dropped silently; the log line is written only when an address was built and
    // could not be opened.
    actions.openYouTubeWebSearch = [opener, logTo](const QString& query, YouTubeBrowser) {
        if (const auto url = YouTubeSearchFallbackPolicy::webSearchURL(query); url && !opener->open(*url))
            logTo(QStringLiteral("quick search web fallback: no browser took the address"), QStringLiteral("hotkey"));
    };
    w.schemeHandlers = std::make_unique<XdgSchemeHandlers>(s.clock);
    // The handlers are captured as a raw pointer, which works because schemeHandlers is a member
    // set one line earlier and not replaced here. The final callback discards the opener's
    // outcome.
    actions.openSpotifySearch = [opener, handlers = w.schemeHandlers.get(), logTo](const QString& query) {
        // In the app when one takes "spotify:" links, else on the web player.
        SpotifySearchOpener::open(query,
                                  {*handlers, *opener,
                                   [logTo](const QString& m) { logTo(m, QStringLiteral("spotify-bridge")); }},
                                  [](bool) {});
    };
    actions.openSourceSettings = [open = s.openSettings](PlaybackSource page) {
        // The Spotify page connects its account; the YouTube page signs in.
        open(profileOf(page).connectedCatalogue ? SetupStartSection::spotifyPage : SetupStartSection::youtubePage);
    };
    // The chord is looked up on each call, so a rebound shortcut shows at once. With no chord in
    // effect the result is empty and the caller has no key to name.
    actions.openSettingsChord = [hotKeys = &s.hotKeys]() -> std::optional<QString> {
        const auto chord = hotKeys->effectiveChord(HotKeyAction::openSettings);
        return chord ? std::optional(KeyNamePolicy::sentence(*chord, hotKeys->keyLabels())) : std::nullopt;
    };
    // The chord action is passed along here, so it must be set before this call; the other actions
    // reach the models only later.
    w.searchSources = makeLibraryQuickSearchSources(stores.settings, *w.library, actions.openSettingsChord,
                                                    s.musicAppInstalled);
    // Both models get this same list of raw pointers, so the sources are shared between them and
    // stay owned by searchSources.
    QList<QuickSearchSource*> searchSources;
    for (const auto& source : w.searchSources)
        searchSources.append(source.get());
    actions.webSearchBrowser = [] { return YouTubeBrowser::chrome; };
    actions.webSearchRowTitle = [] { return QStringLiteral("Search YouTube in your browser"); };
    actions.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // The window system does not name the application in front.
    actions.frontApplication = [] { return QStringLiteral("-"); };

    // The panel's model, and the player's search pane's with the recents
    // under an empty query: the same stores, a recogniser each.
    auto makeModel = [&](bool showsRecentsWhenEmpty) {
        // Each call builds its own playback object and copies the actions, while the library,
        // sources, announcer and recogniser engine are shared. The lambda captures locals by
        // reference, so it may be used only within this constructor.
        QuickSearchViewModel::Services services{stores.settings,
                                                s.clock,
                                                *w.library,
                                                searchSources,
                                                *reach.youtubeAllowance,
                                                QuickSearchPlayback(targets, s.clock, logTo),
                                                s.recognizer,
                                                reach.musicCatalog,
                                                w.announcer.get(),
                                                actions,
                                                logTo};
        return std::make_unique<QuickSearchViewModel>(std::move(services), showsRecentsWhenEmpty);
    };
    w.model = makeModel(false);
    w.paneModel = makeModel(true);
    // Unlike the panel's controller below, the pane is not handed its model here; paneModel stands
    // ready beside it.
    w.pane = std::make_unique<PopoverSearchPaneController>(s.clock, &s.hotKeys, logTo);

    // The import path and the artwork types are put on the engine before the panel controller
    // receives it, so QML loaded through the controller can find them.
    w.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The rows' and the recognised song's covers come through the artwork service.
    registerArtworkViewTypes(s.artwork, s.clock, w.engine);
    SettingsStore* settings = &stores.settings;
    // The two switches are passed as functions, not values, so a change in the settings counts the
    // next time the controller asks, without rebuilding the panel.
    w.controller = std::make_unique<QuickSearchPanelController>(QuickSearchPanelController::Services{
        w.engine, logTo, [settings] { return settings->quickSearchEnabled(); },
        [settings] { return settings->songRecognitionEnabled(); },
        s.reduceMotion, {}, &s.windowBlur});
    // Joins the panel to the model without recents. The model stays owned here, so the controller
    // must not outlive it.
    w.controller->configure(w.model.get());
}

QuickSearchWiring::~QuickSearchWiring()
{
    // The panel and its view go before the model they show.
    controller.reset();
    // The remaining members go afterwards in reverse order of declaration, so both models are gone
    // before the engine, sources, targets and library they were built over.
    model.reset();
    pane.reset();
    paneModel.reset();
}

} // namespace larkspin
