// The YouTube, Apple Music and Spotify pages in the real settings window,
// offscreen, over their models, the setup model's fakes and a fake account.
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/setup/SettingsWindowView.h"
#include "bridge/ChromeExtensionIdentity.h"
#include "ui/setup/SpotifySettingsPage.h"

namespace larkspin {
namespace {

// Adds to the settings window fixture a fake YouTube account, a fake Spotify app and a record of
// what was opened in Safari. Tests open a page by its title, click items found by object name, and
// read pills and subtitles back from the QML.
class SourceAccountPagesView : public test::SettingsWindowView {
protected:
    // The services have to be complete before the window is shown at the end. A derived fixture
    // must likewise set its flags first and call this last, because the Safari flag is read only
    // here.
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        services.youtubeSignIn = &account;
        // Both callbacks stay empty on a system without Safari, and that absence is what the page
        // goes by.
        if (safariOnSystem) {
            services.safari.openExtensions = [this] { ++safariExtensionOpens; };
            services.safari.openPage = [this](const QUrl& url) { safariOpened << url; };
        }
        services.youtubeHome = QUrl(QStringLiteral("https://www.youtube.com/"));
        showWindow();
    }

    // Gives the Spotify page its model, keyed by the page's title and passed as a plain QObject
    // pointer.
    QVariantMap pageModels(SetupView& view) override
    {
        return {{QStringLiteral("Spotify"), QVariant::fromValue<QObject*>(new SpotifySettingsPage(*settings, &spotify, &view))}};
    }

    QString pillOf(const QString& name) const
    {
        QQuickItem* pill = item(name);
        return pill ? pill->property("text").toString() : QStringLiteral("<none>");
    }

    // Changed by a derived fixture before SetUp; later changes have no effect on the window.
    bool safariOnSystem = true;
    test::FakeYouTubeSignIn account;
    test::FakeSpotifyAppControl spotify;
    int safariExtensionOpens = 0;
    QList<QUrl> safariOpened;
};

TEST_F(SourceAccountPagesView, YouTubeShowsTheFullCardWithItsPillsAndTheAutoPlayHelp)
{
    open(QStringLiteral("YouTube"));
    ASSERT_TRUE(item(QStringLiteral("youtubeCard")));
    EXPECT_FALSE(item(QStringLiteral("youtubeSetupCard")));
    EXPECT_FALSE(item(QStringLiteral("browserChoiceRow"))) << "no Chromium browser";
    EXPECT_FALSE(item(QStringLiteral("useChromeLink")));
    EXPECT_EQ(pillOf(QStringLiteral("extensionPill")), QStringLiteral("Required"));
    EXPECT_EQ(pillOf(QStringLiteral("connectionPill")), QStringLiteral("Waiting"));
    EXPECT_EQ(text(QStringLiteral("openYouTubeButton")), QStringLiteral("Open YouTube & Connect"));
    click(QStringLiteral("openYouTubeButton"));
    EXPECT_EQ(safariOpened, QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/"))});
    click(QStringLiteral("openSafariExtensionsButton"));
    EXPECT_EQ(safariExtensionOpens, 1);

    click(QStringLiteral("showMeHowButton"));
    // The popover is waited for, since it need not be up as soon as the click returns.
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("helpPopover")) != nullptr; }));
    EXPECT_EQ(items(QStringLiteral("autoPlayStep")).size(), 4);
    click(QStringLiteral("helpPopoverAction"));
    // The help's own button opens a page in Safari too, the second after the connect button.
    EXPECT_EQ(safariOpened.size(), 2);
    // The flag outlives a page switch.
    open(QStringLiteral("Help"));
    open(QStringLiteral("YouTube"));
    // The popover comes back with the page, as its open state is not lost by switching, so it has
    // to be closed before the account row can be clicked.
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::waitUntil([&] { return item(QStringLiteral("helpPopover")) == nullptr; }));

    // The account row: sign in, then the pending sign-in offers Cancel.
    QQuickItem* row = item(QStringLiteral("accountRow"));
    ASSERT_TRUE(row);
    EXPECT_EQ(pillOf(QStringLiteral("accountPill")), QStringLiteral("Signed out"));
    // Nothing of the closed popover stays over the page.
    QQuickItem* top = window->contentItem()->childAt(10, 10);
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->inherits("QQuickOverlay"));
    click(QStringLiteral("accountButton"));
    EXPECT_EQ(account.signIns, 1);
    EXPECT_EQ(text(QStringLiteral("accountButton")), QStringLiteral("Cancel"));
    // The fake does not finish a sign-in by itself. The test sets the outcome and then emits the
    // change, which is what makes the row read the account again.
    account.loading = false;
    account.signedIn = true;
    account.email = QStringLiteral("ann@example.com");
    emit account.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(pillOf(QStringLiteral("accountPill")), QStringLiteral("Signed in"));
    EXPECT_TRUE(row->property("subtitle").toString().startsWith(QStringLiteral("Signed in as ann@example.com.")));
    // The same button now means sign out, and it asks first: the account is signed out only by the
    // dialog's confirm button.
    click(QStringLiteral("accountButton"));
    ASSERT_TRUE(item(QStringLiteral("confirmDialog")));
    click(QStringLiteral("confirmAction"));
    EXPECT_EQ(account.signOuts, 1);
}

// The choice row needs the Chromium browser to be the system's default. When it is only installed,
// the page offers a link instead, as the next test shows.
TEST_F(SourceAccountPagesView, YouTubeOffersTheBrowserChoiceOnceAChromiumBrowserIsDefault)
{
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    bridge.installed.systemDefault = QStringLiteral("org.chromium.Chromium");
    // The fake bridge is changed directly, so the model must be told to read it again before the
    // page opens.
    model->refreshStatus();
    open(QStringLiteral("YouTube"));
    ASSERT_TRUE(item(QStringLiteral("browserChoiceRow")));
    QQuickItem* chrome = nullptr;
    // The segments share one object name, so the wanted one is found by the id in its model data,
    // not by its position.
    for (QQuickItem* segment : items(QStringLiteral("segment")))
        if (segment->property("modelData").toMap().value(QStringLiteral("id")) == QStringLiteral("chrome"))
            chrome = segment;
    click(chrome);
    EXPECT_EQ(settings->youtubeBrowserPreference(), YouTubeBrowserPreference::chrome);
    // With Chrome chosen the Safari extension is no longer required, and the background playback
    // row has to say that it applies to Safari alone.
    EXPECT_EQ(pillOf(QStringLiteral("extensionPill")), QStringLiteral("Not needed"));
    EXPECT_TRUE(subtitleOf(QStringLiteral("backgroundPlaybackRow")).endsWith(QStringLiteral(" Safari only.")));
}

TEST_F(SourceAccountPagesView, YouTubeChromeLinkFadesOutOnceChosen)
{
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    model->refreshStatus();
    open(QStringLiteral("YouTube"));
    QQuickItem* link = item(QStringLiteral("useChromeLink"));
    ASSERT_TRUE(link);
    // The click waits until the link is fully shown, so that the fade checked below is the one
    // that the choice starts.
    ASSERT_TRUE(test::waitUntil([&] { return link->opacity() == 1.0; }));
    click(link);
    EXPECT_EQ(settings->youtubeBrowserPreference(), YouTubeBrowserPreference::chrome);
    QCoreApplication::processEvents();
    // Still on screen while it fades, then gone.
    EXPECT_TRUE(link->isVisible());
    // It stops taking clicks at once, while it can still be seen.
    EXPECT_FALSE(link->isEnabled());
    // Catching a value between 0 and 1 proves a fade; a link that vanished in one step would pass
    // the final check alone.
    EXPECT_TRUE(test::waitUntil([&] { return link->opacity() > 0.0 && link->opacity() < 1.0; }));
    EXPECT_TRUE(test::waitUntil([&] { return !link->isVisible(); }));
    EXPECT_TRUE(item(QStringLiteral("browserChoiceRow")));
}

// A system with neither Safari nor a Google sign-in. Both are switched off before the base SetUp,
// which reads the Safari flag and shows the window.
class SourceAccountPagesWithoutSafari : public SourceAccountPagesView {
protected:
    void SetUp() override
    {
        safariOnSystem = false;
        account.available = false;
        SourceAccountPagesView::SetUp();
    }
};

// Without Safari the page is the Chromium extension's: no browser choice, no
// Safari row, button or word, and "Get it" opens the extension's listing in
// the Chromium browser.
TEST_F(SourceAccountPagesWithoutSafari, YouTubeIsTheChromiumExtensionsPageWithOnlyButtonsThatWork)
{
    // Collects the visible texts that contain the word each time it is called, so the same check
    // can be repeated after every change of state.
    const auto safariShown = [&] { return test::visibleTextsWith(window->contentItem(), QStringLiteral("Safari")); };
    open(QStringLiteral("YouTube"));
    ASSERT_TRUE(item(QStringLiteral("youtubeCard")));
    // At first there is no Chromium browser either, so nothing on the page can work: the pills say
    // so, and every button is left out instead of being shown without effect.
    EXPECT_EQ(pillOf(QStringLiteral("extensionPill")), QStringLiteral("Unavailable"));
    EXPECT_EQ(item(QStringLiteral("safariExtensionRow"))->property("title").toString(),
              QStringLiteral("Larkspin Companion"));
    EXPECT_EQ(pillOf(QStringLiteral("connectionPill")), QStringLiteral("Unavailable"));
    EXPECT_EQ(pillOf(QStringLiteral("accountPill")), QStringLiteral("Unavailable"));
    for (const char* button : {"openSafariExtensionsButton", "getExtensionButton", "openYouTubeButton",
                               "showMeHowButton", "accountButton"}) {
        EXPECT_FALSE(item(QLatin1String(button))) << button;
    }
    EXPECT_FALSE(item(QStringLiteral("backgroundPlaybackRow")));
    EXPECT_TRUE(subtitleOf(QStringLiteral("accountRow")).startsWith(QStringLiteral("This build has no Google sign-in")));
    EXPECT_EQ(safariShown(), QStringList{});

    // A Chromium browser that is not the default, Safari still stored: its
    // road is the only one, without the choice or the switch link.
    settings->setYoutubeBrowserPreference(YouTubeBrowserPreference::safari);
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    model->refreshStatus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item(QStringLiteral("browserChoiceRow")));
    EXPECT_FALSE(item(QStringLiteral("useChromeLink")));
    EXPECT_EQ(pillOf(QStringLiteral("extensionPill")), QStringLiteral("Required"));
    EXPECT_EQ(subtitleOf(QStringLiteral("connectionRow")), QStringLiteral("Add Larkspin Companion to Chromium"));
    click(QStringLiteral("getExtensionButton"));
    ASSERT_EQ(chromeOpened.size(), 1);
    // The listing address comes from the same function the program uses, so the test holds if the
    // listing moves.
    EXPECT_EQ(QUrl(chromeOpened[0]), *ChromeExtensionIdentity::storeListingURL());
    EXPECT_EQ(text(QStringLiteral("openYouTubeButton")), QStringLiteral("Open YouTube & Connect"));
    click(QStringLiteral("openYouTubeButton"));
    // Connecting now goes through Chromium as well: the second address lands in its list, while
    // the Safari records stay empty.
    EXPECT_EQ(chromeOpened.size(), 2);
    EXPECT_TRUE(safariOpened.isEmpty());
    EXPECT_EQ(safariExtensionOpens, 0);
    EXPECT_EQ(safariShown(), QStringList{});

    // The extension connects: the row says so and "Get it" goes.
    bridge.current.hasChromeConnection = true;
    emit bridge.chromeLinkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(pillOf(QStringLiteral("extensionPill")), QStringLiteral("Added"));
    EXPECT_FALSE(item(QStringLiteral("getExtensionButton")));
    EXPECT_EQ(safariShown(), QStringList{});
}

TEST_F(SourceAccountPagesView, AppleMusicButtonsAskAndThePopoverExplains)
{
    open(QStringLiteral("Apple Music"));
    EXPECT_EQ(subtitleOf(QStringLiteral("musicAccessRow")), QStringLiteral("Not granted"));
    EXPECT_EQ(subtitleOf(QStringLiteral("musicAutomationRow")), QStringLiteral("Music control status unavailable"));
    // The button explains first; the system's pane is opened only by the action inside the
    // popover.
    click(QStringLiteral("musicAccessButton"));
    ASSERT_TRUE(test::waitUntil([&] { return item(QStringLiteral("helpPopover")) != nullptr; }));
    EXPECT_EQ(text(QStringLiteral("helpPopoverTitle")), QStringLiteral("Music Access"));
    EXPECT_TRUE(text(QStringLiteral("helpPopoverMessage")).startsWith(QStringLiteral("Music access status is unavailable.")));
    click(QStringLiteral("helpPopoverAction"));
    // Reading with value(0) gives an empty text if nothing was opened, so the test fails on the
    // comparison and not on an index out of range.
    EXPECT_EQ(opener.opened.value(0),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Media"));
}

// A system without the Music app and without settings panes: the page says
// Apple Music is not available and offers nothing to press.
class AppleMusicPageWithoutTheApp : public SourceAccountPagesView {
protected:
    void SetUp() override
    {
        // Both flags have to be set before the window is built, as the page is checked without a
        // later refresh.
        musicInstalled = false;
        opener.panes = false;
        SourceAccountPagesView::SetUp();
    }
};

TEST_F(AppleMusicPageWithoutTheApp, SaysItIsNotAvailableAndOffersNoButton)
{
    open(QStringLiteral("Apple Music"));
    ASSERT_TRUE(item(QStringLiteral("musicUnavailableRow")));
    EXPECT_EQ(titleOf(QStringLiteral("musicUnavailableRow")), QStringLiteral("Music app not installed"));
    // The hero above the rows is read from the view, so it has to agree with the row about
    // availability.
    EXPECT_EQ(coordinator->view()->heroSubtitle(), QStringLiteral("Not available on this system"));
    EXPECT_TRUE(subtitleOf(QStringLiteral("musicUnavailableRow")).startsWith(
        QStringLiteral("Apple Music is not available on this system")));
    for (const char* name : {"musicAccessRow", "musicAutomationRow", "musicAccessButton", "musicAutomationButton"})
        EXPECT_FALSE(item(QString::fromLatin1(name))) << name;
    // Guards the loop below: on a blank page no forbidden word would be found either, and the test
    // would pass without showing anything.
    ASSERT_FALSE(test::visibleTexts(window->contentItem()).isEmpty());
    for (const char* word : {"System Settings", "macOS", "Privacy", "Grant"})
        EXPECT_TRUE(test::visibleTextsWith(window->contentItem(), QString::fromLatin1(word)).isEmpty()) << word;
}

TEST_F(SourceAccountPagesView, SpotifyRowsFollowTheSwitch)
{
    // Set before the page opens, so that its first state is the switched-off one, in which the
    // silent launch row is absent.
    settings->setSpotifyEnabled(false);
    spotify.installed = false;
    open(QStringLiteral("Spotify"));
    EXPECT_EQ(subtitleOf(QStringLiteral("spotifySourceRow")), QStringLiteral("Off. Spotify never joins the source cycle."));
    EXPECT_FALSE(item(QStringLiteral("spotifySilentLaunchRow")));
    // The click has to change the setting and also bring in the silent launch row and a new
    // subtitle, without the page being opened again.
    click(QStringLiteral("spotifySwitch"));
    EXPECT_TRUE(settings->spotifyEnabled());
    ASSERT_TRUE(item(QStringLiteral("spotifySilentLaunchRow")));
    EXPECT_EQ(subtitleOf(QStringLiteral("spotifySourceRow")),
              QStringLiteral("Spotify app not installed. Install it and it joins automatically."));
    // Only the fake's field and its signal change here, so the subtitle has to follow the app's
    // state while the page is up.
    spotify.installed = true;
    emit spotify.stateChanged();
    EXPECT_EQ(subtitleOf(QStringLiteral("spotifySourceRow")),
              QStringLiteral("Spotify is installed. Open it and it appears as a source."));
    // The present value is read first and its opposite expected, so the test does not depend on
    // what the default is.
    const bool silent = settings->spotifyBackgroundLaunchEnabled();
    click(QStringLiteral("spotifySilentLaunchSwitch"));
    EXPECT_EQ(settings->spotifyBackgroundLaunchEnabled(), !silent);
}

} // namespace
} // namespace larkspin
