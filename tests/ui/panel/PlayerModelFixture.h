/*
 * Sets up a player model with its stores on a hand-driven clock, so that a test decides when time
 * passes. A test calls build() with a track, then uses show() to change the track and press() to
 * send a shortcut action. Both build() and seams() are virtual, so a derived fixture can wire the
 * model differently.
 */
#pragma once

#include "core/UserDefaults.h"
#include "library/InAppSourceQueue.h"
#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "lyrics/LyricsEngine.h"
#include "tests/library/QueueFakes.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/ui/panel/AppSourceFacts.h"
#include "tests/ui/panel/NoLyrics.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelHotKeys.h"
#include "ui/panel/PanelStoreSeams.h"

#include <memory>

namespace larkspin::test {

// The player view's model over the coordinator (local files playing), with
// the YouTube lists and Up Next as the app wires them.
class PlayerModelFixture : public CoordinatorFixture {
protected:
    void TearDown() override
    {
        // The model is built on the lyrics engine, so it goes first.
        model.reset();
        lyrics.reset();
        CoordinatorFixture::TearDown();
    }

    virtual void build(const PlayerState& shown)
    {
        localFiles.snapshot = shown;
        start(PlaybackSource::localFiles);
        advance(100ms);
        lyrics = std::make_unique<LyricsEngine>(noLyrics, manual);
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panel, *lyrics, manual, defaults);
        model->setSeams(seams());
        // Needs the finished model, because queue edits make it read its inputs again from here
        // on.
        PanelStoreSeams::followUpNext(queue, *model);
    }

    virtual MiniPlayerModel::Seams seams()
    {
        MiniPlayerModel::Seams s;
        // Runs at each reading of the inputs, not here, so it picks up the queue's state at that
        // moment.
        s.storeInputs = [this](PanelInputs& in) { PanelStoreSeams::readUpNext(queue, in); };
        s.sources[PlaybackSource::youtube] = PanelStoreSeams::youtube(youtubeLists);
        wireAppSourceFacts(s, spotify, *settings, [] { return false; });
        return s;
    }

    void show(const PlayerState& state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(100ms);
    }

    void press(const char* action) { PanelHotKeys::handle(QLatin1String(action), *model, *service); }

    NoLyrics noLyrics;
    PanelState panel;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    PlaylistStore youtubeLists{manual, storeDeps(nullptr, [](const QString&, const QString&) {})};
    FakeInAppStore localQueue;
    InAppSourceQueue<FakeInAppStore> localQueueSeam{PlaybackSource::localFiles, localQueue};
    // Declared after localQueueSeam because it keeps that member's address. The source is looked
    // up when asked for, so settings need not exist while the fixture is being constructed.
    QueueStore queue{QueueStore::Sources{
        .playbackSource = [this] { return settings->playbackSource(); },
        .queues = {&localQueueSeam},
        .log = [](const QString&, const QString&) {},
    }};
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<MiniPlayerModel> model;
};

} // namespace larkspin::test
