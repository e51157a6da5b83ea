/*
 * Drives a SwipeHintView scene through its properties and reads back the arming counter and the
 * flick that follows a commit. Each test runs twice, with reduce motion off and on, and the
 * setting goes into the shared Motion before the scene is built. The scenes share one engine for
 * the whole suite, while the window and the scene are new for each test. The flick is awaited in
 * real time, so its checks poll with a limit of two seconds.
 */
#include "tests/support/RealTimeWait.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/GestureTypes.h"
#include "ui/chrome/Motion.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace larkspin;

namespace {

// GoogleTest runs an environment's SetUp before the first suite's, so the types are registered
// before the engine loads a scene that needs them.
class RegisterGestureTypes : public ::testing::Environment {
public:
    void SetUp() override
    {
        registerChromeTypes();
        registerGestureTypes();
    }
};
// Runs during static initialisation, ahead of RUN_ALL_TESTS, as GoogleTest requires. GoogleTest
// takes ownership of the object and deletes it.
const auto* const gestureRegistration = ::testing::AddGlobalTestEnvironment(new RegisterGestureTypes);

// The hint's own motion: the bounce on each arming and the commit's flick,
// played in real time by Qt's animations.
class SwipeHintView : public ::testing::TestWithParam<bool> {
protected:
    // The chrome's singletons serve one engine: every scene here shares it.
    static void SetUpTestSuite()
    {
        engine = new QQmlEngine;
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }

    void SetUp() override
    {
        Motion::shared().setReduceMotion(GetParam());
        root = test::showQmlSnippet(*engine, window,
                                    "SwipeHintView { width: 286; height: 140; armed: true; commitCount: 3 }",
                                    QSize(286, 140));
        hint = qobject_cast<QQuickItem*>(root.get());
        ASSERT_TRUE(hint);
    }

    void TearDown() override
    {
        // The scene goes while its window and engine still exist. Motion is shared by the whole
        // process, so the setting is put back for the tests that follow.
        root.reset();
        Motion::shared().setReduceMotion(false);
    }

    bool reduced() const { return GetParam(); }

    static inline QQmlEngine* engine = nullptr;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QQuickItem* hint = nullptr;
};

TEST_P(SwipeHintView, EachArmingCountsOnceAndTheFirstValueIsNotAChange)
{
    EXPECT_EQ(hint->property("armTick").toInt(), 0) << "armed when first shown";
    // The scene starts armed. Only the changes from false to true count: the second and the fifth
    // value here, while the repeated true changes nothing. That makes 2.
    for (bool armed : {false, true, true, false, true})
        hint->setProperty("armed", armed);
    EXPECT_EQ(hint->property("armTick").toInt(), 2) << "whatever reduce motion says";
}

TEST_P(SwipeHintView, ACommitFlicksOutInItsOwnDirectionAndComesBack)
{
    hint->setProperty("charge", 0.4);
    hint->setProperty("commitDirection", -1);
    // The count goes from 3 to 4, and this change is what starts the flick. It is set last so that
    // the direction is already in place. The charge is positive and the commit direction negative,
    // so the checks can tell which of them is followed.
    hint->setProperty("commitCount", 4);
    if (reduced()) {
        EXPECT_FALSE(hint->property("flicking").toBool()) << "no flick under reduce motion";
        return;
    }
    EXPECT_TRUE(hint->property("flicking").toBool());
    EXPECT_EQ(hint->property("direction").toInt(), -1) << "the commit's side, not the charge's";
    EXPECT_DOUBLE_EQ(hint->property("intensity").toDouble(), 1);
    // The offset takes the sign of the commit's direction, so a commit to the other side would not
    // satisfy this wait.
    EXPECT_TRUE(test::waitUntil([&] { return hint->property("flickOffset").toDouble() == -24; }, 2000));
    EXPECT_DOUBLE_EQ(hint->property("flickOpacity").toDouble(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !hint->property("flicking").toBool(); }, 2000));
    EXPECT_DOUBLE_EQ(hint->property("flickOffset").toDouble(), 0);
    EXPECT_DOUBLE_EQ(hint->property("flickOpacity").toDouble(), 1);
    EXPECT_EQ(hint->property("direction").toInt(), 1) << "back to the live charge";
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, SwipeHintView, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reduced" : "Full"; });

} // namespace
