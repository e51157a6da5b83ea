/*
 * Drives LyricsEngine with a scripted provider and a hand-moved clock, so that debounce times,
 * caching and line following can be checked to the millisecond without a network. A test adds a
 * consumer, reports the song and its position, moves the clock on and then reads state(). A song
 * reported while there is no consumer is not looked up, so addConsumer has to come first. Song
 * identity comes from the source and the video id, not from the title. Tests of playback position
 * start from playing(), which leaves a song running with four known lines.
 */
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviderError.h"
#include "lyrics/LyricsProviding.h"

#include "core/async/ManualClock.h"
#include "tests/support/TempAppFolders.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// The coroutine has no suspension point, so an answer is there as soon as the engine asks; a test
// sees the result right after the clock step that started the lookup.
class FakeProvider final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        // Recorded before the failure check, so failed lookups are counted too.
        requested.append(context.title);
        if (failWith) {
            co_return tl::unexpected(*failWith);
        }
        // A title without an entry yields an empty optional, which the engine reports as notFound.
        co_return answers.value(context.title);
    }
    QHash<QString, std::optional<LyricsResult>> answers;
    std::optional<Error> failWith;
    QStringList requested;
};

LyricLine line(double t, QString text = QStringLiteral("x"), std::optional<QList<LyricWord>> words = {})
{
    return LyricLine{QString::number(t), t, std::move(text), std::move(words), std::nullopt};
}

LyricsResult result(QList<LyricLine> lines, std::optional<QList<LyricLine>> latin = {})
{
    return LyricsResult{QStringLiteral("t"), {}, {}, LyricsProvider::lrclib, std::move(lines), true, std::move(latin)};
}

// Two calls with different titles and the default id describe the same song, whose key is
// youtube:vid; tests that need another song pass another id.
LyricsTrackContext videoSong(QString title, QString videoID = QStringLiteral("vid"))
{
    LyricsTrackContext c;
    c.source = LyricsSource::youtube;
    c.title = title;
    c.rawTitle = title;
    c.videoID = videoID;
    c.isPlaying = true;
    return c;
}

class LyricsEngineTest : public larkspin::test::TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // The engine works on the fixture's own provider and clock, so answers added later and
        // clock steps reach it.
        engine = std::make_unique<LyricsEngine>(provider, clock);
    }
    void TearDown() override
    {
        // The engine goes first, while the folders set up by the base class are still in place.
        engine.reset();
        TempAppFolders::TearDown();
    }
    // Playing at `at` seconds with lines at 10, 20, 30, 40 published.
    void playing(double at)
    {
        provider.answers[QStringLiteral("Song")] = result({line(10), line(20), line(30), line(40)});
        engine->addConsumer(LyricsConsumer::notch, videoSong(QStringLiteral("Song")), at, false);
        engine->followPlayback(videoSong(QStringLiteral("Song")), true, at, false);
        clock.advance(250ms);
        ASSERT_EQ(engine->state().status, LyricsStatus::success);
        // The last argument marks a seek, which is applied at once. It anchors the position at the
        // start plus the 0.25 s spent on the debounce, so playing(30.5) leaves the song at 30.75.
        engine->updatePlaybackTime(at + 0.25, false, true);
    }

    ManualClock clock;
    FakeProvider provider;
    std::unique_ptr<LyricsEngine> engine;
};

} // namespace

TEST_F(LyricsEngineTest, NoConsumerNoWorkAndDebounceKeepsOnlyTheLastSong)
{
    engine->update(videoSong(QStringLiteral("A")));
    clock.advance(1s);
    EXPECT_EQ(engine->state().status, LyricsStatus::idle);
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("A"), QStringLiteral("a")), 0, false);
    clock.advance(100ms);
    // A new song restarts the 250 ms wait, so A, 100 ms into its own wait, is never requested.
    engine->update(videoSong(QStringLiteral("B"), QStringLiteral("b")));
    clock.advance(249ms);
    EXPECT_TRUE(provider.requested.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(provider.requested, QStringList{QStringLiteral("B")});
    EXPECT_EQ(engine->state().status, LyricsStatus::notFound);
}

TEST_F(LyricsEngineTest, PlaceholderThenRealTitleAndNotFoundSignatureRule)
{
    // A placeholder title keeps the engine waiting in loading without a request, though the song
    // key is already known from the video id.
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("Loading...")), 0, false);
    clock.advance(1s);
    EXPECT_EQ(engine->state().status, LyricsStatus::loading);
    EXPECT_EQ(engine->state().currentSongKey, QStringLiteral("youtube:vid"));
    EXPECT_TRUE(provider.requested.isEmpty());
    engine->update(videoSong(QStringLiteral("Real")));
    // The first real title after a placeholder waits 350 ms, not 250.
    clock.advance(349ms);
    EXPECT_TRUE(provider.requested.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(provider.requested.size(), 1);
    EXPECT_EQ(engine->state().status, LyricsStatus::notFound);
    // Same signature: no new lookup; another: looked up again.
    engine->update(videoSong(QStringLiteral("Real")));
    clock.advance(1s);
    EXPECT_EQ(provider.requested.size(), 1);
    engine->update(videoSong(QStringLiteral("Real (Live)")));
    clock.advance(1s);
    EXPECT_EQ(provider.requested.size(), 2);
}

TEST_F(LyricsEngineTest, ErrorIsNotRefetchedByMetadataButByRetry)
{
    provider.failWith = LyricsProviderError::network(QStringLiteral("x")).toError();
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("A")), 0, false);
    clock.advance(250ms);
    EXPECT_EQ(engine->state().status, LyricsStatus::error);
    EXPECT_EQ(engine->state().errorMessage, LyricsEngine::kFailureMessage);
    // A changed title for the same song does not lift the error.
    engine->update(videoSong(QStringLiteral("A2")));
    clock.advance(1s);
    EXPECT_EQ(provider.requested.size(), 1);
    provider.failWith.reset();
    provider.answers[QStringLiteral("A2")] = result({line(1)});
    // retry skips the debounce and uses the newest title, A2; the clock is not moved before the
    // result is checked.
    engine->retry();
    EXPECT_EQ(engine->state().status, LyricsStatus::success);
    EXPECT_EQ(provider.requested.size(), 2);
}

TEST_F(LyricsEngineTest, RemovingLastConsumerGoesIdleAndCacheServesReturningSong)
{
    provider.answers[QStringLiteral("A")] = result({line(1)}, QList<LyricLine>{line(1, QStringLiteral("latin"))});
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("A"), QStringLiteral("a")), 0, false);
    clock.advance(250ms);
    ASSERT_EQ(engine->state().status, LyricsStatus::success);
    engine->setPrefersEnglishLetters(true);
    EXPECT_EQ(engine->state().letters, LyricsLetters::latinEntry);
    EXPECT_EQ(engine->state().lines.front().text, QStringLiteral("latin"));
    // B is still waiting in its debounce when the last consumer leaves, so it never reaches the
    // provider and the request list stays at A.
    engine->update(videoSong(QStringLiteral("B"), QStringLiteral("b")));
    engine->removeConsumer(LyricsConsumer::panel);
    EXPECT_EQ(engine->state().status, LyricsStatus::idle);
    clock.advance(1s);
    EXPECT_EQ(engine->state().status, LyricsStatus::idle);
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("A"), QStringLiteral("a")), 0, false);
    EXPECT_EQ(engine->state().status, LyricsStatus::success); // at once, from the cache
    EXPECT_EQ(provider.requested, QStringList{QStringLiteral("A")});
}

TEST_F(LyricsEngineTest, PrepareForTrackChangeShowsLoadingAndForgetsTheFollowedSong)
{
    provider.answers[QStringLiteral("A")] = result({line(1)});
    provider.answers[QStringLiteral("B")] = result({line(2)});
    engine->prepareForTrackChange();
    EXPECT_EQ(engine->state().status, LyricsStatus::idle) << "nobody needs lyrics";

    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("A"), QStringLiteral("a")), 0, false);
    clock.advance(250ms);
    ASSERT_EQ(engine->state().status, LyricsStatus::success);
    engine->update(videoSong(QStringLiteral("B"), QStringLiteral("b")));
    engine->prepareForTrackChange();
    EXPECT_EQ(engine->state().status, LyricsStatus::loading);
    EXPECT_FALSE(engine->state().currentSongKey);
    EXPECT_TRUE(engine->state().lines.isEmpty());
    clock.advance(1s);
    EXPECT_EQ(provider.requested, QStringList{QStringLiteral("A")}) << "the waiting lookup is dropped";
    EXPECT_EQ(engine->state().status, LyricsStatus::loading);

    // The song it followed before counts as new again and is looked up.
    engine->update(videoSong(QStringLiteral("B"), QStringLiteral("b")));
    clock.advance(250ms);
    EXPECT_EQ(engine->state().status, LyricsStatus::success);
    EXPECT_EQ(engine->state().currentSongKey, QStringLiteral("youtube:b"));
}

TEST_F(LyricsEngineTest, CacheEvictsOldestButSparesTheCurrentSong)
{
    engine->addConsumer(LyricsConsumer::notch, videoSong(QStringLiteral("S0"), QStringLiteral("k0")), 0, false);
    clock.advance(250ms);
    // The loop brings 201 answers to 200 places. k0 is the oldest but is the current song, so k1
    // goes instead. These titles have no entry in answers, so not-found results are kept as well.
    for (int i = 1; i <= 200; ++i) {
        engine->refreshAvailability(videoSong(QStringLiteral("S%1").arg(i), QStringLiteral("k%1").arg(i)));
        clock.advance(500ms);
    }
    EXPECT_EQ(engine->cachedSongCount(), 200);
    EXPECT_TRUE(engine->hasCachedAnswer(QStringLiteral("youtube:k0")));
    EXPECT_FALSE(engine->hasCachedAnswer(QStringLiteral("youtube:k1")));
}

TEST_F(LyricsEngineTest, PositionAcceptanceTable)
{
    struct Step {
        double advanceSeconds;
        double sample;
        qint64 expectedIndex;
    };
    struct Case {
        const char* name;
        double start;
        QList<Step> steps;
    };
    // Lines at 10/20/30/40; the first step's advance is from the anchored start.
    const Case cases[] = {
        {"forward jump believed", 25, {{0, 31.6, 2}}},
        {"ordinary sample never moves back", 30.5, {{0, 29.1, 2}}},
        {"far backward held", 30.5, {{0, 15, 2}}},
        {"held then consistent confirmation", 30.5, {{0, 15, 2}, {1, 16.0, 0}}},
        {"held then too little advance", 30.5, {{0, 15, 2}, {1, 15.3, 2}}},
        {"short age, enough advance", 30.5, {{0, 15, 2}, {0.4, 15.6, 0}}},
        {"short age, too little advance", 30.5, {{0, 15, 2}, {0.4, 15.2, 2}}},
        {"stale held sample", 30.5, {{0, 15, 2}, {3.5, 18.5, 2}}},
    };
    // A backward sample is held, and a second one must confirm it by moving on at about real time.
    // From 15, reaching 16.0 after 1 s is believed, and 15.6 after 0.4 s too; 15.3 after 1 s and
    // 15.2 after 0.4 s are not. A held sample 3.5 s old no longer counts, even if the new one
    // fits.
    for (const Case& c : cases) {
        // Each case gets a new engine, but the clock and provider are fixture members and carry on
        // from the case before.
        SetUp();
        playing(c.start);
        for (const Step& s : c.steps) {
            clock.advance(std::chrono::milliseconds(qint64(s.advanceSeconds * 1000)));
            engine->updatePlaybackTime(s.sample, false, false);
            EXPECT_EQ(engine->state().activeLineIndex, s.expectedIndex) << c.name << " at " << s.sample;
        }
        TearDown();
    }
}

// The coordinator's position ticks come four times a second. A position
// behind the clock that then runs on in real time is the player's own (a
// seek made elsewhere, the next song from its start) and is believed once it
// has advanced for half a second; one that stands still or crawls never is.
TEST_F(LyricsEngineTest, BackwardRunAtTickRate)
{
    struct Case {
        const char* name;
        double start;
        double first;
        double perTick; // the run's advance per 250 ms tick
        int ticks;
        qint64 expectedIndex;
    };
    // Lines at 10/20/30/40.
    const Case cases[] = {
        {"seek back, then playing on", 30.5, 15, 0.25, 3, 0},
        {"the next song from its start", 41, 0, 0.25, 3, -1},
        {"a frozen reading", 30.5, 15, 0, 12, 2},
        {"a reading at half speed", 30.5, 15, 0.125, 12, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        playing(c.start);
        for (int i = 0; i < c.ticks; ++i) {
            if (i > 0) {
                clock.advance(250ms);
            }
            engine->updatePlaybackTime(c.first + c.perTick * i, false, false);
        }
        EXPECT_EQ(engine->state().activeLineIndex, c.expectedIndex) << c.name;
        TearDown();
    }
}

// On Next the panel announces the change and reports the new song itself,
// and the feed brings the song with its first position; whichever comes
// first, the new song starts at its own position, not the last one's.
TEST_F(LyricsEngineTest, ANewSongStartsAtItsFirstLineWhicheverReportComesFirst)
{
    for (const bool panelFirst : {true, false}) {
        SetUp();
        playing(41);
        ASSERT_EQ(engine->state().activeLineIndex, 3);
        const LyricsTrackContext next = videoSong(QStringLiteral("Next"), QStringLiteral("next"));
        provider.answers[QStringLiteral("Next")] = result({line(0), line(5), line(10)});
        engine->prepareForTrackChange();
        if (panelFirst) {
            engine->update(next);
        }
        engine->followPlayback(next, true, 0.3, false);
        clock.advance(250ms);
        ASSERT_EQ(engine->state().status, LyricsStatus::success) << panelFirst;
        EXPECT_EQ(engine->state().activeLineIndex, 0) << "panel first: " << panelFirst;
        // currentTime gives the last accepted position, here unchanged by the 250 ms of debounce.
        EXPECT_NEAR(engine->currentTime(), 0.3, 1e-9) << "panel first: " << panelFirst;
        engine->updatePlaybackTime(0.55, false, false);
        clock.advance(5s);
        EXPECT_EQ(engine->state().activeLineIndex, 1) << "panel first: " << panelFirst;
        TearDown();
    }
}

TEST_F(LyricsEngineTest, PausedBackwardJumpNeedsAgreeingSecondSample)
{
    playing(30.5);
    engine->setPlaying(false);
    engine->updatePlaybackTime(12, false, false);
    EXPECT_EQ(engine->state().activeLineIndex, 2);
    // With playback paused the samples need not advance with the clock; two that lie close
    // together, like 12 and 12.5, are enough.
    engine->updatePlaybackTime(12.5, false, false);
    EXPECT_EQ(engine->state().activeLineIndex, 0);
    engine->updatePlaybackTime(35, false, true); // a seek applies at once
    EXPECT_EQ(engine->state().activeLineIndex, 2);
}

TEST_F(LyricsEngineTest, TickerFollowsPlaybackAndStopsAfterLastLine)
{
    playing(5);
    EXPECT_EQ(engine->state().activeLineIndex, -1);
    // 10 minus 5.25, the time left until the first line.
    EXPECT_NEAR(engine->nextSyncDelay().value(), 4.75, 1e-6);
    clock.advance(5s);
    EXPECT_EQ(engine->state().activeLineIndex, 0);
    clock.advance(30s);
    EXPECT_EQ(engine->state().activeLineIndex, 3);
    EXPECT_FALSE(engine->nextSyncDelay());
    // With the notch as sole consumer nothing is due after the last line; the panel asks for a
    // steady 0.2 s step.
    engine->addConsumer(LyricsConsumer::panel, videoSong(QStringLiteral("Song")), 0, false);
    EXPECT_DOUBLE_EQ(engine->nextSyncDelay().value(), 0.2);
}

TEST_F(LyricsEngineTest, OffsetsStepClampPersistAndIgnoreNonFinite)
{
    playing(15);
    // Three steps of 0.1 add up to slightly more than 0.3 in binary, so the exact comparison below
    // holds only if the engine rounds the sum.
    for (int i = 0; i < 3; ++i) {
        engine->adjustOffset(0.1);
    }
    EXPECT_EQ(engine->state().syncOffset, 0.3);
    engine->adjustOffset(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(engine->state().syncOffset, 0.3);
    engine->adjustOffset(10);
    EXPECT_EQ(engine->state().syncOffset, 5);
    EXPECT_EQ(engine->state().activeLineIndex, 1); // 15.25 + 5 >= 20
    EXPECT_EQ(QSettings().value(LyricsEngine::kOffsetsKey).toMap().value(QStringLiteral("youtube:vid")).toDouble(), 5);
    // A second engine gets the offset from the settings as soon as the song is known, before its
    // lookup has started.
    LyricsEngine reloaded(provider, clock);
    reloaded.addConsumer(LyricsConsumer::notch, videoSong(QStringLiteral("Song")), 0, false);
    EXPECT_EQ(reloaded.state().syncOffset, 5);
    engine->resetOffset();
    EXPECT_FALSE(QSettings().value(LyricsEngine::kOffsetsKey).toMap().contains(QStringLiteral("youtube:vid")));
}

TEST_F(LyricsEngineTest, WipeProgressByWordsAndByTime)
{
    provider.answers[QStringLiteral("W")] =
        result({line(10, QStringLiteral("0123456789"), QList<LyricWord>{{10, 5}, {12, 10}}), line(14), line(20)});
    engine->addConsumer(LyricsConsumer::notch, videoSong(QStringLiteral("W")), 10, false);
    // Paused, so a position set below stays put and the fixed time passed in adds nothing to it.
    engine->setPlaying(false);
    clock.advance(250ms);
    const auto at = clock.now();
    struct Case {
        double position;
        double progress;
    };
    // The first word covers characters 0 to 5 between 10 and 12 s, so 11 s gives 2.5 of 10. The
    // second runs from 12 s to the next line at 14, so 13 s gives 5 + 2.5 of 10.
    for (const Case& c : {Case{10, 0}, Case{11, 0.25}, Case{13, 0.75}}) {
        engine->updatePlaybackTime(c.position, false, true);
        EXPECT_NEAR(engine->activeLineWipeProgress(at), c.progress, 1e-9) << c.position;
    }
    engine->updatePlaybackTime(22.5, false, true);
    EXPECT_NEAR(engine->activeLineWipeProgress(at), 0.5, 1e-9); // last line spans 5 s
}
