// The status item's icon while a song plays: the equaliser's frames, its
// timer, and how reduce motion and a scrolling title stop it. Titles are
// measured in the item's font, hence the GUI main.
#include "core/async/ManualClock.h"
#include "platform/linux/TrayIcons.h"
#include "platform/linux/TrayStatusItem.h"
#include "tests/support/TrayContrast.h"
#include "tests/platform/FakeStatusItem.h"
#include "ui/menubar/EqualizerFrames.h"
#include "ui/menubar/StatusBarController.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <memory>
#include <set>

namespace larkspin {
namespace {

TEST(EqualizerFrames, LoopsWithoutAJumpAndKeepsEachBarInItsRange)
{
    const double bases[] = {7.5, 10.5, 12, 10.5, 7.5};
    double largestStep = 0;
    for (int p = 0; p < EqualizerFrames::frameCount; ++p) {
        const auto heights = EqualizerFrames::barHeights(p);
        const auto next = EqualizerFrames::barHeights(p + 1);
        for (size_t bar = 0; bar < heights.size(); ++bar) {
            EXPECT_GE(heights[bar], 2 + 0.2 * bases[bar] - 1e-9) << "frame " << p << " bar " << bar;
            EXPECT_LE(heights[bar], 2 + bases[bar] + 1e-9) << "frame " << p << " bar " << bar;
            if (p + 1 < EqualizerFrames::frameCount) {
                largestStep = std::max(largestStep, std::abs(next[bar] - heights[bar]));
            }
        }
    }
    EXPECT_LE(EqualizerFrames::barHeights(2)[2], EqualizerFrames::tallestBar);
    // Frame 35 leads to frame 0 as smoothly as any frame to the next.
    const auto last = EqualizerFrames::barHeights(35);
    const auto first = EqualizerFrames::barHeights(0);
    for (size_t bar = 0; bar < last.size(); ++bar) {
        EXPECT_LE(std::abs(first[bar] - last[bar]), largestStep) << "bar " << bar;
    }
    EXPECT_NE(EqualizerFrames::frame(0), EqualizerFrames::frame(EqualizerFrames::stillFrame));
}

// Each frame at one, two and four pixels a point: 16 × 16 points, every phase
// (before the first, past the last) the frame of its place in the loop, and
// each bar drawn at its offset to its height, with clear gaps between.
TEST(EqualizerFrames, FramesKeepTheirSizeOffsetsAndPhasesAtEveryScale)
{
    const auto offsets = EqualizerFrames::barOffsets();
    for (size_t bar = 0; bar + 1 < offsets.size(); ++bar) {
        EXPECT_NEAR(offsets[bar + 1] - offsets[bar], 3, 1e-9) << "bar " << bar;
        // The bars sit about the image's middle.
        EXPECT_NEAR(offsets[bar] + offsets[offsets.size() - 1 - bar] + 2, EqualizerFrames::imageWidth, 1e-9);
    }
    const int n = EqualizerFrames::frameCount;
    for (const int scale : {1, 2, 4}) {
        for (int p = 0; p < n; ++p) {
            const std::string at = "scale " + std::to_string(scale) + ", frame " + std::to_string(p);
            const QImage& image = EqualizerFrames::frame(p, scale);
            ASSERT_EQ(image.size(), QSize(16 * scale, 16 * scale)) << at;
            EXPECT_EQ(image.devicePixelRatio(), scale) << at;
            EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16)) << at;
            for (const int same : {p - n, p + n, p + 2 * n}) {
                EXPECT_EQ(&EqualizerFrames::frame(same, scale), &image) << at << " as " << same;
                EXPECT_EQ(EqualizerFrames::barHeights(same), EqualizerFrames::barHeights(p)) << at << " as " << same;
            }
            EXPECT_NE(EqualizerFrames::frame(p + 1, scale), image) << at << ": the next frame moves";
            const auto heights = EqualizerFrames::barHeights(p);
            for (size_t bar = 0; bar < heights.size(); ++bar) {
                const auto column = [&](double x) {
                    int covered = 0;
                    for (int y = 0; y < image.height(); ++y) {
                        covered += qAlpha(image.pixel(int(std::floor(x * scale)), y)) > 127;
                    }
                    return covered;
                };
                EXPECT_NEAR(column(offsets[bar] + 1), heights[bar] * scale, 1.5) << at << ", bar " << bar;
                if (bar + 1 < heights.size()) {
                    EXPECT_EQ(column(offsets[bar] + 2.5), 0) << at << ", after bar " << bar;
                }
            }
        }
    }
    // The still frame is one of the loop's, the same at every showing.
    const QImage& still = EqualizerFrames::frame(EqualizerFrames::stillFrame);
    EXPECT_EQ(&EqualizerFrames::frame(EqualizerFrames::stillFrame + n), &still);
    EXPECT_EQ(still.devicePixelRatio(), 4);
}

// Every playing frame as a tray shows it: given the light-with-dark-rim
// treatment of the still note and fitted into a tray's square slot. The bars
// fill the slot as the note does and stand out on light and dark bars alike.
TEST(EqualizerFrames, PlayingFramesReadAtTraySizeOnLightAndDarkTrays)
{
    const struct {
        const char* name;
        QColor bar;
    } trays[] = {
        {"white", QColor(0xff, 0xff, 0xff)}, {"light grey", QColor(0xe8, 0xe8, 0xe8)},
        {"dark grey", QColor(0x2b, 0x2b, 0x2b)}, {"black", QColor(0, 0, 0)},
    };
    for (const int slot : {16, 22, 32}) {
        int tallest = 0;
        for (int p = 0; p < EqualizerFrames::frameCount; ++p) {
            const std::string at = std::to_string(slot) + " px, frame " + std::to_string(p);
            const QImage shown = QIcon(QPixmap::fromImage(TrayStatusItem::readableOnAnyTray(EqualizerFrames::frame(p))))
                                     .pixmap(QSize(slot, slot), 1.0)
                                     .toImage();
            int top = shown.height();
            int bottom = -1;
            int left = shown.width();
            int right = -1;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    if (qAlpha(shown.pixel(x, y)) >= 128) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            ASSERT_GE(bottom, 0) << at;
            tallest = std::max(tallest, bottom - top + 1);
            // The five bars span the slot's width, whatever their heights.
            EXPECT_GE(right - left + 1, slot * 0.8) << at;
            for (const auto& tray : trays) {
                EXPECT_GE(test::standingOut(shown, tray.bar, 96), 0.3) << at << " on " << tray.name;
            }
        }
        // The loop's tallest bars reach nearly from the slot's top to its foot.
        EXPECT_GE(tallest, slot * 0.8) << slot << " px";
    }
}

// Playing for hours shows the equaliser's frames over and over: the tray is
// handed the icon made of each frame the first time, never a new one per
// step (Qt's tray keeps what it drew of every icon it was given).
TEST(EqualizerFrames, ManyStepsShowTheTrayOneIconPerFrame)
{
    TrayStatusItem tray(QStringLiteral("Larkspin"));
    std::set<qint64> shown;
    for (int step = 0; step < EqualizerFrames::frameCount * 50; ++step) {
        tray.setImage(EqualizerFrames::frame(step), QStringLiteral("Larkspin"));
        shown.insert(tray.icon().cacheKey());
    }
    EXPECT_EQ(shown.size(), std::size_t(EqualizerFrames::frameCount));
    tray.setImage({}, QStringLiteral("Larkspin"));
    const qint64 note = tray.icon().cacheKey();
    tray.setImage({}, QStringLiteral("Larkspin"));
    EXPECT_EQ(tray.icon().cacheKey(), note);
}

// Both roads to the tray take their pictures from one set, each frame
// drawn for the tray once: Qt's tray its icon, our StatusNotifierItem its
// pixmaps.
TEST(EqualizerFrames, BothTrayRoadsShareOneSetOfFrames)
{
    const auto icons = std::make_shared<TrayIcons>();
    TrayStatusItem tray(QStringLiteral("Larkspin"), icons);
    std::set<const char*> sent;
    for (int step = 0; step < EqualizerFrames::frameCount * 10; ++step) {
        tray.setImage(EqualizerFrames::frame(step), QStringLiteral("Larkspin"));
        const SniIconPixmapList& pixmaps = icons->pixmaps(EqualizerFrames::frame(step));
        ASSERT_EQ(pixmaps.size(), 1);
        sent.insert(pixmaps.front().bytes.constData());
    }
    EXPECT_EQ(sent.size(), std::size_t(EqualizerFrames::frameCount));
    // The frames and the note the item starts with.
    EXPECT_EQ(icons->size(), EqualizerFrames::frameCount + 1);
}

class StatusBarAnimation : public ::testing::Test {
protected:
    StatusBarAnimation()
    {
        StatusBarController::Hooks hooks;
        hooks.reduceMotion = [this] { return reduceMotion; };
        hooks.log = [](const QString&, const QString&) {};
        hooks.quit = [] {};
        controller = std::make_unique<StatusBarController>(item, clock, QStringLiteral("Larkspin"), hooks);
        controller->install({});
    }

    void draw(const QString& track, bool playing, bool scroll = true)
    {
        PlayerState state;
        state.track = track;
        state.artist = QStringLiteral("Artist");
        state.state = playing ? QStringLiteral("playing") : QStringLiteral("paused");
        controller->updateTitle(state, PlaybackSource::subsonic, false, false, playing, false,
                                MenuBarTextStyle::title, scroll);
    }

    // Lets the notch check run, so that only the equaliser's timer is left.
    void settle() { clock.advance(StatusBarController::notchCheckDelay); }

    bool showsFrame(int phase) const { return item.image == EqualizerFrames::frame(phase); }

    static QString longTitle() { return QString(200, u'W'); }

    ManualClock clock;
    test::FakeStatusItem item;
    bool reduceMotion = false;
    std::unique_ptr<StatusBarController> controller;
};

TEST_F(StatusBarAnimation, PlaysAtTwelveAndAHalfFramesASecondWithOneTimer)
{
    draw(QStringLiteral("One"), true);
    settle();
    const int start = controller->equalizerPhase();
    // A second request to animate while the timer runs starts no other one.
    draw(QStringLiteral("Two"), true);
    settle();
    const int before = controller->equalizerPhase();
    EXPECT_EQ(clock.pendingTimers(), 1u);
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_EQ(controller->equalizerPhase(), (before + 1) % EqualizerFrames::frameCount);
    EXPECT_TRUE(showsFrame(controller->equalizerPhase()));
    EXPECT_GT(before, start);
    // A whole cycle brings the first frame round again.
    const int phase = controller->equalizerPhase();
    clock.advance(std::chrono::milliseconds(80 * EqualizerFrames::frameCount));
    EXPECT_EQ(controller->equalizerPhase(), phase);
}

TEST_F(StatusBarAnimation, NothingRunsWhilePausedOrUnderReduceMotion)
{
    struct Case {
        const char* name;
        bool playing;
        bool reduce;
        bool noteShown;
    };
    const Case cases[] = {
        {"paused", false, false, true},
        {"reduce motion", true, true, false},
        {"paused under reduce motion", false, true, true},
    };
    for (const Case& c : cases) {
        ManualClock caseClock;
        test::FakeStatusItem caseItem;
        StatusBarController::Hooks hooks;
        hooks.reduceMotion = [&c] { return c.reduce; };
        hooks.quit = [] {};
        StatusBarController bar(caseItem, caseClock, QStringLiteral("Larkspin"), hooks);
        bar.install({});
        PlayerState state;
        state.track = QStringLiteral("Song");
        state.state = c.playing ? QStringLiteral("playing") : QStringLiteral("paused");
        bar.updateTitle(state, PlaybackSource::subsonic, false, false, c.playing, false, MenuBarTextStyle::title,
                        true);
        caseClock.advance(StatusBarController::notchCheckDelay);
        EXPECT_EQ(caseClock.pendingTimers(), 0u) << c.name;
        EXPECT_FALSE(bar.isAnimating()) << c.name;
        EXPECT_EQ(caseItem.image.isNull(), c.noteShown) << c.name;
        if (!c.noteShown) {
            EXPECT_EQ(caseItem.image, EqualizerFrames::frame(EqualizerFrames::stillFrame)) << c.name;
        }
    }
}

// The desktop's setting changes while a song plays: the bars and the ticker
// follow at once, with the song's own words, not at the next song.
TEST_F(StatusBarAnimation, ReduceMotionTakesEffectAtOnce)
{
    // As the presenter does: a redraw of what the coordinator shows.
    QString track = QStringLiteral("Song");
    QObject::connect(controller.get(), &StatusBarController::redrawNeeded, [&] { draw(track, true); });
    const auto change = [this](bool reduce) {
        reduceMotion = reduce;
        controller->reduceMotionChanged();
    };
    draw(track, true);
    clock.advance(std::chrono::milliseconds(80 * 5));
    const int phase = controller->equalizerPhase();
    ASSERT_EQ(phase, 5);

    change(true);
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(controller->showsStillFrame());
    EXPECT_TRUE(showsFrame(EqualizerFrames::stillFrame));
    settle();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // The same song drawn again stays still.
    draw(track, true);
    settle();
    EXPECT_EQ(clock.pendingTimers(), 0u);

    change(false);
    EXPECT_TRUE(controller->isAnimating());
    // The animation goes on from where it stood.
    EXPECT_TRUE(showsFrame(phase));
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_EQ(controller->equalizerPhase(), phase + 1);

    // A title scrolling through a label stops on its cut start, and scrolls
    // again when motion comes back.
    item.labels = true;
    track = longTitle();
    draw(track, true);
    ASSERT_TRUE(controller->ticker().isRunning());
    change(true);
    EXPECT_FALSE(controller->isScrolling());
    EXPECT_TRUE(item.title().endsWith(u'\u2026')) << item.title().toStdString();
    EXPECT_TRUE(showsFrame(EqualizerFrames::stillFrame));
    settle();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    change(false);
    EXPECT_TRUE(controller->isScrolling());
    EXPECT_TRUE(controller->ticker().isRunning());
}

TEST_F(StatusBarAnimation, AScrollingTitleHoldsTheStillFrameUntilItEnds)
{
    item.labels = true;
    draw(QStringLiteral("Short"), true);
    ASSERT_TRUE(controller->isAnimating());
    draw(longTitle(), true);
    ASSERT_TRUE(controller->isScrolling());
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(showsFrame(EqualizerFrames::stillFrame));

    // Pausing while the still frame shows gives the music note.
    draw(longTitle(), false);
    EXPECT_TRUE(item.image.isNull());
    EXPECT_FALSE(controller->showsStillFrame());

    draw(longTitle(), true);
    EXPECT_TRUE(showsFrame(EqualizerFrames::stillFrame));
    // The scrolling ends: the bars move again at once.
    draw(QStringLiteral("Short"), true);
    EXPECT_FALSE(controller->isScrolling());
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->showsStillFrame());
}

TEST_F(StatusBarAnimation, TheNotchEndingTheScrollingResumesTheBars)
{
    item.labels = true;
    draw(longTitle(), true);
    ASSERT_TRUE(controller->isScrolling());
    item.hiddenByNotch = true;
    settle();
    EXPECT_FALSE(controller->isScrolling());
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(controller->showsStillFrame());
}

// A tray draws no label: nothing could scroll there, so no ticker runs and
// the bars never stand still for one, whether the label was never there or
// goes away while the title scrolls.
TEST_F(StatusBarAnimation, WithoutALabelNoTickerRunsAndTheBarsMove)
{
    const auto expectBarsMoving = [this](const char* when) {
        EXPECT_FALSE(controller->isScrolling()) << when;
        EXPECT_FALSE(controller->ticker().isRunning()) << when;
        EXPECT_TRUE(controller->isAnimating()) << when;
        EXPECT_FALSE(controller->showsStillFrame()) << when;
        const int phase = controller->equalizerPhase();
        clock.advance(std::chrono::milliseconds(80));
        EXPECT_EQ(controller->equalizerPhase(), (phase + 1) % EqualizerFrames::frameCount) << when;
        EXPECT_TRUE(showsFrame(controller->equalizerPhase())) << when;
        EXPECT_EQ(item.labelUpdates, 0) << when;
    };

    draw(longTitle(), true);
    settle();
    expectBarsMoving("never a label");
    EXPECT_EQ(item.title(), longTitle());
    EXPECT_EQ(item.toolTip, longTitle());
    EXPECT_EQ(clock.pendingTimers(), 1u);

    item.labels = true;
    emit item.showsLabelChanged();
    draw(longTitle(), true);
    ASSERT_TRUE(controller->isScrolling());
    ASSERT_TRUE(controller->showsStillFrame());
    item.labelUpdates = 0;
    item.labels = false;
    emit item.showsLabelChanged();
    expectBarsMoving("the label went away, before the redraw");
    draw(longTitle(), true);
    settle();
    expectBarsMoving("the label went away, redrawn");
    EXPECT_EQ(clock.pendingTimers(), 1u);
}

} // namespace
} // namespace larkspin
