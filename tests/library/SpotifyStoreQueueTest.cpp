/*
 * Drives a real Spotify queue store through its SpotifyStoreQueue adapter and checks the results,
 * the songs handed to the play handler and the announcements.
 */
#include "library/SpotifyStoreQueue.h"

#include "sources/spotify/SpotifyQueueStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

Track queued(int n)
{
    const QString uri = QStringLiteral("spotify:track:queued%1aa").arg(n);
    return Track{uri, QStringLiteral("Song %1").arg(n), {}, {}, {}, uri, uri};
}

// Up Next's view of the Spotify queue store: reads and edits pass through,
// every change is announced, and indexes the store cannot hold are refused.
TEST(SpotifyStoreQueueTest, PassesReadsAndEditsThrough)
{
    SpotifyQueueStore store({});
    QStringList played;
    store.setIsSpotifyRunning([] { return true; });
    store.setPlayHandler([&played](const Track& track) { played << track.videoID; });
    SpotifyStoreQueue queue(store);
    QSignalSpy announced(&queue, &SpotifyQueue::aboutToChange);

    store.start({queued(0), queued(1), queued(2)}, 0, QStringLiteral("Mix"));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(queue.tracks().size(), 3);
    EXPECT_EQ(queue.title(), QStringLiteral("Mix"));
    EXPECT_EQ(queue.peekNextTrack(), queued(1));

    queue.append(queued(3));
    // This track has no Spotify address and is dropped without a word, so the size stays at 4.
    queue.append(Track{QStringLiteral("x"), QStringLiteral("Not Spotify"), {}, {}, {}, QStringLiteral("x"), {}});
    EXPECT_EQ(queue.tracks().size(), 4);
    // The order becomes 0, 3, 1, 2, which is why the jump to row 2 below plays song 1.
    EXPECT_TRUE(queue.move(3, 1));
    EXPECT_EQ(queue.tracks()[1], queued(3));
    EXPECT_TRUE(queue.jump(2));
    EXPECT_EQ(played.last(), queued(1).videoID);
    // Cut down to 32 bits, this index would be 0, a row that exists.
    EXPECT_FALSE(queue.jump(qsizetype(1) << 33)) << "never narrowed into a valid index";
    EXPECT_FALSE(queue.remove(-1));
    EXPECT_TRUE(queue.next());
    queue.clear(QStringLiteral("test"));
    EXPECT_TRUE(queue.tracks().isEmpty());
    // Six calls changed the queue: start, one append, move, jump, next and clear. The bound is a
    // minimum, so extra announcements are allowed.
    EXPECT_GE(announced.count(), 6);
}

} // namespace
} // namespace larkspin
