/*
 * Drives SpotifyQueueStore without an app: the fixture records what the queue plays and logs and
 * decides whether the app counts as running. The tests cover starting, moving, removing and
 * stepping, then feed observePlayback() with scripted polls. Those show how the queue tells a
 * track that ended from a seek, a pause or a track the user picked elsewhere. Removals, moves and
 * steps must keep the index on the playing track, and an exit empties the queue.
 */
#include "sources/spotify/SpotifyQueueStore.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The number makes the id, title and address; passing uri replaces just the address, which lets a
// test slip in an entry the queue has to refuse.
Track spotifyTrack(int n, const QString& uri = {})
{
    const QString address = uri.isEmpty() ? QStringLiteral("spotify:track:track%1aaaa").arg(n) : uri;
    return Track{QStringLiteral("id%1").arg(n), QStringLiteral("Song %1").arg(n), QStringLiteral("Artist"), {}, {},
                 address, address};
}

// Must build the same text as spotifyTrack() does, since the tests compare it with what was played
// and polled.
QString uriOf(int n) { return QStringLiteral("spotify:track:track%1aaaa").arg(n); }

class SpotifyQueueStoreTest : public ::testing::Test {
protected:
    SpotifyQueueStoreTest() : queue_([this](const QString& m) { logs_ << m; })
    {
        queue_.setPlayHandler([this](const Track& track) { played_ << track.videoID; });
        // Read anew at each call, so a test can flip running_ in the middle of a queue.
        queue_.setIsSpotifyRunning([this] { return running_; });
    }
    // Starting plays and logs by itself; both lists are emptied so that later checks see only what
    // the tested step did.
    void startFour(int at = 0)
    {
        queue_.start({spotifyTrack(0), spotifyTrack(1), spotifyTrack(2), spotifyTrack(3)}, at, QStringLiteral("Mix"));
        played_.clear();
        logs_.clear();
    }

    SpotifyQueueStore queue_;
    QStringList played_;
    QStringList logs_;
    bool running_ = true;
};

TEST_F(SpotifyQueueStoreTest, StartKeepsValidTracksAndFindsTheStartByID)
{
    // Entry 1 is a playlist and is dropped. Start 3 means track 3 of the list as given, which then
    // sits at index 2, so using the number 3 on the shortened list would play track 4.
    queue_.start({spotifyTrack(0), spotifyTrack(1, QStringLiteral("spotify:playlist:abcdefgh")), spotifyTrack(2),
                  spotifyTrack(3), spotifyTrack(4)},
                 3, QStringLiteral("Mix"));
    EXPECT_EQ(queue_.tracks().size(), 4);
    EXPECT_EQ(queue_.queueIndex(), 2);
    EXPECT_EQ(played_, QStringList{uriOf(3)});
    EXPECT_EQ(logs_, QStringList{QStringLiteral("queue enter source=spotify count=4 startIndex=2")});

    // A start of 9 lies outside the two tracks and falls back to the first.
    queue_.start({spotifyTrack(5), spotifyTrack(6)}, 9, std::nullopt);
    EXPECT_EQ(queue_.queueIndex(), 0);

    // Nothing valid: nothing changes, nothing is logged.
    logs_.clear();
    queue_.start({spotifyTrack(7, QStringLiteral("https://example.invalid"))}, 0, QStringLiteral("x"));
    EXPECT_EQ(queue_.tracks().size(), 2);
    EXPECT_TRUE(logs_.isEmpty());

    // Without the app the queue halts and stays.
    running_ = false;
    // next() moves on before it finds the app missing: the answer is false, yet the index has gone
    // from 0 to 1 and the tracks stay.
    EXPECT_FALSE(queue_.next());
    EXPECT_EQ(queue_.queueIndex(), 1);
    EXPECT_EQ(logs_.last(), QStringLiteral("queue halt source=spotify reason=app-not-running"));
    EXPECT_EQ(queue_.tracks().size(), 2);
}

TEST_F(SpotifyQueueStoreTest, MovesAndEditsFollowThePlayingTrack)
{
    struct Move {
        int from;
        int to;
        int current;
        int expected;
    };
    // "to" is the index after the move. Moving 0 to 3 turns 0 1 2 3 into 1 2 3 0, so playing track
    // 2 goes from index 2 to 1; moving 0 to 1 stays in front of it and changes nothing. A move
    // onto itself answers false.
    const std::vector<Move> moves{
        {0, 3, 2, 1}, {2, 0, 2, 0}, {3, 0, 2, 3}, {3, 2, 2, 3}, {0, 1, 2, 2}, {1, 2, 2, 1}, {3, 3, 2, 2},
    };
    for (const Move& move : moves) {
        startFour(move.current);
        const QString playing = queue_.currentTrack()->videoID;
        EXPECT_EQ(queue_.move(move.from, move.to), move.from != move.to);
        EXPECT_EQ(queue_.queueIndex(), move.expected) << move.from << "->" << move.to;
        EXPECT_EQ(queue_.currentTrack()->videoID, playing);
        // Reordering must not restart the playing track.
        EXPECT_TRUE(played_.isEmpty());
    }
    startFour(2);
    EXPECT_FALSE(queue_.remove(2)) << "the playing track stays";
    EXPECT_FALSE(queue_.remove(4));
    // Taking out track 0 leaves 1 2 3 and shifts the playing track 2 to index 1. Removing index 2
    // and then 0 leaves it alone, and a queue with only the playing track left is given up.
    EXPECT_TRUE(queue_.remove(0));
    EXPECT_EQ(queue_.queueIndex(), 1);
    EXPECT_TRUE(queue_.remove(2));
    EXPECT_TRUE(queue_.remove(0));
    EXPECT_TRUE(queue_.tracks().isEmpty()) << "only the playing track was left";
    EXPECT_EQ(logs_.last(), QStringLiteral("queue exit source=spotify reason=emptied-by-removal"));

    startFour(0);
    // The two ends differ: previous() on the first track stays where it is, while next() on the
    // last one ends and empties the queue.
    EXPECT_FALSE(queue_.previous());
    EXPECT_EQ(queue_.queueIndex(), 0);
    EXPECT_TRUE(queue_.jump(3));
    EXPECT_EQ(queue_.peekNextTrack(), std::nullopt);
    EXPECT_FALSE(queue_.next());
    EXPECT_TRUE(queue_.tracks().isEmpty());
    EXPECT_EQ(logs_.last(), QStringLiteral("queue exit source=spotify reason=end-of-queue"));
    logs_.clear();
    queue_.clear(QStringLiteral("again"));
    EXPECT_TRUE(logs_.isEmpty()) << "an empty queue logs nothing";
}

// Polls of the app as the coordinator reports them, with what each answers
// and where the queue stands after it.
TEST_F(SpotifyQueueStoreTest, TheEndOfTrackLatch)
{
    struct Poll {
        QString uri;
        double position;
        double duration;
        bool playing;
        bool advanced;
        int index;      // -1: the queue is empty afterwards
        bool armed;
    };
    struct Script {
        const char* what;
        int startAt;
        std::vector<Poll> polls;
        QString lastLog;
    };
    // The polls bracket the limits. With 10 s left the latch stays open, with 3.9 s left it arms,
    // but only while playing. Once armed, a stop at 2.5 s counts as the end and advances, while a
    // stop at 3.0 s or a jump to 30 s just disarms. An armed queue takes another address as the
    // track's end, even with blanks around it; an unarmed one allows a single foreign poll, and
    // its own track in between starts that count again.
    const std::vector<Script> scripts{
        {"armed near the end, then the next track", 0,
         {{uriOf(0), 190, 200, true, false, 0, false},
          {uriOf(0), 196.1, 200, true, false, 0, true},
          {QStringLiteral(" ") + uriOf(9) + QStringLiteral("\n"), 0, 180, true, true, 1, false}},
         QStringLiteral("queue advance source=spotify reason=track-end-latch")},
        {"armed, then stopped at the start", 0,
         {{uriOf(0), 197, 200, true, false, 0, true}, {uriOf(0), 2.5, 200, false, true, 1, false}},
         QStringLiteral("queue advance source=spotify reason=stopped-at-end")},
        {"armed, stopped at 3 s: a seek back, not an end", 0,
         {{uriOf(0), 197, 200, true, false, 0, true}, {uriOf(0), 3.0, 200, false, false, 0, false}},
         QStringLiteral("queue enter source=spotify count=4 startIndex=0")},
        {"armed, then sought to 30 s", 0,
         {{uriOf(0), 197, 200, true, false, 0, true}, {uriOf(0), 30, 200, true, false, 0, false}}, {}},
        {"armed and paused at the very end stays armed", 0,
         {{uriOf(0), 197, 200, true, false, 0, true}, {uriOf(0), 199, 200, false, false, 0, true}}, {}},
        {"not armed while paused", 0, {{uriOf(0), 199, 200, false, false, 0, false}}, {}},
        {"armed on the last track, then the app moves on", 3,
         {{uriOf(3), 198, 200, true, false, 3, true}, {QString(), 0, 0, false, false, -1, false}},
         QStringLiteral("queue exit source=spotify reason=end-of-queue")},
        {"one foreign poll, then the queue's track again", 0,
         {{uriOf(9), 5, 200, true, false, 0, false}, {uriOf(0), 6, 200, true, false, 0, false},
          {uriOf(9), 5, 200, true, false, 0, false}},
         {}},
        {"two foreign polls in a row", 0,
         {{uriOf(9), 5, 200, true, false, 0, false}, {uriOf(9), 6, 200, true, false, -1, false}},
         QStringLiteral("queue exit source=spotify reason=user-picked-outside-queue")},
    };
    for (const Script& script : scripts) {
        queue_.start({spotifyTrack(0), spotifyTrack(1), spotifyTrack(2), spotifyTrack(3)}, script.startAt, {});
        // logs_ is left alone here: the script of the stop at 3 s expects the "queue enter" line
        // to be still the last, which shows that nothing was logged after it.
        played_.clear();
        for (std::size_t i = 0; i < script.polls.size(); ++i) {
            const Poll& poll = script.polls[i];
            // The poll runs first; the index and latch below are read as it left them.
            EXPECT_EQ(queue_.observePlayback(poll.uri, poll.position, poll.duration, poll.playing), poll.advanced)
                << script.what << " poll " << i;
            EXPECT_EQ(queue_.tracks().isEmpty() ? -1 : queue_.queueIndex(), poll.index) << script.what << " poll " << i;
            EXPECT_EQ(queue_.latch().armed, poll.armed) << script.what << " poll " << i;
        }
        if (!script.lastLog.isEmpty()) {
            EXPECT_EQ(logs_.last(), script.lastLog) << script.what;
        }
        const bool advanced = std::any_of(script.polls.begin(), script.polls.end(), [](const Poll& p) { return p.advanced; });
        // An advance plays exactly one track, and a queue that ends or is left plays none.
        EXPECT_EQ(played_.size(), advanced ? 1 : 0) << script.what;
        // Clearing a queue that still has tracks logs an exit line, so the logs are emptied after
        // it and the next script starts with none.
        queue_.clear(QStringLiteral("test"));
        logs_.clear();
    }
}

} // namespace
} // namespace larkspin
