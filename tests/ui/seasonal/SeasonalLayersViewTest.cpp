/*
 * Loads small QML scenes into a window and checks how the seek bar, the ghosts and the candle glow
 * react to season, playing, song and reduced motion. All scenes share one engine, with a timeline
 * over a manual clock that stands still, so the tests read states and properties right after a
 * change instead of waiting for frames. load() shows a snippet and keeps its root alive, find()
 * looks up objects inside it by name, and TearDown() clears the scene and the process-wide motion
 * setting.
 */
#include "core/async/ManualClock.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/Rendering.h"
#include "ui/seasonal/GhostPeek.h"
#include "ui/seasonal/SeasonalDecoration.h"
#include "ui/seasonal/SeasonalSeekRules.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <memory>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Registers the QML types once before the first test, since the snippets cannot be loaded without
// them.
class RegisterTypes : public ::testing::Environment {
public:
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes(); // the seek bar's rules
    }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
const auto* const registration = ::testing::AddGlobalTestEnvironment(new RegisterTypes);

// The chrome's singletons serve one engine per process: every scene here
// shares it, with a timeline over this program's manual clock.
ManualClock* sharedClock = nullptr;
QQmlEngine* sharedEngine = nullptr;

class SeasonalLayers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The clock comes first because the timeline installed into the engine works on it.
        sharedClock = new ManualClock;
        sharedEngine = new QQmlEngine;
        sharedEngine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        SeasonalTimeline::install(*sharedClock, *sharedEngine);
    }

    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the set-up, so that nothing belonging to the engine
        // can outlive the clock it uses.
        delete sharedEngine;
        sharedEngine = nullptr;
        delete sharedClock;
        sharedClock = nullptr;
    }

    void TearDown() override
    {
        // The scene goes first, so no item reacts to the setting being put back. Motion is shared
        // by the whole process, and a value left at true would carry over into the next test.
        root.reset();
        Motion::shared().setReduceMotion(false);
    }

    // Replaces the previous scene. The returned pointer is only borrowed from root, and it is null
    // if the snippet's root is not a visual item.
    QQuickItem* load(const QByteArray& qml)
    {
        root = test::showQmlSnippet(*sharedEngine, window, qml, QSize(300, 200));
        return qobject_cast<QQuickItem*>(root.get());
    }

    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        // Searches all descendants by objectName but not the root itself. A missing object records
        // a failure and gives null without ending the test.
        auto* found = root->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QQuickWindow window;
    // Declared after the window and therefore destroyed before it, even when TearDown() has not
    // cleared it.
    std::unique_ptr<QObject> root;
};

TEST_F(SeasonalLayers, TheNewYearSeekBarShowsTheGoldFillInPlaceOfThePlainOne)
{
    load("MinimalSeekbar { width: 200; height: 8; progress: 0.25; season: \"newYear\"; playing: true }");
    auto* fill = find("goldSeekFill");
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_FALSE(find("plainFill")->isVisible());
    EXPECT_FALSE(find("seekReindeer")->isVisible());
    // A quarter of the 200-point track.
    EXPECT_DOUBLE_EQ(fill->property("fillWidth").toDouble(), 50);
    EXPECT_TRUE(qobject_cast<SeasonalDecoration*>(fill)->isTicking()) << "the sparkle twinkles";

    // Set while the scene is showing, so this also checks that a change of the setting reaches a
    // sparkle that is already ticking.
    Motion::shared().setReduceMotion(true);
    EXPECT_FALSE(qobject_cast<SeasonalDecoration*>(fill)->isTicking()) << "still under reduce motion";
}

TEST_F(SeasonalLayers, WithTheEmberFillTheNewYearFillStaysAway)
{
    // Both the season and the ember ask for a fill here; the ember one wins and the gold one stays
    // hidden.
    load("MinimalSeekbar { width: 200; height: 8; progress: 0.25; season: \"newYear\"; ember: true }");
    EXPECT_FALSE(find("goldSeekFill")->isVisible());
    EXPECT_TRUE(find("emberFill")->isVisible());
}

TEST_F(SeasonalLayers, TheChristmasRiderStandsOverThePlayHeadAndWalksWhilePlaying)
{
    load("MinimalSeekbar { width: 200; height: 8; progress: 0.5; season: \"christmas\"; riderHeight: 14 }");
    auto* rider = find("seekReindeer");
    ASSERT_TRUE(rider);
    EXPECT_TRUE(rider->isVisible());
    EXPECT_TRUE(find("plainFill")->isVisible()) << "the rider rides over the plain fill";
    const double figureX = rider->property("figureX").toDouble();
    // The item's own x is not the figure's: figureX is the figure's offset inside the item. Their
    // sum must match the rule, 100 - 7.73 = 92.27 for half of 200 points.
    EXPECT_NEAR(rider->x() + figureX, SeasonalSeekRules::riderX(200, 0.5, 14), 1e-6);
    EXPECT_TRUE(rider->property("showsTrail").toBool());
    auto* walker = qobject_cast<SeasonalDecoration*>(rider);
    EXPECT_FALSE(walker->isTicking()) << "paused: standing still";
    root->setProperty("playing", true);
    EXPECT_TRUE(walker->isTicking());
    // Only the window is hidden; playing stays true, so the ticking must depend on visibility as
    // well.
    window.hide();
    EXPECT_FALSE(walker->isTicking()) << "a hidden window takes no frames";
}

TEST_F(SeasonalLayers, UnderReduceMotionTheDriftNeverMovesAndOneStillGhostPeeks)
{
    // Set before loading, so the scene never starts in the moving state.
    Motion::shared().setReduceMotion(true);
    load("Item { width: 180; height: 180\n"
         "  property string song: \"a\"\n"
         "  GhostDrift { objectName: \"drift\"; trigger: parent.song; reduceMotion: true; width: 20; height: 20 }\n"
         "  GhostHaunt { objectName: \"haunt\"; anchors.fill: parent; trigger: parent.song; playing: true;"
         " reduceMotion: true }\n"
         "}");
    // With motion allowed, this change would start the drift and send a ghost; the checks below
    // show that it does neither.
    root->setProperty("song", QStringLiteral("b"));
    EXPECT_FALSE(find<QObject>("ghostDrift")->property("running").toBool());
    EXPECT_EQ(find("ghostDriftContent")->opacity(), 1);
    auto* ghost = find("hauntGhost");
    EXPECT_TRUE(ghost->isVisible());
    EXPECT_DOUBLE_EQ(ghost->opacity(), 0.7);
    // The item is larger than the ghost by this margin on each side, so it has to be taken out
    // before comparing sizes and positions.
    const double margin = ghost->property("margin").toDouble();
    EXPECT_NEAR(ghost->width() - 2 * margin, 25.2, 1e-9) << "0.14 of a 180-point cover";
    EXPECT_NEAR(ghost->x() + margin, 0.08 * 180, 1e-9);
    // The ghost's top lies at 180 - 0.9 x 25.2 = 157.32, so it peeks up from the bottom edge.
    EXPECT_NEAR(ghost->y() + margin, 180 - 0.9 * 25.2, 1e-9);
    // The still ghost is simply shown and does not count as a pass.
    EXPECT_EQ(find<GhostPeek>("ghostPeek")->pass(), 0);
    EXPECT_FALSE(find<QObject>("ghostFlight")->property("running").toBool());
}

TEST_F(SeasonalLayers, ASongChangeDriftsTheButtonAndSendsAGhost)
{
    load("Item { width: 180; height: 180\n"
         "  property string song: \"a\"\n"
         "  GhostDrift { objectName: \"drift\"; trigger: parent.song; width: 20; height: 20 }\n"
         "  GhostHaunt { objectName: \"haunt\"; anchors.fill: parent; trigger: parent.song }\n"
         "}");
    auto* peek = find<GhostPeek>("ghostPeek");
    EXPECT_EQ(peek->pass(), 1) << "a ghost on appearing";
    EXPECT_FALSE(find<QObject>("ghostDrift")->property("running").toBool()) << "the first song is no change";
    // One change of the property reaches both items through their bindings, so the drift and the
    // ghost start together.
    root->setProperty("song", QStringLiteral("b"));
    EXPECT_TRUE(find<QObject>("ghostDrift")->property("running").toBool());
    EXPECT_EQ(peek->pass(), 2);
    EXPECT_TRUE(find<QObject>("ghostFlight")->property("running").toBool());
    const double lane = peek->lane();
    // The lane is drawn at random here, so only its range can be checked.
    EXPECT_GE(lane, 0.12);
    EXPECT_LE(lane, 0.88);
}

// The week's end empties the trigger, and a hidden button would drift
// unseen: neither plays the drift, and one under way comes to rest.
TEST_F(SeasonalLayers, TheDriftRestsWhenItsTriggerEmptiesOrItIsHidden)
{
    load("Item { width: 180; height: 180\n"
         "  property string song: \"a\"\n"
         "  GhostDrift { objectName: \"drift\"; trigger: parent.song; width: 20; height: 20 }\n"
         "}");
    QObject* drift = find<QObject>("ghostDrift");
    ASSERT_TRUE(drift);
    // At rest the drift stands at its end, where the button is drawn as it is.
    const double atRest = find("drift")->property("elapsed").toDouble();
    // Checks two things, because a drift that stopped halfway would also report that it is not
    // running while leaving the button out of place.
    const auto rests = [&] {
        return !drift->property("running").toBool() && find("drift")->property("elapsed").toDouble() == atRest;
    };

    root->setProperty("song", QStringLiteral("b"));
    ASSERT_TRUE(drift->property("running").toBool());
    // Empties the trigger while the drift is under way. This is a change too, but one that has to
    // end the drift instead of starting another.
    root->setProperty("song", QString());
    EXPECT_TRUE(rests()) << "the week ended";

    find("drift")->setVisible(false);
    // A real song change, but made while hidden, so the drift must stay at rest.
    root->setProperty("song", QStringLiteral("c"));
    EXPECT_TRUE(rests()) << "hidden";
    find("drift")->setVisible(true);
    root->setProperty("song", QStringLiteral("d"));
    EXPECT_TRUE(drift->property("running").toBool()) << "shown again, the next song drifts";
}

TEST_F(SeasonalLayers, TheCandleGlowSwapsForTheRestingShadowWhenInactive)
{
    load("Item { width: 180; height: 180\n"
         "  CandlelightGlow { objectName: \"glow\"; anchors.fill: parent; active: false; playing: true }\n"
         "}");
    auto* glow = find("glow");
    auto* candle = find<QObject>("candlelight");
    // The plates are checked only where shader effects are unavailable; with them, the test relies
    // on the candle's values alone.
    if (!Rendering::shared().shaderEffects()) {
        EXPECT_TRUE(find("restingPlate")->isVisible());
        EXPECT_FALSE(find("flamePlate")->isVisible());
    }
    glow->setProperty("active", true);
    // Without a dip, a playing candle has at least 0.55 x 0.62 = 0.341 and a paused one 0.187, so
    // a limit of 0.3 tells the two apart.
    EXPECT_GT(candle->property("flameOpacity").toDouble(), 0.3);
    if (!Rendering::shared().shaderEffects()) {
        EXPECT_FALSE(find("restingPlate")->isVisible());
        EXPECT_TRUE(find("flamePlate")->isVisible());
    }
}

} // namespace
} // namespace larkspin
