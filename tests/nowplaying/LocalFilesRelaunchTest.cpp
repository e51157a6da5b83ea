#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"

#include <QFileInfo>

#include <functional>

namespace larkspin::test {
namespace {

// The local-files store behind the coordinator, over a stand-in audio
// player: what one launch leaves in the state file is what the next one
// shows and plays.
class LocalFilesRelaunch : public CoordinatorFixture {
protected:
    QString music;
    std::unique_ptr<LocalFilesStore> store;
    FakeAudioPlayer* player = nullptr;

    void SetUp() override
    {
        music = dir.filePath(QStringLiteral("Music"));
        for (const char* name : {"a", "b", "c"}) {
            writeMp3(music + QStringLiteral("/%1.mp3").arg(QLatin1String(name)));
        }
        makeSettings(PlaybackSource::localFiles);
    }

    void TearDown() override
    {
        service.reset();
        store.reset();
        CoordinatorFixture::TearDown();
    }

    void launch()
    {
        auto fake = std::make_unique<FakeAudioPlayer>();
        player = fake.get();
        LocalFilesStore::Dependencies deps;
        deps.player = std::move(fake);
        deps.log = [](const QString&, const QString&) {};
        store = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        if (!store->isConfigured()) {
            store->chooseFolder(music);
        }
        localFilesPlayer = &store->player();
        start(PlaybackSource::localFiles);
        scanned();
        advance(100ms); // the coalesced publish
    }

    void scanned()
    {
        for (int i = 0; i < 5; ++i) {
            store->waitForBackgroundWork();
            settle();
        }
    }

    void quit()
    {
        service->prepareForTermination();
        service->waitForStateFiles();
        service.reset();
        store.reset();
    }

    QString playing() const { return QFileInfo(player->current->source).baseName(); }

    // The song plays on for `seconds`: the player is ready and moves on, and
    // the coordinator's polls read it.
    void plays(double seconds)
    {
        player->readyCurrent();
        settle();
        for (double t = 0; t < seconds; t += 0.5) {
            player->time += 0.5;
            advance(500ms);
        }
    }
};

// The session plays b, the second of three songs, and ends in one of the
// ways below; after the relaunch the panel shows b and Play starts it where
// the last session left it, with c after it.
TEST_F(LocalFilesRelaunch, PlayResumesTheLastSongThatPlayed)
{
    struct Case {
        const char* name;
        double heard;
        std::function<void()> end;
        double resumedAt;
    };
    const Case cases[] = {
        {"paused at 0:20", 20,
         [&] {
             service->send(PlayerAction::toggle);
             settle();
             ASSERT_FALSE(store->player().isPlaying());
         },
         20},
        {"moved on to a last song that cannot be played", 10,
         [&] {
             store->player().next();
             settle();
             player->failCurrent();
             settle();
             ASSERT_TRUE(store->player().queue().isEmpty());
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        store->play(store->playlists()[0].items[1], store->playlists()[0], 1);
        plays(c.heard);
        c.end();
        quit();

        launch();
        EXPECT_EQ(service->displayState().track, QStringLiteral("b"));
        service->send(PlayerAction::toggle);
        settle();
        ASSERT_TRUE(player->current);
        EXPECT_EQ(playing(), QStringLiteral("b"));
        ASSERT_TRUE(player->nextItem);
        EXPECT_EQ(QFileInfo(player->nextItem->source).baseName(), QStringLiteral("c"));
        player->readyCurrent();
        settle();
        ASSERT_TRUE(player->lastSeek());
        EXPECT_NEAR(*player->lastSeek(), c.resumedAt, 0.6);
        EXPECT_NEAR(service->displayState().position, c.resumedAt, 0.6); // the panel and the desktop's controls
        quit();
    }
}

} // namespace
} // namespace larkspin::test
