// The source fan's window over the module's real QML: where it shows, what
// it hangs from, and that its tiles report a sticky click.
#include "ui/chrome/SourcePickerWindowController.h"

#include "core/async/ManualClock.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/chrome/SourceFanPolicy.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/setup/VisibleItems.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Holds a real controller and a shown parent window, with time for the click delay supplied by the
// manual clock. The member order matters: the controller is built from the engine, clock and
// motion and logs into the list, so those come before it and outlive it.
class SourceFanView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The types must be registered before a view is loaded, since the QML that imports them
        // would otherwise fail to resolve.
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        parent.resize(300, 200);
        parent.setPosition(100, 100);
        parent.show();
        QCoreApplication::processEvents();
    }

    // The tiles go with their running animations while the engine is still
    // there: a repeater lets go of its delegates later, on the event loop.
    void TearDown() override
    {
        // Hiding first also lets go of the transient parent, which is destroyed before the
        // controller because it is declared after it.
        fan.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the first count options, so count must stay within 1 to 3: two leaves out Spotify.
    // YouTube is passed as the current source, and a choice ends up in chosen. Returns whether the
    // fan accepted.
    bool shownWith(int count)
    {
        std::vector<SourceSwitcherOption> options{
            {PlaybackSource::youtube, QStringLiteral("play.rectangle"), true},
            {PlaybackSource::music, QStringLiteral("music.note"), true},
            {PlaybackSource::spotify, QStringLiteral("waveform.circle"), false},
        };
        options.resize(static_cast<std::size_t>(count));
        const bool shown = fan.show(options, PlaybackSource::youtube, button, &parent,
                                    [this](PlaybackSource s) { chosen.push_back(s); });
        QCoreApplication::processEvents();
        return shown;
    }

    // Looks a tile up by object name under the window's content, so it needs a fan that has been
    // shown, as the window is null before that.
    QQuickItem* tile(const char* source) const
    {
        return test::firstItemNamed(fan.window()->contentItem(),
                                    QStringLiteral("sourceFanTile_") + QString::fromLatin1(source));
    }

    ManualClock clock;
    Motion motion;
    QQmlEngine engine;
    QStringList logged;
    // The callback gets the message first and the category second. They are stored as "category
    // message", which is the form the tests compare.
    SourcePickerWindowController fan{engine, clock, motion,
                                     [this](const QString& m, const QString& c) { logged << c + QLatin1Char(' ') + m; }};
    QQuickWindow parent;
    // The button, in global Qt coordinates, near the parent's top.
    QRectF button{250, 120, 26, 26};
    std::vector<PlaybackSource> chosen;
};

// The expected frame is computed separately with the policy's arc and then flipped from y up to
// Qt's y down with the primary screen's height. The model's generation goes up by one per show and
// not on hide, so the second show gives 2 on the same window object.
TEST_F(SourceFanView, ShowsTheLaidOutFrameHangingFromTheButtonsWindowWithoutTakingFocus)
{
    ASSERT_TRUE(shownWith(3));
    QQuickWindow* window = fan.window();
    ASSERT_NE(window, nullptr);
    const double primaryHeight = ScreenGeometry::primaryHeight();
    const SourceFanPolicy::Fan laid = *SourceFanPolicy::arc(3, FrameRect::fromQt(button, primaryHeight));
    EXPECT_EQ(window->geometry(), laid.frame.toQt(primaryHeight).toRect());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->transientParent(), &parent);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Tool);
    // Comparing the whole list also proves that showing logs exactly one line.
    EXPECT_EQ(logged, QStringList{QStringLiteral("spotify-bridge ") + SourceFanPolicy::logLine(laid)})
        << logged.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(tile("music"), nullptr);
    EXPECT_EQ(fan.model().generation(), 1);
    if (qEnvironmentVariableIsSet("LARKSPIN_TEST_SCREENS")) {
        // The entrance runs in Qt's real time.
        test::waitUntil([] { return false; }, 500);
        test::savePicture(*window, QStringLiteral("source-fan.png"));
    }

    // Hiding keeps the window object for the next show but empties the model and detaches the
    // window from its parent.
    fan.hide();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->transientParent(), nullptr);
    EXPECT_TRUE(fan.model().tiles().empty());
    ASSERT_TRUE(shownWith(2));
    EXPECT_EQ(fan.window(), window) << "the window is made once";
    EXPECT_EQ(fan.model().generation(), 2);
}

// Without a compositor the panel is cut to its shape and a transparent
// window would show black: the fan then keeps only its tiles on screen.
TEST_F(SourceFanView, IsCutToItsTilesWhereItsParentIsCut)
{
    // The first show is the control case. In Qt an empty mask means the window is not cut at all.
    ASSERT_TRUE(shownWith(3));
    EXPECT_TRUE(fan.window()->mask().isEmpty()) << "a composited parent: the whole window";
    fan.hide();

    // The mask is set while the fan is hidden, so the next show is the one that has to notice it.
    parent.setMask(QRegion(0, 0, 300, 200, QRegion::Ellipse));
    ASSERT_TRUE(shownWith(3));
    const QRegion cut = fan.window()->mask();
    // Must hold before the checks below, because an empty region contains no point and the
    // negative checks would pass for nothing.
    ASSERT_FALSE(cut.isEmpty());
    for (const SourcePickerModel::Tile& t : fan.model().tiles()) {
        const QPoint c = t.localCentre.toPoint();
        EXPECT_TRUE(cut.contains(c));
        EXPECT_TRUE(cut.contains(c + QPoint(0, 20))) << "the current source's dot";
        // This point is about 31 pt from the centre on the diagonal, while the dot's point is 20
        // pt straight below it.
        EXPECT_FALSE(cut.contains(c + QPoint(22, -22))) << "the window around the tiles";
    }
    EXPECT_FALSE(cut.contains(QPoint(1, 1)));
}

// Both refusals come before anything is created: no window, no new generation, no log line. Hiding
// afterwards has to work with no window there.
TEST_F(SourceFanView, DeclinesWithoutAWindowOrRoomAndChangesNothing)
{
    EXPECT_FALSE(fan.show({{PlaybackSource::youtube, QStringLiteral("play.rectangle"), true}}, PlaybackSource::youtube,
                          button, nullptr, {}));
    const QRect usable = parent.screen()->availableGeometry();
    // The button's lower edge ends about 5 pt above the usable bottom, while one tile needs more
    // than 34 + 8 = 42 pt.
    button = QRectF(250, usable.bottom() - 30, 26, 26);
    EXPECT_FALSE(shownWith(1));
    EXPECT_EQ(fan.window(), nullptr);
    EXPECT_EQ(fan.model().generation(), 0);
    EXPECT_TRUE(logged.isEmpty());
    fan.hide();
}

// A failed view must make show return false every time, so the caller can fall back, but the
// failure is logged on the first attempt alone.
TEST_F(SourceFanView, DeclinesWhenItsViewCannotBeMadeAndSaysSoOnce)
{
    // An engine that cannot find the views' module cannot make the fan's view.
    QQmlEngine bare;
    bare.setImportPathList({});
    QStringList lines;
    SourcePickerWindowController broken{bare, clock, motion,
                                        [&](const QString& m, const QString& c) { lines << c + QLatin1Char(' ') + m; }};
    const std::vector<SourceSwitcherOption> options{{PlaybackSource::youtube, QStringLiteral("play.rectangle"), true}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(broken.show(options, PlaybackSource::youtube, button, &parent, {})) << attempt;
    }
    EXPECT_EQ(broken.window(), nullptr);
    EXPECT_EQ(broken.model().generation(), 0) << "no tiles presented";
    EXPECT_EQ(lines.filter(QStringLiteral("source fan view failed")).size(), 1);
    broken.hide();
}

// A click marks the tile as selecting at once and is reported 90 ms later on the manual clock. The
// click made before clicks were enabled must leave nothing behind, which is why the final list
// holds a single entry.
TEST_F(SourceFanView, AStickyTileClickIsReportedAfterItGrows)
{
    ASSERT_TRUE(shownWith(3));
    QQuickItem* music = tile("music");
    ASSERT_NE(music, nullptr);
    // The click is sent to the window, so the tile's middle is first mapped from item to scene
    // coordinates.
    const QPoint centre = music->mapToScene(QPointF(music->width() / 2, music->height() / 2)).toPoint();

    QTest::mouseClick(fan.window(), Qt::LeftButton, {}, centre);
    // Longer than the 90 ms delay, so a click wrongly accepted would have been reported by now.
    clock.advance(100ms);
    EXPECT_TRUE(chosen.empty()) << "no clicks before sticky mode";

    fan.model().setClicksEnabled(true);
    QTest::mouseClick(fan.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(fan.model().selecting(), PlaybackSource::music);
    clock.advance(90ms);
    EXPECT_EQ(chosen, std::vector{PlaybackSource::music});
}

} // namespace
} // namespace larkspin
