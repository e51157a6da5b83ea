#include "scrobbling/ScrobbleStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <sqlite3.h>

namespace larkspin::test {
namespace {

// A song played through the coordinator into the real play log, read back by
// a second connection.
class NowPlayingPlayLog : public CoordinatorFixture {
protected:
    std::unique_ptr<ScrobbleStore> store;

    void SetUp() override
    {
        store = std::make_unique<ScrobbleStore>(supportDir(), manual, [](const QString&, const QString&) {});
        playLog = store.get();
    }

    void TearDown() override
    {
        service.reset();
        store.reset();
    }

    QStringList row(const char* sql)
    {
        EXPECT_TRUE(store->waitForRequests(5000));
        sqlite3* db = nullptr;
        QStringList out;
        const QByteArray path = supportFile(QLatin1String(ScrobbleStore::fileName)).toUtf8();
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                }
            }
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db);
        return out;
    }
};

TEST_F(NowPlayingPlayLog, ASongPlayedToItsMiddleIsLoggedWhenTheNextOneStarts)
{
    localFiles.snapshot = track(QStringLiteral("First"), QStringLiteral("playing"), 0, 200);
    start(PlaybackSource::localFiles);
    advance(80ms);
    // 110 s of play as the ticker shows it.
    for (int i = 0; i < 440; ++i) {
        advance(250ms);
    }
    localFiles.snapshot = track(QStringLiteral("Second"), QStringLiteral("playing"), 0, 180);
    pushLocalFiles();
    advance(80ms);

    const QStringList play = row("SELECT source, track_title, artist, ended_at - started_at, "
                                 "played_seconds >= 109 AND played_seconds <= 111, duration_seconds FROM play_events;");
    ASSERT_EQ(play.size(), 6);
    EXPECT_EQ(play.mid(0, 3), (QStringList{"local_files", "First", "Artist"}));
    EXPECT_NEAR(play[3].toDouble(), 110000, 1000);
    EXPECT_EQ(play[4], QStringLiteral("1"));
    EXPECT_EQ(play[5], QStringLiteral("200.0"));
    EXPECT_EQ(row("SELECT play_count, skip_count FROM track_stats;"), (QStringList{"1", "0"}));
}

} // namespace
} // namespace larkspin::test
