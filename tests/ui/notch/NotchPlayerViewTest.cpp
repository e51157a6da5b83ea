/*
 * Drives the notch pill's QML and its real view model together under hand-moved time, and compares
 * what the items show with what the model holds. The fixture builds the model first and records
 * what it sends out; a test calls open() to load the QML, then changes inputs, song, hover or
 * gestures and finds items by object name. Two times are kept apart: the manual clock for delays
 * and the stepped driver for animation frames. settle() moves only the driver, advance() moves the
 * clock and then settles, and tests of a half-finished motion step the driver themselves.
 */
#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "library/HeartBridge.h"
#include "tests/support/SteppedFrames.h"
#include "tests/support/ViewPictures.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/GestureTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/notch/NotchPlayerViewModel.h"
#include "ui/notch/NotchTypes.h"
#include "ui/seasonal/SeasonalPalette.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A statically linked QML plugin needs this reference, or the linker may drop it and the module's
// types with it. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// Stands in for the artwork tint lookup: the task finishes without a colour, so no test depends on
// a cover being fetched.
QCoro::Task<std::optional<QColor>> noNotchTint()
{
    co_return std::nullopt;
}

// An empty title makes the state count as no song, which the tests of a songless pill use. The
// artist stays set even then.
PlayerState notchSong(const QString& title, const QString& state = QStringLiteral("playing"))
{
    PlayerState s;
    s.track = title;
    s.artist = QStringLiteral("The Artist");
    s.state = state;
    return s;
}

// The pill's QML over the real view model, offscreen, in a window the size
// the controller gives an open pill.
class NotchPlayerView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any QML is loaded, so that the pill's animations move by step() and not
        // by real time.
        driver.install();
        registerChromeTypes();
        registerGestureTypes();
        registerMarqueeTypes();
        registerNotchTypes();
        // The motion setting is shared by the whole process. It is reset here and in TearDown, so
        // a test that turns reduce motion on cannot change the next one.
        Motion::shared().setReduceMotion(false);
        gestures = std::make_unique<TrackpadGestureService>(
            clock,
            TrackpadGestureService::Callbacks{.isGestureWindow = [](QWindow*) { return true; },
                                              .isEnabled = [] { return true; },
                                              .onNext = [] {},
                                              .onPrevious = [] {},
                                              .volumeBase = [this](QWindow*) { return volumeBase; },
                                              .onVolumeChange = [](double) {}},
            Haptics{}, TrackpadGestureService::LogFunction{});
        model = std::make_unique<NotchPlayerViewModel>(NotchPlayerViewModel::Services{
            .clock = clock,
            .textWidths = NotchTextWidths::shared(),
            .heart = &heart,
            .gestures = gestures.get(),
            .resolveTint = [](QString, QString, QString) { return noNotchTint(); },
            .send = [this](PlayerAction a) { sent.push_back(a); },
            .openPlayer = [this] { ++playerOpened; },
            .openSettings = [this] { ++settingsOpened; },
            .popUpMenu = [this](const QPoint& at, const QList<StatusItem::MenuEntry>& entries) {
                menuAt = at;
                menu = entries;
            },
            .motion = nullptr,
            .log = {},
        });
        // Lyrics are switched on for all the tests here, since many of them set a line and expect
        // the lyric band.
        inputs.showLyrics = true;
        model->setInputs(inputs);
    }

    void TearDown() override
    {
        // The QML holds a plain pointer to the model, so the view has to go first; otherwise its
        // bindings could reach a destroyed object.
        view.reset();
        model.reset();
        Motion::shared().setReduceMotion(false);
        driver.uninstall();
    }

    // Separate from SetUp so that a test can choose the song before the QML first reads the model.
    // It must run before item(), seen(), running() or click(), which all use the view.
    void open()
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(artwork, clock, *view->engine());
        SeasonalTimeline::install(clock, *view->engine());
        // Initial properties are applied while the root object is being created, so they must be
        // set before setSource().
        view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // A desktop-like backdrop, so that pictures show the pill's shape.
        view->setColor(QColor(90, 90, 110));
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchPlayerView.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready) << errors().toStdString();
        // The tests count on this width: the pill is centred in 480, and the oversized texts must
        // stay within it. The root item follows the window's size.
        view->resize(480, 120);
        view->show();
        model->shown();
        settle();
    }

    QString errors() const
    {
        QString out;
        for (const QQmlError& e : view->errors()) {
            out += e.toString() + QLatin1Char('\n');
        }
        return out;
    }

    // Lets bindings run and every animation reach its end.
    void settle()
    {
        // 100 steps of 16 ms give animations 1.6 s to finish. The manual clock does not move, so a
        // delay that waits on it stays pending; loops without an end are still running afterwards.
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::processEvents();
            driver.step(16);
        }
        QCoreApplication::processEvents();
    }

    void advance(Clock::Duration d)
    {
        clock.advance(d);
        settle();
    }

    // Searches the whole tree below the root and gives null if no item has that object name.
    QQuickItem* item(const char* name) const
    {
        return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // The opacity a user sees: the item's and its ancestors'.
    static double seenOpacity(const QQuickItem* it)
    {
        double o = 1;
        for (; it; it = it->parentItem()) {
            // A hidden item counts as 0 whatever its opacity. An item at 0.5 inside a parent at
            // 0.5 gives 0.25.
            o *= it->isVisible() ? it->opacity() : 0;
        }
        return o;
    }

    double seen(const char* name) const
    {
        QQuickItem* it = item(name);
        // A missing item gives -1, so a misspelt or removed name fails a check for 0 instead of
        // passing as invisible.
        return it ? seenOpacity(it) : -1;
    }

    // Animations and timers of the pill that are running now.
    QStringList running() const
    {
        QStringList out;
        for (QObject* o : view->rootObject()->findChildren<QObject*>()) {
            // Types are matched by class name, because Qt keeps these classes in its private
            // headers. inherits() also accepts subclasses, so number animations and animation
            // groups are found too.
            const bool animation = o->inherits("QQuickAbstractAnimation");
            const bool timer = o->inherits("QQmlTimer") || o->inherits("larkspin::MarqueeLoopStepper");
            if ((animation || timer) && o->property("running").toBool()) {
                const QObject* owner = o->parent();
                // Each entry reads as class, object name, "in" and the owner's name, for example
                // "QQmlTimer levelBarsTimer in" and its parent. The tests search for parts of this
                // text, so its form matters to them.
                out.append(QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()
                           + QStringLiteral(" in ") + (owner ? owner->objectName() : QString()));
            }
        }
        return out;
    }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        // Aims at the item's centre but sends the event to the window, so Qt's own hit testing
        // decides who receives it. An item covered by another would not get the click.
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view->mapToGlobal(at), button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &event);
        }
        settle();
    }

    // The menu a right click on the pill opens, with where it opened.
    QList<StatusItem::MenuEntry> openMenu()
    {
        // Cleared first, so a click that opens nothing returns an empty list and not the menu of
        // an earlier click.
        menu.clear();
        click(item("notchHitArea"), Qt::RightButton);
        return menu;
    }

    // Moves the clock 200 ms past the start of the hover, which is enough for the pill to open. It
    // needs a song, as a pill without one stays closed.
    void expand()
    {
        model->hoverEntered();
        advance(200ms);
        ASSERT_EQ(model->state(), NotchState::expanded);
    }

    // The fixture's copy of the inputs is passed whole, so fields changed earlier in a test, such
    // as the season, keep their values.
    void setLine(const QString& line, const QString& identity)
    {
        inputs.lyricLine = line;
        inputs.lyricIdentity = identity;
        model->setInputs(inputs);
        settle();
    }

    SteppedAnimationDriver driver;
    ManualClock clock;
    QNetworkAccessManager network;
    // Takes the network manager and the clock by name, so both must be declared above it; members
    // are built from top to bottom.
    ArtworkService artwork{network, clock};
    HeartBridge heart;
    std::optional<double> volumeBase = 0.5;
    std::unique_ptr<TrackpadGestureService> gestures;
    NotchViewInputs inputs;
    std::unique_ptr<NotchPlayerViewModel> model;
    std::unique_ptr<QQuickView> view;
    std::vector<PlayerAction> sent;
    int playerOpened = 0;
    int settingsOpened = 0;
    QPoint menuAt;
    QList<StatusItem::MenuEntry> menu;
};

// Collapsed: the title beside the bars; a line: the lyric band; open: title,
// artist and the transport row, the heart of a song that has one.
TEST_F(NotchPlayerView, EachStateShowsItsTexts)
{
    model->setDisplayState(notchSong(QStringLiteral("Song Title")));
    open();
    QQuickItem* pill = item("notchPill");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->width(), model->pillWidth());
    EXPECT_EQ(pill->height(), 24);
    // The centre is rounded to a whole pixel: a pill 201 wide would start at 139.5, which becomes
    // 140.
    EXPECT_EQ(pill->x(), std::round((480 - pill->width()) / 2));
    EXPECT_EQ(item("collapsedTitle")->property("text").toString(), QStringLiteral("Song Title"));
    EXPECT_EQ(seen("collapsedTitle"), 1);
    EXPECT_EQ(seen("lyricLine"), 0);
    EXPECT_EQ(seen("expandedTitle"), 0);
    savePicture(*view, QStringLiteral("notch-collapsed.png"));

    setLine(QStringLiteral("Sing along"), QStringLiteral("1"));
    EXPECT_EQ(item("lyricLine")->property("text").toString(), QStringLiteral("Sing along"));
    EXPECT_EQ(seen("lyricLine"), 1);
    EXPECT_EQ(seen("collapsedTitle"), 0);
    // A lyric line makes the pill as wide as the model's lane, and it grows from 24 to 38 high.
    EXPECT_EQ(pill->width(), model->lane());
    EXPECT_EQ(pill->height(), 38);
    savePicture(*view, QStringLiteral("notch-lyric.png"));

    expand();
    settle();
    EXPECT_EQ(seen("lyricLine"), 0);
    EXPECT_EQ(seen("expandedTitle"), 1);
    EXPECT_EQ(item("expandedTitle")->property("text").toString(), QStringLiteral("Song Title"));
    EXPECT_EQ(item("expandedArtist")->property("text").toString(), QStringLiteral("The Artist"));
    EXPECT_EQ(seen("notchHeart"), 0.35); // no favourite possible yet
    EXPECT_EQ(item("heartSpace")->isVisible(), false);
    EXPECT_EQ(pill->width(), model->expandedWidth());
    EXPECT_EQ(pill->height(), 56);
    savePicture(*view, QStringLiteral("notch-expanded.png"));
    EXPECT_EQ(item("playPauseButton")->property("systemName").toString(), QStringLiteral("pause.fill"));

    click(item("nextButton"));
    click(item("playPauseButton"));
    click(item("previousButton"));
    EXPECT_EQ(sent, (std::vector<PlayerAction>{PlayerAction::next, PlayerAction::toggle, PlayerAction::prev}));
    // A click on a transport button must stay with the button and not open the player as well.
    EXPECT_EQ(playerOpened, 0);
}

// Covers show only with artwork on; without a song the open pill keeps an
// empty 18 x 18 place where the heart would be.
TEST_F(NotchPlayerView, CoversFollowTheSettingAndASonglessPillKeepsTheHeartsPlace)
{
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    EXPECT_TRUE(item("collapsedCover")->isVisible());
    EXPECT_EQ(item("collapsedCover")->width(), 18);

    inputs.showArtwork = false;
    model->setInputs(inputs);
    settle();
    EXPECT_FALSE(item("collapsedCover")->isVisible());
    EXPECT_FALSE(item("lyricCover")->isVisible());
    EXPECT_FALSE(item("coverTier")->isVisible());
    // With the cover gone the title block moves up to the 14 point inset, leaving no gap.
    EXPECT_EQ(item("collapsedTitleBlock")->x(), 14);

    inputs.showArtwork = true;
    model->setInputs(inputs);
    model->setDisplayState(notchSong(QString()));
    // A pill without a song does not open on hover: look at the open row as
    // the reveal would show it.
    settle();
    QQuickItem* space = item("heartSpace");
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->isVisible());
    EXPECT_EQ(space->size(), QSizeF(18, 18));
    EXPECT_FALSE(item("notchHeart")->isVisible());
    // Without a song the collapsed title falls back to the app's name.
    EXPECT_EQ(item("collapsedTitle")->property("text").toString(), QStringLiteral("Larkspin"));
}

// The right click's menu: its entries in order, each ending in its action,
// opened in a window of its own at the pointer.
TEST_F(NotchPlayerView, TheContextMenuOffersTheTransportAndTheWindows)
{
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    // Each pair is an expected title and a check to run after that entry's action. An empty title
    // stands for the separator, which has neither title nor action to test.
    const std::vector<std::pair<QString, std::function<void()>>> entries = {
        {QStringLiteral("Pause"), [&] { EXPECT_EQ(sent.back(), PlayerAction::toggle); }},
        {QStringLiteral("Previous"), [&] { EXPECT_EQ(sent.back(), PlayerAction::prev); }},
        {QStringLiteral("Next"), [&] { EXPECT_EQ(sent.back(), PlayerAction::next); }},
        {QString(), [] {}},
        {QStringLiteral("Open Player"), [&] { EXPECT_EQ(playerOpened, 1); }},
        {QStringLiteral("Settings\u2026"), [&] { EXPECT_EQ(settingsOpened, 1); }},
    };
    const QList<StatusItem::MenuEntry> shown = openMenu();
    ASSERT_EQ(shown.size(), qsizetype(entries.size()));
    QQuickItem* hit = item("notchHitArea");
    // click() aims at the centre of the hit area, so the menu must open at that same point in
    // screen coordinates.
    EXPECT_EQ(menuAt, view->mapToGlobal(hit->mapToScene(QPointF(hit->width() / 2, hit->height() / 2))).toPoint());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].first.toStdString());
        EXPECT_EQ(shown[qsizetype(i)].separator, entries[i].first.isEmpty());
        if (entries[i].first.isEmpty()) {
            continue;
        }
        EXPECT_EQ(shown[qsizetype(i)].title, entries[i].first);
        shown[qsizetype(i)].action();
        entries[i].second();
    }

    // Paused, the first entry plays; a menu kept after the pill went does nothing.
    model->setDisplayState(notchSong(QStringLiteral("Song"), QStringLiteral("paused")));
    const QList<StatusItem::MenuEntry> paused = openMenu();
    ASSERT_FALSE(paused.isEmpty());
    EXPECT_EQ(paused.first().title, QStringLiteral("Play"));
    // Torn down in the same order as in TearDown, whose own resets then find null and do nothing.
    // The entries survive in the test's list.
    view.reset();
    model.reset();
    // No expectation follows: the test passes if the action returns without touching the destroyed
    // model.
    paused.first().action();
}

// While the trackpad slide shows a level, the band's text gives way to the
// volume row, in whichever band shows.
TEST_F(NotchPlayerView, TheVolumeRowTakesTheTitlesPlace)
{
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    EXPECT_EQ(seen("collapsedVolumeRow"), 0);
    QWindow* window = view.get();
    // The slide is sent as a real one would be, begun, changed and ended, with the level checked
    // before the end.
    gestures->observe({.window = window, .precise = true, .phase = GestureScrollEvent::Phase::began});
    gestures->observe({.window = window, .precise = true, .phase = GestureScrollEvent::Phase::changed, .dy = -40});
    settle();
    ASSERT_TRUE(model->hasVolumeLevel());
    EXPECT_EQ(seen("collapsedTitle"), 0);
    EXPECT_EQ(seen("collapsedVolumeRow"), 1);
    EXPECT_EQ(item("volumeSymbol")->property("name").toString(), model->volumeSymbol());

    // The band changes while the slide is still going on, so the level has to move to the lyric
    // band's row and keep the new line hidden.
    setLine(QStringLiteral("a line"), QStringLiteral("1"));
    EXPECT_EQ(seen("lyricLine"), 0);
    EXPECT_EQ(seen("lyricVolumeRow"), 1);

    gestures->observe({.window = window, .precise = true, .phase = GestureScrollEvent::Phase::ended});
    // The level goes by the manual clock: two seconds after the slide ends it has cleared and the
    // line is back.
    advance(2000ms);
    EXPECT_FALSE(model->hasVolumeLevel());
    EXPECT_EQ(seen("lyricLine"), 1);
    EXPECT_EQ(seen("lyricVolumeRow"), 0);
}

// Playing, the shown band's bars ripple and its long title scrolls; paused
// or under reduce motion nothing in the pill runs, however long the title.
TEST_F(NotchPlayerView, NothingRunsWhilePausedOrUnderReduceMotion)
{
    const QString longTitle = QStringLiteral("A title far too long for the collapsed pill to show whole");
    model->setDisplayState(notchSong(longTitle));
    open();
    // open() has already settled for 1.6 s, so whatever still runs here is a loop and not an
    // entrance.
    EXPECT_TRUE(running().join(QLatin1Char(',')).contains(QStringLiteral("QQmlTimer levelBarsTimer")))
        << running().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(running().join(QLatin1Char(',')).contains(QStringLiteral("loopAnimation in collapsedTitle")));
    // Open, the collapsed band has faded out: neither its bars nor its title move.
    expand();
    settle();
    EXPECT_FALSE(running().join(QLatin1Char(',')).contains(QStringLiteral("collapsed")))
        << running().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(running().join(QLatin1Char(',')).contains(QStringLiteral("levelBarsTimer")));
    model->hoverExited();
    advance(400ms);

    model->setDisplayState(notchSong(longTitle, QStringLiteral("paused")));
    settle();
    // An empty list rules out every animation and timer that running() knows, not just the two
    // named above.
    EXPECT_EQ(running(), QStringList()) << running().join(QLatin1Char(',')).toStdString();
    setLine(QStringLiteral("line"), QStringLiteral("1"));
    EXPECT_EQ(running(), QStringList()) << running().join(QLatin1Char(',')).toStdString();

    // The song plays again, so only reduce motion can be what keeps the pill still.
    model->setDisplayState(notchSong(longTitle));
    Motion::shared().setReduceMotion(true);
    settle();
    EXPECT_EQ(running(), QStringList()) << running().join(QLatin1Char(',')).toStdString();
    // Dropping the line brings the long collapsed title back, the text that scrolled at the start
    // of this test.
    inputs.lyricLine.reset();
    model->setInputs(inputs);
    settle();
    EXPECT_EQ(running(), QStringList()) << running().join(QLatin1Char(',')).toStdString();
}

// A new line rises in while the old one rises 11 points and fades; under
// reduce motion both only fade.
TEST_F(NotchPlayerView, ANewLineReplacesTheOldOne)
{
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    setLine(QStringLiteral("first line"), QStringLiteral("1"));
    QQuickItem* line = item("lyricLine");
    QQuickItem* leaving = item("leavingLyricLine");
    ASSERT_TRUE(line && leaving);

    const double restingY = line->y();
    // Set directly and not through setLine(), whose settle() would run the change to its end
    // before anything could be seen.
    inputs.lyricLine = QStringLiteral("second line");
    inputs.lyricIdentity = QStringLiteral("2");
    model->setInputs(inputs);
    QCoreApplication::processEvents();
    driver.step(16);
    QCoreApplication::processEvents();
    // 16 and 90 ms make 106 ms at most, so the old line is on its way out while the new one is
    // still inside its 0.13 s wait.
    driver.step(90);
    EXPECT_EQ(leaving->property("text").toString(), QStringLiteral("first line"));
    EXPECT_GT(leaving->opacity(), 0);
    EXPECT_LT(leaving->y(), restingY);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("second line"));
    EXPECT_EQ(line->opacity(), 0); // its entrance waits 0.13 s
    // y grows downwards, so the new line waits below its place while the old one has already moved
    // above it.
    EXPECT_GT(line->y(), restingY);
    settle();
    EXPECT_EQ(leaving->opacity(), 0);
    EXPECT_EQ(line->opacity(), 1);
    EXPECT_EQ(line->y(), restingY);

    Motion::shared().setReduceMotion(true);
    setLine(QStringLiteral("third line"), QStringLiteral("3"));
    EXPECT_EQ(leaving->property("text").toString(), QStringLiteral("second line"));
    EXPECT_EQ(line->opacity(), 1);
    inputs.lyricLine = QStringLiteral("fourth line");
    inputs.lyricIdentity = QStringLiteral("4");
    model->setInputs(inputs);
    QCoreApplication::processEvents();
    driver.step(16);
    EXPECT_GT(leaving->opacity(), 0);
    // One frame into the fade neither line has left its resting place, which tells the reduced
    // motion from the full one.
    EXPECT_EQ(leaving->y(), restingY);
    EXPECT_EQ(line->y(), restingY);
    settle();
    EXPECT_EQ(leaving->opacity(), 0);
    EXPECT_EQ(line->opacity(), 1);
}

// Opening, the tiers come in one after another: heart and cover first, then
// the titles, then the buttons, each from above at a slightly smaller size;
// under reduce motion they only fade, together.
TEST_F(NotchPlayerView, TheOpenRowsTiersComeInOneAfterAnother)
{
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    QQuickItem* cover = item("coverTier");
    QQuickItem* titles = item("titleTier");
    QQuickItem* buttons = item("transportTier");
    ASSERT_TRUE(cover && titles && buttons);
    model->hoverEntered();
    // Only the clock moves here; expand() would settle and skip the stages this test looks at.
    clock.advance(200ms);
    QCoreApplication::processEvents();
    driver.step(16);
    QCoreApplication::processEvents();
    driver.step(64); // 0.08 s in
    EXPECT_GT(cover->opacity(), 0);
    EXPECT_EQ(titles->opacity(), 0);
    EXPECT_EQ(buttons->opacity(), 0);
    EXPECT_LT(titles->scale(), 1);
    // 16, 64 and 60 ms add up to 140 ms: the titles have begun to show, but the buttons have not.
    driver.step(60); // 0.14 s
    EXPECT_GT(titles->opacity(), 0);
    EXPECT_EQ(buttons->opacity(), 0);
    settle();
    for (QQuickItem* tier : {cover, titles, buttons}) {
        EXPECT_EQ(tier->opacity(), 1);
        EXPECT_EQ(tier->scale(), 1);
    }

    model->hoverExited();
    // Closes the pill fully, so that the second opening starts from the beginning.
    advance(400ms);
    Motion::shared().setReduceMotion(true);
    settle();
    model->hoverEntered();
    clock.advance(200ms);
    QCoreApplication::processEvents();
    driver.step(16);
    QCoreApplication::processEvents();
    driver.step(30);
    // At 46 ms the buttons are already fading in, though with full motion they were still at 0
    // after 140 ms. Equal opacity with the cover shows that no tier waits for another.
    EXPECT_GT(buttons->opacity(), 0);
    EXPECT_NEAR(buttons->opacity(), cover->opacity(), 1e-9);
    EXPECT_EQ(buttons->scale(), 1);
}

// The heart shows the bridge: its tip says what a click does, a click runs
// the bridge's toggle only while a favourite is possible.
TEST_F(NotchPlayerView, TheHeartShowsAndTogglesTheSharedFavourite)
{
    int toggles = 0;
    heart.registerAction([&toggles] { ++toggles; });
    model->setDisplayState(notchSong(QStringLiteral("Song")));
    open();
    expand();
    settle();
    QQuickItem* button = item("notchHeart");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Add to Favourites"));
    click(button);
    // Nothing has been published yet, so the click neither toggles nor falls through to open the
    // player.
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(playerOpened, 0);

    // The first argument says whether the song is a favourite, the second whether it can be one.
    // The toggle does not change the bridge here, so the test publishes the new state itself.
    heart.publish(false, true);
    settle();
    EXPECT_EQ(seen("notchHeart"), 1);
    click(button);
    EXPECT_EQ(toggles, 1);
    heart.publish(true, true);
    settle();
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Remove from Favourites"));
    EXPECT_EQ(item("heartSymbol")->property("name").toString(), QStringLiteral("heart.fill"));
}

// Titles and lines of 100,000 characters, with bidi and control
// characters, lay out at finite sizes inside the pill.
TEST_F(NotchPlayerView, HostileTextsLayOutFinite)
{
    // QStringLiteral takes its length from the literal, so the null character stays inside the
    // text and does not end it. The direction override and the isolate are left unclosed on
    // purpose for the layout to cope with.
    QString hostile = QStringLiteral("\u202Eevil\u2066\u0000\u0007\t\n\r");
    hostile += QString(100000, QLatin1Char('W'));
    hostile += QStringLiteral("\u200F\u061C");
    PlayerState s = notchSong(hostile);
    s.artist = hostile;
    model->setDisplayState(s);
    open();
    setLine(hostile, QStringLiteral("1"));
    expand();
    settle();
    for (const char* name : {"notchPill", "collapsedTitle", "lyricLine", "expandedTitle", "expandedArtist"}) {
        SCOPED_TRACE(name);
        QQuickItem* it = item(name);
        ASSERT_TRUE(it);
        EXPECT_TRUE(std::isfinite(it->width()) && std::isfinite(it->height()));
        // The implicit width comes from the text itself and may be huge, so it only has to be
        // finite; the real width is held to the window's 480 below.
        EXPECT_TRUE(std::isfinite(it->implicitWidth()));
        EXPECT_LE(it->width(), 480);
    }
    EXPECT_LE(model->titleWidth(), 150);
    EXPECT_LE(model->pillWidth(), 480);
}

// The pill opens without a song and out of season, so the season and the songs arrive as changes.
// The first song only sets the starting point, and the change to the second sends the reindeer.
TEST_F(NotchPlayerView, AtChristmasAReindeerCrossesThePillOncePerSongAndTheNewYearGildsTheBars)
{
    open();
    ASSERT_TRUE(item("seasonalCrossing"));
    EXPECT_FALSE(item("seasonalCrossing")->property("active").toBool()) << "no reindeer out of season";

    inputs.season = SeasonalPolicy::Season::christmas;
    model->setInputs(inputs);
    model->setDisplayState(notchSong(QStringLiteral("First")));
    settle();
    QQuickItem* layer = item("seasonalCrossing");
    ASSERT_TRUE(layer->property("active").toBool());
    // Read only once the layer is active, as the crossing is the item that the layer holds.
    auto* crossing = qvariant_cast<QQuickItem*>(layer->property("item"));
    ASSERT_TRUE(crossing);
    EXPECT_FALSE(crossing->property("crossing").toBool()) << "the first song walks no reindeer";
    model->setDisplayState(notchSong(QStringLiteral("Second")));
    settle();
    EXPECT_TRUE(crossing->property("crossing").toBool());
    // settle() leaves the clock alone, so this is exactly 3.2 s after the crossing began, and the
    // next 100 ms bring it to 3.3 s.
    advance(3200ms);
    EXPECT_TRUE(crossing->property("crossing").toBool());
    advance(100ms);
    EXPECT_FALSE(crossing->property("crossing").toBool()) << "cleared 3.3 s after it began";

    // Checked before the season changes, so that the gold found afterwards must come from the new
    // year.
    EXPECT_NE(model->barsTint(), SeasonalPalette::gold());
    inputs.season = SeasonalPolicy::Season::newYear;
    model->setInputs(inputs);
    settle();
    EXPECT_EQ(model->barsTint(), SeasonalPalette::gold());
    EXPECT_FALSE(item("seasonalCrossing")->property("active").toBool());
}

} // namespace
} // namespace larkspin::test
