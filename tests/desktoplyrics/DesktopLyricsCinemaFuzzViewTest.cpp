// A seeded random run of scenes, layouts, fade-outs and clock steps through
// the cinema renderer: it never crashes, what it shows stays a fraction, and
// its animations end once the song is left alone.
#include "DesktopLyricsCinemaStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace larkspin {
namespace {

using testing::CinemaStage;
using testing::Fill;
using testing::Movement;

// One generator makes all the choices, so with the same build a seed repeats the same run and a
// reported seed and step lead back to the failure. Adding, removing or reordering a draw changes
// everything that follows it.
class CinemaFuzz {
public:
    explicit CinemaFuzz(unsigned seed)
        : random_(seed)
    {
    }

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    // Both ends of the distribution are included, hence count - 1. count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(double p) { return uniform(0, 1) < p; }

    template <typename T>
    T oneOf(const QList<T>& values)
    {
        // A value listed twice is twice as likely, which is how the lists below weight the
        // ordinary cases. The whole list is built before the choice, so a uniform() inside it uses
        // up a draw even when another value wins.
        return values.at(pick(int(values.size())));
    }

    DesktopLyricsScene scene(const CinemaStage& stage)
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        // The index runs from -3 to 10. The time is an ordinary one in about one scene in five,
        // and otherwise NaN, infinite or huge.
        DesktopLyricsScene s = stage.scene(pick(14) - 3, oneOf<double>({uniform(-5, 70), NAN, inf, -inf, 1e300}),
                                           chance(0.7), movement());
        s.songKey = oneOf<QString>({QStringLiteral("harbour"), QStringLiteral("tide")});
        // The branches exclude one another, so pick is not asked to choose from a list that was
        // just cleared. About 10% of scenes have no lines, 18% a bad line time, 7% an odd text,
        // and the remaining 65% keep their lines as they are.
        if (chance(0.1)) {
            s.lines.clear();
        } else if (chance(0.2)) {
            s.lines[pick(int(s.lines.size()))].timeSeconds = oneOf<double>({NAN, inf, -inf, -3});
        } else if (chance(0.1)) {
            s.lines[pick(int(s.lines.size()))].text = oneOf<QString>({QString(), QStringLiteral(" "),
                                                                      QString(400, QLatin1Char('x'))});
        }
        s.anchor.sampledAt += oneOf<double>({0, 0, uniform(-5, 5), NAN});
        s.anchor.offset = oneOf<double>({0, 0, 0.3, NAN});
        // Ten entries, two of them 1, so four scenes in five run at another rate, including
        // stopped, backwards, infinite and NaN.
        s.playbackRate = oneOf<double>({1, 1, 0.5, 2, 0, -1, inf, NAN, 8, 0.1});
        s.transitionMaxFPS = oneOf<int>({60, 0, 24, -1, 120, 1});
        s.covered = chance(0.1);
        s.dimmed = chance(0.2);
        if (chance(0.3)) {
            s.accent = DesktopLyricsColour{uniform(-0.2, 1.2), uniform(0, 1), oneOf<double>({0.5, NAN})};
        }
        if (chance(0.3)) {
            const double grey = oneOf<double>({0.1, 0.3, 0.9, NAN});
            s.wallpaper = DesktopLyricsColour{grey, grey, grey};
        }
        s.scrimStrength = oneOf<double>({0.46, 0.1, 0.9, NAN, -inf});
        s.textColour = oneOf<DesktopLyricsTextColour>(
            {DesktopLyricsTextColour::cover, DesktopLyricsTextColour::vivid, DesktopLyricsTextColour::white});
        // The layout is drawn apart from the movement passed to stage.scene, so the two may
        // disagree within one scene.
        s.layout = oneOf<DesktopLyricsMovement>(
            {DesktopLyricsMovement::flow, DesktopLyricsMovement::focus, DesktopLyricsMovement::still});
        return s;
    }

    Movement movement()
    {
        switch (pick(6)) {
        case 0:
            return Movement::flow(Fill::stepped());
        case 1:
            return Movement::flow(Fill::sweep(oneOf<int>({30, 0, 120})));
        case 2:
            return Movement::focus();
        case 3:
            return Movement::still();
        case 4:
            return Movement::crossfade();
        default:
            // The sixth outcome repeats the sweep at 30, so with case 1 a sweep comes up in two
            // draws out of six.
            return Movement::flow(Fill::sweep(30));
        }
    }

    DesktopLyricsLayout::Metrics metrics(const CinemaStage& stage)
    {
        // Works on a copy of the stage's metrics, so shifts and larger fonts do not add up over
        // the run. One outcome in four changes nothing and lays out the same metrics again.
        DesktopLyricsLayout::Metrics m = stage.metrics;
        switch (pick(4)) {
        case 0:
            m.stageFrame.x += 100;
            break;
        case 1:
            m.fontSize += 8;
            break;
        case 2:
            m = DesktopLyricsLayout::metrics(DesktopLyricsPosition::upper, DesktopLyricsCurrentLine::top,
                                             DesktopLyricsLineCount::three, DesktopLyricsFontStyle::serif,
                                             FrameRect{0, 0, 1280, 720}, FrameRect{0, 0, 1280, 700}, 0);
            break;
        default:
            break;
        }
        return m;
    }

private:
    std::mt19937 random_;
};

// Every opacity the stage composes with is a finite fraction.
void expectFractions(const CinemaStage& stage, int step)
{
    const auto check = [&](const LayerPtr& layer, const char* what) {
        // Reads the opacity as shown at the current clock, with running animations applied, since
        // a bad value in the middle of an animation would not appear in the model. The small
        // margin allows for rounding in the interpolation.
        const double shown = stage.shown(layer, u"opacity");
        EXPECT_TRUE(std::isfinite(shown) && shown >= -1e-9 && shown <= 1 + 1e-9)
            << what << " at step " << step << ": " << shown;
    };
    const DesktopLyricsCinemaRenderer::Layers& layers = stage.renderer.layers();
    check(layers.presence, "presence");
    check(layers.expiry, "expiry");
    check(layers.dim, "dim");
    check(layers.glow, "glow");
    for (const LayerPtr& dot : layers.dots) {
        check(dot, "dot");
    }
    for (const LayerPtr& child : layers.stack->children()) {
        check(child, "line");
    }
}

// Every line in the stack is either kept by its index or on its way out.
void expectNoStrayLines(const CinemaStage& stage, int step)
{
    const DesktopLyricsCinemaRenderer::Layers& layers = stage.renderer.layers();
    // Bare pointers serve here as identities for the length of this call. A child of the stack
    // must be a dot, a line that is still indexed, or a line carrying a "retire" animation;
    // anything else has been forgotten and would stay on screen.
    std::set<const LayerNode*> kept;
    for (const auto& [index, line] : stage.renderer.lineLayers()) {
        EXPECT_EQ(line->container->parent(), layers.stack.get()) << "line " << index << " at step " << step;
        kept.insert(line->container.get());
    }
    for (const LayerPtr& child : layers.stack->children()) {
        const bool dot = std::find(layers.dots.begin(), layers.dots.end(), child) != layers.dots.end();
        EXPECT_TRUE(dot || kept.contains(child.get()) || child->animation(QStringLiteral("retire")))
            << "a stray line at step " << step;
    }
}

TEST(DesktopLyricsCinemaFuzz, ARandomRunStaysBoundedAndSettles)
{
    for (const unsigned seed : {49u}) {
        CinemaFuzz fuzz(seed);
        CinemaStage stage;
        int most = 0;
        int withContent = 0;
        for (int step = 0; step < 2000; ++step) {
            // Out of 100 steps about 55 show a scene, 3 fade out, 2 clear, 3 change the layout, 15
            // settle and 22 move the clock. Scenes outnumber settles, so a new one often arrives
            // while earlier work is still pending.
            const int action = fuzz.pick(100);
            if (action < 55) {
                stage.renderer.show(fuzz.scene(stage));
            } else if (action < 58) {
                const double seconds = stage.renderer.fadeOut();
                EXPECT_TRUE(seconds == 0 || seconds == 0.25) << seconds;
            } else if (action < 60) {
                stage.renderer.clear();
            } else if (action < 63) {
                stage.renderer.layout(fuzz.metrics(stage), fuzz.oneOf<double>({1, 2, 1.5}));
            } else if (action < 78) {
                stage.settle();
            } else {
                stage.advance(fuzz.oneOf<double>({0.016, 0.1, fuzz.uniform(0, 1.5), 5}));
            }
            expectFractions(stage, step);
            expectNoStrayLines(stage, step);
            if (const std::optional<QRectF> bounds = stage.renderer.textBounds()) {
                EXPECT_TRUE(std::isfinite(bounds->x()) && std::isfinite(bounds->y()) && std::isfinite(bounds->width())
                            && std::isfinite(bounds->height()))
                    << "text bounds at step " << step;
            }
            most = std::max(most, stage.renderer.animationCount());
            withContent += stage.renderer.hasContent() ? 1 : 0;
            // The helpers use EXPECT and return normally, so this check ends the run at the first
            // bad step and names it, instead of letting later steps report the same damage again.
            if (::testing::Test::HasFailure()) {
                FAIL() << "seed " << seed << ", step " << step;
            }
        }
        // A few hundred lines' worth of pieces at most, never a pile-up.
        EXPECT_LT(most, 1500) << seed;
        // Empty scenes would satisfy the checks above without testing much, so at least a fifth of
        // the 2000 steps must have content.
        EXPECT_GT(withContent, 400) << "the run showed lines at all, seed " << seed;

        // Left alone past the longest expiry, nothing runs any more.
        stage.settle();
        stage.advance(400);
        // The count must reach zero by the clock alone, before clear is called; checking after
        // clear alone would hide an animation that does not end.
        EXPECT_EQ(stage.renderer.animationCount(), 0) << seed;
        stage.renderer.clear();
        EXPECT_EQ(stage.renderer.animationCount(), 0) << seed;
        EXPECT_FALSE(stage.renderer.hasContent());
    }
}

} // namespace
} // namespace larkspin
