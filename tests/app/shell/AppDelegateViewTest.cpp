#include "app/shell/AppDelegate.h"
#include "app/shell/NotchWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "ui/setup/SetupWindowCoordinator.h"
#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/SetupView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/support/RealTimeWait.h"

#include <QQuickWindow>
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "lifecycle/UpdatePolicy.h"
#include "lifecycle/UpdaterController.h"
#include "tests/support/FakeUpdateFramework.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "playback/LocalPlaybackEngine.h"
#include "signin/KeychainStore.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/shortcuts/UsLayout.h"
#include "tests/support/TempAppFolders.h"
#include "tests/support/ViewPictures.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/menubar/StatusBarController.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelLyricsCoordinator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QQuickItem>
#include "ui/chrome/FloatingPanel.h"
#include "ui/search/QuickSearchPanelController.h"
#include <QQuickWindow>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace larkspin;

namespace {

using test::FakeStatusItem;


class AppDelegateView : public test::DelegateWithFakes {
protected:
    static bool buildHasUpdateFeed()
    {
        return UpdatePolicy::feedAddress(UpdaterController::BuildSettings::ofThisBuild().feedURL).has_value();
    }
    FrameRect visibleFrame() const
    {
        return ScreenGeometry::visibleFrame(*QGuiApplication::primaryScreen());
    }
    // Frame changes run on Qt's animation timer, not on our clock; wait
    // (bounded) for the one that runs.
    void waitForFrame()
    {
        test::waitUntil([this] { return !delegate->panel().isFrameAnimating(); }, 2000, 10);
    }
    void attach()
    {
        delegate->settingsStore().setPlayerPlacement(PlayerPlacement::menuBar);
        settle();
    }
    // Every page a settings window's sidebar offers opens on a body that
    // shows, never a bare hero.
    void expectEveryPageShowsItsCards(SetupView* view, QQuickWindow* window)
    {
        ASSERT_NE(view, nullptr);
        ASSERT_NE(window, nullptr);
        QStringList offered;
        for (const QVariant& group : view->sidebar()) {
            for (const QVariant& row : group.toMap().value(QStringLiteral("rows")).toList()) {
                offered.append(row.toMap().value(QStringLiteral("title")).toString());
            }
        }
        ASSERT_FALSE(offered.isEmpty());
        for (const QString& title : offered) {
            view->selectSection(title);
            settle();
            auto* body = window->findChild<QQuickItem*>(QStringLiteral("pageBody"));
            ASSERT_NE(body, nullptr) << title.toStdString();
            const QList<QQuickItem*> shown = body->childItems();
            EXPECT_FALSE(shown.isEmpty()) << title.toStdString() << " shows its hero alone";
            EXPECT_TRUE(!shown.isEmpty() && shown.first()->isVisible()) << title.toStdString() << " hides its cards";
            EXPECT_GT(body->height(), 0) << title.toStdString();
        }
    }
};

class AppDelegateWithoutTray : public AppDelegateView {
protected:
    AppDelegateWithoutTray() { item.tray = false; }
};

// A keyboard whose layout names its keys, as a desktop's does.
class AppDelegateWithLayout : public AppDelegateView {
protected:
    void prepare(AppEnvironment& env) override { env.keyLabels = test::usLayout; }

    QString shortcutOf(const QString& title) const
    {
        const auto found = std::find_if(item.entries.begin(), item.entries.end(),
                                        [&](const auto& e) { return e.title == title; });
        return found != item.entries.end() ? found->shortcut : u"<no entry>"_qs;
    }
};

TEST_F(AppDelegateWithLayout, TheTrayMenuNamesTheChordsInForceAndFollowsTheirChanges)
{
    EXPECT_EQ(shortcutOf(u"Quick Search"_qs), u"Ctrl+Alt+F"_qs);
    // No song matcher here: the menu has no Recognise song entry to name.
    EXPECT_EQ(shortcutOf(u"Recognise song"_qs), u"<no entry>"_qs);
    EXPECT_EQ(shortcutOf(u"Settings\u2026"_qs), u"Ctrl+Alt+,"_qs);

    delegate->settingsStore().shortcuts().setShortcutEnabled(false, HotKeyAction::quickSearch);
    ASSERT_FALSE(delegate->settingsStore().shortcuts().setShortcut(HotKeyChord{1, HotKeyChord::controlModifier
                                                                                      | HotKeyChord::shiftModifier},
                                                                   HotKeyAction::openSettings));
    settle();
    EXPECT_EQ(shortcutOf(u"Quick Search"_qs), QString()) << "switched off";
    EXPECT_EQ(shortcutOf(u"Settings\u2026"_qs), u"Ctrl+Shift+S"_qs);
}

// A desktop without a tray host: the app must not stay invisible.
TEST_F(AppDelegateWithoutTray, ShowsThePanelAtLaunchAndEachReopenTogglesIt)
{
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    EXPECT_TRUE(logLines.filter(u"no system tray"_qs).size() == 1) << logLines.join(u'\n').toStdString();
    delegate->handleHandOver({});
    settle();
    EXPECT_FALSE(delegate->panel().isPanelShowing());
    delegate->handleHandOver({});
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());

    // Nothing would bring it back: it neither hides by itself nor hangs
    // under an icon that is not there.
    delegate->settingsStore().setPanelAutoHideLearned(true);
    delegate->settingsStore().setPlayerPlacement(PlayerPlacement::menuBar);
    settle();
    delegate->panel().resetAutoHideTimer();
    clock.advance(PanelWindowController::autoHideDelay * 2);
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    EXPECT_FALSE(delegate->panel().isAttached());
}

// A first launch without a tray host: the first-run card is up and the
// panel, which would lie over it, waits for the card to close.
class AppDelegateFirstRunWithoutTray : public AppDelegateView {
protected:
    AppDelegateFirstRunWithoutTray() { item.tray = false; }
    void prepare(AppEnvironment& env) override { env.openFirstRunCard = true; }
};

TEST_F(AppDelegateFirstRunWithoutTray, ThePanelWaitsForTheFirstRunCardToClose)
{
    SetupWindowCoordinator& windows = delegate->setupCoordinator();
    QQuickWindow* card = windows.window();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(windows.windowIsGuidedFlow());
    ASSERT_TRUE(card->isVisible());
    EXPECT_FALSE(delegate->panel().isPanelShowing()) << "the panel shows over the first-run card";

    card->close();
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing()) << "nothing else would bring the panel without a tray";
}

// The bus may answer only after launching that no tray host is there: the
// panel shows then, once, and a later answer changes nothing.
TEST_F(AppDelegateView, ATrayFoundMissingAfterLaunchShowsThePanelOnce)
{
    EXPECT_FALSE(delegate->panel().isPanelShowing());
    item.tray = false;
    emit item.buttonChanged();
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    emit item.buttonChanged();
    settle();
    EXPECT_EQ(logLines.filter(u"no system tray"_qs).size(), 1) << logLines.join(u'\n').toStdString();
}

TEST_F(AppDelegateView, WithATrayAReopenShowsThePanelAndLeavesItShowing)
{
    EXPECT_TRUE(logLines.filter(u"no system tray"_qs).isEmpty());
    for (int i = 0; i < 2; ++i) {
        delegate->handleHandOver({});
        settle();
        EXPECT_TRUE(delegate->panel().isPanelShowing()) << "reopen " << i;
    }
}

// Launching shows the status item and builds no panel: no window, no QML
// scene, no view model, until the panel first opens.
TEST_F(AppDelegateView, LaunchShowsTheItemAndBuildsThePanelOnlyWhenItFirstOpens)
{
    EXPECT_EQ(delegate->panel().window(), nullptr);
    EXPECT_EQ(delegate->playerModel(), nullptr);
    const QWindowList windows = QGuiApplication::allWindows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWindow* w) { return qobject_cast<QQuickWindow*>(w); }));
    EXPECT_FALSE(delegate->panelState().isPanelVisible());
    EXPECT_TRUE(item.isVisible());
    EXPECT_TRUE(item.title().startsWith(u"Larkspin"_qs));
    // Only what works is offered: the windows behind the other entries are
    // not built, without a song matcher there is nothing to recognise with,
    // and the update check needs the build's feed.
    QStringList entries{u"Quick Search"_qs, u"Settings\u2026"_qs};
    if (buildHasUpdateFeed()) {
        entries << u"Check for Updates\u2026"_qs;
    }
    entries << u"-"_qs << u"About Larkspin"_qs << u"Quit Larkspin"_qs;
    EXPECT_EQ(item.entryTitles(), entries);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    // Panel rules that run before it exists change nothing and build nothing.
    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::other);
    delegate->settingsStore().setPlayerPlacement(PlayerPlacement::menuBar);
    delegate->panelState().setPinned(true);
    settle();
    EXPECT_EQ(delegate->panel().window(), nullptr);

    // The first click builds it once, shows it and reports it on screen.
    item.clicked({StatusItem::Button::left, false, std::nullopt});
    settle();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(delegate->playerModel(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("playerView")), nullptr);
    EXPECT_TRUE(test::waitUntil([this] { return delegate->panelState().isPanelVisible(); }, 2000, 10));
    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::other);
    clock.advance(PanelWindowController::fadeOutDuration);
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(test::waitUntil([this] { return !delegate->panelState().isPanelVisible(); }, 2000, 10));
    delegate->panel().showPanel();
    settle();
    EXPECT_EQ(delegate->panel().window(), panel);
}

// The notch player, with its QML engine, is made only once the notch is
// chosen; the song in the tray makes none, whatever the notch's own
// settings do meanwhile.
TEST_F(AppDelegateView, TheNotchIsMadeOnlyOnceItIsChosen)
{
    EXPECT_EQ(delegate->notch(), nullptr);
    SettingsStore& settings = delegate->settingsStore();
    settings.setShowNotchLyrics(!settings.showNotchLyrics());
    settings.setShowNotchArtwork(!settings.showNotchArtwork());
    settings.setNowPlayingDisplay(NowPlayingDisplay::menuBar);
    settle();
    EXPECT_EQ(delegate->notch(), nullptr);

    settings.setNowPlayingDisplay(NowPlayingDisplay::notch);
    settle();
    NotchWiring* notch = delegate->notch();
    ASSERT_NE(notch, nullptr);
    // Made once: back in the tray and in the notch again, it stays the same.
    settings.setNowPlayingDisplay(NowPlayingDisplay::menuBar);
    settle();
    settings.setNowPlayingDisplay(NowPlayingDisplay::notch);
    settle();
    EXPECT_EQ(delegate->notch(), notch);
}

class AppDelegateWithNotchChosen : public AppDelegateView {
protected:
    void prepare(AppEnvironment& env) override
    {
        writeSettings(env, R"({"nowPlayingDisplay": "notch", "setupCompleted": true})");
    }
};

TEST_F(AppDelegateWithNotchChosen, TheNotchIsMadeAtLaunch)
{
    ASSERT_EQ(delegate->settingsStore().nowPlayingDisplay(), NowPlayingDisplay::notch);
    EXPECT_NE(delegate->notch(), nullptr);
}

// The status item shows at rest before the coordinator, its stores, the
// system now-playing and the item's menu exist; they follow on the next turn,
// and so does the first title measured in the item's font.
TEST_F(AppDelegateView, TheItemShowsBeforeTheCoordinatorWhichFollowsOnTheNextTurn)
{
    delegate.reset();
    item.setTitle(QString());
    item.setVisible(false);
    item.setMenu({});
    item.fontsAsked = 0;
    delegate = std::make_unique<AppDelegate>(environment());
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(item.isVisible());
    EXPECT_EQ(item.title(), u"Larkspin"_qs);
    EXPECT_EQ(delegate->playback().builtNowPlaying(), nullptr);
    // Its menu, too, waits for the turn after.
    EXPECT_TRUE(item.entries.isEmpty()) << item.entryTitles().join(u' ').toStdString();
    EXPECT_EQ(item.fontsAsked, 0) << "a title was measured before the item showed";

    settle();
    ASSERT_NE(delegate->playback().builtNowPlaying(), nullptr);
    EXPECT_TRUE(item.isVisible());
    EXPECT_TRUE(item.title().startsWith(u"Larkspin"_qs));
    EXPECT_GT(item.fontsAsked, 0) << "the first title was never measured";
    EXPECT_EQ(item.toolTip, u"Larkspin"_qs);
    EXPECT_TRUE(item.entryTitles().contains(u"Quit Larkspin"_qs)) << item.entryTitles().join(u' ').toStdString();
}

// With the notch chosen, the item shows its icon alone from the launch on,
// before its first title is drawn (whether the song shows in the notch then
// follows from the desktop, once the notch is made).
TEST_F(AppDelegateWithNotchChosen, TheItemShowsItsIconAloneFromTheLaunch)
{
    delegate.reset();
    item.setTitle(u"left over"_qs);
    item.setAccessibilityLabel(std::nullopt);
    item.fontsAsked = 0;
    delegate = std::make_unique<AppDelegate>(environment());
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(item.isVisible());
    EXPECT_EQ(item.title(), QString());
    EXPECT_EQ(item.label, std::optional(u"Larkspin"_qs));
    EXPECT_EQ(item.fontsAsked, 0);
}

// The status item's Settings entry opens the settings window; the panel
// hides while it is open and comes back when it closes, also after a second
// open while the window was already up (which found the panel hidden).
TEST_F(AppDelegateView, QuickSearchEntriesOpenThePanelAndRecognitionSaysItIsNotAvailable)
{
    auto entry = [this](const QString& title) {
        const auto found = std::find_if(item.entries.begin(), item.entries.end(),
                                        [&](const auto& e) { return e.title == title; });
        EXPECT_NE(found, item.entries.end()) << title.toStdString();
        if (found != item.entries.end())
            found->action();
        settle();
    };
    entry(u"Quick Search"_qs);
    QuickSearchPanelController& quickSearch = delegate->quickSearch();
    ASSERT_TRUE(quickSearch.isShown());
    ASSERT_NE(quickSearch.panel(), nullptr);
    EXPECT_TRUE(quickSearch.panel()->isVisible());
    EXPECT_EQ(quickSearch.panel()->width(), 560);
    entry(u"Quick Search"_qs);
    EXPECT_FALSE(quickSearch.isShown());

    // Without a song matcher the menu leaves the entry out; the shortcut
    // still reaches quick search, which says why nothing listens.
    EXPECT_TRUE(std::none_of(item.entries.begin(), item.entries.end(),
                             [](const auto& e) { return e.title == u"Recognise song"_qs; }));
    quickSearch.recognise();
    settle();
    ASSERT_TRUE(quickSearch.isShown());
    EXPECT_EQ(quickSearch.model()->message(), u"Song recognition is not available on this system."_qs);
    EXPECT_FALSE(quickSearch.model()->recognising());

    // The player panel still builds after the quick-search panel has
    // imported the views' module first.
    delegate->panel().showPanel();
    settle();
    ASSERT_NE(delegate->panel().window(), nullptr);
    EXPECT_NE(delegate->panel().window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("playerView")), nullptr);
}

// This system has no update framework: the menu's check hands the build's
// feed page to the desktop, nothing is ever announced, and the automatic
// checks' setting has nothing to switch.
TEST_F(AppDelegateView, CheckForUpdatesHandsTheFeedPageToTheDesktop)
{
    const auto feed = UpdatePolicy::feedAddress(UpdaterController::BuildSettings::ofThisBuild().feedURL);
    if (!feed) {
        GTEST_SKIP() << "this build names no update feed";
    }
    const auto entry = std::find_if(item.entries.begin(), item.entries.end(),
                                    [](const auto& e) { return e.title == u"Check for Updates\u2026"_qs; });
    ASSERT_NE(entry, item.entries.end());
    delegate->settingsStore().setAutoUpdateChecksEnabled(false);
    delegate->settingsStore().setAutoUpdateChecksEnabled(true);
    entry->action();
    settle();
    EXPECT_EQ(opener.opened, QList<QUrl>{*feed});
    EXPECT_EQ(item.entryTitles().count(u"Check for Updates\u2026"_qs), 1);
    EXPECT_FALSE(item.entryTitles().contains(u"\u25CF Install Update\u2026"_qs));
}

// Where a framework runs: the silent probe at launch, the schedule after the
// setting, and the menu's entry that becomes the install entry while an
// update waits.
class AppDelegateWithUpdates : public AppDelegateView {
protected:
    void prepare(AppEnvironment& env) override
    {
        env.updateFramework = [this] {
            auto made = std::make_unique<test::FakeUpdateFramework>();
            framework = made.get();
            return made;
        };
        env.updateSettings = UpdaterController::BuildSettings{u"https://example.org/appcast.xml"_qs, u"key"_qs};
    }
    QString updateEntryTitle() const
    {
        const QStringList titles = item.entryTitles();
        return titles.size() > 2 ? titles[2] : QString();
    }

    test::FakeUpdateFramework* framework = nullptr;
};

TEST_F(AppDelegateWithUpdates, LaunchProbesTheScheduleFollowsTheSettingAndTheMenuOffersTheInstall)
{
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->startedWith, true);
    EXPECT_EQ(framework->backgroundChecks, 1);
    EXPECT_EQ(framework->automaticChecks, delegate->settingsStore().autoUpdateChecksEnabled());
    delegate->settingsStore().setAutoUpdateChecksEnabled(false);
    EXPECT_EQ(framework->automaticChecks, false);
    EXPECT_EQ(framework->automaticDownloads, false);
    delegate->settingsStore().setAutoUpdateChecksEnabled(true);
    EXPECT_EQ(framework->automaticChecks, true);

    EXPECT_EQ(updateEntryTitle(), u"Check for Updates\u2026"_qs);
    framework->observer->didFindValidUpdate({u"2.1"_qs, u"210"_qs});
    settle();
    EXPECT_EQ(updateEntryTitle(), u"\u25CF Install Update\u2026"_qs);
    item.entries[2].action();
    settle();
    EXPECT_EQ(framework->userChecks, 1);
    EXPECT_EQ(updateEntryTitle(), u"Check for Updates\u2026"_qs);
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(AppDelegateView, SettingsEntryOpensTheWindowAndThePanelComesBackAfter)
{
    delegate->settingsStore().setSetupCompleted(true);
    delegate->panel().showPanel();
    settle();
    ASSERT_TRUE(delegate->panel().isPanelShowing());

    const auto settingsEntry = std::find_if(item.entries.begin(), item.entries.end(),
                                            [](const auto& e) { return e.title == u"Settings\u2026"_qs; });
    ASSERT_NE(settingsEntry, item.entries.end());
    settingsEntry->action();
    settle();
    QQuickWindow* settings = delegate->setupCoordinator().window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->objectName(), u"larkspin.settings"_qs);
    EXPECT_FALSE(delegate->panel().isPanelShowing());

    delegate->openSettings(SetupStartSection::settings);
    settle();
    EXPECT_EQ(delegate->setupCoordinator().window(), settings);

    settings->close();
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());
}

// On the first-run card, the tray's "Settings…" opens the settings above the
// card; the card stays on the page the user reached.
TEST_F(AppDelegateView, SettingsEntryOpensTheSettingsAboveTheFirstRunCard)
{
    SetupWindowCoordinator& windows = delegate->setupCoordinator();
    delegate->openSettings(SetupStartSection::automatic);
    settle();
    QQuickWindow* card = windows.window();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(windows.windowIsGuidedFlow());
    auto* flow = windows.view()->findChild<OnboardingFlow*>();
    ASSERT_NE(flow, nullptr);
    flow->pickSource(u"local_files"_qs);
    flow->primary();
    settle();
    const QString reached = flow->pageName();
    ASSERT_NE(reached, u"sources"_qs) << "the card never left its first page";

    const auto settingsEntry = std::find_if(item.entries.begin(), item.entries.end(),
                                            [](const auto& e) { return e.title == u"Settings\u2026"_qs; });
    ASSERT_NE(settingsEntry, item.entries.end());
    settingsEntry->action();
    settle();
    QQuickWindow* settings = windows.windowOverCard();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->objectName(), u"larkspin.settings"_qs);
    EXPECT_FALSE(windows.viewOverCard()->usesGuidedFlow());
    EXPECT_EQ(windows.window(), card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(flow->pageName(), reached);
    // Its pages are the settings, not empty pages waiting for the card.
    expectEveryPageShowsItsCards(windows.viewOverCard(), settings);
    EXPECT_EQ(flow->pageName(), reached);
}

// A user may open the settings before the panel ever showed: the panel still
// builds (its view types were in the module before the settings imported it)
// and leaves the window its user defaults (the two share one set).
TEST_F(AppDelegateView, PanelOpenedAfterTheSettingsBuildsAndLeavesTheWindowItsDefaults)
{
    delegate->settingsStore().setSetupCompleted(true);
    delegate->openSettings(SetupStartSection::settings);
    settle();
    SetupView* view = delegate->setupCoordinator().view();
    ASSERT_NE(view, nullptr);

    delegate->panel().showPanel();
    settle();
    ASSERT_TRUE(delegate->panel().isPanelShowing());

    view->selectSection(SetupSectionPolicy::title(SetupSection::localFiles));
    ASSERT_EQ(view->section(), SetupSection::localFiles);
    delegate->setupCoordinator().window()->close();
    settle();
    delegate->openSettings(SetupStartSection::settings);
    settle();
    EXPECT_EQ(delegate->setupCoordinator().view()->displayedSection(), SetupSection::localFiles);
}

// The sidebar's footer names the configured version and build, never "?".
TEST_F(AppDelegateView, TheSettingsSidebarNamesTheVersionAndBuild)
{
    delegate->settingsStore().setSetupCompleted(true);
    delegate->openSettings(SetupStartSection::settings);
    settle();
    QQuickWindow* window = delegate->setupCoordinator().window();
    ASSERT_NE(window, nullptr);
    auto* footer = window->findChild<QQuickItem*>(QStringLiteral("sidebarVersion"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->property("text").toString(),
              QStringLiteral("Larkspin " LARKSPIN_EXPECTED_VERSION " (" LARKSPIN_EXPECTED_BUILD_NUMBER ")"));
}

// Every page the settings sidebar offers opens on a body, never a bare hero.
TEST_F(AppDelegateView, EverySidebarPageHasABody)
{
    delegate->settingsStore().setSetupCompleted(true);
    delegate->openSettings(SetupStartSection::settings);
    settle();
    expectEveryPageShowsItsCards(delegate->setupCoordinator().view(), delegate->setupCoordinator().window());
}

// A control whose page is not built would strand the user on an empty
// page: every control the panel shows, clicked, leaves it on the player page.
TEST_F(AppDelegateView, NoControlInThePanelLeadsToAnEmptyPage)
{
    delegate->panel().showPanel();
    settle();
    waitForFrame();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_TRUE(panel->isVisible());
    delegate->panelState().setMouseOver(true);
    settle();
    QQuickItem* pin = panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("pinButton"));
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(test::waitUntil([pin] { return pin->opacity() == 1; }, 2000, 10)) << "the hover buttons never showed";

    QList<QPointer<QQuickItem>> controls;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (!item->isVisible() || !item->isEnabled() || item->opacity() == 0) {
            return;
        }
        if (item->inherits("QQuickMouseArea") && item->width() > 0 && item->height() > 0) {
            controls.append(item);
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child);
        }
    };
    collect(panel->contentItem());
    ASSERT_FALSE(controls.isEmpty());
    for (const QPointer<QQuickItem>& control : controls) {
        if (!control || !control->isVisible()) {
            continue;
        }
        const QQuickItem* named = control;
        while (named && named->objectName().isEmpty()) {
            named = named->parentItem();
        }
        const QString where = named ? named->objectName() : QStringLiteral("?");
        const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        QTest::mouseClick(panel, Qt::LeftButton, {}, centre.toPoint());
        settle();
        // The playlists button leads to the library page, which has content.
        if (delegate->panelState().mode() == PanelState::Mode::playlist) {
            EXPECT_EQ(where, QStringLiteral("playlistsButton"));
            QQuickItem* page = nullptr;
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    settle();
                    page = panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
                    return page && page->isVisible();
                },
                2000, 10))
                << "the playlists button opened an empty page";
        } else {
            EXPECT_EQ(delegate->panelState().mode(), PanelState::Mode::player) << "a control in " << where.toStdString();
        }
        delegate->panelState().showPlayer(false);
        delegate->panelState().setMouseOver(true);
        settle();
    }
}

TEST_F(AppDelegateView, FloatingPanelTogglesAtItsSizeUnderTheTopOfTheScreen)
{
    delegate->settingsStore().setPanelAutoHideLearned(false);
    item.clicked({StatusItem::Button::left, false, std::nullopt});
    settle();
    waitForFrame();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_TRUE(panel->isVisible());
    const FrameRect f = panel->frame();
    EXPECT_EQ(f.width, 286);
    // The compact player asks for its own height, within the layout's range.
    auto* view = panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("playerView"));
    ASSERT_NE(view, nullptr);
    const double base = delegate->settingsStore().showMiniSeekbar() ? 120 : 108;
    EXPECT_EQ(f.height, std::clamp(std::ceil(view->implicitHeight()), base, base + 80));
    EXPECT_GT(view->implicitHeight(), 0);
    EXPECT_NEAR(f.midX(), visibleFrame().midX(), 1);
    EXPECT_NEAR(f.maxY(), visibleFrame().maxY() - 12, 1);
    test::savePicture(*panel, QStringLiteral("panel-floating.png"));

    // The first toggle closed teaches the auto-hide.
    EXPECT_FALSE(delegate->settingsStore().panelAutoHideLearned());
    item.clicked({StatusItem::Button::left, false, std::nullopt});
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(delegate->settingsStore().panelAutoHideLearned());

    // A right click opens the menu instead.
    item.clicked({StatusItem::Button::right, false, std::nullopt});
    EXPECT_EQ(item.menuPopUps, 1);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AppDelegateView, FloatingPanelHidesAfterFiveSecondsUnlessPinnedOrHovered)
{
    delegate->settingsStore().setPanelAutoHideLearned(true);
    delegate->panel().showPanel();
    settle();
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(delegate->panel().window()->isVisible());
    delegate->panelState().setMouseOver(true);
    settle();
    clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(delegate->panel().window()->isVisible());
    delegate->panelState().setMouseOver(false);
    settle();
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_FALSE(delegate->panel().window()->isVisible());

    delegate->panelState().setPinned(true);
    delegate->panel().showPanel();
    settle();
    clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(delegate->panel().window()->isVisible());
    // A floating panel ignores the attached panel's dismissals.
    EXPECT_FALSE(delegate->panel().closes(PanelWindowController::CloseReason::clickOutside));
}

TEST_F(AppDelegateView, AttachedPanelHangsUnderTheItemAndAShowDuringTheFadeWins)
{
    item.geometry = QRect(600, 0, 24, 24);
    attach();
    waitForFrame();
    delegate->panel().showPanel();
    settle();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_TRUE(panel->isVisible());
    // Hanging under the item, the panel draws the popover column.
    const FrameRect f = panel->frame();
    EXPECT_EQ(f.width, 260);
    auto* popover = panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("popoverLayoutBody"));
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(panel->contentItem()->findChild<QQuickItem*>(QStringLiteral("compactLayout")), nullptr);
    const double anchorMid = FrameRect::fromQt(QRectF(*item.geometry), ScreenGeometry::primaryHeight()).midX();
    const double expectedX = std::clamp(anchorMid - 130, visibleFrame().minX() + 8, visibleFrame().maxX() - 8 - 260);
    EXPECT_NEAR(f.x, std::round(expectedX), 1);
    EXPECT_TRUE(item.isHighlighted());
    test::savePicture(*panel, QStringLiteral("panel-attached.png"));

    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::clickOutside);
    EXPECT_TRUE(delegate->panel().isPanelFadingOut());
    EXPECT_FALSE(item.isHighlighted());
    delegate->panel().showPanel();
    clock.advance(PanelWindowController::fadeOutDuration);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(delegate->panel().isPanelFadingOut());

    // Without the show the fade ends hidden.
    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::toggle);
    clock.advance(PanelWindowController::fadeOutDuration);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->opacity(), 1);
}

TEST_F(AppDelegateView, EscapeAndClickOutsideCloseOnlyAnUnpinnedAttachedPanel)
{
    attach();
    QWindow other;
    other.resize(50, 50);
    other.show();

    delegate->panelState().setPinned(true);
    settle();
    delegate->panel().showPanel();
    settle();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_NE(panel, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &press);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &escape);
    settle();
    EXPECT_TRUE(delegate->panel().isPanelShowing());

    delegate->panelState().setPinned(false);
    settle();
    QKeyEvent shiftEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QCoreApplication::sendEvent(panel, &shiftEscape);
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    QKeyEvent escapeAgain(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &escapeAgain);
    EXPECT_FALSE(delegate->panel().isPanelShowing());
    clock.advance(PanelWindowController::fadeOutDuration);

    delegate->panel().showPanel();
    settle();
    QMouseEvent inside(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &inside);
    EXPECT_TRUE(delegate->panel().isPanelShowing());
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &outside);
    EXPECT_FALSE(delegate->panel().isPanelShowing());
}

// The artwork lyrics overlay is the player panel's: Escape there closes it
// and leaves the panel open; Escape in quick search leaves it alone.
TEST_F(AppDelegateView, EscapeClosesTheArtworkLyricsInThePanelButNotFromQuickSearch)
{
    delegate->settingsStore().setPlayerLayout(PlayerLayout::artwork);
    delegate->panel().showPanel();
    settle();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_NE(panel, nullptr);
    auto* lyrics = qobject_cast<PanelLyricsCoordinator*>(delegate->playerModel()->lyricsCoordinator());
    ASSERT_NE(lyrics, nullptr);
    const auto escapeTo = [](QWindow* window) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &escape);
    };

    QuickSearchPanelController& quickSearch = delegate->quickSearch();
    quickSearch.toggle();
    settle();
    ASSERT_NE(quickSearch.panel(), nullptr);
    lyrics->openArtworkLyrics();
    ASSERT_TRUE(delegate->panelState().artworkLyricsOpen());
    escapeTo(quickSearch.panel());
    settle();
    EXPECT_TRUE(lyrics->artworkLyricsMode());

    escapeTo(panel);
    settle();
    EXPECT_FALSE(lyrics->artworkLyricsMode());
    EXPECT_FALSE(delegate->panelState().artworkLyricsOpen());
    EXPECT_TRUE(delegate->panel().isPanelShowing());
}

TEST_F(AppDelegateView, SameFrameTargetAnimatesOnce)
{
    delegate->panel().showPanel();
    settle();
    const int before = delegate->panel().frameAnimationsStarted();
    const FrameRect target{100, 100, 300, 278};
    delegate->panel().animatePanel(target);
    delegate->panel().animatePanel(target);
    EXPECT_EQ(delegate->panel().frameAnimationsStarted(), before + 1);
}

TEST_F(AppDelegateView, CoordinatorFeedsTheStatusItemAndTheSystemPlayerWithItsCover)
{
    NowPlayingService* coordinator = &delegate->playback().nowPlaying();
    ASSERT_NE(coordinator, nullptr);
    EXPECT_EQ(&delegate->playback().nowPlaying(), coordinator);
    EXPECT_EQ(delegate->subsonicStore(), nullptr) << "the environment's Subsonic player stands in for the store";

    const QString cover = path(QStringLiteral("cover.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(cover));
    delegate->settingsStore().setPlaybackSource(PlaybackSource::subsonic);
    settle();
    subsonic.snapshot.track = u"Waiting in Vain"_qs;
    subsonic.snapshot.artist = u"Quenlow"_qs;
    subsonic.snapshot.state = u"playing"_qs;
    subsonic.snapshot.duration = 200;
    subsonic.snapshot.position = 10;
    subsonic.snapshot.artPath = cover;
    subsonic.playing = true;
    subsonic.push();
    for (int i = 0; i < 10 && coordinator->displayState().track != subsonic.snapshot.track; ++i) {
        clock.advance(std::chrono::milliseconds(100));
        settle();
    }
    ASSERT_EQ(coordinator->displayState().track, u"Waiting in Vain"_qs);
    EXPECT_TRUE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();

    // The cover reaches the desktop's player through the artwork service.
    const auto hasCover = [this] {
        return !systemInfo.writes.empty() && systemInfo.writes.back().artwork.has_value();
    };
    for (int i = 0; i < 50 && !hasCover(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(std::chrono::milliseconds(0));
    }
    ASSERT_TRUE(hasCover());
    EXPECT_EQ(systemInfo.writes.back().title, u"Waiting in Vain"_qs);
    EXPECT_EQ(systemInfo.writes.back().artwork->size(), QSize(8, 8));
    EXPECT_TRUE(delegate->artworkService().imageCache().image(cover).has_value())
        << "the cover did not go through the artwork service";
}

// A tray shows the item's words only as its tool tip: every song the
// coordinator publishes reaches it, whether the panel is open or not, as
// plain text without the transport glyph.
TEST_F(AppDelegateView, TheTrayToolTipFollowsEverySongInPlainText)
{
    NowPlayingService* coordinator = &delegate->playback().nowPlaying();
    ASSERT_NE(coordinator, nullptr);
    delegate->settingsStore().setPlaybackSource(PlaybackSource::subsonic);
    settle();
    const QString longTitle = u"Symphony No. 9 in D minor, Op. 125, the whole of its long and winding name: "_qs;
    struct Song {
        const char* when;
        QString id;
        QString title;
        bool panelShown;
        QString toolTip;
    };
    const Song songs[] = {
        {"first song", u"1"_qs, u"Waiting in Vain"_qs, true, u"Waiting in Vain"_qs},
        {"next song, panel hidden", u"2"_qs, u"Redemption Song"_qs, false, u"Redemption Song"_qs},
        {"same song, its title retagged", u"2"_qs, u"Redemption Song (Acoustic)"_qs, false,
         u"Redemption Song (Acoustic)"_qs},
        {"long title", u"3"_qs, longTitle + u"I. Allegro"_qs, true, longTitle + u"I. Allegro"_qs},
        {"long title, same beginning", u"4"_qs, longTitle + u"II. Molto vivace"_qs, false,
         longTitle + u"II. Molto vivace"_qs},
        {"private-use glyphs in the tag", u"5"_qs, u"\uE000Three Little Birds\U000F0001"_qs, true,
         u"Three Little Birds"_qs},
    };
    for (const bool scrolls : {true, false}) {
        delegate->settingsStore().setMenuBarScrollsLongTitles(scrolls);
        settle();
        for (const Song& song : songs) {
            if (song.panelShown) {
                delegate->panel().showPanel();
            } else {
                delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::other);
            }
            settle();
            subsonic.snapshot.track = song.title;
            subsonic.snapshot.url = u"subsonic://song/"_qs + song.id;
            subsonic.snapshot.artist = u"Quenlow"_qs;
            subsonic.snapshot.state = u"playing"_qs;
            subsonic.snapshot.duration = 200;
            subsonic.snapshot.position = 10;
            subsonic.trackId = song.id;
            subsonic.playing = true;
            subsonic.push();
            for (int i = 0; i < 10 && coordinator->displayState().track != song.title; ++i) {
                clock.advance(std::chrono::milliseconds(100));
                settle();
            }
            ASSERT_EQ(coordinator->displayState().track, song.title) << song.when;
            settle();
            EXPECT_EQ(item.toolTip.toStdString(), song.toolTip.toStdString()) << song.when << (scrolls ? ", scrolling" : "");
            for (const char32_t c : item.toolTip.toUcs4()) {
                EXPECT_NE(QChar::category(c), QChar::Other_PrivateUse) << song.when;
                EXPECT_NE(c, U'\u23F8') << song.when;
                EXPECT_NE(c, U'\u25B6') << song.when;
            }
        }
    }
}

// A delegate without an outside Subsonic player, and without the system's
// services.
class AppDelegateOwnStores : public test::TempAppFolders {
protected:
    AppEnvironment environment()
    {
        AppEnvironment env;
        env.clock = &clock;
        env.statusItem = &item;
        env.startServices = false;
        env.openFirstRunCard = false;
        env.quit = [] {};
        env.settingsPath = path(QStringLiteral("settings.json"));
        return env;
    }

    ManualClock clock;
    FakeStatusItem item;
};

TEST_F(AppDelegateOwnStores, WithoutAnOutsidePlayerTheDelegateMakesItsSubsonicStore)
{
    AppDelegate delegate(environment());
    NowPlayingService* coordinator = &delegate.playback().nowPlaying();
    ASSERT_NE(coordinator, nullptr);
    SubsonicStore* store = delegate.subsonicStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(delegate.subsonicStore(), store);
    EXPECT_EQ(&delegate.playback().nowPlaying(), coordinator);
    EXPECT_EQ(&delegate.playback().localFiles(), &delegate.playback().localFiles());
}

// The speed and volume of an in-app source reach its store's player, which
// the delegate makes after the playback extras exist; before the store, the
// extras have nothing to read and nowhere to send.
TEST_F(AppDelegateOwnStores, TheInAppStoresPlayersTakeTheSpeedAndVolume)
{
    AppDelegate delegate(environment());
    PlaybackExtrasController& extras = delegate.playbackExtras();
    const struct {
        PlaybackSource source;
        std::function<LocalPlaybackEngine&()> makeStore;
    } cases[] = {
        {PlaybackSource::subsonic,
         [&]() -> LocalPlaybackEngine& { return delegate.subsonicStore()->player().playbackEngine(); }},
        {PlaybackSource::localFiles,
         [&]() -> LocalPlaybackEngine& { return delegate.playback().localFiles().player().playbackEngine(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.source).toStdString());
        QCoro::waitFor(extras.refresh(c.source));
        QCoro::waitFor(extras.setVolume(0.2, c.source)); // no store yet: nowhere to go

        LocalPlaybackEngine& engine = c.makeStore();
        engine.setEngineVolume(0.35);
        QCoro::waitFor(extras.refresh(c.source));
        EXPECT_DOUBLE_EQ(extras.volume(), 0.35);
        extras.setRate(1.25, c.source);
        QCoro::waitFor(extras.setVolume(0.8, c.source));
        EXPECT_DOUBLE_EQ(engine.engineRate(), 1.25);
        EXPECT_DOUBLE_EQ(engine.engineVolume(), 0.8);
    }
}

// The in-app sources' rows carry cover references of their own, which the
// artwork service turns into covers through each source once its store
// exists; a lookup before then answers none and makes no store. The server's
// sign-in lies in the keyring for a loopback server.
class AppDelegateOwnStoresSignedIn : public AppDelegateOwnStores, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        AppDelegateOwnStores::SetUp();
        KeychainStore::setBackend(keychain);
        ASSERT_TRUE(signInTo(server.port()));
        server.on(QStringLiteral("/rest/getCoverArt.view"),
                  test::LoopbackHttpServer::Reply{200, "OK", {{"Content-Type", "image/jpeg"}}, test::jpegImage(64, 64)});
    }
    void TearDown() override
    {
        KeychainStore::setBackend(nullptr);
        AppDelegateOwnStores::TearDown();
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    test::LoopbackHttpServer server;
};

TEST_F(AppDelegateOwnStoresSignedIn, TheSourcesRowCoverReferencesLoadThroughTheArtworkService)
{
    AppDelegate delegate(environment());
    const auto load = [&](const QString& reference) {
        return QCoro::waitFor(delegate.artworkService().loadImage(QString(), reference));
    };
    const QString music = path(QStringLiteral("Music"));
    const struct {
        const char* source;
        // A reference of this source's rows, before its store exists.
        QString early;
        // Makes the store and answers a reference one of its rows carries.
        std::function<QString()> coveredRow;
    } cases[] = {
        {"local files", LocalFilesPolicy::coverReference(QStringLiteral("0123456789abcdef")),
         [&] {
             test::writeMp3(music + QStringLiteral("/A/covered.mp3"));
             test::embedMp3Cover(music + QStringLiteral("/A/covered.mp3"), test::jpegImage(300, 300));
             LocalFilesStore& store = delegate.playback().localFiles();
             EXPECT_TRUE(store.chooseFolder(music));
             EXPECT_TRUE(test::scanEndsWith(store, 1));
             return store.tracks().value(0).artworkURL;
         }},
        {"subsonic", QStringLiteral("subsonic-cover:c1"),
         [&] {
             SubsonicStore* store = delegate.subsonicStore();
             // The sign-in comes from the keyring after the store is made.
             EXPECT_TRUE(test::waitUntil([&] { return store->connection().normalizedServerURL().has_value(); }));
             return QStringLiteral("subsonic-cover:c1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(load(c.early), std::nullopt);
    }
    EXPECT_EQ(delegate.playback().builtLocalFiles(), nullptr) << "a lookup makes no store";
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/rest/getCoverArt.view")).isEmpty());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const QString reference = c.coveredRow();
        const std::optional<QImage> cover = load(reference);
        ASSERT_TRUE(cover.has_value()) << reference.toStdString();
        EXPECT_FALSE(cover->isNull());
    }
}

} // namespace
