/*
 * Checks four small lyrics controls, each loaded from its own QML snippet: transport buttons,
 * loading dots, the scroll and click catcher, and the compact row that swaps its line. Mouse and
 * wheel events go to the window at scene positions, and counters on the root item record which
 * signals were emitted. Animated results are awaited in real time, while counters and visibility
 * are read directly after the event.
 */
#include "tests/support/RealTimeWait.h"
#include "tests/ui/lyrics/LyricsViewFixture.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

class LyricsSmallViews : public test::LyricsViewFixture {
protected:
    // Pixels and angle are given separately because the catcher treats them differently: a mouse
    // wheel fills in the angle alone, a touchpad both. The event is handled before sendEvent()
    // returns, so callers may read the counters on the next line.
    void wheel(QPoint at, QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        QWheelEvent event(QPointF(at), window.mapToGlobal(QPointF(at)), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QCoreApplication::sendEvent(&window, &event);
    }
};

} // namespace

TEST_F(LyricsSmallViews, TransportButtonsSizeByEmphasisAndGrowUnderThePointer)
{
    show(R"(Item {
        width: 200; height: 60
        property var lyrics
        property int presses: 0
        Row {
            spacing: 20; x: 20; y: 10
            LyricsTransportButton { objectName: "previous"; systemName: "backward.end.fill"; onClicked: presses += 1 }
            LyricsTransportButton { objectName: "play"; systemName: "play.fill"; emphasized: true; onClicked: presses += 10 }
        }
    })", {200, 60});
    QQuickItem* previous = find("previous");
    QQuickItem* play = find("play");
    ASSERT_TRUE(previous && play);
    EXPECT_EQ(previous->width(), 18);
    EXPECT_EQ(play->width(), 26);
    EXPECT_FALSE(previous->findChild<QQuickItem*>(QStringLiteral("transportDisc"))->isVisible());
    EXPECT_TRUE(play->findChild<QQuickItem*>(QStringLiteral("transportDisc"))->isVisible());

    // Half of the button's 26 pixels in each direction, taken before it grows under the pointer.
    const QPoint playCentre = play->mapToScene(QPointF(13, 13)).toPoint();
    QTest::mouseMove(&window, playCentre);
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(play->scale() - 1.16) < 1e-6; }, 3000));
    EXPECT_EQ(previous->scale(), 1);
    QTest::mouseClick(&window, Qt::LeftButton, {}, playCentre);
    QTest::mouseClick(&window, Qt::LeftButton, {}, previous->mapToScene(QPointF(9, 9)).toPoint());
    // The buttons add 1 and 10, so 11 means that each was pressed exactly once.
    EXPECT_EQ(root->property("presses").toInt(), 11);
}

TEST_F(LyricsSmallViews, LoadingDotsAnimateOnlyWhileOnScreen)
{
    show(R"(Item {
        width: 100; height: 40
        property var lyrics
        LyricsLoadingDots { objectName: "dots"; anchors.centerIn: parent }
    })", {100, 40});
    QQuickItem* dots = find("dots");
    ASSERT_TRUE(dots);
    EXPECT_TRUE(dots->property("running").toBool());
    EXPECT_EQ(dots->childItems().size(), 4); // three dots and their repeater
    // Three dots of 6 pixels with two gaps of 6 between them: 30.
    EXPECT_EQ(dots->width(), 3 * 6 + 2 * 6);

    // Hiding the window and hiding the item are tried separately, as either alone must stop the
    // animation.
    window.hide();
    EXPECT_FALSE(dots->property("running").toBool());
    window.show();
    EXPECT_TRUE(dots->property("running").toBool());
    dots->setVisible(false);
    EXPECT_FALSE(dots->property("running").toBool());
}

TEST_F(LyricsSmallViews, TheCatcherExpandsOnClicksAndGatheredScrollingAndKeepsThem)
{
    show(R"(Item {
        width: 200; height: 100
        property var lyrics
        property int expands: 0
        property int beneath: 0
        MouseArea { anchors.fill: parent; onClicked: beneath += 1; onWheel: beneath += 1 }
        ScrollExpandDetector { anchors.fill: parent; onExpand: expands += 1 }
    })", {200, 100});
    // The MouseArea beneath is declared first and so lies under the catcher. Its counter is read
    // at the end and would show any click or wheel event that got through.
    const auto expands = [&] { return root->property("expands").toInt(); };
    const QPoint at(100, 50);

    // Two points per notch: five notches reach 10, the sixth crosses.
    for (int notch = 0; notch < 5; ++notch) {
        wheel(at, {}, {0, 120});
    }
    EXPECT_EQ(expands(), 0);
    wheel(at, {}, {0, 120});
    EXPECT_EQ(expands(), 1);

    // A gesture that ends below the threshold leaves nothing behind.
    wheel(at, {}, {0, 240});
    // This gesture gathers 4 + 2 = 6 points. If its end did not clear them, the five notches that
    // follow would bring the sum to 16 and fire.
    wheel(at, {}, {0, 120}, Qt::ScrollEnd);
    for (int notch = 0; notch < 5; ++notch) {
        wheel(at, {}, {0, 120});
    }
    EXPECT_EQ(expands(), 1);
    // One large event fires once.
    wheel(at, {}, {0, 1800});
    // 1800 is fifteen notches or 30 points, several times the threshold, yet it counts as one
    // expansion.
    EXPECT_EQ(expands(), 2);
    // A touchpad's events carry pixels, which count instead of the angle.
    wheel(at, {}, {}, Qt::ScrollBegin);
    // Counted by its angle, 960 would be 16 points and would fire at once; its pixels make 8.
    wheel(at, {0, 8}, {0, 960}, Qt::ScrollUpdate);
    // The gesture ends at 8 + 1 = 9 pixels. Carried over, they would make 17 with the next 8 and
    // fire too early.
    wheel(at, {0, 1}, {0, 120}, Qt::ScrollEnd);
    wheel(at, {}, {}, Qt::ScrollBegin);
    wheel(at, {0, 8}, {0, 960}, Qt::ScrollUpdate);
    EXPECT_EQ(expands(), 2);
    // 8 + 3 = 11 crosses the threshold within the same gesture, where the 10 points of five
    // notches did not.
    wheel(at, {0, 3}, {0, 360}, Qt::ScrollUpdate);
    EXPECT_EQ(expands(), 3);
    // Sideways scrolling does not count.
    wheel(at, {40, 0}, {480, 0}, Qt::ScrollUpdate);
    EXPECT_EQ(expands(), 3);

    QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    EXPECT_EQ(expands(), 4);
    EXPECT_EQ(root->property("beneath").toInt(), 0);
}

TEST_F(LyricsSmallViews, TheCompactActiveRowSwapsByKeyAndKeepsItsText)
{
    show(R"(Item {
        width: 300; height: 120
        property var lyrics
        property int taps: 0
        LyricCompactActiveSwap {
            objectName: "swap"
            width: parent.width
            key: "active-1-0"
            text: "first"
            wipeClock: parent.lyrics ? parent.lyrics.wipe : null
            onTapped: parent.taps += 1
        }
    })", {300, 120});
    QQuickItem* swap = find("swap");
    ASSERT_TRUE(swap);
    // Looked up anew on each call, because the swap creates and removes rows while the case runs.
    const auto rows = [&] { return swap->findChildren<QQuickItem*>(QStringLiteral("compactActiveRow")); };
    ASSERT_EQ(rows().size(), 1);
    EXPECT_GT(swap->implicitHeight(), 0);

    // The text is set before the key, so the row made for the new key starts with the new text.
    // The leaving row must still say "first", although the text changed while its key was current.
    swap->setProperty("text", QStringLiteral("second"));
    swap->setProperty("key", QStringLiteral("active0-1"));
    ASSERT_EQ(rows().size(), 2);
    QStringList texts;
    for (QQuickItem* row : rows()) {
        texts.append(row->property("lineText").toString());
    }
    // Sorted so that the check does not depend on the order in which the rows are found.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(test::waitUntil([&] { return rows().size() == 1; }, 3000)) << "the old row leaves";
    EXPECT_EQ(rows().front()->property("lineText").toString(), QStringLiteral("second"));
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(rows().front()->opacity() - 1) < 1e-6; }, 3000));

    // Clicked after the old row has left and the new one is fully opaque, so one click must give
    // one tap.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, int(swap->implicitHeight() / 2)));
    EXPECT_EQ(root->property("taps").toInt(), 1);
}
