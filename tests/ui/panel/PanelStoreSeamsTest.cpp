/*
 * Runs the player model against a YouTube playlist store and an Up Next queue, and checks that
 * shortcuts and edits reach the right store and come back in the model's readings. Each test calls
 * build() first, since the model exists only from then on, then changes a store or the playing
 * track and reads the model. The stores are fixture members, so they outlive a rebuilt model
 * within one test.
 */
#include "tests/ui/panel/PlayerModelFixture.h"
#include "ui/panel/PanelTransport.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

using PanelStoreSeamsTest = PlayerModelFixture;

TEST_F(PanelStoreSeamsTest, TheShuffleShortcutTurnsTheChosenSourcesListOnly)
{
    Playlist list;
    list.id = QStringLiteral("PL1");
    list.title = QStringLiteral("Road trip");
    list.items = {song(QStringLiteral("a"), QStringLiteral("video000001")),
                  song(QStringLiteral("b"), QStringLiteral("video000002"))};
    const struct {
        const char* name;
        PlaybackSource source;
        bool listPlays;
        bool shuffled;
    } cases[] = {
        {"YouTube playing a list", PlaybackSource::youtube, true, true},
        {"YouTube playing no list", PlaybackSource::youtube, false, false},
        // The Music app has no list in play; YouTube's is not its own.
        {"Music with YouTube's list in play", PlaybackSource::music, true, false},
    };
    // Each pass builds a new model over the same youtubeLists, so a case has to undo what it did
    // to that store before the next one starts.
    for (const auto& c : cases) {
        build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
        if (c.listPlays) {
            youtubeLists.activatePlaylist(list, list.items[0], 0);
        }
        switchTo(c.source);
        // With a list playing on YouTube the first press turns shuffle on and the second turns it
        // off. In the other two cases both presses must leave it off.
        press("shuffle");
        EXPECT_EQ(youtubeLists.isShuffleEnabled(), c.shuffled) << c.name;
        EXPECT_EQ(model->shuffleOn(), c.shuffled) << c.name;
        press("shuffle");
        EXPECT_FALSE(youtubeLists.isShuffleEnabled()) << c.name;
        // Without this the list from the first case would still be playing in the second, which
        // expects none.
        youtubeLists.deactivatePlaylistPlayback(QStringLiteral("test"));
        // Drops the model before the next build() replaces the lyrics engine it was built on. The
        // test framework calls TearDown once more after the loop, so it has to bear being run
        // twice.
        TearDown();
    }
}

TEST_F(PanelStoreSeamsTest, LeavingAYouTubeListEndsItsRun)
{
    Playlist list;
    list.id = QStringLiteral("PL1");
    list.items = {song(QStringLiteral("a"), QStringLiteral("video000001"))};
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    switchTo(PlaybackSource::youtube);
    youtubeLists.activatePlaylist(list, list.items[0], 0);
    ASSERT_EQ(model->inputs().activePlaylistId, QStringLiteral("PL1"));
    EXPECT_EQ(model->exitButtonHelp(), QStringLiteral("Exit playlist mode"));
    // Shuffle is turned on here so that the exit below has something to clear, in the store as
    // well as in the model's reading.
    model->transport().toggleShuffle();

    model->exitActivePlaylistContext();
    EXPECT_FALSE(youtubeLists.activePlaylistId());
    EXPECT_FALSE(youtubeLists.isShuffleEnabled());
    EXPECT_FALSE(model->inputs().activePlaylistId);
    EXPECT_FALSE(model->shuffleOn());
}

TEST_F(PanelStoreSeamsTest, TheUpNextLineReadsTheQueueAndFollowsIt)
{
    build(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    EXPECT_FALSE(model->hasUpNextLine());

    Playlist list;
    list.id = QStringLiteral("mix");
    list.title = QStringLiteral("Evening mix");
    localQueue.lists = {list};
    localQueue.activeID = list.id;
    localQueue.tracks = {song(QStringLiteral("a")), song(QStringLiteral("b"))};
    localQueue.index = 0;
    // Filling the fake's fields does not go through the queue; this edit does, and it is what
    // makes the model read the list set up above.
    ASSERT_TRUE(queue.enqueueLast(song(QStringLiteral("c")), PlaybackSource::localFiles));
    EXPECT_TRUE(model->hasUpNextLine()) << "an edit of the queue reads it again";
    EXPECT_EQ(model->upNextText(), QStringLiteral("Evening mix"));

    // 12 s before the end the line names the song that follows.
    show(track(QStringLiteral("Long song"), QStringLiteral("playing"), 188, 200));
    // The position is 188 of 200 and the current index is 0, so the next song is b; c was added
    // last and comes later.
    EXPECT_EQ(model->upNextPreview(), QStringLiteral("Song b"));
}

} // namespace
