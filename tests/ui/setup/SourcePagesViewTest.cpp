// The Floating player, Local files and Server pages in the real settings
// window, offscreen, over the real local-files store with a generated music
// folder and the real Subsonic store; the clicks and keys go to the real
// controls. The folder chooser and the keychain are fakes.
#include "signin/KeychainStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FreePort.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/ui/setup/FakeFolderChooser.h"
#include "tests/ui/setup/SetupFixture.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/FloatingPlayerPage.h"
#include "ui/setup/LocalFilesPage.h"
#include "ui/setup/MusicFolderChoice.h"
#include "ui/setup/ServerPage.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace larkspin {
namespace {

// Drives real settings pages through mouse and key events. SetUp builds the stores, then a
// coordinator whose callback makes the three pages; a test calls open() with a page title, finds
// controls by object name, clicks or types, and checks both the visible rows and the stores behind
// them. The pages keep references into the stores, so the coordinator has to go before them.
class SourcePages : public test::SetupFixture, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below already use dir, settings and defaults,
        // which this class does not declare.
        SetupFixture::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        music = dir.filePath(QStringLiteral("Music"));
        // One song lies in a subfolder and one at the top, so the count of 2 that the tests wait
        // for also shows that the scan goes into subfolders.
        test::writeWav(music + QStringLiteral("/Album/01 one.wav"), 0.2);
        test::writeWav(music + QStringLiteral("/02 two.wav"), 0.2);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<test::FakeAudioPlayer>();
        deps.log = [](const QString&, const QString&) {};
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        // The backend is set through a static call and so is shared by the whole process. It is in
        // place before the Subsonic store is built, and TearDown takes it out again so that it
        // cannot leak into the next test.
        KeychainStore::setBackend(keychain);
        subsonic = std::make_unique<SubsonicStore>(clock, session);
        recents = std::make_unique<RecentHistoryStore>(
            clock, RecentHistoryStore::Dependencies{dir.filePath(QStringLiteral("support")), nullptr,
                                                    [](const QString&, const QString&) {}});
        extras = std::make_unique<PlaybackExtrasController>(*defaults, PlaybackExtrasController::Backends{});
        // Setup is marked done before the model and the coordinator are built, since the player
        // page is handed SetupGate::untilSetupDone and the tests want the settings window as it is
        // after setup.
        settings->markSetupCompleted();
        makeModel();
        SetupWindowCoordinator::Services services{*settings, *model, *defaults, clock, engine, nullptr,
                                                  [] { return false; }, QStringLiteral("1.4"),
                                                  QStringLiteral("212"), [] {}, QStringLiteral("Larkspin"),
                                                  [this](SetupView& view) {
                                                      // Both the Floating player and the Local files page
                                                      // get this one choice object, so the fake chooser
                                                      // answers whichever page asks. It and the pages are
                                                      // children of the view and are deleted with it.
                                                      auto* choice = new MusicFolderChoice(chooser, *store, &view);
                                                      FloatingPlayerPage::Services player{
                                                          *settings,     *model,
                                                          *store,        *choice,
                                                          nullptr,       recents.get(),
                                                          SetupGate::untilSetupDone, extras.get()};
                                                      // The keys are the page titles that open() stores
                                                      // and then expects as the displayed title, so a
                                                      // renamed page must change in both places.
                                                      return QVariantMap{
                                                          {QStringLiteral("Floating player"),
                                                           QVariant::fromValue<QObject*>(
                                                               new FloatingPlayerPage(player, &view))},
                                                          {QStringLiteral("Local files"),
                                                           QVariant::fromValue<QObject*>(new LocalFilesPage(
                                                               *settings, *store, *choice, &view))},
                                                          {QStringLiteral("Server"),
                                                           QVariant::fromValue<QObject*>(new ServerPage(
                                                               ServerPage::Services{*settings, *subsonic, trust,
                                                                                    [] { return false; }},
                                                               &view))}};
                                                  }};
        coordinator = std::make_unique<SetupWindowCoordinator>(std::move(services));
    }
    void TearDown() override
    {
        // This order matters: the window and its pages go first because they refer to the stores,
        // then the local store finishes its background work while it still exists, and the
        // keychain backend is removed only once the Subsonic store is gone.
        coordinator.reset();
        store->waitForBackgroundWork();
        store.reset();
        subsonic.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Shows the settings window on one page by storing the page's title as the last page visited
    // before the window is shown. The title check catches a page name the view does not know,
    // which would otherwise surface later as missing controls.
    QQuickWindow* open(const QString& page)
    {
        defaults->setString(QString::fromLatin1(SetupView::lastPageKey), page);
        coordinator->show(SetupStartSection::settings);
        QQuickWindow* window = coordinator->window();
        // EXPECT is used because gtest's ASSERT macros can only return from functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(coordinator->view()->displayedTitle(), page);
        return window;
    }

    // Gives the first match, or null when there is none, because value(0) on an empty list returns
    // a null pointer. The tests rely on that to assert that a row is absent.
    QQuickItem* find(const QString& name) const
    {
        return test::visibleItems(coordinator->window()->contentItem(), name).value(0);
    }

    // Scrolls the page until the item is in the window, then clicks its middle.
    void click(QQuickItem* item)
    {
        // A null item fails here, which lets callers pass the result of find() straight in. The
        // ASSERT leaves only this function, so the calling test carries on after the failure.
        ASSERT_TRUE(item);
        QQuickWindow* window = coordinator->window();
        QQuickItem* scroller = find(QStringLiteral("pageScroller"));
        ASSERT_TRUE(scroller);
        // The position is taken relative to the scrolled content, not the window, so it does not
        // depend on how far the page is already scrolled.
        const QPointF inContent = item->mapToItem(scroller->property("contentItem").value<QQuickItem*>(),
                                                  QPointF(item->width() / 2, item->height() / 2));
        // Aims to put the item's middle at half the window height. With a window 600 high, a
        // middle at 900 scrolls to 600, while one at 200 would give -100 and is held at 0.
        scroller->setProperty("contentY", std::max(0.0, inContent.y() - window->height() / 2));
        // Rows that just came lay out their controls on the next polish.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window));
        // Measured only after the scroll and the polish, since both can move the item; a point
        // taken earlier could land on a neighbouring control.
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        // A click outside the window would reach no control and leave a confusing failure further
        // on, so the miss is reported here with the item's name and position.
        ASSERT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(centre))
            << item->objectName().toStdString() << " at " << centre.x() << "," << centre.y();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // Types into the focused field, a key at a time.
    void type(const QString& text)
    {
        // Each character goes through toLatin1(), so only Latin-1 text can be typed. The field
        // needs the focus beforehand, which the tests give it with click().
        for (const QChar c : text)
            QTest::keyClick(coordinator->window(), c.toLatin1());
        QCoreApplication::processEvents();
    }

    // Finds a source's card by the title in its model data, because the cards share one object
    // name. The result is null both when the card is absent and when the whole card group is.
    QQuickItem* choiceCard(const QString& title) const
    {
        QQuickItem* cards = find(QStringLiteral("sourceCards"));
        if (!cards)
            return nullptr;
        for (QQuickItem* card : cards->childItems())
            if (card->objectName() == u"choiceCard" &&
                card->property("modelData").toMap().value(QStringLiteral("title")).toString() == title)
                return card;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the engine, declared first, outlives the
    // coordinator that holds a reference to it.
    QQmlEngine engine;
    QString music;
    test::FakeFolderChooser chooser;
    std::unique_ptr<LocalFilesStore> store;
    // Made anew with each fixture object, so no test sees entries saved by another.
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    std::unique_ptr<SubsonicStore> subsonic;
    std::unique_ptr<RecentHistoryStore> recents;
    std::unique_ptr<PlaybackExtrasController> extras;
    std::unique_ptr<SetupWindowCoordinator> coordinator;
};

TEST_F(SourcePages, FloatingPlayerPlacementLayoutAndTheLocalFilesCard)
{
    open(QStringLiteral("Floating player"));
    ASSERT_TRUE(find(QStringLiteral("expandArtworkRow")));
    EXPECT_TRUE(choiceCard(QStringLiteral("YouTube")));
    EXPECT_FALSE(choiceCard(QStringLiteral("Local Files"))) << "switched off";

    // "Tray" in the placement control: the layout footer names the
    // stored layout and the expand row goes.
    QQuickItem* placement = find(QStringLiteral("placementControl"));
    ASSERT_TRUE(placement);
    QQuickItem* menuBar = nullptr;
    // The segments share one object name and are told apart by the id in their model data. If none
    // matches, menuBar stays null and click() reports it.
    for (QQuickItem* segment : test::visibleItems(placement, QStringLiteral("segment")))
        if (segment->property("modelData").toMap().value(QStringLiteral("id")) == QStringLiteral("menuBar"))
            menuBar = segment;
    click(menuBar);
    EXPECT_EQ(settings->playerPlacement(), PlayerPlacement::menuBar);
    EXPECT_FALSE(find(QStringLiteral("expandArtworkRow")));

    // Local Files picked without a folder opens the chooser at once.
    settings->setLocalFilesEnabled(true);
    // The card for Local Files appears only after the setting changes, so pending events run
    // before it is looked up and clicked.
    QCoreApplication::processEvents();
    // The answer has to be set before the click, because the chooser is asked while the click is
    // being handled.
    chooser.answer = music;
    click(choiceCard(QStringLiteral("Local Files")));
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    // The scan runs in the background, so the folder row is read only after the store has reported
    // both songs.
    ASSERT_TRUE(test::scanEndsWith(*store, 2));
    QQuickItem* folderRow = find(QStringLiteral("folderRow"));
    ASSERT_TRUE(folderRow);
    EXPECT_EQ(folderRow->property("title").toString(), QStringLiteral("Music"));
    EXPECT_EQ(folderRow->property("subtitle").toString(), QStringLiteral("2 songs"));
    EXPECT_FALSE(find(QStringLiteral("artworkSourceRow")));
}

// "Keep playback speed between tracks" sits under "Listen with" for the
// sources with a speed only, and turns the pinned speed, which is stored.
TEST_F(SourcePages, KeepSpeedRowFollowsTheSourceAndFlipsThePinnedSpeed)
{
    open(QStringLiteral("Floating player"));
    QQuickItem* row = find(QStringLiteral("keepSpeedRow"));
    ASSERT_TRUE(row) << "YouTube has a speed";
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("Keep playback speed between tracks"));
    EXPECT_EQ(row->property("subtitle").toString(), QStringLiteral("Off, every new track starts at normal speed."));
    click(find(QStringLiteral("keepSpeedSwitch")));
    EXPECT_TRUE(extras->pinPlaybackRate());
    // The value is checked in the extras controller and in the stored defaults, so a switch that
    // changed only the running state would fail.
    EXPECT_TRUE(defaults->boolValue(PlaybackExtrasController::Keys::pinPlaybackRate));

    struct Case {
        PlaybackSource source;
        bool shows;
    };
    // YouTube comes last on purpose: it has the row, so the switch is on screen again for the
    // click after the loop.
    const Case cases[] = {
        {PlaybackSource::music, false},
        {PlaybackSource::spotify, false},
        {PlaybackSource::subsonic, true},
        {PlaybackSource::youtube, true},
    };
    for (const Case& c : cases) {
        settings->setPlaybackSource(c.source);
        QCoreApplication::processEvents();
        EXPECT_EQ(find(QStringLiteral("keepSpeedRow")) != nullptr, c.shows) << toString(c.source).toStdString();
    }

    // The switch is looked up again because the row went away and came back in the loop. The
    // pinned speed stayed on through the source changes, so this click turns it off.
    click(find(QStringLiteral("keepSpeedSwitch")));
    EXPECT_FALSE(extras->pinPlaybackRate());
    // With true as the fallback, a missing key would read as true, so this passes only if false
    // was really stored.
    EXPECT_FALSE(defaults->boolValue(PlaybackExtrasController::Keys::pinPlaybackRate, true));
    // The setting is changed from code this time, to check the other direction: the switch must
    // follow a change it did not make.
    extras->setPinPlaybackRate(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(find(QStringLiteral("keepSpeedSwitch"))->property("on").toBool()) << "the switch follows the setting";
}

TEST_F(SourcePages, ClearHistoryWaitsForAHistoryAndEmptiesItAndItsFile)
{
    open(QStringLiteral("Floating player"));
    QQuickItem* button = find(QStringLiteral("clearHistoryButton"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());

    PlayerState played;
    played.track = QStringLiteral("Song");
    played.artist = QStringLiteral("Artist");
    played.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    played.state = QStringLiteral("playing");
    recents->ingest(played);
    // The button's state follows the history through the event loop, so events run before it is
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());

    click(button);
    EXPECT_EQ(recents->count(), 0);
    EXPECT_FALSE(button->isEnabled());
    // The history file is written in the background. Reading it before the writes finish could
    // still show the old song.
    recents->waitForWrites();
    QFile file(recents->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Clearing keeps the file and leaves an empty JSON array in it.
    EXPECT_EQ(file.readAll(), QByteArray("[]"));
    // The switch beside it is untouched.
    EXPECT_TRUE(settings->recentsEnabled());
}

TEST_F(SourcePages, LocalFilesSwitchChooseAndForgetByClicks)
{
    open(QStringLiteral("Local files"));
    EXPECT_FALSE(find(QStringLiteral("localFilesFolderRow")));
    click(find(QStringLiteral("localFilesSwitch")));
    EXPECT_TRUE(settings->localFilesEnabled());
    // This pointer is used to the end of the test: the same row must change its text as a folder
    // is chosen and forgotten, not be replaced.
    QQuickItem* row = find(QStringLiteral("localFilesFolderRow"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("No folder chosen"));
    EXPECT_FALSE(find(QStringLiteral("localFilesRescanRow")));

    chooser.answer = music;
    click(find(QStringLiteral("localFilesFolderButton")));
    // Choosing a folder also makes Local Files the playing source, although the click was on a
    // settings page and not on a source card.
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    ASSERT_TRUE(test::scanEndsWith(*store, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(row->property("value").toString(), QStringLiteral("2 songs"));
    EXPECT_TRUE(find(QStringLiteral("localFilesRescanButton"))->isEnabled());

    click(find(QStringLiteral("localFilesForgetButton")));
    EXPECT_FALSE(store->isConfigured());
    // Forgetting the folder leaves Local Files nothing to play, so the source falls back to
    // YouTube while the folder row stays, ready for a new choice.
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_FALSE(find(QStringLiteral("localFilesRescanRow")));
    EXPECT_EQ(row->property("title").toString(), QStringLiteral("No folder chosen"));
}

TEST_F(SourcePages, ServerSwitchHeadersAndATestThatFailsByClicksAndKeys)
{
    open(QStringLiteral("Server"));
    EXPECT_FALSE(find(QStringLiteral("connectionRow")));
    click(find(QStringLiteral("selfHostedSwitch")));
    EXPECT_TRUE(settings->selfHostedEnabled());
    QQuickItem* connection = find(QStringLiteral("connectionRow"));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->property("value").toString(), QStringLiteral("Not connected"));
    EXPECT_FALSE(find(QStringLiteral("disconnectRow")));

    // A header typed into the two fields and added; its row removes it.
    QQuickItem* add = find(QStringLiteral("addHeaderButton"));
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    for (const auto& [field, text] : {std::pair{"headerNameField", "X-Gateway"}, std::pair{"headerValueField", "t0k"}}) {
        // Every text field has the same object name, so the one to type into is searched for
        // inside the named wrapper; the page's first text field is only the starting value.
        QQuickItem* box = find(QStringLiteral("settingsTextField"));
        for (QQuickItem* candidate : test::visibleItems(find(QString::fromLatin1(field)), QStringLiteral("settingsTextField")))
            box = candidate;
        click(box);
        type(QString::fromLatin1(text));
    }
    // The button was disabled with both fields empty and is enabled now that a name and a value
    // are there.
    EXPECT_TRUE(add->isEnabled());
    click(add);
    EXPECT_EQ(subsonic->connection().customHeaderNames(), QStringList{QStringLiteral("X-Gateway")});
    QQuickItem* headerRow = find(QStringLiteral("headerRow"));
    ASSERT_TRUE(headerRow);
    EXPECT_EQ(headerRow->property("title").toString(), QStringLiteral("X-Gateway"));
    click(find(QStringLiteral("removeHeaderButton")));
    EXPECT_TRUE(subsonic->connection().customHeaderNames().isEmpty());
    EXPECT_FALSE(find(QStringLiteral("headerRow")));

    // A plain-HTTP address on this machine where nothing listens: the row
    // warns, and the test fails with the store's text.
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort());
    click(test::visibleItems(find(QStringLiteral("serverURLField")), QStringLiteral("settingsTextField")).value(0));
    type(address);
    // The address reaches the connection as it is typed, before the test-and-save button is
    // pressed.
    EXPECT_EQ(subsonic->connection().serverURL(), address);
    EXPECT_EQ(find(QStringLiteral("serverURLRow"))->property("subtitle").toString(),
              QStringLiteral("Warning: HTTP is allowed only for local-network Subsonic servers. Prefer HTTPS."));
    click(test::visibleItems(find(QStringLiteral("usernameField")), QStringLiteral("settingsTextField")).value(0));
    type(QStringLiteral("alice"));
    click(test::visibleItems(find(QStringLiteral("passwordField")), QStringLiteral("settingsTextField")).value(0));
    type(QStringLiteral("secret"));
    click(find(QStringLiteral("testAndSaveButton")));
    // The failure comes from a real network attempt, so the row is polled for up to ten seconds;
    // the wait ends as soon as it reads Error.
    EXPECT_TRUE(test::waitUntil([&] { return connection->property("value").toString() == u"Error"; }, 10000));
    EXPECT_FALSE(connection->property("subtitle").toString().isEmpty());
    // A failed test must not make the server the playing source.
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    QQuickItem* password =
        test::visibleItems(find(QStringLiteral("passwordField")), QStringLiteral("settingsTextField")).value(0);
    // The password field is emptied even though the test failed, so the typed password does not
    // stay on screen.
    EXPECT_TRUE(password->property("text").toString().isEmpty());
}

} // namespace
} // namespace larkspin
