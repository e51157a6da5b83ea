// A YouTube list in play as the panel shows it: its shuffle in the transport
// row and its exit on the Up Next line, clicked as a user would.
#include "app/shell/AppDelegate.h"
#include "library/PlaylistStore.h"
#include "settings/SettingsStore.h"
#include "tests/app/shell/PanelWindowFixture.h"
#include "ui/panel/MiniPlayerModel.h"

#include <QQuickItem>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// Uses the panel fixture without queueFourSongs, so it runs without sox: the list is built in
// memory.
class PanelYouTubeList : public test::PanelWindowFixture {
protected:
    // Clicks the item's middle, in window coordinates. The item must not be null, so callers check
    // what onlyShown returned first.
    void clickOn(QQuickItem* item) { QTest::mouseClick(panel(), Qt::LeftButton, {}, inside(item, 0.5)); }

    // Waits until exactly one shown item has the name. None, or several, by the time limit gives
    // null, so a duplicate button fails the test as a missing one does.
    QQuickItem* onlyShown(const char* name)
    {
        QList<QQuickItem*> found;
        pumpUntil([&] {
            found = shown(QString::fromLatin1(name));
            return found.size() == 1;
        });
        return found.size() == 1 ? found.first() : nullptr;
    }
};

TEST_F(PanelYouTubeList, ShuffleTurnsTheListAndTheExitLeavesIt)
{
    Track song;
    song.id = u"a"_qs;
    song.videoID = u"video000001"_qs;
    song.title = u"First"_qs;
    Playlist list;
    list.id = u"PL1"_qs;
    list.title = u"Road trip"_qs;
    list.items = {song};
    SettingsStore& settings = delegate->settingsStore();
    settings.setPlaybackSource(PlaybackSource::youtube);
    settings.setShowShuffleRepeatControls(true);
    PlaylistStore& lists = delegate->youtubePlaylists();
    // The list is in play before the panel is first shown.
    lists.activatePlaylist(list, song, 0);
    showFloating();
    MiniPlayerModel* model = delegate->playerModel();
    ASSERT_NE(model, nullptr);

    QQuickItem* shuffle = onlyShown("shuffleButton");
    ASSERT_NE(shuffle, nullptr) << "no shuffle for the list in play";
    clickOn(shuffle);
    settle();
    EXPECT_TRUE(lists.isShuffleEnabled());
    EXPECT_TRUE(model->shuffleOn());
    // The line names the list, Road trip, and not its only song, First.
    EXPECT_EQ(model->upNextText(), u"Road trip"_qs);

    QQuickItem* exit = onlyShown("upNextExitButton");
    ASSERT_NE(exit, nullptr) << "no exit on the Up Next line";
    clickOn(exit);
    settle();
    // Leaving the list must also switch its shuffle off, which was turned on above.
    EXPECT_FALSE(lists.activePlaylistId());
    EXPECT_FALSE(lists.isShuffleEnabled());
    // The button may go on a later turn than the list's state, so this waits for it where the
    // checks above read at once.
    EXPECT_TRUE(pumpUntil([&] { return shown(u"shuffleButton"_qs).isEmpty(); })) << "the list's shuffle stays";
}

} // namespace
