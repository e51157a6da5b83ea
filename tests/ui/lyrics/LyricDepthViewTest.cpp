#include "tests/support/RealTimeWait.h"
#include "tests/support/SteppedFrames.h"
#include "tests/ui/lyrics/LyricsViewFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace larkspin;

namespace {

constexpr auto kSheet = R"(Item {
    width: 300
    height: 200
    property var lyrics
    property alias sheet: sheet
    LyricSheetDepth {
        id: sheet
        objectName: "sheet"
        width: parent.width
        distance: 2
        hasDistance: true
        phase: 4
        Text { width: parent.width; text: "line"; color: "white"; font.pixelSize: 15 }
    }
    LyricDepthAtRest {
        objectName: "atRest"
        y: 100
        width: parent.width
        distance: -1
        Text { width: parent.width; text: "previous"; color: "white"; font.pixelSize: 14 }
    }
})";

class LyricDepthView : public test::LyricsViewFixture {
protected:
    QQuickItem* content(const char* holder)
    {
        return root->findChild<QQuickItem*>(QString::fromLatin1(holder));
    }
    double read(QObject* item, const char* property) { return item->property(property).toDouble(); }

    // Steps the shown row until it rests, and answers it.
    QQuickItem* restingSheet(test::SteppedFrames& frames)
    {
        for (int i = 0; i < 60; ++i)
            frames.step(16);
        return find("sheet");
    }
    // A line on, gliding: the row moves one nearer.
    static void moveOneNearerGliding(QQuickItem* sheet)
    {
        sheet->setProperty("glides", true);
        sheet->setProperty("distance", 1);
        sheet->setProperty("phase", 5);
    }
};

} // namespace

TEST_F(LyricDepthView, RowsTakeTheirDepthWithoutBlurUnderTheSoftwareRenderer)
{
    show(kSheet);
    QQuickItem* sheet = find("sheet");
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet->implicitHeight(), 0);
    QQuickItem* holder = content("sheetDepthContent");
    ASSERT_TRUE(holder);
    EXPECT_DOUBLE_EQ(holder->opacity(), 0.82);
    EXPECT_NEAR(read(sheet, "shownBlur"), 1.0, 1e-9);
    EXPECT_FALSE(holder->property("layer").value<QObject*>()->property("enabled").toBool());

    QQuickItem* atRest = content("depthAtRestContent");
    ASSERT_TRUE(atRest);
    EXPECT_DOUBLE_EQ(atRest->opacity(), 1.0);
    EXPECT_FALSE(atRest->property("layer").value<QObject*>()->property("enabled").toBool());
    // Tilted away: the drawn row is narrower than the item.
    const QRectF drawn = atRest->mapRectToScene(QRectF(0, 0, atRest->width(), atRest->height()));
    EXPECT_LT(drawn.width(), atRest->width());

    // The active line springs to its depth.
    sheet->setProperty("distance", 0);
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(read(sheet, "shownScale") - 1.035) < 1e-6; }, 3000));
    EXPECT_DOUBLE_EQ(holder->opacity(), 1.0);
}

// A row's depth springs on for a while after its motion has shrunk below a
// device pixel. Once its corners are within half a device pixel of where
// they come to rest and its opacity has arrived at its level, the row draws
// at most one more frame: the one that lands its projection exactly at rest.
TEST_F(LyricDepthView, ARowSpringingToItsDepthDrawsNoFramesOfSubPixelMotion)
{
    test::SteppedAnimationDriver driver;
    driver.install();
    show(kSheet);
    test::SteppedFrames frames(window, driver);
    for (int i = 0; i < 60; ++i)
        frames.step(16);
    QQuickItem* sheet = find("sheet");
    QQuickItem* holder = content("sheetDepthContent");
    ASSERT_TRUE(sheet && holder);
    // Where the row's corners are drawn, in device pixels, and its opacity in levels.
    const auto shown = [&] {
        test::ShownValues at;
        const double ratio = window.effectiveDevicePixelRatio();
        const std::array<QPointF, 4> corners{QPointF(0, 0), QPointF(holder->width(), 0), QPointF(0, holder->height()),
                                             QPointF(holder->width(), holder->height())};
        for (size_t i = 0; i < corners.size(); ++i) {
            const QPointF p = holder->mapToScene(corners[i]);
            at[QStringLiteral("corner %1 x").arg(i)] = p.x() * ratio;
            at[QStringLiteral("corner %1 y").arg(i)] = p.y() * ratio;
        }
        at[QStringLiteral("opacity")] = holder->opacity() * 255;
        return at;
    };

    // A line on: the row moves one nearer and glides with the list.
    sheet->setProperty("glides", true);
    sheet->setProperty("distance", 1);
    sheet->setProperty("phase", 5);
    std::vector<int> drawn;
    std::vector<test::ShownValues> seen;
    for (int i = 0; i < 80; ++i) {
        drawn.push_back(frames.step(16));
        seen.push_back(shown());
    }
    driver.uninstall();
    // After the last value arrived, only the projection's landing at rest.
    const test::FramesAroundRest around = test::framesAroundRest(drawn, seen);
    EXPECT_GT(around.moving, 5) << "the row springs to its new depth";
    EXPECT_LE(around.still, 1) << "frames after step " << around.arrival << " of " << drawn.size();
}

// A row's whole depth moves along one spring: each frame of the move works
// out its projection once, not once for each of its parts.
TEST_F(LyricDepthView, ARowsProjectionIsWorkedOutOncePerFrameOfItsSpring)
{
    test::SteppedAnimationDriver driver;
    driver.install();
    const auto uninstall = qScopeGuard([&] { driver.uninstall(); });
    show(kSheet);
    test::SteppedFrames frames(window, driver);
    QQuickItem* sheet = restingSheet(frames);
    ASSERT_TRUE(sheet);
    QSignalSpy projections(sheet, SIGNAL(liveMatrixChanged()));
    moveOneNearerGliding(sheet);
    int moving = 0;
    for (int i = 0; i < 60; ++i) {
        const qsizetype before = projections.size();
        frames.step(16);
        const qsizetype worked = projections.size() - before;
        moving += worked > 0 ? 1 : 0;
        EXPECT_LE(worked, 1) << "step " << i;
    }
    EXPECT_GT(moving, 5) << "the row springs to its new depth";
    EXPECT_NEAR(read(sheet, "shownScale"), 0.978, 1e-9);
}

TEST_F(LyricDepthView, AStepOfOneLineGlidesAndAJumpDoesNot)
{
    show(kSheet);
    QQuickItem* sheet = find("sheet");
    ASSERT_TRUE(sheet);
    sheet->setProperty("glides", true);
    sheet->setProperty("phase", 5);
    EXPECT_TRUE(test::waitUntil([&] { return read(sheet, "glideShift") != 0; }, 3000)) << "no lag while gliding";
    EXPECT_TRUE(test::waitUntil([&] { return read(sheet, "glideShift") == 0; }, 3000)) << "the lag settles";

    sheet->setProperty("glides", false);
    sheet->setProperty("phase", 9);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(read(sheet, "leadLeg"), 9);
    EXPECT_DOUBLE_EQ(read(sheet, "lagLeg"), 9);
    EXPECT_DOUBLE_EQ(read(sheet, "glideShift"), 0);
}

TEST_F(LyricDepthView, ReduceMotionKeepsFadingButNoScaleTiltOrGlide)
{
    Motion::shared().setReduceMotion(true);
    show(kSheet);
    QQuickItem* sheet = find("sheet");
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ(content("sheetDepthContent")->opacity(), 0.82);
    EXPECT_DOUBLE_EQ(read(sheet, "shownScale"), 1);
    EXPECT_DOUBLE_EQ(read(sheet, "shownTilt"), 0);
    sheet->setProperty("glides", true);
    sheet->setProperty("phase", 5);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(read(sheet, "glideShift"), 0);
    EXPECT_DOUBLE_EQ(read(sheet, "leadLeg"), 5);
    QQuickItem* atRest = content("depthAtRestContent");
    const QRectF drawn = atRest->mapRectToScene(QRectF(0, 0, atRest->width(), atRest->height()));
    EXPECT_DOUBLE_EQ(drawn.width(), atRest->width());
}

// A row that changes its distance waits the stagger of the distance it
// moves to before its depth moves: none for the new active line, 0.04 s a
// line of distance for the others.
TEST_F(LyricDepthView, ARowWaitsTheStaggerOfItsNewDistanceBeforeItMoves)
{
    struct Case {
        int from;
        int to;
        int waitMs;
    };
    const Case cases[] = {
        {1, 0, 0},
        {0, -1, 40},
        {2, 1, 40},
        {1, 2, 80},
        {2, 3, 120},
    };
    for (const Case& c : cases) {
        test::SteppedAnimationDriver driver;
        driver.install();
        const auto uninstall = qScopeGuard([&] { driver.uninstall(); });
        show(kSheet);
        QQuickItem* sheet = find("sheet");
        ASSERT_TRUE(sheet);
        test::SteppedFrames frames(window, driver);
        sheet->setProperty("distance", c.from);
        for (int i = 0; i < 60; ++i)
            frames.step(16);
        const double start = read(sheet, "shownScale");

        sheet->setProperty("distance", c.to);
        int waited = 0;
        while (read(sheet, "shownScale") == start && waited < 400) {
            frames.step(16);
            waited += 16;
        }
        // The move's clock starts on the first step after the change; the
        // first step on which it is past the wait moves the row.
        EXPECT_EQ(waited, (c.waitMs / 16 + 2) * 16) << c.from << " to " << c.to;
        root.reset();
    }
}

// A frame of a row's spring in which nothing visibly moves runs no script:
// the spring's clock, the depth along it and what is drawn of it are worked
// out without the row's bindings. The spring is stepped twice alike; the
// second time the engine refuses every script on the steps that drew
// nothing the first time, so a binding or handler run on them fails aloud.
TEST_F(LyricDepthView, FramesOfARowsSpringThatDrawNothingRunNoScript)
{
    std::vector<int> drawn;
    QList<QQmlError> refused;
    const auto connection = QObject::connect(&engine_, &QQmlEngine::warnings,
                                             [&](const QList<QQmlError>& errors) { refused += errors; });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(connection); });
    for (const bool refusing : {false, true}) {
        test::SteppedAnimationDriver driver;
        driver.install();
        const auto uninstall = qScopeGuard([&] { driver.uninstall(); });
        show(kSheet);
        test::SteppedFrames frames(window, driver);
        QQuickItem* sheet = restingSheet(frames);
        ASSERT_TRUE(sheet);
        moveOneNearerGliding(sheet);
        for (size_t i = 0; i < 60; ++i) {
            if (!refusing) {
                drawn.push_back(frames.step(16));
                continue;
            }
            engine_.setInterrupted(drawn[i] == 0);
            const int now = frames.step(16);
            engine_.setInterrupted(false);
            EXPECT_EQ(now, drawn[i]) << "step " << i;
        }
        EXPECT_NEAR(read(sheet, "shownScale"), 0.978, 1e-9);
        root.reset();
    }
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), 0), 10) << "the spring's tail draws nothing";
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " scripts refused on frames that drew nothing, the first at "
                                   << refused.value(0).url().toString().toStdString() << ":" << refused.value(0).line();
}
