/*
 * Pins down how a layer's animations turn into shown values and how the layer tree owns its nodes.
 * Reading a value at a given time lays the running animations over `model` and changes nothing;
 * ended animations stay in the layer until `removeEndedAnimations` takes them out and runs their
 * completions. Times are plain seconds, given directly or read from a `MediaClock` over a
 * `ManualClock`, so no test waits. The later tests cover counting and clearing whole trees, a
 * completion that removes its own layer, parent links and frame geometry.
 */
#include "desktoplyrics/LayerNode.h"

#include "core/async/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The line spring's closed form: critically damped at 2π / 0.45 rad/s,
// released at rest.
double criticalResponse(double t)
{
    const double w = 2 * M_PI / 0.45;
    // Runs from 0 at t = 0 toward 1 without overshoot. At t = 0.3, w * t is about 4.19 and the
    // result about 0.92.
    return 1 - std::exp(-w * t) * (1 + w * t);
}

// Runs from 0 to 1, so the opacity shown during a linear fade is the fraction of the duration that
// has passed.
Animation opacityFade(double begin, double duration, bool backwards)
{
    Animation a = Animation::basic(LayerProperty::opacity, 0, 1);
    a.begin = begin;
    a.duration = duration;
    a.fillBackwards = backwards;
    return a;
}

// The model's 0.2 differs from both ends of the fade, so each step tells whether the animation or
// the model is showing. The steps' advances add up: the fade begins at 1 s, and 999 ms after the
// half-way point it has run 1.999 of 2 s, giving 0.9995.
TEST(LayerNodeTest, BasicAnimationShowsItsCourseThenTheModelOnceEnded)
{
    ManualClock clock;
    MediaClock media(clock);
    LayerPtr node = LayerNode::create();
    node->model.opacity = 0.2;
    int finished = 0;
    int removed = 0;
    Animation fade = opacityFade(1.0, 2.0, false);
    fade.completion = [&](bool done) { ++(done ? finished : removed); };
    node->addAnimation(QStringLiteral("opacity"), fade);

    struct Step {
        const char* name;
        Clock::Duration advance;
        double opacity;
        qsizetype animations;
        int finished;
    };
    const Step steps[] = {
        {"before the begin without backwards fill: the model", 500ms, 0.2, 1, 0},
        {"at the begin: the from value", 500ms, 0.0, 1, 0},
        {"half-way", 1000ms, 0.5, 1, 0},
        {"a moment before the end", 999ms, 0.9995, 1, 0},
        {"at the end: removed, the model shows", 1ms, 0.2, 0, 1},
        {"later: the completion does not run again", 5000ms, 0.2, 0, 1},
    };
    for (const Step& s : steps) {
        clock.advance(s.advance);
        const double t = media.now();
        // Read before the clean-up on purpose: at exactly begin + duration the animation is still
        // in the layer, yet the model must already show.
        EXPECT_NEAR(*presented(*node, u"opacity", t), s.opacity, 1e-9) << s.name;
        removeEndedAnimations(*node, t);
        EXPECT_EQ(desktopLyricsAnimationCount(*node), s.animations) << s.name;
        EXPECT_EQ(finished, s.finished) << s.name;
    }
    EXPECT_EQ(removed, 0);
}

// The model's 0.8 is none of the held start values, so seeing it means that nothing is being held.
// The time of -100 shows that the hold reaches back without limit.
TEST(LayerNodeTest, FillBackwardsHoldsTheStartBeforeTheBegin)
{
    struct Case {
        const char* name;
        Animation animation;
        double expected;
    };
    Animation keyframes = Animation::keyframes(LayerProperty::opacity, {0.3, 1}, {});
    keyframes.begin = 5;
    keyframes.fillBackwards = true;
    Animation spring = Animation::spring(LayerProperty::opacity, 0.6, 1, DesktopLyricsCinema::lineSpring);
    spring.begin = 5;
    spring.fillBackwards = true;
    const Case cases[] = {
        {"basic, backwards", opacityFade(5, 1, true), 0.0},
        {"basic, no fill", opacityFade(5, 1, false), 0.8},
        {"keyframes hold their first value", keyframes, 0.3},
        {"a spring holds its from value", spring, 0.6},
    };
    for (const Case& c : cases) {
        LayerNode node;
        node.model.opacity = 0.8;
        node.addAnimation(QStringLiteral("opacity"), c.animation);
        EXPECT_DOUBLE_EQ(*presented(node, u"opacity", 4.0), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(*presented(node, u"opacity", -100.0), c.expected) << c.name;
    }
}

TEST(LayerNodeTest, KeyframesFollowTheirKeyTimes)
{
    // The stage's expiry: lit for 2 s, then fading out over 0.5 s.
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<double> keyTimes;
        double at;
        double expected;
    };
    const std::vector<double> held{1, 1, 0};
    // With a duration of 2.5 s the key time 0.8 falls at 2.0 s; at 2.25 s the course is at 0.9,
    // half-way between the last two keys. Unusable key times are dropped as a whole and replaced
    // by an even spread, here 0, 0.5, 1: 1.875 s is then 0.75 of the course, half-way from 1 to 0.
    const Case cases[] = {
        {"held at the start", held, {0, 0.8, 1}, 0, 1},
        {"held until the second key", held, {0, 0.8, 1}, 2.0, 1},
        {"half-way through the fade", held, {0, 0.8, 1}, 2.25, 0.5},
        {"a moment before the end", held, {0, 0.8, 1}, 2.4999, 0.0002},
        {"before the first key time: the first value", {0.2, 0.6}, {0.5, 1}, 0.5, 0.2},
        {"two equal key times step", {0, 1, 3}, {0, 0.5, 0.5}, 1.25, 1},
        {"falling key times spread evenly", held, {0, 0.9, 0.4}, 1.875, 0.5},
        {"key times out of 0…1 spread evenly", held, {0, 0.5, 1.5}, 1.875, 0.5},
        {"too few key times spread evenly", held, {0, 1}, 1.875, 0.5},
        {"a not-a-number key time spreads evenly", held, {0, notANumber, 1}, 1.875, 0.5},
        {"one value holds", {0.7}, {0}, 1.0, 0.7},
    };
    for (const Case& c : cases) {
        LayerNode node;
        Animation a = Animation::keyframes(LayerProperty::opacity, c.values, c.keyTimes);
        a.duration = 2.5;
        node.addAnimation(QStringLiteral("expiry"), a);
        EXPECT_NEAR(*presented(node, u"opacity", c.at), c.expected, 1e-9) << c.name;
    }
}

// A key names a slot in the layer, not the value it animates. Reusing a key ends the old animation
// with `false` and appends the new one, whereas two different keys can drive the same value side
// by side.
TEST(LayerNodeTest, AnAnimationUnderAnExistingKeyReplacesIt)
{
    LayerNode node;
    std::vector<std::pair<int, bool>> calls;
    Animation first = opacityFade(0, 1, true);
    first.completion = [&](bool done) { calls.push_back({1, done}); };
    node.addAnimation(QStringLiteral("opacity"), first);
    Animation lift = Animation::basic(LayerProperty::translationY, 0, 4);
    lift.duration = 1;
    node.addAnimation(QStringLiteral("lift"), lift);
    Animation second = Animation::basic(LayerProperty::opacity, 1, 0.6);
    second.duration = 2;
    second.completion = [&](bool done) { calls.push_back({2, done}); };
    node.addAnimation(QStringLiteral("opacity"), second);

    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}}));
    ASSERT_EQ(node.animations().size(), 2u);
    EXPECT_EQ(node.animations().back().first, QStringLiteral("opacity")) << "the new one comes last";
    // The second fade is half-way from 1 to 0.6, and the lift added in between still runs:
    // replacing one key leaves the others alone.
    EXPECT_DOUBLE_EQ(*presented(node, u"opacity", 1.0), 0.8);
    EXPECT_DOUBLE_EQ(*presented(node, u"transform.translation.y", 0.5), 2);

    // Under another key on the same value, the one added later decides.
    Animation late = Animation::basic(LayerProperty::opacity, 0, 0);
    late.duration = 2;
    node.addAnimation(QStringLiteral("other"), late);
    EXPECT_DOUBLE_EQ(*presented(node, u"opacity", 1.0), 0);

    // Removing by key reports `false` to the completion, and an unknown key does nothing. The two
    // left are "lift" and "other".
    node.removeAnimation(QStringLiteral("opacity"));
    node.removeAnimation(QStringLiteral("no such key"));
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
    EXPECT_EQ(desktopLyricsAnimationCount(node), 2);
}

TEST(LayerNodeTest, TimingCurvesMatchTheirBezierPoints)
{
    // Points on each curve from its Bernstein form at the parameters 0.25
    // and 0.5 (x, then y).
    struct Case {
        const char* name;
        TimingCurve curve;
        double x;
        double y;
    };
    // A curve is called with x and returns y, so it first has to find the parameter s that yields
    // that x. For ease in and out, x = 0.274375 belongs to s = 0.25, where y = 3 · 0.75 · 0.25² +
    // 0.25³ = 0.15625.
    const Case cases[] = {
        {"linear", TimingCurve::linear(), 0.3, 0.3},
        {"ease in and out, s = 0.25", TimingCurve::easeInEaseOut(), 0.274375, 0.15625},
        {"ease in and out, middle", TimingCurve::easeInEaseOut(), 0.5, 0.5},
        {"ease in, s = 0.5", TimingCurve::easeIn(), 0.6575, 0.5},
        {"ease out, s = 0.5", TimingCurve::easeOut(), 0.3425, 0.5},
        {"ease out, s = 0.25", TimingCurve::easeOut(), 0.0971875, 0.15625},
        {"start", TimingCurve::easeIn(), 0, 0},
        {"end", TimingCurve::easeOut(), 1, 1},
        {"below 0 clamps", TimingCurve::easeInEaseOut(), -3, 0},
        {"above 1 clamps", TimingCurve::easeInEaseOut(), 7, 1},
        {"not a number counts as 0", TimingCurve::easeIn(), notANumber, 0},
        {"control x outside 0…1 is clamped", TimingCurve{-1, 0, 2, 1}, 0.5, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve(c.x), c.y, 1e-9) << c.name;

    // The curve is applied to the fraction of the duration: 0.685 s of 2 s is x = 0.3425, the
    // ease-out point whose y is 0.5.
    Animation eased = opacityFade(0, 2, false);
    eased.curve = TimingCurve::easeOut();
    LayerNode node;
    node.addAnimation(QStringLiteral("opacity"), eased);
    EXPECT_NEAR(*presented(node, u"opacity", 0.685), 0.5, 1e-9);
}

// The model already holds the spring's target of 120, as it must for a clean hand-over: once the
// duration is up the model shows, and any other value there would make the layer jump.
TEST(LayerNodeTest, SpringFollowsItsStepResponseUntilItsDuration)
{
    ManualClock clock;
    MediaClock media(clock);
    LayerNode node;
    node.model.positionY = 120;
    Animation spring = Animation::spring(LayerProperty::positionY, 80, 120, DesktopLyricsCinema::lineSpring);
    spring.begin = 0.04; // one slot of stagger
    // The duration ends the spring while it is still slightly short of its target. At 0.533 s just
    // under 0.005 of the way is left, so the switch to the model moves the layer by about 0.2 of
    // its 40 units.
    spring.duration = DesktopLyricsCinema::lineSpring.settleSeconds(0.005);
    ASSERT_NEAR(spring.duration, 0.533, 1e-9);
    spring.fillBackwards = true;
    node.addAnimation(QStringLiteral("position.y"), spring);

    struct Step {
        Clock::Duration advance;
        double expected;
    };
    // Advances add up and the begin is at 0.04 s, so the clock reads 0.14 s when the spring has
    // run 0.1 s. The last step reaches 0.574 s, past the end at 0.573 s.
    const Step steps[] = {
        {0ms, 80},
        {40ms, 80},
        {100ms, 80 + 40 * criticalResponse(0.1)},
        {200ms, 80 + 40 * criticalResponse(0.3)},
        {232ms, 80 + 40 * criticalResponse(0.532)},
        {2ms, 120},
    };
    for (const Step& s : steps) {
        clock.advance(s.advance);
        EXPECT_NEAR(*presented(node, u"position.y", media.now()), s.expected, 1e-9) << media.now();
    }
    EXPECT_GT(criticalResponse(0.3), 0.9) << "the spring has gone most of the way";
    removeEndedAnimations(node, media.now());
    EXPECT_TRUE(node.animations().empty());
}

// Animated components replace the model's value rather than add to it: half-way, the translation
// is 3, not 1 + 3, and the scale is 0.75 whatever the model's 0.82. The z translation and the
// rotation have no animation and come through from the model.
TEST(LayerNodeTest, OneTransformComponentAnimatesAlone)
{
    LayerNode node;
    node.model.transform = {0, 1, 44, 0.1, 0.82};
    Animation lift = Animation::basic(LayerProperty::translationY, 0, 6);
    lift.duration = 1;
    node.addAnimation(QStringLiteral("transform.translation.y"), lift);
    Animation scale = Animation::basic(LayerProperty::scale, 1, 0.5);
    scale.duration = 1;
    node.addAnimation(QStringLiteral("transform.scale"), scale);

    const LayerValues shown = presentedValues(node, 0.5);
    EXPECT_EQ(shown.transform, (LayerTransform{0, 3, 44, 0.1, 0.75}));
    EXPECT_DOUBLE_EQ(*presented(node, u"transform.scale.x", 0.5), 0.75);
    EXPECT_DOUBLE_EQ(*presented(node, u"transform.translation.z", 0.5), 44);
    // A path that names no single number gives an empty result instead of a default. `colors` is
    // one of these, so callers must check before they dereference.
    EXPECT_FALSE(presented(node, u"transform.skew", 0.5));
    EXPECT_FALSE(presented(node, u"colors", 0.5));

    // Translation last, scale first: a point one unit right of the anchor
    // lands at the scaled distance, moved by the translation.
    const QVector3D moved = LayerTransform{2, 3, 0, 0, 0.5}.matrix().map(QVector3D(1, 0, 0));
    EXPECT_NEAR(moved.x(), 2.5, 1e-6);
    EXPECT_NEAR(moved.y(), 3, 1e-6);
    // The quarter turn carries the point from y = 1 to z = 1, and the translation then adds 10.
    // Translating before turning would swing those 10 into y.
    const QVector3D turned = LayerTransform{0, 0, 10, M_PI / 2, 1}.matrix().map(QVector3D(0, 1, 0));
    EXPECT_NEAR(turned.y(), 0, 1e-6);
    EXPECT_NEAR(turned.z(), 11, 1e-6);
}

TEST(LayerNodeTest, GradientColoursBlendChannelByChannel)
{
    LayerNode node;
    const QColor white = QColor::fromRgbF(1, 1, 1, 1);
    const QColor clearWhite = QColor::fromRgbF(1, 1, 1, 0);
    const QColor red = QColor::fromRgbF(1, 0, 0, 1);
    // The model is set to the end colours, so the recolouring settles on them when it ends.
    node.model.gradientColours = {red, red, clearWhite, clearWhite};
    Animation recolour = Animation::colours({white, white, clearWhite, clearWhite}, {red, red, clearWhite, clearWhite});
    recolour.duration = 0.6;
    node.addAnimation(QStringLiteral("colour"), recolour);

    const QList<QColor> half = presentedValues(node, 0.3).gradientColours;
    ASSERT_EQ(half.size(), 4);
    // Green goes from 1 to 0 and is half-way at 0.3 s of 0.6 s, while red is 1 in both colours and
    // stays. `QColor` rounds its channels to integers, hence the wider tolerance.
    EXPECT_NEAR(half[0].greenF(), 0.5, 1e-3);
    EXPECT_NEAR(half[0].redF(), 1, 1e-6);
    EXPECT_EQ(half[3].alphaF(), 0);

    // Lists of different lengths cannot blend: the new colours show.
    node.addAnimation(QStringLiteral("colour"), Animation::colours({white}, {red, red}));
    // The model still holds four colours, so a list of two can only come from the animation's end
    // value.
    EXPECT_EQ(presentedValues(node, 0.1).gradientColours, (QList<QColor>{red, red}));
}

// Bad timing must neither show nor linger: such an animation counts as ended at whatever time it
// is asked about, so its layer is not kept busy for ever by an end that never comes.
TEST(LayerNodeTest, AnimationsThatCannotRunNeverShowAndEndAtOnce)
{
    struct Case {
        const char* name;
        double begin;
        double duration;
    };
    const Case cases[] = {
        {"not-a-number begin", notANumber, 1},
        {"infinite begin", std::numeric_limits<double>::infinity(), 1},
        {"zero duration", 0, 0},
        {"negative duration", 0, -1},
        {"not-a-number duration", 0, notANumber},
    };
    for (const Case& c : cases) {
        LayerNode node;
        node.model.opacity = 0.4;
        int finished = 0;
        // Backwards fill is on to make the test strict. An infinite begin is always still ahead,
        // and holding the start value for it would show 0 instead of the model's 0.4.
        Animation a = opacityFade(c.begin, c.duration, true);
        a.completion = [&](bool) { ++finished; };
        node.addAnimation(QStringLiteral("opacity"), a);
        EXPECT_DOUBLE_EQ(*presented(node, u"opacity", 0), 0.4) << c.name;
        removeEndedAnimations(node, 0);
        EXPECT_EQ(desktopLyricsAnimationCount(node), 0) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
    }
    // These have usable times but no usable course: no keyframe values, zero mass, zero stiffness.
    // A spring that started from 0 as usual would still be short of 1 at 0.1 s.
    LayerNode node;
    node.addAnimation(QStringLiteral("empty"), Animation::keyframes(LayerProperty::opacity, {}, {}));
    node.addAnimation(QStringLiteral("massless spring"),
                      Animation::spring(LayerProperty::opacity, 0, 1, DesktopLyricsCinema::Spring{100, 10, 0}));
    node.addAnimation(QStringLiteral("spring without stiffness"),
                      Animation::spring(LayerProperty::opacity, 0, 1, DesktopLyricsCinema::Spring{0, 10, 1}));
    EXPECT_DOUBLE_EQ(*presented(node, u"opacity", 0.1), 1);
}

// Counting and clearing work on the given layer and everything below it. The middle layer has no
// animation of its own, which shows that the walk goes on through an empty layer.
TEST(LayerNodeTest, CountsAndRemovalCoverTheWholeTree)
{
    LayerPtr root = LayerNode::create();
    LayerPtr child = LayerNode::create();
    LayerPtr grandchild = LayerNode::create();
    LayerPtr sibling = LayerNode::create();
    root->addChild(child);
    root->addChild(sibling);
    child->addChild(grandchild);
    EXPECT_EQ(desktopLyricsAnimationCount(*root), 0);

    std::vector<QString> order;
    auto tracked = [&](const char* name) {
        Animation a = opacityFade(0, 1, false);
        // `name` is captured by value because the parameter is gone once `tracked` returns; the
        // text it points to is a string literal and lives on. `order` is captured by reference and
        // outlasts the clearing below.
        a.completion = [&order, name](bool done) {
            EXPECT_FALSE(done);
            order.push_back(QString::fromLatin1(name));
        };
        return a;
    };
    root->addAnimation(QStringLiteral("opacity"), tracked("root"));
    grandchild->addAnimation(QStringLiteral("opacity"), tracked("grandchild 1"));
    grandchild->addAnimation(QStringLiteral("fill"), tracked("grandchild 2"));
    EXPECT_EQ(desktopLyricsAnimationCount(*root), 3);
    EXPECT_EQ(desktopLyricsAnimationCount(*child), 2);
    sibling->addAnimation(QStringLiteral("crossfade"), tracked("sibling"));
    EXPECT_EQ(desktopLyricsAnimationCount(*root), 4);

    desktopLyricsRemoveAllAnimations(*root);
    EXPECT_EQ(desktopLyricsAnimationCount(*root), 0);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("root"), QStringLiteral("grandchild 1"), QStringLiteral("grandchild 2"),
                                    QStringLiteral("sibling")}))
        << "depth first, in child order";
}

TEST(LayerNodeTest, ARetiredLineLeavesTheTreeWhenItsTimerEnds)
{
    // A completion that clears and removes its own layer, as a line's
    // retire does, runs once and leaves a sound tree behind.
    ManualClock clock;
    MediaClock media(clock);
    LayerPtr stack = LayerNode::create();
    LayerPtr keep = LayerNode::create();
    stack->addChild(keep);
    int runs = 0;
    auto retire = [&](const LayerPtr& line, double after) {
        // The layer holds the animation and the animation holds this completion, so capturing the
        // `LayerPtr` itself would close a ring of owners and the line would never be freed.
        std::weak_ptr<LayerNode> weak = line;
        // Going from 0 to 0 makes this a pure timer: it is there for its completion, not for a
        // visible change.
        Animation timer = Animation::basic(LayerProperty::zPosition, 0, 0);
        timer.begin = media.now();
        timer.duration = after;
        timer.completion = [&runs, weak](bool) {
            ++runs;
            // The locked pointer keeps the layer alive through both calls, even after the parent
            // has let go of what may be its last reference.
            if (LayerPtr l = weak.lock()) {
                desktopLyricsRemoveAllAnimations(*l);
                l->removeFromParent();
            }
        };
        line->addAnimation(QStringLiteral("retire"), timer);
    };
    LayerPtr line = LayerNode::create();
    LayerPtr piece = LayerNode::create();
    line->addChild(piece);
    piece->addAnimation(QStringLiteral("fill"), opacityFade(0, 10, false));
    stack->insertChild(0, line);
    retire(line, 1.0);
    std::weak_ptr<LayerNode> gone = line;
    // Leaves the stack as the line's sole owner, so `gone` can show whether removal really frees
    // it.
    line.reset();

    clock.advance(999ms);
    removeEndedAnimations(*stack, media.now());
    EXPECT_EQ(stack->children().size(), 2u);
    clock.advance(1ms);
    removeEndedAnimations(*stack, media.now());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stack->children(), (std::vector<LayerPtr>{keep}));
    EXPECT_TRUE(gone.expired()) << "nothing else held the line";
    // The test still holds the piece, so it outlives its line. Its parent link must be cleared,
    // and its ten-second fill is gone after one second because the retire cleared the whole
    // subtree.
    EXPECT_EQ(piece->parent(), nullptr);
    EXPECT_EQ(desktopLyricsAnimationCount(*piece), 0);
}

// A layer has at most one parent, and a refused insertion returns false and leaves the tree as it
// was.
TEST(LayerNodeTest, ChildrenKeepTheirOrderAndOneParent)
{
    LayerPtr stack = LayerNode::create();
    LayerPtr other = LayerNode::create();
    LayerPtr dots[3] = {LayerNode::create(), LayerNode::create(), LayerNode::create()};
    for (const LayerPtr& dot : dots)
        EXPECT_TRUE(stack->addChild(dot));
    LayerPtr line = LayerNode::create();
    EXPECT_TRUE(stack->insertChild(0, line));
    LayerPtr late = LayerNode::create();
    // An index past the end is taken as the end.
    EXPECT_TRUE(stack->insertChild(99, late));
    EXPECT_EQ(stack->children(), (std::vector<LayerPtr>{line, dots[0], dots[1], dots[2], late}));
    EXPECT_EQ(line->parent(), stack.get());

    // Adding a layer that already has a parent moves it: it leaves the old list, and the others
    // close up in order.
    EXPECT_TRUE(other->addChild(dots[1]));
    EXPECT_EQ(stack->children(), (std::vector<LayerPtr>{line, dots[0], dots[2], late}));
    EXPECT_EQ(dots[1]->parent(), other.get());

    EXPECT_FALSE(stack->addChild(stack)) << "not under itself";
    EXPECT_FALSE(line->addChild(stack)) << "not under its own child";
    EXPECT_FALSE(stack->addChild(nullptr));
    EXPECT_EQ(stack->parent(), nullptr);
    EXPECT_EQ(stack->children().size(), 4u);

    // The second call finds no parent and does nothing, so callers need not check first.
    late->removeFromParent();
    late->removeFromParent();
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_EQ(stack->children().size(), 3u);
    // The line survives through the test's own pointer, but `parent()` is a plain pointer that
    // owns nothing and would dangle if the destroyed stack did not clear it.
    stack.reset();
    EXPECT_EQ(line->parent(), nullptr) << "a destroyed parent lets go of its children";
}

TEST(LayerNodeTest, FrameFollowsTheAnchorPoint)
{
    LayerNode container;
    container.anchorPoint = {0.5, 0.75};
    container.setFrame({10, 20, 200, 40});
    EXPECT_EQ(container.bounds, QRectF(0, 0, 200, 40));
    EXPECT_DOUBLE_EQ(container.model.positionX, 110);
    EXPECT_DOUBLE_EQ(container.model.positionY, 50);
    EXPECT_EQ(container.frame(), QRectF(10, 20, 200, 40));
}

TEST(LayerNodeTest, AFadeTransitionReportsItsProgressOnly)
{
    LayerNode stack;
    stack.model.opacity = 0.9;
    Animation fade = Animation::fade();
    fade.begin = 1;
    fade.duration = 0.2;
    stack.addAnimation(QStringLiteral("crossfade"), fade);
    EXPECT_FALSE(transitionProgress(stack, 0.5));
    EXPECT_NEAR(*transitionProgress(stack, 1.05), 0.25, 1e-9);
    EXPECT_FALSE(transitionProgress(stack, 1.2));
    EXPECT_DOUBLE_EQ(presentedValues(stack, 1.05).opacity, 0.9);
    // Asking at 1.2 s found the fade over, but queries remove nothing, so it still counts until
    // the ended animations are cleared.
    EXPECT_EQ(desktopLyricsAnimationCount(stack), 1);
}

} // namespace
} // namespace larkspin
