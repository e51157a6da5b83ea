/*
 * Drives the real lyrics engine on a manual clock and checks what the view state tells its
 * readers: line rows, active index, status, offset and the wipe clock's frames. The fixture builds
 * the view over the engine after the base has made it; a test then calls play to publish a song
 * and moves the playback time or the clock. Signal spies count the notifications, which shows
 * whether a change stayed small or reset the whole line model.
 */
#include "ui/lyrics/LyricsViewState.h"

#include "tests/ui/lyrics/PlayingLyrics.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

class LyricsViewStateTest : public test::PlayingLyrics {
protected:
    void SetUp() override
    {
        PlayingLyrics::SetUp();
        view = std::make_unique<LyricsViewState>(*engine, clock);
    }
    // The view is built on a reference to the engine, so it goes first; the base TearDown then
    // resets the engine itself.
    void TearDown() override
    {
        view.reset();
        PlayingLyrics::TearDown();
    }

    const QStringList texts{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                            QStringLiteral("four")};
    std::unique_ptr<LyricsViewState> view;
};

// Frames the wipe clock sends while the manual clock moves on by `span`.
int framesOver(LyricWipeClock& wipe, ManualClock& clock, std::chrono::milliseconds span)
{
    // A fresh spy for each call, so the count covers this span alone and not frames sent earlier.
    QSignalSpy frames(&wipe, &LyricWipeClock::frame);
    clock.advance(span);
    return int(frames.count());
}

} // namespace

TEST_F(LyricsViewStateTest, ActiveLineStepsMoveTheIndexWithoutResettingTheLines)
{
    // The spies exist before play, so the one reset and the one linesChanged of loading are
    // counted too.
    QSignalSpy resets(view->lines(), &QAbstractItemModel::modelReset);
    QSignalSpy linesChanged(view.get(), &LyricsViewState::linesChanged);
    QSignalSpy statusChanged(view.get(), &LyricsViewState::statusChanged);
    QSignalSpy activeChanged(view.get(), &LyricsViewState::activeLineIndexChanged);

    play(QStringLiteral("Song"), texts, 11);
    EXPECT_EQ(view->status(), QStringLiteral("success"));
    EXPECT_EQ(view->songKey(), QStringLiteral("youtube:song"));
    EXPECT_TRUE(view->hasSongKey());
    EXPECT_EQ(view->lineCount(), 4);
    // The lines stand at 10, 20, 30 and 40 s; 11 s is past the first and short of the second,
    // hence index 0.
    EXPECT_EQ(view->activeLineIndex(), 0);
    EXPECT_EQ(view->lines()->rowCount(), 4);
    const QModelIndex second = view->lines()->index(1);
    EXPECT_EQ(second.data(view->lines()->roleNames().key("text")).toString(), QStringLiteral("two"));
    EXPECT_EQ(second.data(view->lines()->roleNames().key("timeSeconds")).toDouble(), 20.0);
    const qsizetype resetsAfterLoad = resets.count();
    const qsizetype linesAfterLoad = linesChanged.count();
    EXPECT_EQ(resetsAfterLoad, 1);
    EXPECT_EQ(linesAfterLoad, 1);

    activeChanged.clear();
    statusChanged.clear();
    // 21 s passes the line at 20 and 31 s the line at 30, so the index goes 0, 1, 2 with one
    // signal for each step.
    engine->updatePlaybackTime(21, false, true);
    engine->updatePlaybackTime(31, false, true);
    EXPECT_EQ(view->activeLineIndex(), 2);
    EXPECT_EQ(activeChanged.count(), 2);
    EXPECT_EQ(resets.count(), resetsAfterLoad);
    EXPECT_EQ(linesChanged.count(), linesAfterLoad);
    EXPECT_EQ(statusChanged.count(), 0);

    // A timing offset moves the offset, not the lines.
    QSignalSpy offsetChanged(view.get(), &LyricsViewState::syncOffsetChanged);
    engine->adjustOffset(0.5);
    EXPECT_EQ(offsetChanged.count(), 1);
    EXPECT_DOUBLE_EQ(view->syncOffset(), 0.5);
    EXPECT_EQ(resets.count(), resetsAfterLoad);

    // Another song with other lines resets once.
    play(QStringLiteral("Other"), {QStringLiteral("a"), QStringLiteral("b")}, 0);
    EXPECT_EQ(view->lineCount(), 2);
    // Playback starts at 0 s, before the first line at 10 s, and -1 stands for no active line.
    EXPECT_EQ(view->activeLineIndex(), -1);
    EXPECT_GT(resets.count(), resetsAfterLoad);
    EXPECT_EQ(view->lineText(1), QStringLiteral("b"));
}

TEST_F(LyricsViewStateTest, LineReadsOutsideTheLinesAnswerEmpty)
{
    play(QStringLiteral("Song"), texts, 0);
    struct Case {
        int index;
        QString text;
        double time;
    };
    // One below the range, the first line, the last, one past the end and one far past it. Outside
    // the lines the answers are an empty text and time 0.
    const Case cases[] = {
        {-1, {}, 0}, {0, QStringLiteral("one"), 10}, {3, QStringLiteral("four"), 40}, {4, {}, 0}, {1 << 30, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->lineText(c.index), c.text) << c.index;
        EXPECT_EQ(view->lineTime(c.index), c.time) << c.index;
    }
    // Row 9 lies outside the four lines; data must answer it with an invalid QVariant.
    EXPECT_EQ(view->lines()->data(view->lines()->index(0).siblingAtRow(9), Qt::UserRole + 1), QVariant());
}

// No play call comes first, so this is the state a view has straight after it is built.
TEST_F(LyricsViewStateTest, NoSongReadsIdleWithoutKey)
{
    EXPECT_EQ(view->status(), QStringLiteral("idle"));
    EXPECT_FALSE(view->hasSongKey());
    EXPECT_EQ(view->songKey(), QString());
    EXPECT_EQ(view->activeLineIndex(), -1);
    EXPECT_EQ(view->lineCount(), 0);
}

TEST_F(LyricsViewStateTest, WipeClockTicksAtMostThirtyASecondOnlyWhilePlayingWatchedAndNoAd)
{
    LyricWipeClock& wipe = *view->wipe();
    play(QStringLiteral("Song"), texts, 10);
    EXPECT_FALSE(wipe.running());
    EXPECT_EQ(framesOver(wipe, clock, 1s), 0) << "nobody watches";

    QSignalSpy runningChanged(&wipe, &LyricWipeClock::runningChanged);
    // Watched twice on purpose: the unwatch calls at the end need a count of two to show that
    // watchers are counted.
    wipe.watch();
    wipe.watch();
    EXPECT_TRUE(wipe.running());
    const double before = wipe.progress();
    const int frames = framesOver(wipe, clock, 1s);
    // Thirty is the cap. The lower bound leaves room for intervals in whole milliseconds: a 34 ms
    // interval, for example, gives 29 frames in a second.
    EXPECT_LE(frames, 30);
    EXPECT_GE(frames, 25);
    EXPECT_GT(wipe.progress(), before);

    engine->setPlaying(false);
    EXPECT_FALSE(wipe.running());
    const double paused = wipe.progress();
    EXPECT_EQ(framesOver(wipe, clock, 2s), 0) << "paused";
    EXPECT_DOUBLE_EQ(wipe.progress(), paused);

    engine->setPlaying(true);
    EXPECT_TRUE(wipe.running());
    EXPECT_GT(framesOver(wipe, clock, 500ms), 0);

    // The position is 13 s in this call and in the one that restarts the clock, so the flags make
    // the difference, not the time.
    engine->updatePlaybackTime(13, true, false);
    EXPECT_FALSE(wipe.running());
    EXPECT_EQ(framesOver(wipe, clock, 1s), 0) << "advertisement";
    engine->updatePlaybackTime(13, false, true);
    EXPECT_TRUE(wipe.running());

    // Counted: the first unwatch leaves one watcher.
    wipe.unwatch();
    EXPECT_TRUE(wipe.running());
    wipe.unwatch();
    EXPECT_FALSE(wipe.running());
    EXPECT_EQ(framesOver(wipe, clock, 1s), 0) << "nobody watches any more";
    // One unwatch too many must leave the count at 0; at -1 the next watch would only bring it
    // back to 0 and the clock would stay still.
    wipe.unwatch();
    EXPECT_EQ(wipe.watchers(), 0);
    // On by watch, off by pause, on by play, off by the advertisement, on after it, off by the
    // last unwatch: six. The second watch and the surplus unwatch add none.
    EXPECT_EQ(runningChanged.count(), 6);
}
