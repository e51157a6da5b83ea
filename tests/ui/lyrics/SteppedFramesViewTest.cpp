/*
 * Checks that a driver with stepped time moves a QML animation by the given step, also when it
 * starts after a time with nothing running. The driver is installed before the snippet is shown,
 * and SteppedFrames then advances window and driver together.
 */
#include "tests/support/SteppedFrames.h"
#include "tests/ui/chrome/QmlSnippet.h"

#include <QQmlEngine>
#include <QScopeGuard>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// From 0 to 1000 in 1000 ms with the default linear easing, so the value reads as the milliseconds
// elapsed. The alias lets the test reach the animation as a property of the root.
constexpr auto kAnimated = R"(Item {
    id: root
    width: 100
    height: 100
    property real value: 0
    property alias move: move
    NumberAnimation {
        id: move
        target: root
        property: "value"
        from: 0
        to: 1000
        duration: 1000
    }
})";

} // namespace

// Stepped time moves every animation by the step, whenever it started: also
// one started after the others had all come to an end.
TEST(SteppedAnimationDriver, AnAnimationStartedAfterAllOthersEndedMovesByTheStep)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    test::SteppedAnimationDriver driver;
    driver.install();
    // Runs on the early return of ASSERT_TRUE too, and before the driver is destroyed, since the
    // guard is declared after it.
    const auto uninstall = qScopeGuard([&] { driver.uninstall(); });
    const std::unique_ptr<QObject> root = test::showQmlSnippet(engine, window, kAnimated, {100, 100});
    ASSERT_TRUE(root);
    test::SteppedFrames frames(window, driver);
    auto* move = root->property("move").value<QObject*>();
    const auto value = [&] { return root->property("value").toDouble(); };

    // Rounds 1 and 2 start the animation after it had ended and idle frames had passed, which is
    // the case under test.
    for (int round = 0; round < 3; ++round) {
        QMetaObject::invokeMethod(move, "start");
        frames.step(16);
        frames.step(16);
        // Two steps make 32 ms; the tolerance accepts one step more or less, 16 to 48.
        EXPECT_NEAR(value(), 32, 16.5) << "round " << round;
        // 80 steps are 1280 ms, well past the duration, so the value must rest exactly on its end.
        for (int i = 0; i < 80; ++i)
            frames.step(16);
        EXPECT_DOUBLE_EQ(value(), 1000) << "round " << round;
        // Nothing runs for a while.
        for (int i = 0; i < 5; ++i)
            frames.step(16);
    }
}
