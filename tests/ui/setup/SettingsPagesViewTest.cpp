/*
 * Runs the settings pages in a real window: the tests open a section by its title, click items
 * found by object name, and read the texts and properties on screen. A click is followed through
 * to what it must change, such as a stored setting, a service count or an opened address.
 * Services, tray abilities and left-out sections are arranged before showWindow, which is why the
 * fixtures differ mainly in their SetUp. Changes made from outside the window are followed by
 * processEvents where the screen is read next.
 */
#include "tests/platform/FakeStatusItem.h"
#include "tests/ui/setup/SettingsWindowView.h"

#include "ui/setup/SetupSectionPolicy.h"
#include "ui/setup/ShortcutsPages.h"
#include "ui/shortcuts/ShortcutRecordingController.h"

#include <QUrlQuery>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// For tests content with the fixture's standard services; the window is up before the test body
// runs. A test that changes the services first needs a fixture that leaves showWindow for later.
class SettingsPagesView : public test::SettingsWindowView {
protected:
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        showWindow();
    }
};

TEST_F(SettingsPagesView, ClearingAsksWithCancelAsTheDefaultThenReportsOnTheRow)
{
    open(QStringLiteral("General"));
    const QString standing = subtitleOf(QStringLiteral("clearCacheRow"));
    click(QStringLiteral("clearCacheButton"));
    // The dialog is looked up before Return is sent, as the key would otherwise go to the page and
    // the count of zero would mean little.
    ASSERT_TRUE(item(QStringLiteral("confirmDialog")));
    EXPECT_EQ(text(QStringLiteral("confirmMessage")), QStringLiteral("Clear cache folder?"));
    // Return chooses Cancel.
    QTest::keyClick(window, Qt::Key_Return);
    // Gives the closed dialog its turn in the event loop before the test looks for it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(item(QStringLiteral("confirmDialog")));
    EXPECT_EQ(clears, 0);

    click(QStringLiteral("clearCacheButton"));
    click(QStringLiteral("confirmAction"));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(text(QStringLiteral("clearCacheButton")), QStringLiteral("Clearing…"));
    // The button is blocked on screen while the run lasts, in addition to the page object ignoring
    // a second press.
    EXPECT_FALSE(item(QStringLiteral("clearCacheButton"))->property("enabled").toBool());
    // The run ends on the fake clock, so no real waiting is needed.
    clock.advance(1s);
    EXPECT_EQ(subtitleOf(QStringLiteral("clearCacheRow")), QStringLiteral("Cache and favourites cleared."));

    // The result line belongs to one visit: going to another page and back brings the standing
    // text again.
    open(QStringLiteral("Help"));
    open(QStringLiteral("General"));
    EXPECT_EQ(subtitleOf(QStringLiteral("clearCacheRow")), standing);
}

// Both buttons of the dialog are pressed in turn, so a count of 1 at the end belongs to the second
// round alone.
TEST_F(SettingsPagesView, QuitAsksAndOnlyTheQuitButtonQuits)
{
    open(QStringLiteral("General"));
    click(QStringLiteral("quitButton"));
    EXPECT_EQ(text(QStringLiteral("confirmMessage")), QStringLiteral("Quit Larkspin?"));
    click(QStringLiteral("confirmCancel"));
    EXPECT_EQ(quits, 0);
    click(QStringLiteral("quitButton"));
    click(QStringLiteral("confirmAction"));
    EXPECT_EQ(quits, 1);
}

TEST_F(SettingsPagesView, GeneralSwitchesStoreAtOnceAndTheUpdateRowComesWithAnUpdate)
{
    open(QStringLiteral("General"));
    // The row does not exist until an update is known, which is different from being there and
    // hidden or disabled.
    EXPECT_FALSE(item(QStringLiteral("installUpdateRow")));
    EXPECT_EQ(subtitleOf(QStringLiteral("automaticUpdatesRow")), QStringLiteral("Larkspin 1.4 is up to date"));
    // The value is read first and then expected to flip, so the test does not depend on the
    // default.
    const bool login = settings->launchAtLogin();
    click(QStringLiteral("openAtLoginSwitch"));
    EXPECT_EQ(settings->launchAtLogin(), !login);
    // The switch has to reach the system's login entry as well as the stored setting, or the two
    // would drift apart.
    EXPECT_EQ(loginItem.isEnabled(), !login);

    updater.found(QStringLiteral("2.0"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(item(QStringLiteral("installUpdateRow")));
    EXPECT_TRUE(subtitleOf(QStringLiteral("automaticUpdatesRow")).isEmpty());
    // Installing goes through the same check as the Check for Updates button, so it is the check
    // count that rises.
    click(QStringLiteral("installUpdateButton"));
    EXPECT_EQ(updater.checks(), 1);
}

// Each of the three switches shows only where its service can act on it:
// the updater that runs, a crash client with an endpoint, a milestone
// reporter that can send.
class GeneralSwitchesView : public test::SettingsWindowView {};

// All four combinations are tried, since the privacy card depends on both flags: it is there for
// either one and gone only when neither service can act.
TEST_F(GeneralSwitchesView, EachSwitchShowsOnlyWhereItsServiceCanAct)
{
    const struct {
        bool crashReports;
        bool usageCounts;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        // The flags are set before showWindow so that the page is built with them.
        services.crashReports = c.crashReports;
        services.usageCounts = c.usageCounts;
        showWindow();
        open(QStringLiteral("General"));
        // The fixture's updater runs the framework.
        EXPECT_TRUE(item(QStringLiteral("automaticUpdatesSwitch")));
        EXPECT_EQ(item(QStringLiteral("privacyCard")) != nullptr, c.crashReports || c.usageCounts);
        EXPECT_EQ(item(QStringLiteral("crashReportsSwitch")) != nullptr, c.crashReports);
        EXPECT_EQ(item(QStringLiteral("usageCountsSwitch")) != nullptr, c.usageCounts);
        // Dropping the coordinator ends this round's window, so the next round builds a new one
        // and cannot find items left from the old.
        coordinator.reset();
    }

    services.crashReports = true;
    services.usageCounts = true;
    showWindow();
    open(QStringLiteral("General"));
    // Each switch is compared with its own earlier value, which ties every click to the one
    // setting it must change.
    const bool updates = settings->autoUpdateChecksEnabled();
    click(QStringLiteral("automaticUpdatesSwitch"));
    EXPECT_EQ(settings->autoUpdateChecksEnabled(), !updates);
    const bool crashes = settings->crashReportsEnabled();
    click(QStringLiteral("crashReportsSwitch"));
    EXPECT_EQ(settings->crashReportsEnabled(), !crashes);
    const bool counts = settings->usageCountsEnabled();
    click(QStringLiteral("usageCountsSwitch"));
    EXPECT_EQ(settings->usageCountsEnabled(), !counts);
}

// Where the tray host draws the song beside the icon and the notch can show,
// the page moves the song between them and offers scrolling; the play and
// pause glyph stays away, since no click says where in the label it landed.
// A host that stops drawing labels takes the options with it.
class LabelledTrayPagesView : public test::SettingsWindowView {
protected:
    // The tray host is put in place before the window is shown, so the pages see its abilities
    // from the start and not as a later change.
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        statusItem.labels = true;
        statusItem.clickPositions = false;
        services.statusItem = &statusItem;
        showWindow();
    }

    test::FakeStatusItem statusItem;
};

// The song starts in the tray, so the Notch page first has only its preview and its switch. The
// options for a place appear once the song is there, on either page.
TEST_F(LabelledTrayPagesView, TheNotchSwitchMovesTheSongAndTheMenuBarPageFollows)
{
    open(QStringLiteral("Notch"));
    ASSERT_TRUE(item(QStringLiteral("notchPreview")));
    EXPECT_FALSE(item(QStringLiteral("inTheNotchCard")));
    // 150 is the width the policy gives while the song is in the tray; it gives 236 for the notch.
    EXPECT_EQ(item(QStringLiteral("previewNotch"))->property("width").toDouble(), 150);
    click(QStringLiteral("songInNotchSwitch"));
    EXPECT_EQ(settings->nowPlayingDisplay(), NowPlayingDisplay::notch);
    EXPECT_TRUE(item(QStringLiteral("inTheNotchCard")));

    open(QStringLiteral("Tray"));
    // The Tray page was not open when the song moved, and still has to show its switch off and
    // both option cards gone.
    EXPECT_FALSE(item(QStringLiteral("songInMenuBarSwitch"))->property("on").toBool());
    EXPECT_FALSE(item(QStringLiteral("inTheMenuBarCard")));
    EXPECT_FALSE(item(QStringLiteral("artistCard")));
    click(QStringLiteral("songInMenuBarSwitch"));
    EXPECT_EQ(settings->nowPlayingDisplay(), NowPlayingDisplay::menuBar);
    ASSERT_TRUE(item(QStringLiteral("artistCard")));

    // The artist control's "First" segment.
    click(segmentTitled(QStringLiteral("First")));
    // "First" puts the artist before the title, and the footer answers with a sample of that
    // order.
    EXPECT_EQ(settings->menuBarTextStyle(), MenuBarTextStyle::artistTitle);
    EXPECT_TRUE(text(QStringLiteral("setupCardFooter")).startsWith(QStringLiteral("Shows as: ")))
        << text(QStringLiteral("setupCardFooter")).toStdString();
}

// A tray icon draws no title or play button beside it and, where the
// session cannot show the notch, nothing else takes the song: its page offers
// the artist style of the icon's tip alone, wherever the song was set to show.
class TrayIconPagesView : public test::SettingsWindowView {
protected:
    // The notch is stored as the song's place although it cannot show here, the case in which a
    // page that trusted the setting alone would hide the artist style.
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        unfilled = SetupSectionPolicy::unfilledOnThisSystem();
        settings->setNowPlayingDisplay(NowPlayingDisplay::notch);
        showWindow();
    }
};

TEST_F(TrayIconPagesView, TheTrayPageOffersOnlyTheTipsArtistStyle)
{
    open(QStringLiteral("Tray"));
    // These must be absent and not merely disabled, as none of them could do anything for a bare
    // icon.
    for (const char* gone : {"menuBarWhereCard", "songInMenuBarSwitch", "inTheMenuBarCard", "transportSwitch"})
        EXPECT_FALSE(item(QString::fromLatin1(gone))) << gone;
    ASSERT_TRUE(item(QStringLiteral("artistCard")));
    EXPECT_EQ(item(QStringLiteral("artistCard"))->property("title").toString(),
              QString::fromUtf8("Artist in the tray icon\u2019s tip"));
    // The one control left still writes the shared text style, here with the artist after the
    // title.
    click(segmentTitled(QStringLiteral("Last")));
    EXPECT_EQ(settings->menuBarTextStyle(), MenuBarTextStyle::titleArtist);
}

// The same page as for a bare icon, with a host that draws labels: the card for the place and the
// switch are there, and the artist card's title speaks of the label, not the tip.
TEST_F(LabelledTrayPagesView, TheTrayPageMovesTheSongAndScrollsItsLabel)
{
    open(QStringLiteral("Tray"));
    for (const char* shown : {"menuBarWhereCard", "songInMenuBarSwitch", "inTheMenuBarCard"})
        EXPECT_TRUE(item(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(item(QStringLiteral("transportSwitch")));
    EXPECT_EQ(item(QStringLiteral("artistCard"))->property("title").toString(), QStringLiteral("Artist beside the tray icon"));
    // Off sends the song to the notch and on brings it back, so one switch covers both places.
    click(item(QStringLiteral("songInMenuBarSwitch")));
    EXPECT_EQ(settings->nowPlayingDisplay(), NowPlayingDisplay::notch);
    click(item(QStringLiteral("songInMenuBarSwitch")));
    EXPECT_EQ(settings->nowPlayingDisplay(), NowPlayingDisplay::menuBar);

    statusItem.labels = false;
    // The page looks at the host again on this signal, so the changed flag has to be followed by
    // it. The artist card stays and is retitled for the tip, which is all that is left to style.
    emit statusItem.showsLabelChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item(QStringLiteral("inTheMenuBarCard")));
    EXPECT_EQ(item(QStringLiteral("artistCard"))->property("title").toString(),
              QString::fromUtf8("Artist in the tray icon\u2019s tip"));
}

TEST_F(SettingsPagesView, ShortcutsPageListsThirteenRowsAndRestoreWaitsForAChange)
{
    open(QStringLiteral("Keyboard shortcuts"));
    EXPECT_EQ(items(QStringLiteral("shortcutRow")).size(), 13);
    EXPECT_FALSE(item(QStringLiteral("restoreButton"))->property("enabled").toBool());
    // Changed in the settings and not on the page, so the button has to follow the store, after
    // the events have been handled.
    settings->shortcuts().setShortcutEnabled(false, HotKeyAction::shuffle);
    QCoreApplication::processEvents();
    ASSERT_TRUE(item(QStringLiteral("restoreButton"))->property("enabled").toBool());
    click(QStringLiteral("restoreButton"));
    EXPECT_FALSE(settings->hasCustomShortcuts());
    EXPECT_FALSE(item(QStringLiteral("restoreButton"))->property("enabled").toBool());

    // Clicking a row's caps records; another page ends it.
    auto* pages = coordinator->view()->findChild<ShortcutsPages*>();
    // The page object is reached through the coordinator's view, because whether a shortcut is
    // being recorded is read from it and not from the screen.
    ASSERT_TRUE(pages);
    click(items(QStringLiteral("shortcutCaps")).value(0));
    EXPECT_EQ(pages->recording().recordingAction(), HotKeyAction::togglePanel);
    // A recording left running would take the next keys pressed on another page, so changing the
    // section has to end it.
    open(QStringLiteral("Help"));
    EXPECT_FALSE(pages->recording().recordingAction());
}

TEST_F(SettingsPagesView, ShortcutsPageDrawsChordsWithLinuxKeyNames)
{
    open(QStringLiteral("Keyboard shortcuts"));
    const QList<QQuickItem*> rows = items(QStringLiteral("shortcutKeyCaps"));
    // The first entry is read next, so an empty list must stop the test here.
    ASSERT_EQ(rows.size(), 13);
    // The first row is show or hide; its caps, then every cap drawn on the page.
    EXPECT_EQ(rows.first()->property("keys").toStringList(), (QStringList{"Ctrl", "Alt", "M"}));
    // Collects the caps of all rows into one list, so the checks below count across the whole
    // page.
    QStringList caps;
    for (QQuickItem* cap : items(QStringLiteral("keyCap")))
        caps << cap->property("modelData").toString();
    // Thirteen rows and thirteen of each: the default chords use Ctrl and Alt once apiece, and
    // Shift comes on top for two of them.
    EXPECT_EQ(caps.count(QStringLiteral("Ctrl")), 13);
    EXPECT_EQ(caps.count(QStringLiteral("Alt")), 13);
    EXPECT_EQ(caps.count(QStringLiteral("Shift")), 2) << "repeat playlist and recognise song";
    EXPECT_TRUE(caps.contains(QStringLiteral("Right"))) << qPrintable(caps.join(u' '));
    // An empty string is the passing result, meaning that no visible text on the page carries a
    // modifier symbol.
    EXPECT_EQ(test::textWithModifierSymbol(test::visibleTexts(window->contentItem())), QString());
}

TEST_F(SettingsPagesView, HelpButtonsOpenTheirAddressesAndTheGuide)
{
    open(QStringLiteral("Help"));
    EXPECT_EQ(text(QStringLiteral("contactButton")), QStringLiteral("help@example.org"));
    click(QStringLiteral("contactButton"));
    click(QStringLiteral("supportGuideButton"));
    // The clicks are recorded in order, the mail first and the guide second, and both entries are
    // read below.
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(QUrlQuery(urls.opened[0]).queryItemValue(QStringLiteral("subject")), QStringLiteral("Larkspin Feedback"));
    EXPECT_EQ(urls.opened[1], QUrl(QStringLiteral("https://example.org/support")));
    click(QStringLiteral("replayButton"));
    // The guide opens in a window of its own, and the settings window has to stay visible beside
    // it.
    EXPECT_TRUE(coordinator->replayWindow());
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace larkspin
