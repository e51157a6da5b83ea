/*
 * Loads small QML scenes into a shown window and checks a scrolling text row and a scrubbable
 * progress bar through the properties of their named objects. Suite setup builds the shared engine
 * and the timeline's manual clock, then each test loads its own scene, which must happen before
 * any object is looked up in it. The row scrolls in real time, so those tests wait on conditions
 * with a time limit, while the seasonal timeline gets a frame only when a test advances its clock.
 */
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>

using namespace larkspin;

namespace {

// Types must be registered before any engine of this program imports the
// module (it is closed to new types after that), whichever test runs first.
class RegisterTypes : public ::testing::Environment {
public:
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes();
    }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The namespace-scope
// initialiser registers it before the tests start.
const auto* const registration = ::testing::AddGlobalTestEnvironment(new RegisterTypes);

// The chrome's singleton instances serve one engine per process, so every
// scene of this program shares one engine. Its seasonal timeline ticks only
// while a test subscribes to it.
QQmlEngine* sharedEngine = nullptr;
ManualClock* timelineClock = nullptr;

// One QML scene in a shown window.
class MarqueeSeekbarView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sharedEngine = new QQmlEngine;
        sharedEngine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        timelineClock = new ManualClock;
        SeasonalTimeline::install(*timelineClock, *sharedEngine);
    }

    // The engine goes before the clock, because the timeline installed for that engine was given
    // the clock by reference.
    static void TearDownTestSuite()
    {
        delete sharedEngine;
        sharedEngine = nullptr;
        delete timelineClock;
        timelineClock = nullptr;
    }

    void SetUp() override { window.resize(300, 100); }

    // The reduce-motion flag lives in a shared object that outlasts the test, so it is cleared
    // here however the test ended.
    void TearDown() override
    {
        Motion::shared().setReduceMotion(false);
    }

    // The fixture keeps ownership of the scene and the caller only borrows it. The result is null
    // when there is no root or the root is not an item, so callers assert on it first.
    QQuickItem* load(const QByteArray& qml)
    {
        root = test::showQmlSnippet(*sharedEngine, window, qml);
        return qobject_cast<QQuickItem*>(root.get());
    }

    // A missing name records a failure but does not stop the test, so the result can still be
    // null. The scene must already be loaded.
    QObject* find(const char* name) const
    {
        auto* found = root->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool running(const char* name) const
    {
        auto* animation = find(name);
        return animation && animation->property("running").toBool();
    }

    // Ranges from 0 to 2, so a result of 1 also shows that the two animations are not running
    // together.
    int runningAnimations() const { return int(running("loopAnimation")) + int(running("bounceAnimation")); }

    // The position is in window coordinates and the event goes straight to the window, so its
    // effects can be read on return. The button set describes the state after the event: a release
    // leaves none held, though the left button is still the one that caused it.
    void mouse(QEvent::Type type, QPointF at)
    {
        const QPointF global = window.mapToGlobal(at);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &event);
    }

    QQuickWindow window;
    // Declared after the window so that it is destroyed first, while the window still exists.
    std::unique_ptr<QObject> root;
};

const QByteArray longTitle = "A title that is far too long to fit a two hundred point line";

// The text is pasted unescaped into a QML string literal, so it must hold no quotes or
// backslashes.
QByteArray row(const QByteArray& text, bool animated)
{
    return "MarqueeRow { width: 200; fontSize: 13; fontWeight: \"semibold\"; edgeFade: 12; text: \"" + text
        + "\"; animated: " + (animated ? "true" : "false") + " }";
}

// Each scrub signal appends "fraction:ended;" to the log, so one string shows the number, order
// and arguments of the signals.
const QByteArray seekbar = R"(
Item {
    width: 200; height: 20
    property alias bar: bar
    property string log: ""
    MinimalSeekbar {
        id: bar
        objectName: "bar"
        width: 200
        progress: 0.4
        onScrub: (f, ended) => log += f + ":" + ended + ";"
    }
})";

} // namespace

TEST_F(MarqueeSeekbarView, FittingRowStandsStillOneLineTall)
{
    auto* view = load(row("Hi", true));
    ASSERT_TRUE(view);
    EXPECT_EQ(runningAnimations(), 0);
    EXPECT_FALSE(find("trailingCopy")->property("visible").toBool());
    EXPECT_GT(view->implicitHeight(), 0);
    EXPECT_EQ(view->implicitHeight(), view->property("lineHeight").toDouble());
    EXPECT_EQ(find("scrollLayer")->property("x").toDouble(), 0);
}

TEST_F(MarqueeSeekbarView, OverflowingRowScrollsOnlyWhenAllowed)
{
    auto* view = load(row(longTitle, true));
    ASSERT_TRUE(view);
    EXPECT_TRUE(running("loopAnimation"));
    EXPECT_EQ(runningAnimations(), 1);
    EXPECT_TRUE(find("trailingCopy")->property("visible").toBool());

    view->setProperty("animated", false);
    EXPECT_EQ(runningAnimations(), 0);
    // Stopping puts the text back at its start instead of leaving it where the scroll had got to.
    EXPECT_EQ(find("scrollLayer")->property("x").toDouble(), 0);
    view->setProperty("animated", true);
    EXPECT_EQ(runningAnimations(), 1);

    Motion::shared().setReduceMotion(true);
    EXPECT_EQ(runningAnimations(), 0) << "reduce motion stops it at once";
    Motion::shared().setReduceMotion(false);
    EXPECT_EQ(runningAnimations(), 1);

    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(runningAnimations(), 0) << "nothing moves in a hidden window";
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(runningAnimations(), 1);
}

TEST_F(MarqueeSeekbarView, SeekbarClickReportsTheFractionTwice)
{
    auto* scene = load(seekbar);
    ASSERT_TRUE(scene);
    auto* bar = qobject_cast<QQuickItem*>(find("bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(find("track")->property("height").toDouble(), 2) << "hair-thin at rest";
    EXPECT_FALSE(find("knob")->property("visible").toBool());

    // 50 of the bar's 200 points is the fraction 0.25 expected in the log below.
    const QPointF at = bar->mapToScene(QPointF(50, bar->height() / 2));
    mouse(QEvent::MouseButtonPress, at);
    EXPECT_TRUE(bar->property("scrubbing").toBool());
    EXPECT_EQ(bar->property("knob").toDouble(), 11);
    mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(scene->property("log").toString(), QStringLiteral("0.25:false;0.25:true;"));
    EXPECT_FALSE(bar->property("scrubbing").toBool());
}

TEST_F(MarqueeSeekbarView, DisabledSeekbarReportsNothing)
{
    auto* scene = load(seekbar);
    ASSERT_TRUE(scene);
    auto* bar = qobject_cast<QQuickItem*>(find("bar"));
    ASSERT_TRUE(bar);
    bar->setEnabled(false);
    const QPointF at = bar->mapToScene(QPointF(50, bar->height() / 2));
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(scene->property("log").toString(), QString());
    EXPECT_EQ(find("track")->property("height").toDouble(), 2);
    // Being disabled stops the scrubbing but not the reading: progress 0.4 is still announced as
    // 40 per cent.
    EXPECT_EQ(bar->property("accessibilityValue").toString(), QStringLiteral("40 per cent"));
}

namespace {

// A decoration that only takes the timeline's frames.
struct FrameTaker : SeasonalTimeline::Client {
    void timelineFrame(double) override {}
};

} // namespace

// While the engine's seasonal decorations run, a scrolling line steps on
// their frames and not between them, so the two draw one frame where they
// would draw two; without them it steps on its own.
TEST_F(MarqueeSeekbarView, AScrollingRowStepsOnTheDecorationsFramesWhileTheyRun)
{
    auto* view = load(row(longTitle, true));
    ASSERT_TRUE(view);
    // The offset turns negative once the start delay is over and the text moves left.
    ASSERT_TRUE(test::waitUntil([&] { return view->property("offset").toDouble() < 0; }, 5000)) << "it scrolls";

    SeasonalTimeline* timeline = SeasonalTimeline::of(sharedEngine);
    ASSERT_TRUE(timeline);
    FrameTaker decoration;
    timeline->subscribe(&decoration);
    QSignalSpy steps(view, SIGNAL(offsetChanged()));
    int stepsOutsideFrames = 0;
    int framedSteps = 0;
    for (int frame = 0; frame < 20; ++frame) {
        // The condition never holds, so this simply spends 60 ms of real time in which the row
        // could step on its own. Steps counted here fall between frames; those counted right after
        // the clock's advance belong to the frame.
        test::waitUntil([] { return false; }, 60);
        stepsOutsideFrames += steps.count();
        steps.clear();
        timelineClock->advance(SeasonalTimeline::frameInterval);
        framedSteps += steps.count();
        steps.clear();
    }
    // The timeline was given a pointer to a local, so no early return, such as a failing ASSERT,
    // may come between subscribing and this call.
    timeline->unsubscribe(&decoration);
    EXPECT_EQ(stepsOutsideFrames, 0);
    EXPECT_GE(framedSteps, 10) << "the line kept moving, on the frames";
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return steps.count() > 0;
        },
        2000))
        << "its own steps again once the decorations stop";
}

// The panel's line loops with no pause: the start delay rests it once, and at
// the end of a pass the next one moves on at once (the trailing copy stands
// where the leading one started, so nothing shows the jump).
TEST_F(MarqueeSeekbarView, AScrollingRowLoopsWithNoRestBetweenPasses)
{
    auto* view = load(row(longTitle, true));
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([&] { return view->property("offset").toDouble() < 0; }, 5000)) << "it scrolls";
    QObject* loop = find("loopAnimation");
    ASSERT_TRUE(loop);
    const double cycleMs = loop->property("cycleMs").toDouble();
    // With a pass longer than a second, the 100 ms left below are less than its last tenth, well
    // beyond the halfway mark waited for.
    ASSERT_GT(cycleMs, 1000);
    // A pass that began long enough ago to end 100 ms from now.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    // With a delay of 2000 and a cycle of 5000, for example, the start is set 6900 ms back: 2000
    // of rest and 4900 of scrolling are over, and 100 remain.
    loop->setProperty("startedAt", now - loop->property("delayMs").toDouble() - cycleMs + 100);
    const double passEnd = -loop->property("distance").toDouble();
    ASSERT_TRUE(test::waitUntil([&] { return view->property("offset").toDouble() < passEnd / 2; }, 1000))
        << "the line nears the end of its pass";
    // The offset falls from 0 towards minus the distance, so a value back above -4 means that it
    // has wrapped round to the start.
    ASSERT_TRUE(test::waitUntil([&] { return view->property("offset").toDouble() > -4; }, 1000))
        << "the pass ends and the line stands at its start";
    EXPECT_TRUE(test::waitUntil([&] { return view->property("offset").toDouble() < -4; }, 1000))
        << "the next pass moves on at once";
}
