// The Safari setup guide's QML over its player, offscreen, with the loop on
// the manual clock: what the miniature Safari shows at each step, where the
// pointer aims, and the still frame under reduce motion. The views' own
// fades and glides run on real time, so the checks read where they go.
#include "core/async/ManualClock.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/onboarding/SafariGuide.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// Members are destroyed in reverse order, so the view goes before the window, the engine and the
// guide it points to, and the guide goes before the clock it runs on.
class SafariGuideView : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The guide is only built here. No test calls start() on it: the view does that once
        // shown, following the reduce-motion setting.
        guide = std::make_unique<SafariGuide>(clock);
    }

    void TearDown() override
    {
        root.reset();
        // Process-wide, so it is put back for the tests that follow, whichever value this one
        // left.
        Motion::shared().setReduceMotion(false);
    }

    void show(bool youtubeConnected = false)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/SafariGuideView.qml")));
        root.reset(component.createWithInitialProperties(
            {{QStringLiteral("guide"), QVariant::fromValue<QObject*>(guide.get())},
             {QStringLiteral("youtubeConnected"), youtubeConnected}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(root.get());
        item->setParentItem(window.contentItem());
        item->setWidth(520);
        window.resize(540, 480);
        window.show();
        // Qt Quick layouts place their children during polish, so sizes and positions, and the
        // pointer's aim that rests on them, are only meaningful after it.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
        settle();
    }

    // The loop to `at` ms after it started.
    void moveTo(int at)
    {
        // The time is absolute while the clock takes a step, so only the difference is advanced:
        // moveTo(1000) followed by moveTo(1600) advances by 600. Times within a test must
        // therefore not go backwards.
        clock.advance(std::chrono::milliseconds(at) - elapsed);
        elapsed = std::chrono::milliseconds(at);
        settle();
    }

    void settle()
    {
        // Delivers what is already queued without waiting, so the views' real-time fades may still
        // be under way afterwards.
        QCoreApplication::processEvents();
    }

    // Gives null both when no visible item has the name and when several do, so using the result
    // also checks that the item is the only one.
    QQuickItem* one(const QString& name)
    {
        const auto found = visibleItems(window.contentItem(), name);
        return found.size() == 1 ? found.first() : nullptr;
    }

    QString read(const QString& name, const char* property)
    {
        QQuickItem* item = one(name);
        // A missing item reads as a placeholder text, which makes the comparison fail with a
        // readable message instead of following a null pointer.
        return item ? item->property(property).toString() : QStringLiteral("<none>");
    }

    bool checked()
    {
        // Read whether its screen shows or not.
        auto* item = root->findChild<QQuickItem*>(QStringLiteral("guideCheckbox"));
        EXPECT_TRUE(item);
        return item && item->property("checked").toBool();
    }

    QString screen() { return read(QStringLiteral("guideScreens"), "screen"); }

    // The pointer's aim in the demo card's coordinates.
    QPointF aim() { return one(QStringLiteral("guidePointer"))->property("target").toPointF(); }

    // The dots drawn as the current one.
    QStringList currentDots()
    {
        // Collects the indexes of all current dots, so comparing with a one-element list fails
        // both when no dot is current and when two are.
        QStringList current;
        QQuickItem* dots = one(QStringLiteral("guideDots"));
        const QList<QQuickItem*> children = dots ? dots->childItems() : QList<QQuickItem*>{};
        for (int i = 0; i < children.size(); ++i) {
            if (children[i]->property("current").toBool()) {
                current << QString::number(i);
            }
        }
        return current;
    }

    ManualClock clock;
    std::chrono::milliseconds elapsed{0};
    std::unique_ptr<SafariGuide> guide;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
};

TEST_F(SafariGuideView, EachStepShowsItsScreenAddressPillPromptAndCaption)
{
    show();
    struct Frame {
        int at;
        const char* screen;
        const char* address;
        const char* pillTitle;
        const char* pillGlyph;
        bool checked;
        bool prompt;
        bool pointer;
        const char* dot;
    };
    // Each time lies inside a step, not on the edge where it begins: 1600 is 90 ms after the
    // YouTube page opens at 1510. The last one, 7300, is 40 ms into the second cycle of 7260 ms,
    // where the checkbox must be unticked again.
    const Frame frames[] = {
        {0, "extensions", "Safari Settings", "Larkspin", "play.fill", false, false, true, "0"},
        {1000, "extensions", "Safari Settings", "Larkspin", "play.fill", true, false, true, "0"},
        {1600, "browser", "youtube.com", "Larkspin", "play.fill", true, false, false, "1"},
        {2500, "browser", "youtube.com", "Larkspin", "play.fill", true, false, true, "2"},
        {3800, "browser", "youtube.com", "Larkspin", "pause.fill", true, true, true, "3"},
        {5700, "connected", "youtube.com", "YouTube", "pause.fill", true, false, false, "4"},
        {7300, "extensions", "Safari Settings", "Larkspin", "play.fill", false, false, true, "0"},
    };
    for (const Frame& f : frames) {
        moveTo(f.at);
        SCOPED_TRACE(f.at);
        EXPECT_EQ(screen(), QString::fromLatin1(f.screen));
        EXPECT_EQ(read(QStringLiteral("guideAddressText"), "text"), QString::fromLatin1(f.address));
        EXPECT_EQ(read(QStringLiteral("guidePillTitle"), "text"), QString::fromLatin1(f.pillTitle));
        EXPECT_EQ(read(QStringLiteral("guidePillGlyph"), "name"), QString::fromLatin1(f.pillGlyph));
        EXPECT_EQ(checked(), f.checked);
        // The prompt is looked up whether visible or not, and its "shown" property is read because
        // that switches at once while the fade follows in real time.
        auto* prompt = root->findChild<QQuickItem*>(QStringLiteral("guidePrompt"));
        EXPECT_EQ(prompt->property("shown").toBool(), f.prompt);
        // A pointer that is not shown for a step must still be found as an item here; only under
        // reduce motion is it absent.
        EXPECT_EQ(one(QStringLiteral("guidePointer"))->property("shown").toBool(), f.pointer);
        EXPECT_EQ(currentDots(), QStringList{QString::fromLatin1(f.dot)});
        EXPECT_EQ(read(QStringLiteral("guideCaption"), "text"), guide->caption());
    }
}

TEST_F(SafariGuideView, TheOldCaptionLeavesTowardsTheBottomEdgeAsTheNewOneRisesFromIt)
{
    show();
    QQuickItem* leaving = root->findChild<QQuickItem*>(QStringLiteral("guideCaptionLeaving"));
    ASSERT_TRUE(leaving);
    EXPECT_FALSE(leaving->isVisible());
    // Copied before the clock moves, since the guide answers with the next step's caption
    // afterwards.
    const QString first = guide->caption();

    moveTo(1600);
    QQuickItem* caption = one(QStringLiteral("guideCaption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->property("text").toString(), guide->caption());
    // The swap starts with the old words in place and the new ones at the
    // bottom edge, unseen.
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(leaving->property("text").toString(), first);
    EXPECT_DOUBLE_EQ(leaving->property("rise").toDouble(), 0);
    EXPECT_DOUBLE_EQ(caption->opacity(), 0);
    EXPECT_GT(caption->property("rise").toDouble(), 0);

    auto* swap = root->findChild<QObject*>(QStringLiteral("captionSwap"));
    ASSERT_TRUE(swap);
    // Jumps the swap to its end, so the final state can be checked without waiting in real time.
    QMetaObject::invokeMethod(swap, "complete");
    EXPECT_FALSE(leaving->isVisible());
    // The rise is an offset from the resting place: 0 is in place, and the full height of the
    // parent means the words have gone past the edge.
    EXPECT_DOUBLE_EQ(leaving->property("rise").toDouble(), caption->parentItem()->height());
    EXPECT_DOUBLE_EQ(caption->opacity(), 1);
    EXPECT_DOUBLE_EQ(caption->property("rise").toDouble(), 0);
}

TEST_F(SafariGuideView, ThePointerAimsAtEachStepsTargetOnceTheScreensAreLaidOut)
{
    show();
    QQuickItem* card = one(QStringLiteral("guideCard"));
    ASSERT_TRUE(card);
    // One moment for each of the five steps. At 1600 and 5700 the pointer is not shown, yet its
    // aim must already follow the step's target.
    const struct {
        int at;
        const char* target;
    } aims[] = {{500, "guideCheckbox"}, {1600, "guideAddressField"}, {2500, "guideToolbarButton"},
                {3800, "guideAlwaysAllow"}, {5700, "guideStatusPill"}};
    for (const auto& a : aims) {
        moveTo(a.at);
        // Found whether or not its fade-in has begun.
        QQuickItem* target = firstItemNamed(window.contentItem(), QString::fromLatin1(a.target));
        ASSERT_TRUE(target) << a.target;
        // The aim is given in the card's coordinates, so the target's centre is mapped there: an
        // item 40 by 20 contributes its local point (20, 10). Half a unit of tolerance below
        // absorbs rounding.
        const QPointF centre = target->mapToItem(card, QPointF(target->width() / 2, target->height() / 2));
        EXPECT_NEAR(aim().x(), centre.x(), 0.5) << a.target;
        EXPECT_NEAR(aim().y(), centre.y(), 0.5) << a.target;
    }
}

TEST_F(SafariGuideView, ReduceMotionShowsTheConnectedFrameWithoutAPointer)
{
    // Set before the view is created, so the loop never starts and the clock has no timers to
    // hold.
    Motion::shared().setReduceMotion(true);
    show();
    EXPECT_EQ(screen(), QStringLiteral("connected"));
    EXPECT_FALSE(one(QStringLiteral("guidePointer")));
    EXPECT_EQ(currentDots(), QStringList{QStringLiteral("4")});
    EXPECT_EQ(read(QStringLiteral("guideCaption"), "text"), QStringLiteral("Connected. Larkspin now controls YouTube"));
    EXPECT_NEAR(one(QStringLiteral("guideCaption"))->property("color").value<QColor>().alphaF(), 0.92, 0.01);
    EXPECT_EQ(read(QStringLiteral("guidePillTitle"), "text"), QStringLiteral("YouTube"));
    EXPECT_EQ(read(QStringLiteral("guidePillGlyph"), "name"), QStringLiteral("pause.fill"));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Turned off while shown: the loop starts at its first step, unticked.
    Motion::shared().setReduceMotion(false);
    settle();
    EXPECT_EQ(screen(), QStringLiteral("extensions"));
    EXPECT_FALSE(checked());
    EXPECT_TRUE(one(QStringLiteral("guidePointer")));
    EXPECT_TRUE(guide->running());
}

TEST_F(SafariGuideView, ALiveConnectionNamesYouTubeInThePillAndNoIconDrawsTheStandIns)
{
    // The clock stays at the first step, where the pill would otherwise read "Larkspin"; the live
    // connection alone changes its title.
    show(true);
    EXPECT_EQ(read(QStringLiteral("guidePillTitle"), "text"), QStringLiteral("YouTube"));
    EXPECT_EQ(read(QStringLiteral("guideVersionLabel"), "text"), QStringLiteral("Unknown from Larkspin"));
    // The test carries no application icon: the note tile and the symbol.
    EXPECT_TRUE(one(QStringLiteral("guideToolbarNoteTile")));
    EXPECT_FALSE(one(QStringLiteral("guideToolbarIcon")));
    EXPECT_TRUE(one(QStringLiteral("guideAppSymbolTile")));
}

TEST_F(SafariGuideView, LeavingTheScreenStopsTheLoop)
{
    show();
    // 900 falls within the first click's pulse, which runs from 820 to 1000, so both the script's
    // next moment and the end of the pulse are waiting on the clock.
    moveTo(900);
    ASSERT_TRUE(guide->running());
    root.reset();
    // The fixture still owns the guide, so its state can be read after the view has gone.
    // Destroying the view must stop it, and the script's timer must go too.
    EXPECT_FALSE(guide->running());
    EXPECT_LE(clock.pendingTimers(), 1u) << "only a click's pulse may still end";
}

} // namespace
} // namespace larkspin::test
