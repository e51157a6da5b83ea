/*
 * Runs QueuePlayer over a fake audio player and checks that the queue, the playing item, the
 * preloaded item and the emitted signals stay in step. make() builds a four-track queue for one
 * source kind and wraps the source's callbacks, so that opened and released addresses can be
 * traced back to track ids. The tests then act on the queue or drive the fake player (finish,
 * fail, ready) and compare the outcome with tables or an event log.
 */
#include "playback/QueuePlayer.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "sources/localfiles/LocalFileSource.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicStreamSource.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace larkspin {
namespace {

using test::FakeAudioPlayer;

// The same queue rules hold whatever a source opens: every case runs once
// with the local-files resolver (file paths) and once with the Subsonic one
// (the stream relay's loopback addresses).
class QueuePlayerTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    enum class Kind { localFiles, subsonic };

    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        ASSERT_TRUE(QCoro::waitFor(credentialStore.save(QUrl(QStringLiteral("http://127.0.0.1:9")),
                                                                   QStringLiteral("alice"), QStringLiteral("t0ken"),
                                                                   QStringLiteral("s4lt"), std::nullopt)));
        QDir().mkpath(path(QStringLiteral("Music")));
    }
    void TearDown() override
    {
        // The queue goes first: its callbacks use trackOf, released and events, which are declared
        // after it and so would be destroyed before it if this were left to the destructor.
        queue.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    static const char* name(Kind kind) { return kind == Kind::localFiles ? "local files" : "subsonic"; }

    // A fresh queue player over t0 ... t3 with the source's resolver; the
    // entry at `start` is opened.
    void make(Kind kind, qsizetype start)
    {
        // Destroy the old queue before clearing the logs; an address it releases on the way out
        // would otherwise show up in the next case.
        queue.reset();
        trackOf.clear();
        released.clear();
        events.clear();
        QList<Track> tracks;
        for (int i = 0; i < 4; ++i) {
            const QString id = QStringLiteral("t%1").arg(i);
            const QString file = path(QStringLiteral("Music/%1.mp3").arg(id));
            QFile(file).open(QIODevice::WriteOnly);
            tracks.append(Track{id, id, QStringLiteral("Artist"), {}, {}, {}, QUrl::fromLocalFile(file).toString()});
        }
        QueuePlayer::Source source;
        if (kind == Kind::localFiles) {
            source.resolve = [](const Track& track) { return localFilePath(track, {}); };
        } else {
            source = subsonicStreamSource(client, relay, {});
        }
        // Which track each opened address belongs to, and which were let go.
        source.resolve = [this, resolve = source.resolve](const Track& track) {
            // `resolve` is the copy captured before source.resolve is replaced, so this reaches
            // the source's own resolver and does not call itself.
            const std::optional<QString> address = resolve(track);
            if (address) {
                trackOf.insert(*address, track.id);
            }
            return address;
        };
        // Releasing is optional. The local-files source sets no release callback, so `released`
        // stays empty for it and is compared for Subsonic only.
        if (source.release) {
            source.release = [this, release = source.release](const QString& address) {
                released.append(trackOf.value(address));
                release(address);
            };
        }
        // The queue player takes ownership; the raw pointer kept for driving the fake is valid
        // until the queue is reset.
        auto owned = std::make_unique<FakeAudioPlayer>();
        player = owned.get();
        queue = std::make_unique<QueuePlayer>(std::move(owned), std::move(source));
        QObject::connect(queue.get(), &QueuePlayer::currentFinished, [this](const Track& track, bool handedOver) {
            events.append(track.id + (handedOver ? QStringLiteral(":handed-over") : QStringLiteral(":ended")));
        });
        QObject::connect(queue.get(), &QueuePlayer::currentFailed,
                         [this](int inARow) { events.append(QStringLiteral("failed:%1").arg(inARow)); });
        queue->setQueue(tracks, start);
        ASSERT_TRUE(queue->open());
        // Forget what setting up let go, so that a case sees only the releases its own action
        // causes.
        released.clear();
    }

    // Read from the fake player and mapped back through trackOf, so this shows what the player was
    // really given, not what the queue believes. An address not in trackOf also reads as empty.
    QString playing() const { return player->current ? trackOf.value(player->current->source) : QString(); }
    QString preloaded() const { return player->nextItem ? trackOf.value(player->nextItem->source) : QString(); }
    QStringList ids() const
    {
        QStringList list;
        for (const Track& track : queue->queue()) {
            list.append(track.id);
        }
        return list;
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    ManualClock clock;
    SubsonicClient client{session, clock};
    SubsonicStreamRelay relay{session};
    std::unique_ptr<QueuePlayer> queue;
    FakeAudioPlayer* player = nullptr;
    QHash<QString, QString> trackOf;
    QStringList released;
    QStringList events;
};

TEST_F(QueuePlayerTest, QueueOperationsKeepTheCurrentItemAndThePreloadInStep)
{
    // One row is one action on t0 to t3 with `start` opened, and the whole state expected after
    // it. `accepted` is what act returns, often several conditions joined.
    struct Case {
        const char* name;
        qsizetype start;
        std::function<bool(QueuePlayer&, FakeAudioPlayer&)> act;
        bool accepted;
        QString queueAfter;
        qsizetype index;
        QString playing;
        QString preloaded;       // empty: nothing preloaded
        QString released;        // addresses let go, for a source that releases them
        QString events;
    };
    // Ids in `released` stand in the order they were let go: jumping from t0 to t2 drops the
    // preloaded t1 first, then t0. An edit before the current entry renews the preload even when
    // the same track still follows: removing t0 while t2 plays releases t3 and preloads t3 again.
    // Moving t0 onto index 2 puts t2 at index 1 and t0 behind it, so t0 replaces t3 as the
    // preload.
    const Case cases[] = {
        {"jump and open", 0,
         [](QueuePlayer& q, FakeAudioPlayer&) { return q.jump(2) && q.open() && !q.needsOpening(); }, true,
         "t0 t1 t2 t3", 2, "t2", "t3", "t1 t0", ""},
        {"jump out of range", 1, [](QueuePlayer& q, FakeAudioPlayer&) { return q.jump(4) || q.jump(-1); }, false,
         "t0 t1 t2 t3", 1, "t1", "t2", "", ""},
        {"remove before the current", 2, [](QueuePlayer& q, FakeAudioPlayer&) { return q.remove(0); }, true,
         "t1 t2 t3", 1, "t2", "t3", "t3", ""},
        {"remove the current", 2, [](QueuePlayer& q, FakeAudioPlayer&) { return q.remove(2); }, false,
         "t0 t1 t2 t3", 2, "t2", "t3", "", ""},
        {"remove the preloaded", 1, [](QueuePlayer& q, FakeAudioPlayer&) { return q.remove(2); }, true,
         "t0 t1 t3", 1, "t1", "t3", "t2", ""},
        {"remove after the last preload", 2, [](QueuePlayer& q, FakeAudioPlayer&) { return q.remove(3); }, true,
         "t0 t1 t2", 2, "t2", "", "t3", ""},
        {"move onto the current index", 2, [](QueuePlayer& q, FakeAudioPlayer&) { return q.move(0, 2); }, true,
         "t1 t2 t0 t3", 1, "t2", "t0", "t3", ""},
        {"move the current to the end", 1, [](QueuePlayer& q, FakeAudioPlayer&) { return q.move(1, 3); }, true,
         "t0 t2 t3 t1", 3, "t1", "", "t2", ""},
        {"move onto itself", 1, [](QueuePlayer& q, FakeAudioPlayer&) { return q.move(1, 1); }, false,
         "t0 t1 t2 t3", 1, "t1", "t2", "", ""},
        {"append after the last entry preloads it", 3,
         [](QueuePlayer& q, FakeAudioPlayer&) { return q.append(q.queue().first()); }, true,
         "t0 t1 t2 t3 t0", 3, "t3", "t0", "", ""},
        {"hand-over to the preloaded entry", 1,
         [](QueuePlayer&, FakeAudioPlayer& p) {
             // Taken before the finish, since t3 has become the next item afterwards. Finding the
             // same id in `current` shows that the prepared item itself went on playing and t2 was
             // not opened a second time.
             const auto preloadedItem = p.nextItem->id;
             p.finishCurrent();
             return p.current && p.current->id == preloadedItem;
         },
         true, "t0 t1 t2 t3", 2, "t2", "t3", "t1", "t1:handed-over"},
        // Nothing is left to play, so a play request must open the entry again.
        {"the last entry ends", 3,
         [](QueuePlayer& q, FakeAudioPlayer& p) {
             p.finishCurrent();
             return q.needsOpening();
         },
         true,
         "t0 t1 t2 t3", 3, "", "", "", "t3:ended"},
        {"a preload the queue no longer names is not handed over", 1,
         [](QueuePlayer& q, FakeAudioPlayer& p) {
             // The new queue keeps t1 as current but drops t2, which the fake still moves on to
             // when t1 finishes. That must count as a plain end: the index stays 0, t2's address
             // is let go and t3 is not reported as reached.
             q.setQueue({Track{.id = QStringLiteral("t1")}, Track{.id = QStringLiteral("t3")}}, 0);
             p.finishCurrent();
             return true;
         },
         true, "t1 t3", 0, "t2", "", "t2", "t1:ended"},
        {"stop keeps the queue", 2,
         [](QueuePlayer& q, FakeAudioPlayer&) {
             q.stop();
             return !q.hasItem() && q.needsOpening();
         },
         true,
         "t0 t1 t2 t3", 2, "", "", "t3 t2", ""},
        {"a failing item is reported once and stays current", 1,
         [](QueuePlayer& q, FakeAudioPlayer& p) {
             // The second report adds no event. The failed item is still held, so needsOpening()
             // has to be true here although hasItem() is too.
             p.failCurrent();
             p.failCurrent();
             return q.currentItemFailed() && q.hasItem() && q.needsOpening();
         },
         true, "t0 t1 t2 t3", 1, "t1", "t2", "", "failed:1"},
        {"rate and volume are clamped and leave the items alone", 1,
         [](QueuePlayer& q, FakeAudioPlayer&) {
             q.setEngineRate(8);
             q.setEngineVolume(-3);
             return q.engineRate() == 4 && q.engineVolume() == 0;
         },
         true, "t0 t1 t2 t3", 1, "t1", "t2", "", ""},
    };
    for (const Kind kind : {Kind::localFiles, Kind::subsonic}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(kind)) + ": " + c.name);
            make(kind, c.start);
            EXPECT_EQ(c.act(*queue, *player), c.accepted);
            EXPECT_EQ(ids().join(' '), c.queueAfter);
            EXPECT_EQ(queue->index(), c.index);
            EXPECT_EQ(playing(), c.playing);
            EXPECT_EQ(preloaded(), c.preloaded);
            // The queue player's own idea of the preload must agree with the item the fake holds.
            EXPECT_EQ(queue->preloadedTrack() ? queue->preloadedTrack()->id : QString(), c.preloaded);
            if (kind == Kind::subsonic) {
                EXPECT_EQ(released.join(' '), c.released);
            }
            EXPECT_EQ(events.join(' '), c.events);
        }
    }
}

TEST_F(QueuePlayerTest, FailuresAreCountedOncePerItemUntilAnItemIsReady)
{
    for (const Kind kind : {Kind::localFiles, Kind::subsonic}) {
        SCOPED_TRACE(name(kind));
        make(kind, 0);
        player->failCurrent();
        player->failCurrent(); // the same item reported twice counts once
        EXPECT_TRUE(queue->currentItemFailed());
        // Opening another entry clears the failed flag but not the run of failures, so t1's
        // failure is logged as the second in a row.
        ASSERT_TRUE(queue->jump(1));
        ASSERT_TRUE(queue->open());
        EXPECT_FALSE(queue->currentItemFailed());
        player->failCurrent();
        player->emitFailed(player->nextItem->id); // a preloaded item's failure waits until it is current
        EXPECT_EQ(events.join(' '), "failed:1 failed:2");

        // Opens t1 again as a new item, which can therefore fail and be counted afresh; 3.5 is the
        // resume point, sought once the item is ready.
        ASSERT_TRUE(queue->open(3.5));
        player->readyCurrent(); // ready: the run ends, and a resume point is sought
        EXPECT_EQ(player->lastSeek(), 3.5);
        player->failCurrent();
        EXPECT_EQ(events.join(' '), "failed:1 failed:2 failed:1");

        ASSERT_TRUE(queue->open(0.5)); // too close to the start to seek
        // Counted after open(), so the comparison covers just what becoming ready adds.
        const qsizetype seeks = player->seeks.size();
        player->readyCurrent();
        EXPECT_EQ(player->seeks.size(), seeks);
    }
}

TEST_F(QueuePlayerTest, RateVolumeAndSeekAreClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct RateCase {
        double in, out;
    };
    struct VolumeCase {
        double in, out;
        bool changed;
    };
    struct SeekCase {
        double in, itemLength, knownLength, out;
    };
    for (const Kind kind : {Kind::localFiles, Kind::subsonic}) {
        SCOPED_TRACE(name(kind));
        make(kind, 0);
        // Infinity and NaN give normal speed; infinity is not treated as a very high rate, which
        // would end at 4.
        for (const RateCase& c : {RateCase{0.1, 0.25}, RateCase{8, 4}, RateCase{1.5, 1.5}, RateCase{inf, 1},
                                  RateCase{nan, 1}}) {
            queue->setEngineRate(c.in);
            EXPECT_EQ(queue->engineRate(), c.out) << c.in;
        }
        int volumeChanges = 0;
        QObject::connect(queue.get(), &QueuePlayer::volumeChanged, [&] { ++volumeChanges; });
        // The rows build on each other, because a signal is due only when the volume changes.
        // 0.9995 reads back as 1 without a signal, -3 drops it to 0, NaN also means 0 and so
        // changes nothing, and 7 goes from 0.4 up to 1.
        for (const VolumeCase& c : {VolumeCase{0.9995, 1, false}, VolumeCase{-3, 0, true}, VolumeCase{nan, 0, false},
                                    VolumeCase{0.4, 0.4, true}, VolumeCase{7, 1, true}}) {
            const int before = volumeChanges;
            queue->setEngineVolume(c.in);
            EXPECT_EQ(queue->engineVolume(), c.out) << c.in;
            EXPECT_EQ(volumeChanges - before, c.changed ? 1 : 0) << c.in;
        }
        // The player's own duration is the limit when it has one; at 0 or NaN the length passed by
        // the caller takes over, so 500 becomes 240 and 150 becomes 120. With neither, 77 passes
        // unchanged. A NaN position goes to the start.
        for (const SeekCase& c : {SeekCase{500, 200, 0, 200}, SeekCase{500, 0, 240, 240}, SeekCase{-4, 200, 0, 0},
                                  SeekCase{77, 0, 0, 77}, SeekCase{nan, 200, 0, 0}, SeekCase{150, nan, 120, 120}}) {
            player->duration = c.itemLength;
            EXPECT_TRUE(queue->seek(c.in, c.knownLength));
            EXPECT_EQ(player->lastSeek(), c.out) << c.in << " " << c.itemLength << " " << c.knownLength;
        }
    }
}

} // namespace
} // namespace larkspin
