/*
 * Plays real files through GStreamer, both through a whole LocalFilesStore and straight through
 * GstLocalAudioPlayer. The fixture builds the store over a temporary music folder and gathers its
 * log lines and player reasons. Store tests write files, choose the folder, wait for the scan,
 * start the queue and then poll the player's state. The direct tests look at the player's child
 * pipelines to see which exist and what settings they have. Playback runs in real time, while the
 * debounce for folder changes runs on a clock moved by hand.
 */
#include "sources/localfiles/LocalFilesStore.h"

#include "LocalFilesFixtures.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "playback/GstItemPipeline.h"
#include "playback/GstLocalAudioPlayer.h"
#include "tests/support/TempAppFolders.h"

#include <gst/gst.h>

using namespace larkspin;
using namespace larkspin::test;

namespace {

// GStreamer's leak tracer, asked to follow playbins only, is switched on
// before anything in this program starts GStreamer.
const bool playbinTracer = qputenv("GST_TRACERS", "leaks(filters=GstPlayBin)");

// How many playbins are alive, by the tracer's count; nothing without it.
std::optional<int> livePlaybins()
{
    // The list and a reference to each tracer belong to the caller, so both are released at the
    // end.
    GList* tracers = gst_tracing_get_active_tracers();
    // Stays empty when no leak tracer is found, which the caller must tell apart from a count of
    // zero.
    std::optional<int> count;
    for (GList* t = tracers; t != nullptr; t = t->next) {
        if (g_strcmp0(G_OBJECT_TYPE_NAME(t->data), "GstLeaksTracer") != 0) {
            continue;
        }
        GstStructure* live = nullptr;
        // The tracer fills in a structure that is ours to free.
        g_signal_emit_by_name(t->data, "get-live-objects", &live);
        if (live != nullptr) {
            const GValue* list = gst_structure_get_value(live, "live-objects-list");
            count = list != nullptr ? int(gst_value_list_get_size(list)) : 0;
            gst_structure_free(live);
        }
    }
    g_list_free_full(tracers, gst_object_unref);
    return count;
}

// Builds a fresh store for each test, with nothing chosen or scanned yet.
class LocalFilesIntegration : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        music = path(QStringLiteral("Music"));
        QDir().mkpath(music);
        // The store is built on these settings and the recorder on the store's player, so the
        // three must be made in this order.
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        LocalFilesStore::Dependencies deps;
        deps.log = [this](const QString& message, const QString&) { logLines << message; };
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        reasons = std::make_unique<ReasonRecorder>(store->player());
    }
    void TearDown() override
    {
        // Taken down in reverse. With the recorder gone first, reasons reported while the store
        // stops are ignored, and the settings outlive the store that was built on them.
        reasons.reset();
        store.reset();
        settings.reset();
        TempAppFolders::TearDown();
    }
    bool scanned(qsizetype count) { return scanEndsWith(*store, count); }

    // Time here moves only when a test advances it, so a debounce cannot fire by itself.
    ManualClock clock;
    NoLoginItem loginItem;
    QString music;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<ReasonRecorder> reasons;
    QStringList logLines;
};

// Two short songs run from start to finish with no key pressed: the first plays, hands over to the
// second, and the end of the queue leaves the player idle.
TEST_F(LocalFilesIntegration, PlaysThroughGStreamerAndHandsOverToThePreloadedFile)
{
    writeWav(music + QStringLiteral("/01 a.wav"), 1.2);
    writeWav(music + QStringLiteral("/02 b.wav"), 1.2);
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanned(2));
    store->player().playQueue(store->tracks(), 0, std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return store->player().snapshotPlayerState().position > 0.2; })) << "position never advanced";
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("playing"));
    // The file has no tags, so its name without the extension serves as the title.
    EXPECT_EQ(store->player().snapshotPlayerState().track, QStringLiteral("01 a"));

    ASSERT_TRUE(waitUntil([&] { return reasons->reasons.contains(QStringLiteral("gapless-advance")); }));
    EXPECT_EQ(store->player().queueIndex(), 1);
    EXPECT_EQ(store->player().snapshotPlayerState().track, QStringLiteral("02 b"));
    // One selection for two songs: the second was reached by the hand-over, not by loading it
    // afresh.
    EXPECT_EQ(reasons->reasons.count(QStringLiteral("play-current-selected")), 1);
    // The index and title could change without sound, so the second song must be seen to move
    // forward as well.
    ASSERT_TRUE(waitUntil([&] { return store->player().snapshotPlayerState().position > 0.2; }));

    ASSERT_TRUE(waitUntil([&] { return reasons->reasons.contains(QStringLiteral("deactivate-playback")); }));
    EXPECT_EQ(store->player().snapshotPlayerState().state, QStringLiteral("idle"));
}

// A Next or Previous names one track: the player lands there and stays,
// whether or not a next file is preloaded, mid-track or near the end, and on
// the last track (no late end or hand-over of the item it replaced).
TEST_F(LocalFilesIntegration, NextAndPreviousLandOnTheTrackTheyName)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        GTEST_SKIP() << "sox is needed to make the test's songs (scripts/install-deps installs it)";
    }
    constexpr double seconds = 2.5;
    // The names sort in the order they are made and also serve as titles, so one index works for
    // the name, the queue position and the expected track.
    const QStringList names{QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Keeping the process object lets a failure quote what sox wrote to its error output.
        QProcess sox;
        sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                          QStringLiteral("-c"), QStringLiteral("2"),
                                          music + QStringLiteral("/%1.flac").arg(names[i]), QStringLiteral("synth"),
                                          QString::number(seconds), QStringLiteral("sine"),
                                          QString::number(300 + 100 * i), QStringLiteral("vol"), QStringLiteral("0.1")});
        ASSERT_TRUE(sox.waitForFinished(20000) && sox.exitCode() == 0) << sox.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanned(names.size()));

    enum class Press { next, previous };
    struct Case {
        const char* name;
        qsizetype start;
        bool nearTheEnd; // pressed with less than half a second of the track left
        Press press;
        qsizetype lands;
    };
    // Each start has a neighbour in the direction pressed, so none of the rows tests a press past
    // either end of the queue.
    const Case cases[] = {
        {"next mid-track, next file preloaded", 0, false, Press::next, 1},
        {"next near the end, next file preloaded", 0, true, Press::next, 1},
        {"next onto the last track mid-track", 2, false, Press::next, 3},
        {"next onto the last track near the end", 2, true, Press::next, 3},
        {"previous mid-track", 2, false, Press::previous, 1},
        {"previous near the end", 2, true, Press::previous, 1},
        {"previous from the last track near its end", 3, true, Press::previous, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->player().playQueue(store->tracks(), c.start, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return store->player().snapshotPlayerState().position > 0.2; }));
        if (c.nearTheEnd) {
            // Seeks to 2.05 of 2.5 seconds, and the wait below ends past 2.0, so less than half a
            // second is left when the key is pressed.
            store->player().seek(seconds - 0.45);
            ASSERT_TRUE(waitUntil([&] { return store->player().snapshotPlayerState().position > seconds - 0.5; }));
        }
        // Drops the reasons from starting and seeking, so the checks below see only what came
        // after the press.
        reasons->reasons.clear();
        if (c.press == Press::next) {
            store->player().next();
        } else {
            store->player().previous();
        }
        // Long enough into the named track for any late report of the old item.
        const bool played = waitUntil([&] {
            // One snapshot for all three conditions, so they describe the same moment. In the rows
            // near the end the old track had under 0.5 seconds left, so by 0.6 seconds into the
            // new one its natural end would have passed.
            const PlayerState state = store->player().snapshotPlayerState();
            return state.track == names[c.lands] && state.state == QStringLiteral("playing") && state.position > 0.6;
        });
        EXPECT_TRUE(played) << store->player().snapshotPlayerState().track.toStdString() << " "
                            << reasons->reasons.join(QLatin1Char(',')).toStdString();
        // Checked again after the wait, as a late hand-over would have moved the queue one
        // further.
        EXPECT_EQ(store->player().queueIndex(), c.lands);
        EXPECT_EQ(store->player().snapshotPlayerState().track, names[c.lands]);
        // This reason would mean the old track's end also advanced the queue; the next check
        // likewise rules out its end having stopped playback.
        EXPECT_FALSE(reasons->reasons.contains(QStringLiteral("gapless-advance")))
            << reasons->reasons.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(reasons->reasons.contains(QStringLiteral("deactivate-playback")))
            << reasons->reasons.join(QLatin1Char(',')).toStdString();
        // Ends the row's playback after the checks. Whatever this reports is cleared before the
        // next row's press.
        store->player().deactivatePlaylistPlayback();
    }
}

// Uses the player without the store. Its pipelines are its QObject children, so findChildren shows
// how many exist.
TEST_F(LocalFilesIntegration, NoPipelineExistsUntilAFileIsLoaded)
{
    writeWav(music + QStringLiteral("/01 a.wav"), 0.5);
    writeWav(music + QStringLiteral("/02 b.wav"), 0.5);
    GstLocalAudioPlayer audio;
    // Settings that arrive before any file are kept for the pipelines to come.
    audio.setVolume(0.25);
    audio.setSpeed(1.5);
    // With no file to play this has no effect that lasts, and isPlaying() stays false.
    audio.play();
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_FALSE(audio.isMuted());
    EXPECT_TRUE(audio.findChildren<GstItemPipeline*>().isEmpty());

    audio.setCurrentItem(music + QStringLiteral("/01 a.wav"));
    const auto pipelines = audio.findChildren<GstItemPipeline*>();
    ASSERT_EQ(pipelines.size(), 1);
    EXPECT_TRUE(pipelines[0]->isValid());
    // Exact comparison works because 1.5 and 0.25 have exact binary forms.
    EXPECT_EQ(pipelines[0]->rate(), 1.5);
    EXPECT_EQ(pipelines[0]->volume(), 0.25);
    // The next file gets a pipeline of its own beside the current one, ready for the hand-over.
    audio.setNextItem(music + QStringLiteral("/02 b.wav"));
    EXPECT_EQ(audio.findChildren<GstItemPipeline*>().size(), 2);
}

// A queue that loops loads files without end: a replaced file's pipeline
// goes, whichever way it was replaced.
TEST_F(LocalFilesIntegration, NothingOfAReplacedFileStaysBehind)
{
    writeWav(music + QStringLiteral("/01 a.wav"), 0.5);
    writeWav(music + QStringLiteral("/02 b.wav"), 0.5);
    GstLocalAudioPlayer audio;
    // Replaces files in several ways: a current file by a new one, a next file by another, and in
    // odd rounds a next file by nothing. Even rounds leave a next file behind for the following
    // setCurrentItem to deal with. Eight rounds load 24 files in all.
    for (int round = 0; round < 8; ++round) {
        audio.setCurrentItem(music + QStringLiteral("/01 a.wav"));
        audio.setNextItem(music + QStringLiteral("/02 b.wav"));
        audio.setNextItem(music + QStringLiteral("/01 a.wav"));
        if (round % 2 == 1) {
            audio.removeNextItem();
        }
    }
    audio.removeAllItems();
    audio.setCurrentItem(music + QStringLiteral("/02 b.wav"));
    audio.play();
    // Reports of the replaced files that are still on their way.
    ASSERT_TRUE(waitUntil([&] { return audio.currentTime() > 0.1; }));
    // Objects passed to deleteLater() go only when this event is handled, which event processing
    // inside a wait may put off. Without it the count could include pipelines already due to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(audio.findChildren<GstItemPipeline*>().size(), 1);
    // Not only our side: GStreamer let go of every replaced pipeline (a
    // message kept from the bus keeps its pipeline alive).
    ASSERT_TRUE(playbinTracer);
    const std::optional<int> live = livePlaybins();
    ASSERT_TRUE(live.has_value()) << "GStreamer's leak tracer is not running";
    // The tracer counts for the whole process, so a playbin left over from an earlier test in the
    // same run would also show here.
    EXPECT_EQ(*live, 1);
}

// Speed, volume and a seek reach the file whether they come before it is
// ready or while it plays; the position follows the seek.
TEST_F(LocalFilesIntegration, SpeedVolumeAndSeekReachThePlayingFile)
{
    writeWav(music + QStringLiteral("/01 a.wav"), 3.0);
    GstLocalAudioPlayer audio;
    QList<LocalAudioPlayer::ItemId> ready;
    QObject::connect(&audio, &LocalAudioPlayer::itemReady, [&](LocalAudioPlayer::ItemId item) { ready << item; });
    const LocalAudioPlayer::ItemId item = audio.setCurrentItem(music + QStringLiteral("/01 a.wav"));
    audio.seek(1.5); // before the file is ready: kept, then sought
    // Equal to a list of one, so a second ready report seen by then would fail the test too.
    ASSERT_TRUE(waitUntil([&] { return ready == QList<LocalAudioPlayer::ItemId>{item}; }));
    EXPECT_NEAR(audio.currentItemDuration(), 3.0, 0.05);
    ASSERT_TRUE(waitUntil([&] { return audio.currentTime() >= 1.5; }));
    // play() has not been called yet, so the position should rest at the seek target and not run
    // on.
    EXPECT_LT(audio.currentTime(), 1.7);

    audio.play();
    // At double speed the 1.5 seconds left take about 0.75 seconds to play.
    audio.setSpeed(2.0);
    audio.setVolume(0.5);
    GstItemPipeline* pipeline = audio.findChild<GstItemPipeline*>();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->rate(), 2.0);
    EXPECT_EQ(pipeline->volume(), 0.5);
    QList<LocalAudioPlayer::ItemId> finished;
    QObject::connect(&audio, &LocalAudioPlayer::itemFinished, [&](LocalAudioPlayer::ItemId id) { finished << id; });
    // Exactly one finish, for the item loaded at the start. With no next file set, the player is
    // then left without a current item.
    ASSERT_TRUE(waitUntil([&] { return finished == QList<LocalAudioPlayer::ItemId>{item}; }));
    EXPECT_FALSE(audio.currentItem().has_value());
    EXPECT_FALSE(audio.isPlaying());
}

TEST_F(LocalFilesIntegration, UnplayableFileIsSkippedToTheNextOne)
{
    // A song that went bad after the scan listed it (a file with no sound in
    // it is no song, so it is not listed in the first place).
    writeWav(music + QStringLiteral("/01 broken.wav"), 0.6);
    writeWav(music + QStringLiteral("/02 good.wav"), 0.6);
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanned(2));
    // The store keeps the list from its scan, so the queue still offers this file. It begins like
    // a WAVE file but has no format or data chunk to decode.
    writeBytes(music + QStringLiteral("/01 broken.wav"), QByteArray("RIFF----WAVEjunkjunkjunk"));
    store->player().playQueue(store->tracks(), 0, std::nullopt);
    // The failed first file must move the queue on by itself, with no call to next().
    ASSERT_TRUE(waitUntil([&] { return store->player().queueIndex() == 1 && store->player().isPlaying(); }))
        << store->player().queueIndex() << " " << reasons->reasons.join(QLatin1Char(',')).toStdString() << " "
        << logLines.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(store->scanMessage(), QStringLiteral("A song could not be played and was skipped."));
    // One line for one bad file, so the failure is not handled twice.
    EXPECT_EQ(logLines.count(QStringLiteral("localfiles: file could not be played, skipping")), 1);
}

// Makes four changes in a row on one store, each building on the last: the list goes from one song
// to two, stays at two for the tag edit, then grows to three and four.
TEST_F(LocalFilesIntegration, WatchSeesNewFilesSubFoldersAndTagEditsInPlace)
{
    writeMp3(music + QStringLiteral("/Sub/a.mp3"));
    ASSERT_TRUE(store->chooseFolder(music));
    ASSERT_TRUE(scanned(1));

    const auto changeThenRescan = [&](const std::function<void()>& change, qsizetype expected) {
        // Counted before the change, so log lines from earlier rescans cannot satisfy the wait.
        const int before = logLines.count(QStringLiteral("localfiles: folder changed, rescanning"));
        change();
        // The watcher's report arrives through the event loop; the debounce runs on the clock.
        if (!waitUntil([&] {
                // Each poll moves the clock by a full debounce, so whenever the watcher's report
                // arrives, a later poll lets it run out.
                clock.advance(LocalFilesStore::folderChangeDebounce);
                return logLines.count(QStringLiteral("localfiles: folder changed, rescanning")) > before;
            })) {
            return false;
        }
        // Reached only once the rescan is logged. After a tag edit the count stays at two, so
        // checking it straight away would pass on the old list.
        return scanned(expected);
    };
    EXPECT_TRUE(changeThenRescan([&] { writeMp3(music + QStringLiteral("/Sub/b.mp3")); }, 2));
    EXPECT_TRUE(changeThenRescan(
        [&] { writeTags(music + QStringLiteral("/Sub/a.mp3"), {QStringLiteral("Retitled"), {}, {}, {}, {}}); }, 2));
    // Only a.mp3 was retitled, so it is also expected to be first in the list.
    EXPECT_EQ(store->tracks()[0].title, QStringLiteral("Retitled"));
    EXPECT_TRUE(changeThenRescan([&] { writeMp3(music + QStringLiteral("/Sub/Deeper/c.mp3")); }, 3));
    // Deeper did not exist at the first scan. A second file in it shows that a folder found later
    // is watched as well.
    EXPECT_TRUE(changeThenRescan([&] { writeMp3(music + QStringLiteral("/Sub/Deeper/d.mp3")); }, 4));
}

} // namespace
