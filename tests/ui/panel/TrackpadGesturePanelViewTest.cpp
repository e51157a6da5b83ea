// Two-finger gestures sent into the player panel's window: the service reads
// them through its application filter, the panel reacts to its values.
#include "tests/ui/chrome/TouchpadWheel.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/chrome/TrackpadScrollFilter.h"
#include "ui/panel/PanelTransport.h"

#include <optional>
#include <vector>

namespace larkspin::test {

namespace {

// Panel fixture with a real gesture service whose callbacks only count swipes and record levels.
// The tests check both ends: what the service reported, and what the panel did with the values it
// reads from its gestures property.
class PanelGestures : public PanelView {
protected:
    // The view has to be open first: the service compares windows with it, and its root object
    // takes the gestures property.
    void openWithGestures()
    {
        open(PlaybackSource::localFiles);
        showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
        gestures = std::make_unique<TrackpadGestureService>(
            manual,
            TrackpadGestureService::Callbacks{
                .isGestureWindow = [this](QWindow* w) { return w == view.get(); },
                .isEnabled = [] { return true; },
                .onNext = [this] { ++nexts; },
                .onPrevious = [this] { ++previouses; },
                .volumeBase = [this](QWindow*) { return base; },
                .onVolumeChange = [this](double level) { levels.push_back(level); },
            },
            Haptics{}, TrackpadGestureService::LogFunction{});
        gestures->start();
        // The root object gets a bare pointer. The fixture keeps ownership and has to end the
        // service itself.
        view->rootObject()->setProperty("gestures", QVariant::fromValue<QObject*>(gestures.get()));
        settle();
    }

    // The service goes before the base fixture is torn down, because its callbacks capture this
    // fixture and look at the view.
    void TearDown() override
    {
        gestures.reset();
        PanelView::TearDown();
    }

    TouchpadWheel wheel;
    std::unique_ptr<TrackpadGestureService> gestures;
    // The level a volume slide starts from. It stays 0.5 whatever is reported through
    // onVolumeChange, so each slide starts afresh.
    std::optional<double> base = 0.5;
    int nexts = 0;
    int previouses = 0;
    std::vector<double> levels;
};

TEST_F(PanelGestures, ASwipeRightSkipsForwardAndBouncesTheNextButton)
{
    openWithGestures();
    // Natural scrolling: fingers moving right scroll the content right, +x.
    wheel.swipe(*view, {{40, 0}, {30, 0}});
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(previouses, 0);
    EXPECT_EQ(model->transport().swipeNextTick(), 1);

    advance(700ms);
    // The opposite swipe raises only the previous count. The next tick has to stay at 1, or the
    // panel would bounce the wrong button.
    wheel.swipe(*view, {{-40, 0}, {-30, 0}});
    EXPECT_EQ(previouses, 1);
    EXPECT_EQ(model->transport().swipePrevTick(), 1);
    EXPECT_EQ(model->transport().swipeNextTick(), 1);
}

TEST_F(PanelGestures, AMouseWheelOverThePanelDoesNothing)
{
    openWithGestures();
    // Each event carries 120 and 40 sideways. Even the smaller value adds up to 160, more than the
    // 70 that makes a swipe in the test above, so distance cannot be why nothing happens.
    for (int i = 0; i < 4; ++i)
        wheel.mouseWheel(*view, {120, 0}, {40, 0});
    EXPECT_FALSE(gestures->isTracking());
    EXPECT_EQ(nexts + previouses, 0);
    EXPECT_TRUE(levels.empty());
}

TEST_F(PanelGestures, APhaselessTouchpadStreamSwipesToo)
{
    openWithGestures();
    // Four moves of 20 make 80 sideways, but without phases no event says that the fingers have
    // lifted.
    for (int i = 0; i < 4; ++i) {
        wheel.touchpad(*view, Qt::NoScrollPhase, {20, 0});
        advance(10ms);
    }
    EXPECT_TRUE(gestures->isTracking());
    EXPECT_EQ(nexts, 0) << "not before the fingers have lifted";
    // A quiet gap stands in for the missing end event, and only then does the swipe count.
    advance(TrackpadScrollFilter::quietGap);
    EXPECT_EQ(nexts, 1);
}

TEST_F(PanelGestures, FingersMovingDownLowerTheVolumeAndTheCoverShowsItUntilTheLinger)
{
    openWithGestures();
    QQuickItem* hud = item("coverVolumeHUD");
    ASSERT_TRUE(hud);
    EXPECT_FALSE(shown(hud));

    wheel.touchpad(*view, Qt::ScrollBegin, {});
    wheel.touchpad(*view, Qt::ScrollUpdate, {0, 32});
    ASSERT_FALSE(levels.empty());
    // Sliding by 32 takes 0.2 off the base of 0.5.
    EXPECT_DOUBLE_EQ(levels.back(), 0.3) << "+y lowers the volume";
    EXPECT_TRUE(settlesTo([&] { return shown(hud) && hud->opacity() == 1; })) << "shows during the slide";
    wheel.touchpad(*view, Qt::ScrollEnd, {});

    // Still shown 800 ms after the lift and gone by 900 ms, so the linger has to end between the
    // two.
    advance(800ms);
    EXPECT_TRUE(shown(hud));
    advance(100ms);
    EXPECT_TRUE(settlesTo([&] { return !shown(hud); })) << "hidden after the linger";
}

TEST_F(PanelGestures, EachLayoutShowsTheLevelInItsOwnPlace)
{
    openWithGestures();
    const struct {
        const char* name;
        std::function<void()> choose;
        const char* hud;
        const char* relativeTo; // none: the panel's root view
        // A function, because the cover's size is known only once the layout has been chosen and
        // has settled.
        std::function<QRectF()> frame;
    } cases[] = {
        {"artwork",
         [this] {
             // A level 28 wide, kept 12 from the right edge of a 286 wide panel, starts at x = 286
             // - 12 - 28 = 246.
             settings->setPlayerLayout(PlayerLayout::artwork);
             view->resize(286, 286);
         },
         "laneVolumeHUD", nullptr, [] { return QRectF(286 - 12 - 28, 52, 28, 118); }},
        {"popover",
         [this] {
             settings->setPlayerPlacement(PlayerPlacement::menuBar);
             view->resize(260, 480);
         },
         "popoverVolumeHUD", "popoverCover",
         [this] {
             // 10 from the cover's leading edge; its top at max(10, (side - 154) / 2).
             const double side = item("popoverCover")->width();
             // A cover side of 240 puts the top at (240 - 154) / 2 = 43. A side of 160 would give
             // 3, so the minimum of 10 applies.
             return QRectF(10, std::max(10.0, (side - 154) / 2), 28, 118);
         }},
    };
    // The cases share one panel and nothing is reset between them: the popover case runs with the
    // artwork layout still set.
    for (const auto& c : cases) {
        c.choose();
        settle();
        QQuickItem* hud = item(c.hud);
        QQuickItem* frame = c.relativeTo ? item(c.relativeTo) : view->rootObject();
        ASSERT_TRUE(hud && frame) << c.name;
        EXPECT_FALSE(shown(hud)) << c.name;
        wheel.touchpad(*view, Qt::ScrollBegin, {});
        wheel.touchpad(*view, Qt::ScrollUpdate, {0, -32});
        EXPECT_TRUE(settlesTo([&] { return shown(hud) && hud->opacity() == 1; })) << c.name;
        // The corner is mapped into the reference item's coordinates, so one comparison serves
        // both the root view and the cover.
        EXPECT_EQ(QRectF(hud->mapToItem(frame, QPointF(0, 0)), hud->size()), c.frame()) << c.name;
        wheel.touchpad(*view, Qt::ScrollEnd, {});
        // Lets the level disappear before the next case, which starts by expecting a hidden one.
        advance(TrackpadGestureService::linger);
        EXPECT_TRUE(settlesTo([&] { return !shown(hud); })) << c.name;
    }
}

TEST_F(PanelGestures, TheHintFollowsTheSwipeOnlyOverThePlayer)
{
    openWithGestures();
    ASSERT_TRUE(item("swipeHint"));
    wheel.touchpad(*view, Qt::ScrollBegin, {});
    // No end event yet: the hint has to show while the fingers are still moving.
    wheel.touchpad(*view, Qt::ScrollUpdate, {-45, 0});
    QQuickItem* glyph = item("swipeHintGlyph");
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(settlesTo([&] { return glyph->opacity() > 0.6; }));
    EXPECT_LT(glyph->x(), view->width() / 2) << "a backward swipe shows on the leading side";
    wheel.touchpad(*view, Qt::ScrollEnd, {});

    // Looked up once and used across both mode changes, so the overlay item itself has to stay;
    // only its active property may change.
    QQuickItem* overlay = item("swipeHintOverlay");
    panelState.setMode(PanelState::Mode::playlist);
    settle();
    EXPECT_FALSE(overlay->property("active").toBool()) << "absent outside the player";
    panelState.setMode(PanelState::Mode::player);
    settle();
    EXPECT_TRUE(overlay->property("active").toBool());
}

} // namespace

} // namespace larkspin::test
