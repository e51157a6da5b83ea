/*
 * Sends touchpad and mouse wheel events to a real Qt Quick window and checks how
 * TrackpadScrollFilter, installed on the application, turns them into gesture scroll events. The
 * filter hands what it reads to a callback that records it, and a MouseArea in the window counts
 * the wheels that still arrive. Streams without phases are closed by a timer on the manual clock,
 * so those tests move time by hand.
 */
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/chrome/TrackpadScrollFilter.h"

#include "core/async/ManualClock.h"
#include "tests/ui/chrome/TouchpadWheel.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <vector>

namespace larkspin::test {

namespace {

using namespace std::chrono_literals;
using Phase = GestureScrollEvent::Phase;

class TrackpadScrollFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An application-wide filter sees events for every object in the main thread, including
        // the copies that Qt Quick passes on to items, so it has to pick out the window's own.
        QCoreApplication::instance()->installEventFilter(&filter);
        // An item that takes the wheel, as the panel's lists do.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\n"
                          "MouseArea { property int wheels: 0; onWheel: (wheel) => { wheels += 1 } }",
                          QUrl(QStringLiteral("qrc:/test/List.qml")));
        view.setContent(QUrl(), &component, component.create());
        view.resize(200, 200);
        view.show();
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    std::vector<GestureScrollEvent> seen;
    // Declared after the clock and the record it uses and before the view, so it outlives the view
    // when the members are destroyed in reverse order.
    TrackpadScrollFilter filter{clock, [this](const GestureScrollEvent& e) { seen.push_back(e); }};
    QQuickView view;
    TouchpadWheel wheel;
};

TEST_F(TrackpadScrollFilterTest, EachEventIsReadOnceAtItsWindowAndStillReachesTheItem)
{
    auto* area = view.rootObject();
    ASSERT_TRUE(area);
    // A begin, two updates and an end make four events. A filter that also read the deliveries to
    // the item would record more.
    wheel.swipe(view, {{0, -30}, {0, -30}});
    ASSERT_EQ(seen.size(), 4u) << "the window's event, not the list's copy";
    EXPECT_EQ(seen[0].phase, Phase::began);
    EXPECT_EQ(seen[1].phase, Phase::changed);
    EXPECT_EQ(seen[3].phase, Phase::ended);
    for (const auto& e : seen) {
        EXPECT_EQ(e.window, &view);
        EXPECT_TRUE(e.precise);
        EXPECT_FALSE(e.momentum);
    }
    EXPECT_DOUBLE_EQ(seen[1].dy, -30);
    EXPECT_EQ(area->property("wheels").toInt(), 4) << "the item still had every event";
}

TEST_F(TrackpadScrollFilterTest, MouseWheelsAreNotPreciseAndMomentumIsMarked)
{
    wheel.mouseWheel(view, {0, -120});
    // This wheel sends pixel deltas as a touchpad does, so the deltas alone cannot decide what is
    // precise.
    wheel.mouseWheel(view, {0, -120}, {0, -40});
    wheel.touchpad(view, Qt::ScrollMomentum, {0, -12});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].precise);
    EXPECT_FALSE(seen[1].precise) << "a mouse that reports pixels is still a mouse";
    EXPECT_TRUE(seen[2].momentum);
}

TEST_F(TrackpadScrollFilterTest, MovementOnABeginOrAnEndIsKeptAsAMove)
{
    // A begin or an end that carries movement is split in two: began and then a move of 5, a move
    // of 7 and then ended. The phase events themselves carry 0, so no distance is lost or counted
    // twice.
    wheel.touchpad(view, Qt::ScrollBegin, {5, 0});
    wheel.touchpad(view, Qt::ScrollEnd, {7, 0});
    ASSERT_EQ(seen.size(), 4u);
    const Phase phases[] = {Phase::began, Phase::changed, Phase::changed, Phase::ended};
    const double dx[] = {0, 5, 7, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].phase, phases[i]) << i;
        EXPECT_DOUBLE_EQ(seen[i].dx, dx[i]) << i;
    }
}

TEST_F(TrackpadScrollFilterTest, APhaselessTouchpadStreamBeginsAndEndsOnAQuietGap)
{
    for (int i = 0; i < 3; ++i) {
        wheel.touchpad(view, Qt::NoScrollPhase, {20, 0});
        clock.advance(16ms);
    }
    // The loop already moved the clock 16 ms past the last event. Taking that and one more
    // millisecond off the gap stops just short of the end.
    clock.advance(TrackpadScrollFilter::quietGap - 16ms - 1ms);
    ASSERT_EQ(seen.size(), 4u) << "began and three moves, not yet ended";
    EXPECT_EQ(seen[0].phase, Phase::began);
    EXPECT_EQ(seen[3].phase, Phase::changed);
    clock.advance(1ms);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].phase, Phase::ended);
    // The end comes from the timer, not from a wheel event, so the filter has to remember which
    // window the stream belonged to.
    EXPECT_EQ(seen[4].window, &view);

    wheel.touchpad(view, Qt::NoScrollPhase, {-20, 0});
    // One wheel event adds two entries, a began and its move, which takes the count from 5 to 7.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[5].phase, Phase::began) << "the next stream after the gap";
}

} // namespace

} // namespace larkspin::test
