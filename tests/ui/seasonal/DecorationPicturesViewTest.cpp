/*
 * Draws seasonal decorations into off-screen images and judges them by their pixels: equal,
 * different or fully transparent. The table returned by kinds() holds factories, so every test
 * that loops over it works on fresh instances, and picture() renders one at a given size.
 * Decorations get their time from a timeline over the fixture's manual clock, so time passes only
 * when a test calls advance(). The last three tests build a burst, a snow field and fairy lights
 * directly, to check blooming, hiding and the chase trigger.
 */
#include "core/async/ManualClock.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/seasonal/BaubleCluster.h"
#include "ui/seasonal/ChristmasTree.h"
#include "ui/seasonal/ConfettiTrickle.h"
#include "ui/seasonal/FairyLights.h"
#include "ui/seasonal/GoldBurst.h"
#include "ui/seasonal/GoldSeekFill.h"
#include "ui/seasonal/ReindeerFigure.h"
#include "ui/seasonal/SeasonalSparkle.h"
#include "ui/seasonal/SeekReindeer.h"
#include "ui/seasonal/SnowField.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// One row of the table. The name labels failures and also selects the rows that
// MovingDecorationsChangeWithTime skips, so renaming a row can change what that test covers.
struct Kind {
    const char* name;
    QSizeF size;
    // Each call builds a new object, so two decorations from one row share their settings but no
    // state. The unique_ptr to the concrete class converts to the base pointer on return.
    std::function<std::unique_ptr<SeasonalDecoration>()> make;
};

// Seeds are fixed numbers, because the tests compare pictures of separate instances pixel by pixel
// and a varying seed would make them differ.
std::vector<Kind> kinds()
{
    return {
        {"snow", {300, 200}, [] {
             auto d = std::make_unique<SnowField>();
             d->setCount(46);
             d->setSeed(34);
             d->setStrength(1.5);
             return d;
         }},
        {"lights", {400, 14}, [] {
             auto d = std::make_unique<FairyLights>();
             d->setSeed(13);
             d->setBulbScale(1.1);
             return d;
         }},
        {"baubles", {100, 34}, [] {
             auto d = std::make_unique<BaubleCluster>();
             d->setBaubleScale(0.9);
             return d;
         }},
        {"tree", {60, 80}, [] { return std::make_unique<ChristmasTree>(); }},
        {"confetti", {40, 170}, [] {
             auto d = std::make_unique<ConfettiTrickle>();
             d->setCount(12);
             d->setSeed(61);
             d->setPieceScale(0.9);
             d->setSpeed(14);
             return d;
         }},
        {"burst", {110, 110}, [] {
             auto d = std::make_unique<GoldBurst>();
             d->setRays(20);
             d->setSeed(5);
             d->setRestingOpacity(0.55);
             return d;
         }},
        {"gold fill", {212, 17}, [] {
             auto d = std::make_unique<GoldSeekFill>();
             d->setFillWidth(120);
             d->setThickness(4);
             return d;
         }},
        {"rider", {40, 20}, [] { return std::make_unique<SeekReindeer>(); }},
        {"figure", {46, 60}, [] {
             auto d = std::make_unique<ReindeerFigure>();
             d->setColor(Qt::white);
             return d;
         }},
        {"sparkle", {11, 11}, [] { return std::make_unique<SeasonalSparkle>(); }},
    };
}

// The decoration's picture at device pixel ratio 2.
QImage picture(SeasonalDecoration& d, QSizeF size)
{
    // Non-finite sides become 2 pixels before the cast, since converting NaN or infinity to int is
    // undefined. The lower bound of 1 keeps the image valid for empty or negative sizes: -5 x 20
    // gives 1 x 40 pixels.
    const QSize pixels(std::max(1, int(std::ceil(std::isfinite(size.width()) ? size.width() * 2 : 2))),
                       std::max(1, int(std::ceil(std::isfinite(size.height()) ? size.height() * 2 : 2))));
    // The cap of 2000 pixels a side limits the memory one picture can take.
    QImage image(pixels.boundedTo(QSize(2000, 2000)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised pixels; without this fill, both blank() and the image
    // comparisons would read garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The decoration gets the original size, not the corrected pixel size, so NaN, infinite and
    // negative values really reach its drawing code.
    d.drawInto(painter, size);
    // Painting ends before the image leaves the function, so no painter is still active on it
    // while it is returned.
    painter.end();
    return image;
}

// Tests alpha alone, which is enough in a premultiplied image filled with transparent; the first
// pixel with any coverage ends the search.
bool blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

class DecorationPictures : public test::ManualClockTest {
protected:
    // Being a member of the derived fixture, the timeline is built after the base's clock and
    // destroyed before it. Decorations are locals of the tests and so go before the timeline.
    SeasonalTimeline timeline{clock};
};

TEST_F(DecorationPictures, TheSameInputsAndTimeGiveTheSamePicture)
{
    for (const Kind& kind : kinds()) {
        auto a = kind.make();
        auto b = kind.make();
        // Both are started before the clock moves, so they see the same frames; starting one later
        // could leave it at another time.
        for (auto* d : {a.get(), b.get()}) {
            d->setTimeline(&timeline);
            d->setRunning(true);
        }
        advance(200ms);
        const QImage first = picture(*a, kind.size);
        EXPECT_FALSE(blank(first)) << kind.name;
        EXPECT_EQ(first, picture(*b, kind.size)) << kind.name << ": two views in step";
    }
}

TEST_F(DecorationPictures, AStoppedDecorationDrawsItsStillPictureWhateverTheClock)
{
    for (const Kind& kind : kinds()) {
        auto reference = kind.make(); // no timeline at all: always t = 0
        auto stopped = kind.make();
        stopped->setTimeline(&timeline);
        // The reference has no timeline, so its picture stays valid for both later comparisons
        // however far the clock moves.
        const QImage still = picture(*reference, kind.size);
        EXPECT_EQ(picture(*stopped, kind.size), still) << kind.name;
        stopped->setRunning(true);
        // Running for a while first makes the stop meaningful: time() has to return to 0 rather
        // than freeze at the last frame.
        advance(1300ms);
        stopped->setRunning(false);
        EXPECT_EQ(stopped->time(), 0.0) << kind.name;
        EXPECT_FALSE(stopped->isTicking()) << kind.name;
        advance(10s);
        EXPECT_EQ(picture(*stopped, kind.size), still) << kind.name << ": back to t = 0";
    }
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing ticks for still decorations";
}

TEST_F(DecorationPictures, MovingDecorationsChangeWithTime)
{
    for (const Kind& kind : kinds()) {
        const std::string name = kind.name;
        if (name == "figure" || name == "sparkle" || name == "burst") {
            continue; // moved by their callers, or only while blooming
        }
        auto d = kind.make();
        d->setTimeline(&timeline);
        d->setRunning(true);
        const QImage before = picture(*d, kind.size);
        advance(700ms);
        // The whole images are compared, so a single changed pixel is enough to count as movement.
        EXPECT_NE(picture(*d, kind.size), before) << kind.name;
    }
}

TEST_F(DecorationPictures, DegenerateSizesDrawNothing)
{
    const double nan = std::nan("");
    for (const Kind& kind : kinds()) {
        auto d = kind.make();
        d->setTimeline(&timeline);
        d->setRunning(true);
        // Covers zero, negative, NaN and infinite sides. The canvas keeps at least one pixel in
        // each direction, so stray drawing has somewhere to show up.
        for (const QSizeF size : {QSizeF(0, 0), QSizeF(0, 20), QSizeF(-5, 20), QSizeF(20, -1), QSizeF(nan, 20),
                                  QSizeF(20, nan), QSizeF(std::numeric_limits<double>::infinity(), 20)}) {
            EXPECT_TRUE(blank(picture(*d, size))) << kind.name << ' ' << size.width() << 'x' << size.height();
        }
    }
}

TEST_F(DecorationPictures, ABurstRestingAtOpacity0ShowsOnlyWhileBlooming)
{
    GoldBurst burst;
    burst.setRays(20);
    burst.setRestingOpacity(0);
    burst.setTimeline(&timeline);
    burst.setRunning(true);
    burst.setTrigger(QStringLiteral("a"));
    const QSizeF size(110, 110);
    EXPECT_TRUE(blank(picture(burst, size)));
    burst.setTrigger(QStringLiteral("b"));
    // Half a second into the bloom the burst is visible. The further 3 s bring it to 3.5 s, past
    // the 3.3 s at which the envelope is back at its resting opacity, here 0.
    advance(500ms);
    EXPECT_FALSE(blank(picture(burst, size)));
    advance(3s);
    EXPECT_TRUE(blank(picture(burst, size)));
}

TEST_F(DecorationPictures, HiddenDecorationsTakeNoFrames)
{
    SnowField snow;
    snow.setTimeline(&timeline);
    snow.setRunning(true);
    EXPECT_TRUE(snow.isTicking());
    // Hiding stops the ticking without clearing the running state, so showing the snow again
    // resumes it with no second setRunning(true).
    snow.setVisible(false);
    EXPECT_FALSE(snow.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    snow.setVisible(true);
    EXPECT_TRUE(snow.isTicking());
}

TEST_F(DecorationPictures, AChaseStartsOnlyOnAChangeWhileRunning)
{
    FairyLights lights;
    lights.setTimeline(&timeline);
    lights.setChaseTrigger(QStringLiteral("song|0"));
    lights.setChaseTrigger(QStringLiteral("song 2|0"));
    lights.setRunning(true);
    EXPECT_FALSE(lights.chased()) << "a change while still starts nothing, now or later";
    // Setting the value it already holds is no change, so no chase starts even though the lights
    // now run.
    lights.setChaseTrigger(QStringLiteral("song 2|0"));
    EXPECT_FALSE(lights.chased());
    lights.setChaseTrigger(QStringLiteral("song 3|0"));
    EXPECT_TRUE(lights.chased());
}

} // namespace
} // namespace larkspin
