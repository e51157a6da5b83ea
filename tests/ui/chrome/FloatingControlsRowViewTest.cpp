// The floating controls row as the user meets it: its window made by the
// controller with the real QML, offscreen, clicked through QTest.
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SourceSwitcherMachine.h"

#include "tests/ui/chrome/RealRowWindow.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/ui/chrome/FakeFloatingRowWindows.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace larkspin {
namespace {

// Runs the real row window under a fake parent and a manual clock. Handlers count their calls by
// name in pressed, so a test can tell which action a click reached.
class FloatingRowView : public test::ManualClockTest {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        // Motion is shared by the whole process, so TearDown has to turn this off again for the
        // tests that follow.
        Motion::shared().setReduceMotion(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        FloatingControlsModel& model = controller.model();
        model.onPrevious = [this] { ++pressed["previous"]; };
        model.onPlayPause = [this] { ++pressed["playPause"]; };
        model.onNext = [this] { ++pressed["next"]; };
        model.onTapSource = [this] { ++pressed["tapSource"]; };
        // Installed on the engine before attach, after which the row must have its window and that
        // window must be exposed, or clicks sent to it would mean nothing.
        installSourceSwitcherServices(engine, SourceSwitcherServices{.clock = &clock, .haptics = {}, .fan = nullptr});
        ASSERT_TRUE(controller.attach(parent));
        ASSERT_TRUE(row) << "the controller made no window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row->quickWindow()));
    }
    void TearDown() override { Motion::shared().setReduceMotion(false); }

    QQuickItem* find(const char* name) const
    {
        return row->quickWindow().contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    void click(const char* name)
    {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        // The centre is mapped from the item's own coordinates to the scene's, which are also the
        // window's, so nesting and layout offsets are accounted for.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // QTest sends the click straight to this window without asking what lies under the
        // pointer. A window flagged as transparent for input still receives it, so when a click
        // has no effect here, it is the QML that refused it.
        QTest::mouseClick(&row->quickWindow(), Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    QQuickItem* glyphOf(const char* button) const
    {
        QQuickItem* item = find(button);
        // Null when either the button or its symbol is not found.
        return item ? item->findChild<QQuickItem*>(QStringLiteral("glyphButtonSymbol")) : nullptr;
    }
    QString help(const char* button) const { return find(button)->property("help").toString(); }
    QString shownSource() const { return find("floatingSourceSwitcher")->property("current").toString(); }

    QQmlEngine engine;
    // Filled in once the controller has its window made, so it is null until then. It and the
    // engine are declared before the controller because the controller's window factory is built
    // from both.
    QuickFloatingRowWindow* row = nullptr;
    // The pointer is reported at a fixed place off the screen, so it is not seen resting on the
    // row while the clock is advanced.
    FloatingControlsWindowController controller{FloatingControlsWindowController::Services{
        .clock = clock,
        .makeWindow = test::realRowWindow(engine, row),
        .pointer = [] { return QPointF(-100, -100); },
        .log = {},
    }};
    test::FakeRowParent parent;
    std::map<std::string, int> pressed;
};

TEST_F(FloatingRowView, EachGlyphRunsItsActionAndCarriesItsTip)
{
    const struct {
        const char* button;
        const char* action;
        const char* help;
    } cases[] = {
        {"floatingPreviousButton", "previous", "Previous"},
        {"floatingPlayPauseButton", "playPause", "Play"},
        {"floatingNextButton", "next", "Next"},
        {"floatingSourceSwitcher", "tapSource", ""},
    };
    // The source switcher's expected tip is empty, but it is still read and compared like the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        click(c.button);
        EXPECT_EQ(pressed[c.action], 1);
        EXPECT_EQ(help(c.button), QString::fromLatin1(c.help));
    }
    EXPECT_EQ(pressed.size(), 4u) << "one action per click";
}

TEST_F(FloatingRowView, PlayingSwapsTheMiddleGlyphItsTipAndItsOpticalOffset)
{
    QQuickItem* middle = find("floatingPlayPauseButton");
    // Read before the change, because the offset is checked relative to it: the pause glyph must
    // sit 0.75 px to the left of where the play glyph stood.
    const double playX = glyphOf("floatingPlayPauseButton")->x();
    EXPECT_EQ(middle->property("symbol").toString(), u"play.fill"_qs);

    controller.model().setPlaying(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(middle->property("symbol").toString(), u"pause.fill"_qs);
    EXPECT_EQ(help("floatingPlayPauseButton"), u"Pause"_qs);
    EXPECT_DOUBLE_EQ(glyphOf("floatingPlayPauseButton")->x(), playX - 0.75);
}

TEST_F(FloatingRowView, TheSourceButtonShowsTheRowsSourceAndStaysUsableWhileTheTransportIsNot)
{
    // The source the row shows before anything has been set on the model.
    EXPECT_EQ(shownSource(), u"youtube"_qs);
    controller.model().setCurrent(PlaybackSource::localFiles);
    // Disabling the transport must leave the source button alone, so the click below is still
    // counted.
    controller.model().setTransportDisabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSource(), u"local_files"_qs);
    click("floatingSourceSwitcher");
    EXPECT_EQ(pressed["tapSource"], 1);
}

TEST_F(FloatingRowView, ADisabledTransportDimsItsGlyphsAndIgnoresClicks)
{
    controller.model().setTransportDisabled(true);
    QCoreApplication::processEvents();
    for (const char* button : {"floatingPreviousButton", "floatingPlayPauseButton", "floatingNextButton"}) {
        SCOPED_TRACE(button);
        // The glyph's colour carries the dimming in its alpha, 0.4 here against 0.98 once enabled
        // again. The tolerance absorbs the rounding of a stored alpha value.
        EXPECT_NEAR(glyphOf(button)->property("color").value<QColor>().alphaF(), 0.4, 0.01);
        click(button);
    }
    // A key appears in the map only when a handler runs or a test indexes it, so an empty map
    // shows that none of the three clicks got through.
    EXPECT_TRUE(pressed.empty());

    controller.model().setTransportDisabled(false);
    QCoreApplication::processEvents();
    EXPECT_NEAR(glyphOf("floatingNextButton")->property("color").value<QColor>().alphaF(), 0.98, 0.01);
    click("floatingNextButton");
    EXPECT_EQ(pressed["next"], 1);
}

TEST_F(FloatingRowView, AFadedRowTakesNoClickAndLetsThePointerThrough)
{
    QQuickWindow& window = row->quickWindow();
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowTransparentForInput));
    // The clock is manual, so the four seconds pass at once and the row's fade falls due without
    // any real waiting.
    advance(std::chrono::seconds(4));
    ASSERT_FALSE(controller.model().visible());
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.isVisible()) << "the window keeps its place";
    // An item's enabled state includes that of its ancestors, so disabling the content is enough
    // to disable every button below it, as the next check shows for one of them.
    EXPECT_FALSE(find("floatingControlsContent")->isEnabled());
    EXPECT_FALSE(find("floatingNextButton")->isEnabled());
    click("floatingPlayPauseButton");
    EXPECT_FALSE(controller.model().visible()) << "the pointer over a faded row does not bring it back";
    click("floatingNextButton");
    EXPECT_TRUE(pressed.empty());

    // Showing the row undoes both measures, the input flag on the window and the disabled content,
    // so the same click that was ignored now counts.
    controller.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowTransparentForInput));
    click("floatingNextButton");
    EXPECT_EQ(pressed["next"], 1);
}

// At Christmas a small tree stands at the row's leading edge, moving only
// while the row shows and the plan animates.
TEST_F(FloatingRowView, TheChristmasTreeStandsAtTheLeadingEdgeAndStillsWithTheRow)
{
    FloatingControlsModel& model = controller.model();
    QQuickItem* tree = find("floatingRowTree");
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->isVisible());
    model.setChristmasTree(true);
    // The tree runs only while this flag is set and the row is visible; the rest of the test
    // switches off one of the two at a time.
    model.setSeasonalRunning(true);
    // Its fade-in is an animation of the view's own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->isVisible(); }, 2000));
    EXPECT_EQ(QRectF(tree->x(), tree->y(), tree->width(), tree->height()).topLeft().x(), 22);
    EXPECT_EQ(tree->size(), QSizeF(21, 28));
    EXPECT_TRUE(tree->property("running").toBool());
    model.setSeasonalRunning(false);
    EXPECT_FALSE(tree->property("running").toBool());
    // Set again before the fade, so that the tree stopping afterwards can only come from the row
    // no longer showing.
    model.setSeasonalRunning(true);
    advance(std::chrono::seconds(4)); // the row fades
    ASSERT_FALSE(model.visible());
    EXPECT_FALSE(tree->property("running").toBool());
}

// Without a compositor the transparent window would be a black band under
// the panel.
TEST_F(FloatingRowView, WhereNothingCompositesTheWindowIsCutToItsButtonsAndGoesWhileFaded)
{
    QQuickWindow& window = row->quickWindow();
    EXPECT_TRUE(window.mask().isEmpty()) << "a composited desktop shows the window whole";
    // The fake parent's composited value is a plain field with no signal, so the row is detached
    // and attached afresh to take up the new value.
    controller.detach();
    parent.composited = false;
    ASSERT_TRUE(controller.attach(parent));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isVisible());
    // Gives scene coordinates, which match those of the window's mask.
    const auto centreOf = [this](const char* name) {
        QQuickItem* item = find(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    for (const char* button : {"floatingPreviousButton", "floatingPlayPauseButton", "floatingNextButton",
                               "floatingSourceSwitcher"}) {
        EXPECT_TRUE(window.mask().contains(centreOf(button))) << button;
    }
    // An empty mask would mean an uncut window, so points outside the buttons are checked too. The
    // window is 270 px wide, which puts (135, 2) at the middle of its top edge.
    EXPECT_FALSE(window.mask().contains(QPoint(2, 2))) << "the corner shows what lies behind";
    EXPECT_FALSE(window.mask().contains(QPoint(135, 2))) << "above the glyphs";

    advance(std::chrono::seconds(4));
    // The two visibilities differ here. The QQuickWindow is really hidden, while the row wrapped
    // around it still counts as ordered in, so the controller can bring it back with show and no
    // new attach.
    EXPECT_FALSE(window.isVisible()) << "a faded row leaves nothing on screen";
    EXPECT_TRUE(row->isVisible()) << "though it still hangs under the panel";
    controller.show();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FloatingRowView, TheWindowIsAFramelessToolThatNeverTakesTheFocus)
{
    QQuickWindow& window = row->quickWindow();
    EXPECT_EQ(window.size(), QSize(270, 68));
    EXPECT_EQ(window.transientParent(), nullptr) << "a stand-in parent has no window";
    // Qt::Tool consists of several bits, and testFlag is true only when all of them are set, so
    // another window type that shares some of them does not pass.
    for (const Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus,
                                      Qt::WindowStaysOnTopHint}) {
        EXPECT_TRUE(window.flags().testFlag(flag)) << flag;
    }
    // A fully transparent background leaves only the row's own items painted on a composited
    // desktop.
    EXPECT_EQ(window.color().alpha(), 0);
}

} // namespace
} // namespace larkspin
