// Every page of the settings window's sidebar, offscreen, over what the
// desktop's composition root wires: the stand-ins for the Music app's
// permissions and the system's settings panes, no Safari, a Chromium
// browser without the extension, a build without Google sign-in, Spotify not
// installed, the real local-files, Subsonic and scrobbling pages. No text a
// user can read names another desktop's words or places.
#include "library/RecentHistoryStore.h"
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSystemSettingsOpener.h"
#include "scrobbling/ScrobblePreferences.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/VisibleTexts.h"
#include "tests/ui/setup/FakeFolderChooser.h"
#include "tests/ui/setup/ScrobbleSites.h"
#include "tests/ui/setup/SettingsWindowView.h"
#include "ui/setup/FloatingPlayerPage.h"
#include "ui/setup/LocalFilesPage.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/ScrobblingPages.h"
#include "ui/setup/ServerPage.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/SpotifyAccountPane.h"
#include "ui/setup/SpotifySettingsPage.h"

namespace larkspin {
namespace {

// The sidebar's pages on this system, by title.
std::vector<std::string> linuxSettingsPages()
{
    // Runs while the test suite is being set up, before any fixture exists, so it relies on static
    // policy functions alone.
    std::vector<std::string> titles;
    for (SetupSection section :
         SetupSectionPolicy::availableSections(true, false, SetupSectionPolicy::unfilledOnThisSystem())) {
        // Kept as std::string because the titles become the test parameter, which is also printed
        // in failure messages.
        titles.push_back(SetupSectionPolicy::title(section).toStdString());
    }
    return titles;
}

// The parameter is the title of one sidebar page. Each page gets a fixture and window of its own,
// so nothing one page changes can reach the next.
class LinuxFaceSettings : public test::SettingsWindowView,
                          protected test::SubsonicTestObjects,
                          public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        musicPermissions = &standinMusic;
        settingsOpener = &standinOpener;
        unfilled = SetupSectionPolicy::unfilledOnThisSystem();
        SettingsWindowView::SetUp();
        spotifyApp.installed = false;
        youtubeAccount.available = false;
        services.youtubeSignIn = &youtubeAccount;
        services.youtubeHome = QUrl(QStringLiteral("https://www.youtube.com/"));
        bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
        // The installed browsers were changed after the model was made, so it is asked to look
        // again; otherwise it could go on showing what it found before.
        model->refreshStatus();

        LocalFilesStore::Dependencies deps;
        // A fake player keeps the store away from any audio device, and the log function drops its
        // messages.
        deps.player = std::make_unique<test::FakeAudioPlayer>();
        deps.log = [](const QString&, const QString&) {};
        localFiles = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        subsonic = std::make_unique<SubsonicStore>(clock, session);
        recents = std::make_unique<RecentHistoryStore>(
            clock, RecentHistoryStore::Dependencies{dir.filePath(QStringLiteral("support")), nullptr,
                                                    [](const QString&, const QString&) {}});
        preferences = std::make_unique<ScrobblePreferences>(*defaults);
        // Started ahead of the Spotify services, which take their addresses and network access
        // from it.
        sites.start(clock, *defaults, dir.filePath(QStringLiteral("support")), false);
        // Sign-in points at the test server and not at Spotify. The library below is handed a
        // reference to this object, so it has to be made first.
        spotifyAuth = std::make_unique<SpotifyAuthService>(SpotifyAuthService::Config{
            sites.server.url(QStringLiteral("/")), QStringLiteral("test.spotify"), sites.network, clock, urls, {}});
        spotifyLibrary = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *spotifyAuth, sites.network, clock, sites.server.url(QStringLiteral("/v1/")),
            QStringLiteral("test.spotify"), [] { return 0.0; }, {}, {}});
        // Comes last because pageModels dereferences the stores made above.
        showWindow();
    }

    void TearDown() override
    {
        // The coordinator goes first, while the stores behind the page models still exist. Left to
        // the destructors, this class's stores would go before the base class's members.
        coordinator.reset();
        // The store must have no work running in the background when it is destroyed.
        localFiles->waitForBackgroundWork();
    }

    // The pages the desktop's composition root gives models to.
    QVariantMap pageModels(SetupView& view) override
    {
        // One folder choice serves both the Floating player and the Local files page. Like the
        // page models, it has the view as its parent and is deleted with it.
        auto* choice = new MusicFolderChoice(chooser, *localFiles, &view);
        FloatingPlayerPage::Services player{*settings, *model, *localFiles, *choice, &spotifyApp, recents.get()};
        // A single object backs two sidebar entries, Last.fm and ListenBrainz, so it appears twice
        // in the map below.
        auto* scrobbling = new ScrobblingPages(
            ScrobblingPages::Services{*sites.lastfm, *sites.listenBrainz, *preferences, urls, true}, &view);
        auto* spotifyAccount = new SpotifyAccountPane(
            SpotifyAccountPane::Services{*spotifyLibrary, *spotifyAuth, clock, urls, [](const QString&) {},
                                         QUrl(QStringLiteral("https://developer.example.invalid/dashboard"))},
            &view);
        // Taking a plain QObject pointer gives each variant the same held type, whatever the class
        // of the page.
        const auto page = [](QObject* object) { return QVariant::fromValue(object); };
        // The keys are sidebar titles, the same strings open() is given.
        return {
            {QStringLiteral("Floating player"), page(new FloatingPlayerPage(player, &view))},
            {QStringLiteral("Local files"), page(new LocalFilesPage(*settings, *localFiles, *choice, &view))},
            {QStringLiteral("Server"),
             page(new ServerPage(ServerPage::Services{*settings, *subsonic, trust, [] { return false; }}, &view))},
            {QStringLiteral("Spotify"), page(new SpotifySettingsPage(*settings, &spotifyApp, &view))},
            {QStringLiteral("Spotify account"), page(spotifyAccount)},
            {QStringLiteral("Last.fm"), page(scrobbling)},
            {QStringLiteral("ListenBrainz"), page(scrobbling)},
        };
    }

    // The base class is given pointers to these two, so they are members and not locals of SetUp.
    StandinMusicPermissions standinMusic;
    StandinSystemSettingsOpener standinOpener;
    test::FakeYouTubeSignIn youtubeAccount;
    test::FakeSpotifyAppControl spotifyApp;
    test::FakeFolderChooser chooser;
    test::ScrobbleSites sites;
    std::unique_ptr<LocalFilesStore> localFiles;
    std::unique_ptr<SubsonicStore> subsonic;
    std::unique_ptr<RecentHistoryStore> recents;
    std::unique_ptr<ScrobblePreferences> preferences;
    // Declared before the library that refers to it, so it is destroyed after it.
    std::unique_ptr<SpotifyAuthService> spotifyAuth;
    std::unique_ptr<SpotifyLibraryStore> spotifyLibrary;
};

TEST_P(LinuxFaceSettings, NoVisibleTextNamesAnotherDesktop)
{
    const QString title = QString::fromStdString(GetParam());
    open(title);
    // Makes sure the wanted page is really showing. If opening it failed, the search below would
    // read another page's texts and could pass for the wrong reason.
    ASSERT_EQ(coordinator->view()->property("section").toString(), title);
    // Collects the offending texts from the window's whole item tree and not just from the page,
    // so the sidebar is covered too. The failure message lists them one to a line.
    const QStringList offenders = test::visibleMacWordOffenders(*window, window->contentItem());
    EXPECT_TRUE(offenders.isEmpty()) << "The " << GetParam() << " page shows:\n"
                                     << offenders.join(u'\n').toStdString();
}

// Makes one test for each title, so a failure names its page. A section added to the policy is
// covered with no change here.
INSTANTIATE_TEST_SUITE_P(EverySidebarPage, LinuxFaceSettings, ::testing::ValuesIn(linuxSettingsPages()),
                         test::ParamTestName{});

} // namespace
} // namespace larkspin
