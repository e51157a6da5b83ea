/*
 * Runs the setup window coordinator with real windows and QML, and checks which window is open,
 * what it shows and when it is let go. Before setup is completed a show gives the frameless guided
 * card; afterwards it gives the settings window, and a replay of the card gets a window of its
 * own. Tests prepare settings and stored values first, because the coordinator is built on first
 * use from whatever the fixture then holds. They act through show calls, clicks, keys and closes,
 * and read the windows, their views and a few counters. Time-dependent steps move the fixture's
 * clock instead of waiting.
 */
#include "tests/ui/setup/SetupFixture.h"
#include "tests/ui/setup/VisibleItems.h"

#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

// Once for the whole executable: its other view tests load the module too.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Counts how often the coordinator reports that a guided card has gone. The tests use it to tell
// the end of a card, first-run or replayed, from the close of a settings window, which must not be
// reported here.
class CountingOnboarding final : public OnboardingCardFollower {
public:
    int disappeared = 0;
    void cardDisappeared() override { ++disappeared; }
};

// The coordinator's real windows and QML, offscreen, over the fakes.
class SetupWindowTest : public test::SetupFixture {
protected:
    // The types and the import path must be in place before the first window loads its QML, which
    // happens on the first show. The module is found in the executable's own resources.
    void SetUp() override
    {
        SetupFixture::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // Made on the first call, not in SetUp, so a test can still change the settings, the defaults
    // or the card engine factory. Resetting the pointer makes the next call build another
    // coordinator from the current state, with the counters running on.
    SetupWindowCoordinator& coordinator()
    {
        if (!coordinator_) {
            makeModel();
            SetupWindowCoordinator::Services services{*settings, *model, *defaults, clock, engine, &onboarding,
                                                      [] { return false; }, QStringLiteral("1.4"),
                                                      QStringLiteral("212"), [] {}, QStringLiteral("Larkspin")};
            // Left empty unless a test sets it; only the test that follows the card's engine does.
            services.cardEngine = cardEngine;
            coordinator_ = std::make_unique<SetupWindowCoordinator>(std::move(services));
            coordinator_->onShow = [this] { ++shows; };
            coordinator_->onDismiss = [this] { ++dismisses; };
        }
        return *coordinator_;
    }

    // Plants a height of any kind past the defaults class, then swaps in a new defaults object
    // that reads it. The coordinator is built over the defaults object, so drop the old one before
    // calling this and ask for a new one afterwards.
    void storeRawHeight(const QVariant& value)
    {
        QSettings raw(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        raw.setValue(QString::fromLatin1(SetupWindowCoordinator::heightKey), value);
        raw.sync();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
    }

    // Finds only items that are visible, so an empty result means not on screen, even where the
    // item may still exist.
    QList<QQuickItem*> items(QQuickWindow* window, const QString& name) const
    {
        return test::visibleItems(window->contentItem(), name);
    }

    // Members are destroyed in reverse order, so the coordinator at the end goes first, while the
    // engine and the follower it was given still exist. Keep the coordinator last.
    QQmlEngine engine;
    std::function<std::unique_ptr<QQmlEngine>()> cardEngine;
    CountingOnboarding onboarding;
    int shows = 0;
    int dismisses = 0;
    std::unique_ptr<SetupWindowCoordinator> coordinator_;
};

// Two rules meet here. A positive number is held between 560 and 960, so 1200 gives 960 and 300
// gives 560. Zero, a negative number, text, a list or nothing at all gives the default of 720, not
// the nearest limit: -50 opens at 720 and not at 560.
TEST_F(SetupWindowTest, StoredHeightsAreHeldInRangeAndWrongKindsGiveTheDefault)
{
    settings->markSetupCompleted();
    const struct {
        QVariant stored;
        int height;
    } cases[] = {
        {QVariant(1200.0), 960}, {QVariant(300.0), 560}, {QVariant(800.0), 800}, {QVariant(0.0), 720},
        {QVariant(-50.0), 720},  {QVariant(QStringLiteral("tall")), 720},        {QVariant(QStringLiteral("inf")), 720},
        {QVariant(QStringList{QStringLiteral("800")}), 720},                       {QVariant(), 720},
    };
    for (const auto& c : cases) {
        // The height is looked up for a newly made window, and an existing one would be reused, so
        // each case needs a coordinator of its own. It also has to go before the defaults object
        // is replaced.
        coordinator_.reset();
        if (c.stored.isValid())
            storeRawHeight(c.stored);
        else
            defaults->remove(QString::fromLatin1(SetupWindowCoordinator::heightKey));
        coordinator().show(SetupStartSection::settings);
        ASSERT_TRUE(coordinator().window());
        EXPECT_EQ(coordinator().window()->height(), c.height) << c.stored.toString().toStdString();
        EXPECT_EQ(coordinator().window()->width(), 760);
    }
}

TEST_F(SetupWindowTest, ASecondShowFrontsTheSameWindowOnTheRequestedPage)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::automatic);
    QQuickWindow* first = coordinator().window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QString::fromLatin1(SetupWindowCoordinator::settingsWindowIdentifier));
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::general);
    EXPECT_FALSE(items(first, QStringLiteral("sidebarRow")).isEmpty());

    coordinator().show(SetupStartSection::spotifyPage);
    // Compared by address: the same window has to be fronted, not one like it. The owner is still
    // told of each show, so the count goes to 2.
    EXPECT_EQ(coordinator().window(), first);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::spotify);
    // Checks the QML as well as the view, since the view's section could change without the page
    // on screen following.
    const auto titles = items(first, QStringLiteral("heroTitle"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0]->property("text").toString(), QStringLiteral("Spotify"));
}

TEST_F(SetupWindowTest, ClickingASidebarRowShowsItsPage)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::settings);
    QQuickWindow* window = coordinator().window();
    // A click sent before the window is exposed might not be delivered to the row.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* help = nullptr;
    for (QQuickItem* row : items(window, QStringLiteral("sidebarRow")))
        if (row->property("title").toString() == QStringLiteral("Help"))
            help = row;
    ASSERT_TRUE(help);
    // The row's centre is in its own coordinates and the click needs the window's, so it is mapped
    // through the scene.
    const QPointF centre = help->mapToScene({help->width() / 2, help->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::help);
    EXPECT_EQ(defaults->stringValue(QString::fromLatin1(SetupView::lastPageKey)), QStringLiteral("Help"));
}

TEST_F(SetupWindowTest, APageChangeKeepsTheSidebarRowsAndMovesTheSelection)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::settings);
    QQuickWindow* window = coordinator().window();
    // Kept as item pointers, which is what lets the loop below tell a kept row from an
    // identical-looking new one.
    const QList<QQuickItem*> rows = items(window, QStringLiteral("sidebarRow"));
    ASSERT_GT(rows.size(), 2);
    // Returns all selected titles instead of the first, so a row that stays selected beside the
    // new one makes the comparison fail.
    const auto selectedTitles = [&] {
        QStringList out;
        for (QQuickItem* row : items(window, QStringLiteral("sidebarRow")))
            if (row->property("selected").toBool())
                out << row->property("title").toString();
        return out;
    };
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("General")});

    for (const QString& page : {QStringLiteral("Help"), QStringLiteral("Keyboard shortcuts")}) {
        coordinator().view()->selectSection(page);
        // Lets updates that are still queued reach the QML before its rows are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(items(window, QStringLiteral("sidebarRow")), rows) << "the rows are not made anew";
        EXPECT_EQ(selectedTitles(), QStringList{page});
    }
}

// The settings window is hidden on close and kept, so a later show brings back the same object.
// The view must still treat it as gone: auto refresh stops, and the owner hears one dismissal.
TEST_F(SetupWindowTest, ClosingHidesAndKeepsTheSettingsWindowAndCallsDismissOnce)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::settings);
    QQuickWindow* window = coordinator().window();
    EXPECT_TRUE(model->isAutoRefreshing());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dismisses, 1);
    EXPECT_FALSE(model->isAutoRefreshing()) << "no refreshes while closed";
    EXPECT_EQ(coordinator().window(), window);
    coordinator().show(SetupStartSection::settings);
    EXPECT_EQ(coordinator().window(), window);
    EXPECT_TRUE(window->isVisible());
    // The follower is for the guided card only, so it hears nothing of this close.
    EXPECT_EQ(onboarding.disappeared, 0);
}

TEST_F(SetupWindowTest, HeightIsWrittenOnceTheResizeSettles)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::settings);
    QQuickWindow* window = coordinator().window();
    const QString key = QString::fromLatin1(SetupWindowCoordinator::heightKey);
    // Two sizes in a row, as in a drag, with the clock standing still between them. One
    // millisecond short of the settle delay nothing is stored, and at the delay the last height,
    // 850, is.
    window->resize(760, 800);
    QCoreApplication::processEvents();
    window->resize(760, 850);
    QCoreApplication::processEvents();
    clock.advance(SetupWindowCoordinator::resizeSettleDelay - 1ms);
    EXPECT_FALSE(defaults->contains(key));
    clock.advance(1ms);
    EXPECT_DOUBLE_EQ(defaults->doubleValue(key), 850);
}

TEST_F(SetupWindowTest, TheFirstRunCardIsAFramelessCardLetGoWhenItCloses)
{
    coordinator().show(SetupStartSection::automatic);
    QQuickWindow* card = coordinator().window();
    ASSERT_TRUE(card);
    EXPECT_TRUE(coordinator().windowIsGuidedFlow());
    EXPECT_EQ(card->size(), QSize(620, 680));
    EXPECT_TRUE(card->flags().testFlag(Qt::FramelessWindowHint));
    // The window itself is fully transparent, so only what the card's QML paints is seen.
    EXPECT_EQ(card->color().alpha(), 0);
    EXPECT_EQ(items(card, QStringLiteral("guidedCard")).size(), 1);

    // A settings request leaves the card as it is: the settings open above
    // it, and closed before the card ends they are let go with it.
    coordinator().show(SetupStartSection::settings);
    EXPECT_EQ(coordinator().window(), card);
    EXPECT_EQ(card->size(), QSize(620, 680));
    ASSERT_TRUE(coordinator().windowOverCard());
    coordinator().windowOverCard()->close();
    // The owner counts setup as open while the card is up, so closing the settings above it is not
    // a dismissal.
    EXPECT_EQ(dismisses, 0);

    // Resizing the card stores no height.
    card->resize(640, 700);
    // Delivers the resize, so that a height write, if the card had one, would be pending before
    // the clock moves on.
    QCoreApplication::processEvents();
    clock.advance(1s);
    EXPECT_FALSE(defaults->contains(QString::fromLatin1(SetupWindowCoordinator::heightKey)));

    // Finishing the card closes it; the next show builds the settings window.
    coordinator().view()->finishGuidedFlow(OnboardingReadyAction::openThePlayer);
    // Finishing tells the follower and the owner once each and leaves no window. It also completes
    // setup, which is why the next automatic show gives settings and not another card.
    EXPECT_EQ(onboarding.disappeared, 1);
    EXPECT_EQ(dismisses, 1);
    EXPECT_EQ(coordinator().window(), nullptr);
    EXPECT_EQ(panelLaunches, 1);
    coordinator().show(SetupStartSection::automatic);
    ASSERT_TRUE(coordinator().window());
    EXPECT_FALSE(coordinator().windowIsGuidedFlow());
    // 720 is the default height: the card's 700 was not stored, as checked above.
    EXPECT_EQ(coordinator().window()->size(), QSize(760, 720));
}

// The card shows once per install: once closed, its window, its view and
// the engine made for it are deleted, while the settings engine stays; a
// replay builds all of it again and shows the card as before.
TEST_F(SetupWindowTest, AClosedCardLeavesNothingOfItselfAndAReplayShowsItAgain)
{
    int enginesMade = 0;
    // Each engine is made from nothing, so it needs the import path again. The counter shows that
    // every card asked for its own.
    cardEngine = [&enginesMade] {
        auto made = std::make_unique<QQmlEngine>();
        made->addImportPath(QStringLiteral("qrc:/qt/qml"));
        ++enginesMade;
        return made;
    };
    // The first two ways close a first-run card, the last a replay. Neither Escape nor the close
    // button completes setup, so the second round can show the first-run card again.
    const std::vector<std::pair<const char*, std::function<void(QQuickWindow*)>>> ways{
        {"Escape", [](QQuickWindow* card) { QTest::keyClick(card, Qt::Key_Escape); }},
        {"close button", [this](QQuickWindow* card) {
             const auto found = items(card, QStringLiteral("guidedCardClose"));
             ASSERT_EQ(found.size(), 1);
             const QPointF centre = found[0]->mapToScene({found[0]->width() / 2, found[0]->height() / 2});
             QTest::mouseClick(card, Qt::LeftButton, {}, centre.toPoint());
         }},
        {"replay's Escape", [](QQuickWindow* card) { QTest::keyClick(card, Qt::Key_Escape); }},
    };
    for (const auto& [way, close] : ways) {
        // The label decides the path: a name beginning with "replay" marks setup completed and
        // uses the replay window and view. Since completed setup stays so, a replay entry has to
        // come after the first-run ones.
        const bool replay = std::string_view(way).starts_with("replay");
        if (replay) {
            settings->markSetupCompleted();
            coordinator().showGuidedReplay();
        } else {
            coordinator().show(SetupStartSection::automatic);
        }
        QQuickWindow* shown = replay ? coordinator().replayWindow() : coordinator().window();
        ASSERT_TRUE(shown) << way;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown)) << way;
        const auto cards = items(shown, QStringLiteral("guidedCard"));
        ASSERT_EQ(cards.size(), 1) << way << ": the card shows";
        // Guarded pointers turn null when their object is deleted, so they can be checked after
        // the close, when a plain pointer would dangle.
        const QPointer<QQuickWindow> card(shown);
        const QPointer<SetupView> view(replay ? coordinator().replayView() : coordinator().view());
        ASSERT_TRUE(view && view->usesGuidedFlow()) << way;
        const QPointer<QQmlEngine> ownEngine(qmlEngine(cards[0]));
        ASSERT_TRUE(ownEngine) << way;
        EXPECT_NE(ownEngine.data(), &engine) << way << ": the card runs on an engine of its own";

        close(shown);
        // Objects released with deleteLater go only when their delete event is delivered. Sending
        // those events here makes the deletion happen before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(card) << way << ": the window is deleted";
        EXPECT_FALSE(view) << way << ": the view is deleted";
        EXPECT_FALSE(ownEngine) << way << ": the card's engine is deleted";
        EXPECT_EQ(replay ? coordinator().replayWindow() : coordinator().window(), nullptr) << way;
    }
    // One engine and one report for each of the three ways.
    EXPECT_EQ(enginesMade, 3);
    EXPECT_EQ(onboarding.disappeared, 3);

    // The settings windows stay on the settings engine.
    coordinator().show(SetupStartSection::settings);
    ASSERT_TRUE(coordinator().window());
    // The engine is read from the page's root item, the first child of the window's content, and
    // has to be the fixture's own. The unchanged count below confirms that no card engine was made
    // for settings.
    EXPECT_EQ(qmlEngine(coordinator().window()->contentItem()->childItems().value(0)), &engine);
    EXPECT_EQ(enginesMade, 3);
}

TEST_F(SetupWindowTest, SettingsAskedForWhileTheCardIsUpOpenAboveItAndTheCardStays)
{
    coordinator().show(SetupStartSection::automatic);
    QQuickWindow* card = coordinator().window();
    ASSERT_TRUE(card);
    ASSERT_TRUE(coordinator().windowIsGuidedFlow());

    // The coordinator now holds two windows. The window and view getters keep naming the card, and
    // the separate over-card getters name the settings, until the card ends.
    coordinator().show(SetupStartSection::settings);
    QQuickWindow* settingsWindow = coordinator().windowOverCard();
    ASSERT_TRUE(settingsWindow);
    EXPECT_NE(settingsWindow, card);
    EXPECT_TRUE(settingsWindow->isVisible());
    EXPECT_EQ(settingsWindow->size(), QSize(760, 720));
    EXPECT_EQ(settingsWindow->objectName(), QString::fromLatin1(SetupWindowCoordinator::settingsWindowIdentifier));
    EXPECT_FALSE(items(settingsWindow, QStringLiteral("sidebarRow")).isEmpty());
    EXPECT_EQ(coordinator().viewOverCard()->displayedSection(), SetupSection::general);
    EXPECT_EQ(shows, 2);
    // The card is still the open window, on its own page.
    EXPECT_EQ(coordinator().window(), card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::onboarding);
    EXPECT_EQ(items(card, QStringLiteral("guidedCard")).size(), 1);

    // A page asked for reaches the settings, which the card does not become.
    coordinator().show(SetupStartSection::spotifyPage);
    EXPECT_EQ(coordinator().windowOverCard(), settingsWindow);
    EXPECT_EQ(coordinator().viewOverCard()->displayedSection(), SetupSection::spotify);
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::onboarding);

    // Closing the settings leaves the card up, and the settings come back.
    settingsWindow->close();
    EXPECT_TRUE(card->isVisible());
    // As long as the card is up the owner is not told, and the hidden settings window is kept for
    // the next show.
    EXPECT_EQ(dismisses, 0);
    coordinator().show(SetupStartSection::settings);
    EXPECT_EQ(coordinator().windowOverCard(), settingsWindow);
    EXPECT_TRUE(settingsWindow->isVisible());

    // When the card ends, the open settings are the settings window; the
    // owner hears of the close when that one goes.
    coordinator().view()->finishGuidedFlow(OnboardingReadyAction::openThePlayer);
    EXPECT_EQ(onboarding.disappeared, 1);
    // The settings window is handed over, not rebuilt: the same object moves from the over-card
    // getter to the main one, which is why its Spotify page survives. No dismissal is sent, since
    // a setup window is still open.
    EXPECT_EQ(coordinator().window(), settingsWindow);
    EXPECT_FALSE(coordinator().windowIsGuidedFlow());
    EXPECT_EQ(coordinator().windowOverCard(), nullptr);
    EXPECT_EQ(dismisses, 0);
    EXPECT_EQ(coordinator().view()->displayedSection(), SetupSection::spotify) << "the page the user reads stays";
    settingsWindow->close();
    // Having taken over, the window now follows the ordinary rules: its close is the one
    // dismissal, and it is kept for the next show.
    EXPECT_EQ(dismisses, 1);
    coordinator().show(SetupStartSection::settings);
    EXPECT_EQ(coordinator().window(), settingsWindow);
}

TEST_F(SetupWindowTest, ReplayWindowIsOneWindowAndClosingItLeavesTheSettingsAlone)
{
    settings->markSetupCompleted();
    coordinator().show(SetupStartSection::settings);
    coordinator().showGuidedReplay();
    QQuickWindow* replay = coordinator().replayWindow();
    ASSERT_TRUE(replay);
    EXPECT_TRUE(replay->objectName().isEmpty()) << "the replay window carries no identifier";
    // Asking again while the replay is open must front it instead of stacking a second card.
    coordinator().showGuidedReplay();
    EXPECT_EQ(coordinator().replayWindow(), replay);
    EXPECT_TRUE(coordinator().replayView()->usesGuidedFlow());

    replay->close();
    // A replay reports to the follower like the first-run card, but not to the owner. Unlike the
    // settings window it is let go on close, so its getter gives null.
    EXPECT_EQ(onboarding.disappeared, 1);
    EXPECT_EQ(dismisses, 0);
    EXPECT_EQ(coordinator().replayWindow(), nullptr);
    EXPECT_TRUE(coordinator().window()->isVisible());
}

// A tiling desktop floats a dialog, and a window whose least and most
// sizes are equal, at its own size: the card and the replay are dialogs of
// one size; the settings windows are dialogs of a fixed width whose height
// stays in the pages' range.
TEST_F(SetupWindowTest, EachWindowIsADialogWithTheSizeLimitsItsContentAllows)
{
    struct Case {
        const char* name;
        std::function<QQuickWindow*()> open;
        bool frameless;
        QSize minimum;
        QSize maximum;
    };
    // Used as both least and most size, which leaves the card no room to be resized.
    const QSize card(620, 680);
    // The order counts: the settings object is shared by all cases, and the last two mark setup
    // completed. The cases that need the first-run card therefore stand first.
    const Case cases[] = {
        {"first-run card", [this] {
             coordinator().show(SetupStartSection::automatic);
             return coordinator().window();
         }, true, card, card},
        {"settings over the card", [this] {
             coordinator().show(SetupStartSection::automatic);
             coordinator().show(SetupStartSection::settings);
             return coordinator().windowOverCard();
         }, false, QSize(760, 560), QSize(760, 960)},
        {"settings", [this] {
             settings->markSetupCompleted();
             coordinator().show(SetupStartSection::settings);
             return coordinator().window();
         }, false, QSize(760, 560), QSize(760, 960)},
        {"replay", [this] {
             settings->markSetupCompleted();
             coordinator().show(SetupStartSection::settings);
             coordinator().showGuidedReplay();
             return coordinator().replayWindow();
         }, true, card, card},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the windows of the previous case, so each one is built again and its limits are
        // those it was made with.
        coordinator_.reset();
        QQuickWindow* window = c.open();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->type(), Qt::Dialog);
        EXPECT_EQ(window->flags().testFlag(Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(window->minimumSize(), c.minimum);
        EXPECT_EQ(window->maximumSize(), c.maximum);
    }
}

} // namespace
} // namespace larkspin
