/*
 * Drives a wipe item with a manual clock and a played song, then checks when it repaints, what it
 * redraws and how bright its pixels are. A case usually starts the song at a chosen second, shows
 * the item and grabs the window once, so that the first drawing is over before anything is
 * counted. From there the item's running counters, the watcher count of the shared wipe clock and
 * the grabbed image tell what happened. The first line is sung from 10 to 20 s, so 15 s means half
 * of it.
 */
#include "ui/lyrics/LyricWipeText.h"

#include "tests/ui/lyrics/LyricsViewFixture.h"
#include "tests/ui/lyrics/RedrawnRegions.h"
#include "ui/lyrics/LyricWipeNode.h"

#include <QElapsedTimer>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Once for the whole executable: its other view tests load the module too.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// Twenty wide, heavy letters give each stretch of the line some solid glyph pixels to measure. The
// clock is taken from the root's "lyrics" property and is null while that is unset.
constexpr auto kWipe = R"(Item {
    width: 320
    height: 200
    property var lyrics
    property bool reduce: false
    LyricWipeText {
        objectName: "wipe"
        width: parent.width
        text: "MMMMMMMMMMMMMMMMMMMM"
        font.pixelSize: 20
        font.weight: Font.Black
        dimOpacity: 0.7
        brightOpacity: 0.98
        clock: parent.lyrics ? parent.lyrics.wipe : null
        reduceMotion: parent.reduce
    }
})";

class LyricWipeTextView : public test::LyricsViewFixture {
protected:
    LyricWipeText* showWipe()
    {
        show(kWipe);
        return find<LyricWipeText>("wipe");
    }

    // Paints over `span` of the manual clock, rendering the window every 10 ms
    // as a display would.
    int paintsOver(LyricWipeText& wipe, std::chrono::milliseconds span)
    {
        // The item's counter runs on for its whole life, so the result is a difference. A step of
        // 10 ms is finer than the wipe's own pace: 1 s renders 100 frames, and a limit of 30
        // paints must therefore come from the item.
        const int before = wipe.paints();
        for (auto t = 0ms; t < span; t += 10ms) {
            clock.advance(10ms);
            window.grabWindow();
        }
        return wipe.paints() - before;
    }

    // The brightest white of the drawn text between the shares `from` and
    // `to` of the width, 0 to 255.
    int brightestBetween(double from, double to)
    {
        const QImage image = window.grabWindow();
        // The maximum is taken because smoothed glyph edges and the background are darker than the
        // text's true level. One bright pixel is enough to raise it.
        int best = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = int(from * image.width()); x < int(to * image.width()); ++x) {
                best = std::max(best, qGray(image.pixel(x, y)));
            }
        }
        return best;
    }
};

} // namespace

TEST_F(LyricWipeTextView, RepaintsAtMostThirtyTimesASecondWhilePlayingAndNeverWhilePaused)
{
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 10);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    EXPECT_TRUE(wipe->watching());
    EXPECT_EQ(view->wipe()->watchers(), 1);
    window.grabWindow();

    const int playing = paintsOver(*wipe, 1s);
    EXPECT_LE(playing, 30);
    EXPECT_GE(playing, 20);
    const double sung = wipe->paintedProgress();
    // After 1 s of a 10 s line the progress should be near 0.1, so 0.05 leaves room for the last
    // paint lagging behind the clock.
    EXPECT_GT(sung, 0.05);

    engine->setPlaying(false);
    EXPECT_EQ(paintsOver(*wipe, 1s), 0);
    EXPECT_DOUBLE_EQ(wipe->paintedProgress(), sung);

    // The playback time stays where it was, so the advertisement flag is what must hold the wipe
    // still although playing is switched on again.
    engine->updatePlaybackTime(engine->currentTime(), true, false);
    engine->setPlaying(true);
    EXPECT_EQ(paintsOver(*wipe, 1s), 0) << "an advertisement plays";

    engine->updatePlaybackTime(12, false, true);
    EXPECT_GT(paintsOver(*wipe, 500ms), 0) << "moves on once the song plays again";
}

TEST_F(LyricWipeTextView, AnEdgeMovingLessThanAPixelAsksForNoFrame)
{
    // A line of 10 s on 16 pixels: the edge moves 1.6 pixels a second, so
    // most of the clock's 30 frames would show the same picture.
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 10);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    wipe->setWidth(16);
    // Lets the paint caused by the new width happen before counting starts.
    window.grabWindow();
    const int frames = paintsOver(*wipe, 1s);
    // With stops 0.05 around the progress, the rounded end goes from 1 to 2 and the rounded start
    // from 0 to 1 within this second: two changes, inside the range of 1 to 3.
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 3);
}

TEST_F(LyricWipeTextView, TheLineIsDrawnOnceAndThenOnlyPlacedAsItIsSung)
{
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 10);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    window.grabWindow();
    // Taken as a baseline after the first frame; the paints of the following second must leave it
    // unchanged while the edge moves.
    const int drawn = wipe->textDraws();
    EXPECT_GT(drawn, 0);
    EXPECT_GE(paintsOver(*wipe, 1s), 20);
    EXPECT_EQ(wipe->textDraws(), drawn) << "a frame of the wipe draws no text";

    wipe->setText(QStringLiteral("WWWWWWWWWWWWWWWW"));
    // The new text reaches the drawing only when a frame is rendered, so the counter is read after
    // this grab.
    window.grabWindow();
    EXPECT_GT(wipe->textDraws(), drawn) << "a new line is drawn anew";
}

// A frame of the wipe redraws the columns about its edge, not the sung part of
// the line nor the dim copy beneath it.
TEST_F(LyricWipeTextView, AFrameRedrawsOnlyTheColumnsAboutTheEdge)
{
    // At 14 s 0.4 of the line, 128 of its 320 pixels, is already sung, so redrawing the sung part
    // along with the edge would widen the region.
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 14);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    window.grabWindow();

    test::RedrawnRegions redrawn;
    drawFrames(30, 34ms);
    // The band the cut lies in, the soft edge and what the edge moved.
    const int most = LyricWipeNode::kBandColumns + int(LyricWipePolicy::kFeather * wipe->width()) + 8;
    int drawing = 0;
    for (const QRegion& frame : redrawn.frames) {
        drawing += frame.isEmpty() ? 0 : 1;
        // A frame that drew nothing has a width of 0 and passes, so the count of drawing frames
        // below shows that the wipe did move.
        EXPECT_LE(frame.boundingRect().width(), most) << "redrew from " << frame.boundingRect().left() << " to "
                                                      << frame.boundingRect().right();
    }
    EXPECT_GT(drawing, 5) << "the wipe moves";
    EXPECT_GT(wipe->paintedProgress(), 0.4);
}

TEST_F(LyricWipeTextView, TheSoftEdgeSitsAroundTheSungShareAcrossTheLine)
{
    // The line runs from 10 to 20 s. Shares of the width that must show the
    // bright copy, and from where only the dim one shows.
    struct Case {
        double at;
        double brightTo;
        double dimFrom;
    };
    // At 15 s the edge spans 0.45 to 0.55, and the bounds 0.43 and 0.57 stay 0.02 clear of it. A
    // brightTo of 0 or a dimFrom of 1 means that side has no room to measure and is skipped.
    const Case cases[] = {{10, 0, 0.07}, {15, 0.43, 0.57}, {19.9, 0.92, 1}};
    const int bright = int(0.98 * 255);
    const int dim = int(0.7 * 255);
    for (const Case& c : cases) {
        play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, c.at);
        // Paused, so that the position stays at the case's second while the window is grabbed.
        engine->setPlaying(false);
        ASSERT_TRUE(showWipe());
        if (c.brightTo > 0) {
            EXPECT_NEAR(brightestBetween(0.05, c.brightTo), bright, 6) << c.at;
        }
        if (c.dimFrom < 1) {
            // As the helper returns a maximum, a single bright pixel beyond the edge fails this
            // check.
            EXPECT_NEAR(brightestBetween(c.dimFrom, 0.95), dim, 6) << c.at;
        }
        // Takes the scene down before the next case plays the song from another second.
        root.reset();
    }
}

TEST_F(LyricWipeTextView, WatchesOnlyWhileShownAndStopsWhenGone)
{
    play(QStringLiteral("Song"), {QStringLiteral("one")}, 10);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    EXPECT_EQ(view->wipe()->watchers(), 1);

    wipe->setVisible(false);
    EXPECT_EQ(view->wipe()->watchers(), 0);
    // With its last watcher gone the clock must stop as well, or it would tick for nobody.
    EXPECT_FALSE(view->wipe()->running());
    wipe->setVisible(true);
    EXPECT_EQ(view->wipe()->watchers(), 1);

    window.hide();
    EXPECT_EQ(view->wipe()->watchers(), 0);
    window.show();
    EXPECT_EQ(view->wipe()->watchers(), 1);

    // Destroys the item, so `wipe` must not be used from here on; the clock belongs to the view
    // and can still be asked.
    root.reset();
    EXPECT_EQ(view->wipe()->watchers(), 0);
}

TEST_F(LyricWipeTextView, TheSungShareShowsBrightAndTheRestDim)
{
    // At 15 s of the line from 10 to 20 s: half sung.
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 15);
    engine->setPlaying(false);
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    window.grabWindow();
    EXPECT_NEAR(wipe->paintedProgress(), 0.5, 0.01);

    const int bright = int(0.98 * 255);
    const int dim = int(0.7 * 255);
    // Both ranges keep clear of the soft edge, which spans 0.45 to 0.55 at half progress.
    const int sung = brightestBetween(0.1, 0.4);
    const int unsung = brightestBetween(0.6, 0.9);
    EXPECT_NEAR(sung, bright, 6);
    EXPECT_NEAR(unsung, dim, 6);
}

TEST_F(LyricWipeTextView, ReduceMotionDrawsTheBrightCopyAloneAndWatchesNothing)
{
    Motion::shared().setReduceMotion(true);
    play(QStringLiteral("Song"), {QStringLiteral("one"), QStringLiteral("two")}, 10);
    show(kWipe);
    // The item follows this root property through its reduceMotion binding.
    root->setProperty("reduce", true);
    auto* wipe = find<LyricWipeText>("wipe");
    ASSERT_TRUE(wipe);
    EXPECT_FALSE(wipe->watching());
    EXPECT_EQ(view->wipe()->watchers(), 0);
    window.grabWindow();

    const int bright = int(0.98 * 255);
    // At 10 s nothing is sung yet and this range would be dim in a normal wipe, so full brightness
    // here shows that the wipe is left out.
    EXPECT_NEAR(brightestBetween(0.6, 0.9), bright, 6);
    EXPECT_EQ(paintsOver(*wipe, 1s), 0);
}

TEST_F(LyricWipeTextView, HostileTextLaysOutQuicklyAndWithinItsLimit)
{
    LyricWipeText* wipe = showWipe();
    ASSERT_TRUE(wipe);
    struct Case {
        QString text;
        int limit;
    };
    // The first two cases share one text and differ in the limit alone, so the second shows that a
    // changed limit is applied to text already set. The third has 180,000 characters with breaks,
    // nulls and escapes. A limit of 0 sets no bound that is checked.
    const Case cases[] = {
        {QString(100 * 1024, QLatin1Char('w')), 0},
        {QString(100 * 1024, QLatin1Char('w')), 3},
        {QStringLiteral("a\nb\u0000c\u001Bd\te").repeated(20'000), 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        wipe->setLineLimit(c.limit);
        wipe->setText(c.text);
        window.grabWindow();
        EXPECT_LT(timer.elapsed(), 1000) << c.text.size();
        // Holds for the empty text too: the item keeps at least one line and some height.
        EXPECT_GE(wipe->lineCount(), 1);
        EXPECT_GT(wipe->implicitHeight(), 0);
        if (c.limit > 0) {
            EXPECT_EQ(wipe->lineCount(), c.limit);
        }
    }
}
