#include "app/shell/LyricsFeed.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "lyrics/LyricsSync.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

namespace larkspin::test {
namespace {

// Lines of the two local songs, by title.
class FeedSongsLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        co_return answers.value(context.title);
    }
    QHash<QString, std::optional<LyricsResult>> answers;
};

LyricsResult feedSongLines(const QList<double>& starts)
{
    QList<LyricLine> lines;
    for (const double t : starts) {
        lines.append(LyricLine{QString::number(t), t, QStringLiteral("line"), std::nullopt, std::nullopt});
    }
    return LyricsResult{QStringLiteral("t"), {}, {}, LyricsProvider::lrclib, std::move(lines), true, std::nullopt};
}

// The lyrics engine fed by the real feed from the coordinator, over the local
// files driver and a scripted store: the lyric clock is compared with the
// position the coordinator shows.
class LyricsFeedFollowsTheShownSong : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        lyrics.answers[QStringLiteral("Song A")] = feedSongLines({10, 20, 30, 40});
        lyrics.answers[QStringLiteral("Song B")] = feedSongLines({0, 5, 10});
        localFiles.trackId = QStringLiteral("/Music/A.flac");
        localFiles.playing = true;
        localFiles.snapshot = song(QStringLiteral("A"), 40);
        start(PlaybackSource::localFiles);
        advance(100ms);
        engine = std::make_unique<LyricsEngine>(lyrics, clock);
        feed = std::make_unique<LyricsFeed>(*engine, *settings, [this] { return service.get(); }, [] { return false; });
        feed->installSubscriptions();
        feed->panelShowsLyrics();
        advance(300ms);
        ASSERT_EQ(engine->state().status, LyricsStatus::success);
        ASSERT_EQ(engine->state().activeLineIndex, 3);
    }

    void TearDown() override
    {
        feed.reset();
        engine.reset();
        CoordinatorFixture::TearDown();
    }

    PlayerState song(const QString& letter, double position) const
    {
        PlayerState s = track(QStringLiteral("Song ") + letter, QStringLiteral("playing"), position, 45);
        s.url = QStringLiteral("localfile:/Music/") + letter + QStringLiteral(".flac");
        s.updated = manual.nowMs();
        return s;
    }

    // The line the shown position calls for, and the one lit.
    void expectLitLineOfShownPosition(const char* when)
    {
        const double shown = service->displayState().position;
        EXPECT_NEAR(engine->currentTime(), shown, 0.5) << when;
        EXPECT_EQ(engine->state().activeLineIndex,
                  LyricsSync::getActiveLyricIndex(engine->state().lines, shown, 0))
            << when << " at " << shown;
    }

    FeedSongsLyrics lyrics;
    std::unique_ptr<LyricsEngine> engine;
    std::unique_ptr<LyricsFeed> feed;
};

TEST_F(LyricsFeedFollowsTheShownSong, NextStartsTheNextSongAtItsFirstLine)
{
    // Next: the coordinator shows the command pending while the store moves
    // on to B at once; B's own state is published a moment later.
    service->send(PlayerAction::next);
    localFiles.trackId = QStringLiteral("/Music/B.flac");
    settle();
    localFiles.snapshot = song(QStringLiteral("B"), 0.05);
    pushLocalFiles(QStringLiteral("stream-started"));
    advance(80ms);
    ASSERT_EQ(service->displayState().track, QStringLiteral("Song B"));
    // The clock takes B's position as soon as B is shown, before any reading
    // could confirm a jump back.
    EXPECT_NEAR(engine->currentTime(), service->displayState().position, 0.5) << "as B is shown";
    for (int tick = 0; tick < 2 && engine->state().status != LyricsStatus::success; ++tick) {
        advance(250ms);
    }
    ASSERT_EQ(engine->state().status, LyricsStatus::success);
    EXPECT_EQ(engine->state().currentSongKey, QStringLiteral("local_files:/music/b.flac"));
    expectLitLineOfShownPosition("when B's lyrics arrive");
    advance(5s);
    expectLitLineOfShownPosition("five seconds on");
}

TEST_F(LyricsFeedFollowsTheShownSong, ASeekBackMovesTheLitLineAtOnce)
{
    service->seek(12);
    settle();
    EXPECT_EQ(engine->state().activeLineIndex, 0);
    expectLitLineOfShownPosition("right after the seek");
}

} // namespace
} // namespace larkspin::test
