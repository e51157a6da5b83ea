// The stage's text renderer over its real QML, off screen.
#include "ui/desktoplyrics/DesktopLyricsTextRenderer.h"
#include "ui/desktoplyrics/QtDesktopScreenList.h"

#include "desktoplyrics/DesktopLyricsDisplay.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/ScreenGeometry.h"

#include "tests/support/RealTimeWait.h"

#include <QColor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Pulls the statically linked QML plugin into the test binary, where the linker could otherwise
// drop it and leave its QML module unavailable. The macro declares a global symbol, so it has to
// stay outside the namespaces.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

using Movement = DesktopLyricsEnergyPolicy::EffectiveMovement;

// Numbers of a 46-point stage, 1280 by 553, whose current line's top lies
// 200 points down.
DesktopLyricsLayout::Metrics stageMetrics()
{
    // The text centre is half the stage's width of 1280, and maxTextWidth leaves 140 points free
    // on each side. The tests below repeat 640, 1000, the gaps and the top as expected numbers, so
    // a change here has to be made there too.
    DesktopLyricsLayout::Metrics m;
    m.currentLine = DesktopLyricsCurrentLine::middle;
    m.lineCount = DesktopLyricsLineCount::five;
    m.fontStyle = DesktopLyricsFontStyle::serif;
    m.stageFrame = {116, 229, 1280, 553};
    m.fontSize = 46;
    m.lineHeight = 55.2;
    m.tracking = 0.184;
    m.gapToNext = 73.6;
    m.gapAfterNext = 59.8;
    m.gapToPrevious = 73.6;
    m.activeLineTop = 200;
    m.textCentreX = 640;
    m.maxTextWidth = 1000;
    return m;
}

// With ten lines, active index 4 has two neighbours on both sides and fills a five-line middle
// stack. The text of a drawn item gives its index away.
DesktopLyricsScene song(qint64 activeIndex)
{
    DesktopLyricsScene scene;
    scene.songKey = QStringLiteral("song");
    for (int i = 0; i < 10; ++i) {
        scene.lines.append(LyricLine{QString::number(i), i * 4.0, QStringLiteral("Line number %1").arg(i), {}, {}});
    }
    scene.activeIndex = activeIndex;
    scene.movement = Movement::flow(DesktopLyricsEnergyPolicy::Fill::stepped());
    return scene;
}

// Gives each test its own engine, window and renderer, with the root item placed in a shown
// window. The helpers read the result from the QML items by objectName, so those names are part of
// what the tests depend on: renaming one in the QML breaks the lookups here.
class TextStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        // The import path has to be set before the renderer is built, because the renderer has its
        // root item, and so has loaded its QML, by the time the constructor returns.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        renderer = std::make_unique<DesktopLyricsTextRenderer>(engine);
        // A fatal failure in SetUp() leaves it at once and keeps the test body from running, so
        // nothing goes on to use a null root item.
        ASSERT_NE(renderer->rootItem(), nullptr);
        // This sets the visual parent only. The window draws the item but does not become its
        // QObject parent.
        renderer->rootItem()->setParentItem(window.contentItem());
        renderer->rootItem()->setSize(QSizeF(1280, 553));
        window.resize(1280, 553);
        window.show();
    }
    // The renderer goes while the engine it was built with and the window showing its root item
    // still exist.
    void TearDown() override { renderer.reset(); }

    QQuickItem* find(const char* name) const
    {
        // Searches the QObject tree at any depth and gives null when no item has the name.
        return renderer->rootItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // The text items a sheet draws, top to bottom.
    QList<QQuickItem*> linesOf(const char* sheet) const
    {
        QList<QQuickItem*> out;
        // Walks the visual children rather than the QObject children, since an item made from a
        // delegate need not be a QObject child of the item it is drawn in.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == u"desktopLyricsLine"_qs) {
                    out.append(child);
                }
                walk(child);
            }
        };
        walk(find(sheet));
        // Child items come in no promised top-to-bottom order. Sorted by y, entry 2 of a full
        // five-line middle stack is the current line, which the tests rely on.
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return out;
    }
    // The incoming sheet holds the newest lines, both while a crossfade runs and after it has
    // ended.
    QList<QQuickItem*> shownLines() const { return linesOf("desktopLyricsIncoming"); }

    // Tests assert the result before they read final opacities, because a value read during an
    // animation lies somewhere between its ends.
    bool animationsSettle() const
    {
        return test::waitUntil([this] { return renderer->animationCount() == 0; }, 5000);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<DesktopLyricsTextRenderer> renderer;
};

TEST_F(TextStage, AFiveLineMiddleStackShowsTwoLinesEachSideAtTheirTiers)
{
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    const QList<QQuickItem*> lines = shownLines();
    ASSERT_EQ(lines.size(), 5);
    struct Expected {
        const char* text;
        double opacity;
        double scale;
        double top;
    };
    // The tops work out to 66.6, 126.4, 200, 273.6 and 333.4. Lines above the current one are
    // fainter than those equally far below it.
    const Expected expected[] = {
        {"Line number 2", 0.20, 0.72, 200 - 73.6 - 59.8},
        {"Line number 3", 0.40, 0.82, 200 - 73.6},
        {"Line number 4", 1.0, 1.0, 200},
        {"Line number 5", 0.48, 0.82, 200 + 73.6},
        {"Line number 6", 0.24, 0.72, 200 + 73.6 + 59.8},
    };
    for (int i = 0; i < 5; ++i) {
        const QQuickItem* line = lines[i];
        EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(expected[i].text));
        EXPECT_NEAR(line->opacity(), expected[i].opacity, 1e-6) << i;
        EXPECT_NEAR(line->scale(), expected[i].scale, 1e-6) << i;
        EXPECT_NEAR(line->y(), expected[i].top, 1e-6) << i;
        // Centred on the stage's text centre as drawn: the view's own width
        // of the text is the one the renderer measured.
        const double drawnWidth = line->implicitWidth() * line->scale();
        // The implicit width is the width before scaling. A text 500 wide at scale 0.82 is drawn
        // 410 wide, so its x should be 640 - 205 = 435.
        EXPECT_NEAR(line->x() + drawnWidth / 2, 640, 1.0) << i;
        // As plain text, a lyric that happens to contain tags shows them as typed instead of being
        // styled by them.
        EXPECT_EQ(line->property("textFormat").toInt(), 0 /* Text.PlainText */);
    }
    const QFont font = lines[2]->property("font").value<QFont>();
    EXPECT_EQ(font.family(), u"DejaVu Serif"_qs);
    EXPECT_EQ(font.pixelSize(), 46);
    EXPECT_TRUE(linesOf("desktopLyricsOutgoing").isEmpty());
}

TEST_F(TextStage, ASceneBeforeTheFirstLayoutWaitsForIt)
{
    renderer->show(song(4));
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_EQ(renderer->textBounds(), std::nullopt);
    // The scene handed over earlier was kept, so layout() alone brings its lines up and no second
    // show() is needed.
    renderer->layout(stageMetrics(), 2);
    EXPECT_EQ(shownLines().size(), 5);
    // The first lines appear as they are, without a fade from nothing.
    EXPECT_EQ(renderer->animationCount(), 0);
}

TEST_F(TextStage, TheTextTakesTheCoverColourOnlyWhenItsRuleFollowsTheCover)
{
    renderer->layout(stageMetrics(), 1);
    const DesktopLyricsColour accent{0.9, 0.4, 0.2};
    struct Case {
        DesktopLyricsTextColour rule;
        std::optional<DesktopLyricsColour> accent;
        QColor colour;
    };
    const Case cases[] = {
        {DesktopLyricsTextColour::cover, accent, QColor::fromRgbF(0.9f, 0.4f, 0.2f)},
        {DesktopLyricsTextColour::white, accent, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        DesktopLyricsScene scene = song(4);
        scene.textColour = c.rule;
        scene.accent = c.accent;
        renderer->show(scene);
        const QList<QQuickItem*> lines = shownLines();
        ASSERT_FALSE(lines.isEmpty());
        // rgb() compares the three channels at eight bits each and leaves alpha out.
        EXPECT_EQ(lines[2]->property("color").value<QColor>().rgb(), c.colour.rgb()) << int(c.rule);
    }
}

TEST_F(TextStage, ACoveredSceneShowsNothingAndTheNextUncoveredOneShowsAgainAtOnce)
{
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    DesktopLyricsScene covered = song(4);
    covered.covered = true;
    renderer->show(covered);
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_EQ(renderer->textBounds(), std::nullopt);
    EXPECT_EQ(renderer->fadeOut(), 0) << "nothing visible to fade";
    // The index moved from 4 to 5, which would normally crossfade, but the covered scene left no
    // lines to fade from, so the new ones stand there at once.
    renderer->show(song(5));
    EXPECT_EQ(shownLines().size(), 5);
    EXPECT_EQ(renderer->animationCount(), 0);
}

TEST_F(TextStage, APausedStageDims)
{
    renderer->layout(stageMetrics(), 1);
    DesktopLyricsScene scene = song(4);
    scene.dimmed = true;
    renderer->show(scene);
    EXPECT_DOUBLE_EQ(find("desktopLyricsContent")->opacity(), 0.55);
    scene.dimmed = false;
    // Only the dimmed flag differs from the scene before, so showing the same lines again still
    // has to update the opacity. It is read without waiting because dimming takes effect at once.
    renderer->show(scene);
    EXPECT_DOUBLE_EQ(find("desktopLyricsContent")->opacity(), 1);
}

TEST_F(TextStage, FadingOutTakesAQuarterSecondOnceAndNothingWithoutVisibleLines)
{
    EXPECT_EQ(renderer->fadeOut(), 0) << "before anything showed";
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    // fadeOut() returns the seconds the fade will take, and 0 when there is nothing to wait for. A
    // second call during the fade also returns 0 and starts nothing new.
    EXPECT_EQ(renderer->fadeOut(), 0.25);
    EXPECT_EQ(renderer->animationCount(), 1);
    EXPECT_EQ(renderer->fadeOut(), 0) << "already leaving";
    ASSERT_TRUE(animationsSettle());
    // Leaving fades an item apart from the two sheets a crossfade uses, so show() has to bring
    // this one back to 1 as well.
    EXPECT_DOUBLE_EQ(find("desktopLyricsPresence")->opacity(), 0);

    // A scene after the fade starts afresh, at once.
    renderer->show(song(6));
    EXPECT_DOUBLE_EQ(find("desktopLyricsPresence")->opacity(), 1);
    ASSERT_EQ(shownLines().size(), 5);
    EXPECT_EQ(shownLines()[2]->property("text").toString(), u"Line number 6"_qs);
    EXPECT_EQ(renderer->animationCount(), 0);

    renderer->clear();
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_EQ(renderer->fadeOut(), 0) << "after clear()";
    EXPECT_EQ(renderer->textBounds(), std::nullopt);
}

TEST_F(TextStage, ClearingDuringAFadeEndsItAtOnce)
{
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    ASSERT_EQ(renderer->fadeOut(), 0.25);
    renderer->clear();
    EXPECT_EQ(renderer->animationCount(), 0);
    // The presence is restored even though the fade was cut short; otherwise the next scene could
    // come up partly or fully transparent.
    EXPECT_DOUBLE_EQ(find("desktopLyricsPresence")->opacity(), 1);
    EXPECT_TRUE(shownLines().isEmpty());
}

TEST_F(TextStage, TheTextBoundsAreTheCurrentLinesElseTheNextOnesBeforeTheFirstLine)
{
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    const auto current = renderer->textBounds();
    ASSERT_TRUE(current);
    const QQuickItem* drawn = shownLines()[2];
    EXPECT_NEAR(current->x(), drawn->x(), 1e-6);
    EXPECT_NEAR(current->y(), 200, 1e-6);
    // The renderer measures the text itself and the QML item lays it out again, so the two sizes
    // may differ by up to a point.
    EXPECT_NEAR(current->width(), drawn->implicitWidth(), 1.0);
    EXPECT_NEAR(current->height(), drawn->implicitHeight(), 1.0);
    EXPECT_NEAR(current->center().x(), 640, 1e-6);

    // No line is current at index -1, so the bounds move to the first line in the next slot: top
    // 200 + 73.6 = 273.6, height scaled by 0.82. They are read without waiting for the crossfade
    // to end.
    renderer->show(song(-1));
    const auto next = renderer->textBounds();
    ASSERT_TRUE(next);
    EXPECT_NEAR(next->y(), 200 + 73.6, 1e-6);
    EXPECT_NEAR(next->height(), current->height() * 0.82, 1.0);
}

TEST_F(TextStage, ARunawayLineShowsAsOneLineCutAtTheWidestTheStageAllows)
{
    renderer->layout(stageMetrics(), 1);
    // At index 0 there are no earlier lines, so the current line is the first entry of both the
    // scene and shownLines().
    DesktopLyricsScene scene = song(0);
    renderer->show(scene);
    // The height of an ordinary line is kept as the measure for the long one, whose line breaks
    // must not make it taller.
    const double oneLine = renderer->textBounds()->height();
    // What a broken file can hand over as one line.
    scene.lines[0].text = QString(QStringLiteral("far too long a line\n")).repeated(5000);
    // The text is now 20 * 5000 = 100,000 characters with a line break after every 19.
    renderer->show(scene);
    const auto bounds = renderer->textBounds();
    ASSERT_TRUE(bounds);
    EXPECT_LE(bounds->width(), 1000);
    // The cut falls between characters, so the width may end a little short of 1000. The lower
    // bound catches a text cut far too early.
    EXPECT_GT(bounds->width(), 900);
    EXPECT_NEAR(bounds->height(), oneLine, 0.5);
    const QQuickItem* drawn = shownLines()[0];
    // U+2026 is the ellipsis. Finding it in the item's text property shows that the item was
    // handed a text already cut.
    EXPECT_TRUE(drawn->property("text").toString().endsWith(QChar(0x2026)));
    EXPECT_NEAR(drawn->implicitHeight(), oneLine, 2) << "one line, not many";
}

TEST_F(TextStage, NewLinesCrossfadeUnlessTheStageStandsStill)
{
    renderer->layout(stageMetrics(), 1);
    renderer->show(song(4));
    renderer->show(song(5));
    // Both sheets change during a crossfade, yet it counts as a single animation.
    EXPECT_EQ(renderer->animationCount(), 1);
    EXPECT_EQ(linesOf("desktopLyricsOutgoing").size(), 5) << "the old lines fade out under the new";
    EXPECT_EQ(shownLines()[2]->property("text").toString(), u"Line number 5"_qs);
    ASSERT_TRUE(animationsSettle());
    EXPECT_DOUBLE_EQ(find("desktopLyricsIncoming")->opacity(), 1);
    EXPECT_DOUBLE_EQ(find("desktopLyricsOutgoing")->opacity(), 0);

    // Still movement swaps the lines without a crossfade, so the incoming sheet is fully opaque
    // right after show(), with nothing to wait for.
    DesktopLyricsScene still = song(6);
    still.movement = Movement::still();
    renderer->show(still);
    EXPECT_EQ(renderer->animationCount(), 0);
    EXPECT_EQ(shownLines()[2]->property("text").toString(), u"Line number 6"_qs);
    EXPECT_DOUBLE_EQ(find("desktopLyricsIncoming")->opacity(), 1);

    // The same lines again (a new clock sample) change nothing on screen.
    still.anchor.songTime = 25;
    renderer->show(still);
    EXPECT_EQ(renderer->animationCount(), 0);
}

TEST(QtDesktopScreenList, ListsThePrimaryScreenFirstInBottomLeftCoordinates)
{
    QtDesktopScreenList list;
    const QList<DesktopScreen> screens = list.screens();
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    // The expected values are taken from the primary screen Qt reports, so the test does not
    // depend on one screen size or scale.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const DesktopScreen& first = screens.first();
    EXPECT_EQ(first.name, primary->name());
    EXPECT_EQ(first.displayID, DesktopLyricsDisplay::displayID(primary->name(), primary->serialNumber()));
    // The primary screen's top edge is its height in bottom-left coordinates.
    EXPECT_EQ(first.frame, FrameRect::fromQt(QRectF(primary->geometry()), primary->geometry().height()));
    EXPECT_EQ(first.visibleFrame, ScreenGeometry::visibleFrame(*primary));
    EXPECT_EQ(first.scale, primary->devicePixelRatio());
    EXPECT_EQ(first.safeAreaTop, 0);
}

} // namespace
} // namespace larkspin
