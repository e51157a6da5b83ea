#include "scrobbling/ScrobbleStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace larkspin::test {
namespace {

// A song played through the coordinator into the real play log, read back by
// a second connection.
class NowPlayingPlayLog : public CoordinatorFixture {
protected:
    std::unique_ptr<ScrobbleStore> store;
    QStringList storeLines;

    void SetUp() override
    {
        store = std::make_unique<ScrobbleStore>(supportDir(), manual,
                                                [this](const QString& message, const QString&) {
                                                    storeLines << message;
                                                });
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

// The player moves on as `position(t)` says for `seconds` of wall time, t in
// seconds since the song started, while the ticker and the polls sample it;
// a jump of the position is the user's seek. Then the next song starts.
struct Play {
    const char* name;
    double duration;
    double seconds;
    std::function<double(double t)> position;
    // The closing's played time; none: too short to leave a line.
    std::optional<std::pair<double, double>> played;
};

TEST_F(NowPlayingPlayLog, PlayedTimeIsTheTimeHeard)
{
    const std::vector<Play> plays{
        // The player said "playing" for 45 s while it stood at the end.
        {"a 48 s song stuck at its end", 48, 93, [](double t) { return std::min(t, 48.0); }, std::pair{47.0, 49.0}},
        {"a 45 s song sought to 0:42 after 2 s", 45, 7,
         [](double t) { return t < 2 ? t : std::min(42 + (t - 2), 45.0); }, std::nullopt},
    };
    for (const Play& p : plays) {
        SCOPED_TRACE(p.name);
        storeLines.clear();
        localFiles.snapshot = track(QStringLiteral("First"), QStringLiteral("playing"), 0, p.duration);
        if (!service) {
            start(PlaybackSource::localFiles);
        } else {
            pushLocalFiles();
        }
        double t = 0;
        double shown = 0;
        for (; t < p.seconds; t += 0.25) {
            const double at = p.position(t);
            localFiles.snapshot.position = at;
            if (std::abs(at - shown - 0.25) > 0.3) {
                service->seek(at); // the user's seek, shown at once
                pushLocalFiles(QStringLiteral("seek"));
            }
            shown = at;
            advance(250ms);
        }
        localFiles.snapshot = track(QStringLiteral("Second"), QStringLiteral("playing"), 0, 180);
        pushLocalFiles();
        advance(80ms);
        ASSERT_TRUE(store->waitForRequests(5000));
        const QStringList closing = storeLines.filter(QStringLiteral("scrobble finalize"));
        ASSERT_EQ(closing.size(), p.played ? 1 : 0) << storeLines.join(u'\n').toStdString();
        if (p.played) {
            static const QRegularExpression playedField(QStringLiteral("played=([0-9.]+) .* valid=true$"));
            const QRegularExpressionMatch m = playedField.match(closing[0]);
            ASSERT_TRUE(m.hasMatch()) << closing[0].toStdString();
            EXPECT_GE(m.captured(1).toDouble(), p.played->first) << closing[0].toStdString();
            EXPECT_LE(m.captured(1).toDouble(), p.played->second) << closing[0].toStdString();
        }
        // The second song's session ends before the next play starts afresh.
        localFiles.snapshot = track(QString(), QStringLiteral("idle"));
        pushLocalFiles();
        advance(80ms);
    }
}

} // namespace
} // namespace larkspin::test
