/*
 * Runs a ScrobbleStore on real SQLite files in a temporary folder and checks what it writes, logs
 * and tells its sink. The store works on a thread of its own, so a test makes its requests, calls
 * settle() to wait for them, and only then reads the results. Time comes from a ManualClock that
 * play() moves by hand, so two minutes of listening pass at once and the expected times are exact.
 * The database is read back through separate connections, while the sink and the log lines are
 * collected under mutexes. Later tests put damaged or foreign files in the log's place between two
 * stores.
 */
#include "core/async/ManualClock.h"
#include "scrobbling/ScrobbleSink.h"
#include "scrobbling/ScrobbleStore.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// What the store told its sink, from its own thread.
class RecordingSink final : public ScrobbleSink {
public:
    // Holds the track by value, so it can be checked long after the callback has returned.
    struct Qualified {
        ScrobbleTrackDescriptor track;
        qint64 startedAtMs;
        double played;
        std::optional<double> duration;
    };
    void sessionStarted(const ScrobbleTrackDescriptor& track) override
    {
        std::lock_guard lock(mutex);
        started.push_back(track);
    }
    void sessionQualified(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, double playedSeconds,
                          std::optional<double> durationSeconds) override
    {
        std::lock_guard lock(mutex);
        qualified.push_back({track, startedAtMs, playedSeconds, durationSeconds});
    }
    // Guards both lists: the store's thread appends to them while the test's thread may be
    // reading.
    std::mutex mutex;
    std::vector<ScrobbleTrackDescriptor> started;
    std::vector<Qualified> qualified;
};

// A second, read-only connection to the play log, as another program would
// open it.
class Reader {
public:
    // Read-only and without the create flag, so a missing log is not quietly created as an empty
    // one by the check itself.
    explicit Reader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Reader() { sqlite3_close_v2(db_); }

    // Every row of the query, its columns as text ("NULL" for null).
    std::vector<QStringList> rows(const char* sql) const
    {
        // A query that cannot be prepared fails the test with SQLite's message and gives no rows,
        // so the caller's comparison still runs.
        std::vector<QStringList> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (sqlite3_column_type(s, i) == SQLITE_NULL) {
                    row << QStringLiteral("NULL");
                } else {
                    // Reading bytes by count keeps an embedded NUL, which a C string would end at.
                    // The blob call comes first because it may convert the value, and the byte
                    // count must describe the converted form. Numbers arrive as their text this
                    // way, such as 120.0 for a REAL.
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, i));
                    row << QString::fromUtf8(bytes, sqlite3_column_bytes(s, i));
                }
            }
            out.push_back(row);
        }
        // A statement left open would keep the connection alive after sqlite3_close_v2, and with
        // it its hold on the file.
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own folder, clock, sink and a store opened on them by SetUp().
class ScrobbleStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock;
    RecordingSink sink;
    std::mutex linesMutex;
    QStringList lines;
    // Declared last so that it is destroyed first: the store's thread uses the clock, the sink and
    // the line list, which must outlive it. The temporary folder goes last of all.
    std::unique_ptr<ScrobbleStore> store;

    // Only the path is given here. The folder is not created by the fixture, which leaves that to
    // the store.
    QString supportDir() const { return dir.filePath(QStringLiteral("support")); }
    QString dbPath() const { return QDir(supportDir()).filePath(QLatin1String(ScrobbleStore::fileName)); }

    void SetUp() override { open(supportDir()); }

    // Replaces the store, as a relaunch of the program would. The new one is constructed before
    // the assignment destroys the old one, so a test that changes the file in between calls
    // store.reset() first.
    void open(const QString& folder)
    {
        store = std::make_unique<ScrobbleStore>(folder, clock, [this](const QString& message, const QString& category) {
            std::lock_guard lock(linesMutex);
            // Puts the category in front of the message, which is why the expected lines begin
            // with "scrobble: scrobble".
            lines << category + QStringLiteral(": ") + message;
        });
        // Set before a test can make its first request, so no session goes unannounced.
        store->setSink(&sink);
    }

    // The ASSERT leaves only this helper when the wait fails; the test itself goes on with the
    // failure recorded.
    void settle() { ASSERT_TRUE(store->waitForRequests(5000)); }

    static ScrobbleTrackDescriptor song(const QString& key, const QString& title = QStringLiteral("Song"))
    {
        return {LocalPlaybackSource::localFiles, key, title, QStringLiteral("Artist"), QStringLiteral("Album")};
    }

    // A play of 120 s of a 200 s song, closed and written.
    void recordPlay(const QString& key)
    {
        // 120 s is past half of the 200 s length that play() reports, so the play qualifies. The
        // clock moves on by 120 s as well, so successive calls give rising end times, which the
        // queries ordered by ended_at rely on.
        store->beginSession(song(key), clock.nowMs(), false, false);
        play(120);
        store->endSession(clock.nowMs(), QStringLiteral("idle"));
        settle();
    }

    // Runs `sql` on the play log through a connection of the test's own.
    void alterPlayLog(const char* sql) const
    {
        sqlite3* db = nullptr;
        // Opened without the create flag, so the log must already exist: call recordPlay() first,
        // which also waits until the tables are written.
        ASSERT_EQ(sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    // Plays `seconds` of the running session in one-second samples.
    void play(int seconds, double from = 0, std::optional<double> duration = 200)
    {
        // The clock moves before the sample is sent, so each sample lies one second and one
        // position step after the last. play(60, 50) sends positions 51 to 110. It only makes
        // requests; the caller still has to settle().
        for (int i = 1; i <= seconds; ++i) {
            clock.advance(1s);
            store->updateProgress(from + i, duration, true, false);
        }
    }
};

// The schema is checked from outside the store, column by column, since other programs read this
// file. Then one play is followed into both tables, the sink and the log.
TEST_F(ScrobbleStoreTest, AQualifiedPlayIsWrittenWithTheSchemaASecondConnectionReads)
{
    const qint64 startedAt = clock.nowMs();
    store->beginSession(song(QStringLiteral("k1")), startedAt, true, false);
    play(120);
    store->endSession(clock.nowMs(), QStringLiteral("track-change"));
    settle();

    Reader reader(dbPath());
    // WAL mode is recorded in the database file, so a connection that never set it still reports
    // it.
    EXPECT_EQ(reader.rows("PRAGMA journal_mode;"), (std::vector<QStringList>{{QStringLiteral("wal")}}));
    // The name notnull is quoted because it is also an SQLite keyword. The last column, pk, is the
    // place in the primary key, counted from 1, or 0 for a column outside it.
    const auto playColumns = reader.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('play_events');");
    // The id shows 0 for not-null although it is the key: SQLite does not make a TEXT primary key
    // NOT NULL by itself.
    const std::vector<QStringList> expectedPlayColumns{
        {"id", "TEXT", "0", "NULL", "1"},
        {"source", "TEXT", "1", "NULL", "0"},
        {"track_key", "TEXT", "1", "NULL", "0"},
        {"track_title", "TEXT", "1", "NULL", "0"},
        {"artist", "TEXT", "1", "NULL", "0"},
        {"album", "TEXT", "1", "NULL", "0"},
        {"started_at", "INTEGER", "1", "NULL", "0"},
        {"ended_at", "INTEGER", "1", "NULL", "0"},
        {"played_seconds", "REAL", "1", "NULL", "0"},
        {"duration_seconds", "REAL", "0", "NULL", "0"},
        {"completion", "REAL", "0", "NULL", "0"},
        {"was_user_initiated", "INTEGER", "1", "0", "0"},
        {"is_ad", "INTEGER", "1", "0", "0"},
        {"scrobbled", "INTEGER", "1", "0", "0"},
    };
    EXPECT_EQ(playColumns, expectedPlayColumns);
    const auto statsColumns = reader.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('track_stats');");
    // The key is the pair of source and track_key, in that order, so the same key from two sources
    // gives two rows.
    const std::vector<QStringList> expectedStatsColumns{
        {"source", "TEXT", "1", "NULL", "1"},
        {"track_key", "TEXT", "1", "NULL", "2"},
        {"title", "TEXT", "1", "NULL", "0"},
        {"artist", "TEXT", "1", "NULL", "0"},
        {"album", "TEXT", "1", "NULL", "0"},
        {"play_count", "INTEGER", "1", "0", "0"},
        {"total_seconds", "REAL", "1", "0", "0"},
        {"last_played_at", "INTEGER", "1", "0", "0"},
        {"skip_count", "INTEGER", "1", "0", "0"},
    };
    EXPECT_EQ(statsColumns, expectedStatsColumns);
    EXPECT_EQ(reader.rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name;"),
              (std::vector<QStringList>{{"idx_play_events_source_ended", "play_events"},
                                        {"idx_track_stats_source_last_played", "track_stats"}}));

    // Reader turns every value into text, so typeof() is asked as well to tell a stored integer or
    // real from a string that looks like one.
    const auto plays = reader.rows("SELECT id, source, track_key, track_title, artist, album, started_at, ended_at, "
                                   "played_seconds, duration_seconds, completion, was_user_initiated, is_ad, scrobbled, "
                                   "typeof(started_at), typeof(played_seconds) FROM play_events;");
    ASSERT_EQ(plays.size(), 1u);
    const QStringList& row = plays[0];
    // The id differs with each play, so only its form is checked: no lowercase letters and the 36
    // characters of a UUID without braces. The comparison after it starts from the second column.
    EXPECT_EQ(row[0], row[0].toUpper());
    EXPECT_EQ(row[0].size(), 36);
    // The play ends 120 samples of one second after its start, and 120 of 200 s gives a completion
    // of 0.6. The flags after it are user-initiated, advert and scrobbled.
    EXPECT_EQ(row.mid(1), (QStringList{"local_files", "k1", "Song", "Artist", "Album", QString::number(startedAt),
                                       QString::number(startedAt + 120000), "120.0", "200.0", "0.6", "1", "0", "1",
                                       "integer", "real"}));
    EXPECT_EQ(reader.rows("SELECT source, track_key, play_count, total_seconds, last_played_at, skip_count FROM track_stats;"),
              (std::vector<QStringList>{{"local_files", "k1", "1", "120.0", QString::number(startedAt + 120000), "0"}}));

    std::lock_guard lock(sink.mutex);
    ASSERT_EQ(sink.started.size(), 1u);
    ASSERT_EQ(sink.qualified.size(), 1u);
    EXPECT_EQ(sink.qualified[0].startedAtMs, startedAt);
    EXPECT_DOUBLE_EQ(sink.qualified[0].played, 120);
    EXPECT_EQ(sink.qualified[0].duration, 200.0);
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "scrobble: scrobble finalize key=k1 source=local_files played=120.0 reason=track-change valid=true")));
}

// Three sessions of one track, with a new store after the first: 110 s counts as a play, 12 s as a
// skip and 101 s as a play, since half of the 200 s is 100.
TEST_F(ScrobbleStoreTest, TrackStatsAddUpPlaysAndSkipsAcrossSessionsAndRestarts)
{
    store->beginSession(song(QStringLiteral("k1"), QStringLiteral("Old title")), clock.nowMs(), false, false);
    play(110);
    store->endSession(clock.nowMs(), QStringLiteral("track-change"));
    const qint64 firstEnd = clock.nowMs();
    // The first play has to be written before another store opens the same file.
    settle();
    open(supportDir()); // a restart: a new connection to the same file
    store->beginSession(song(QStringLiteral("k1")), clock.nowMs(), false, false);
    play(12);
    store->endSession(clock.nowMs(), QStringLiteral("track-change"));
    store->beginSession(song(QStringLiteral("k1")), clock.nowMs(), false, false);
    play(101);
    // Ends back in time: the later end already stored stays.
    store->endSession(firstEnd - 5000, QStringLiteral("idle"));
    settle();

    Reader reader(dbPath());
    // The total is 110 + 101 = 211, so the skip's 12 s are left out, yet its end still moves the
    // last-played time to 12 s after the first end. The early closing time of the third session
    // takes nothing off its 101 s. The newer title has replaced the old one.
    EXPECT_EQ(reader.rows("SELECT title, play_count, total_seconds, last_played_at, skip_count FROM track_stats;"),
              (std::vector<QStringList>{{"Song", "2", "211.0", QString::number(firstEnd + 12000), "1"}}));
    // Two ids for three sessions: a skip changes the stats but gets no row in the play log.
    EXPECT_EQ(reader.rows("SELECT count(DISTINCT id) FROM play_events;"), (std::vector<QStringList>{{"2"}}));
}

TEST_F(ScrobbleStoreTest, ARepeatedIdIsIgnoredByThePlayLogWhileStatsStillCount)
{
    // Besides counting as the first play, this creates the file and the table that the trigger is
    // attached to.
    recordPlay(QStringLiteral("k1"));
    // From now on a row with the id of each new play is already there when
    // the store inserts it.
    alterPlayLog("CREATE TRIGGER taken_id BEFORE INSERT ON play_events "
                 "WHEN NOT EXISTS (SELECT 1 FROM play_events WHERE id = NEW.id) BEGIN "
                 "INSERT INTO play_events (id, source, track_key, track_title, artist, album, started_at, "
                 "ended_at, played_seconds) VALUES (NEW.id, 'x', 'x', 'taken', '', '', 0, 0, 0); END;");
    recordPlay(QStringLiteral("k1"));
    Reader reader(dbPath());
    // The planted row has an end time of 0 and so sorts first. The store's own row for the second
    // play, whose id was taken a moment before, is dropped without replacing it, while the count
    // still goes up to 2.
    EXPECT_EQ(reader.rows("SELECT track_title FROM play_events ORDER BY ended_at;"),
              (std::vector<QStringList>{{"taken"}, {"Song"}}));
    EXPECT_EQ(reader.rows("SELECT play_count FROM track_stats;"), (std::vector<QStringList>{{"2"}}));
}

// Follows one session through requests that must be ignored: unusable tracks, an end with nothing
// open, a repeated begin, and requests carrying another key. It then ends in a loop and a discard.
TEST_F(ScrobbleStoreTest, SessionRequestsFollowTheirRules)
{
    // A blank title or an empty key begins nothing.
    store->beginSession(song(QString()), clock.nowMs(), false, false);
    store->beginSession(song(QStringLiteral("k0"), QStringLiteral("  \n")), clock.nowMs(), false, false);
    // Nothing open: an end writes, tells and logs nothing, and opens no file.
    store->endSession(clock.nowMs(), QStringLiteral("idle"));
    settle();
    // The database file is created only when there is something to write, so requests that come to
    // nothing leave no file.
    EXPECT_FALSE(QFile::exists(dbPath()));
    EXPECT_TRUE(sink.started.empty());

    store->beginSession(song(QStringLiteral("k1")), clock.nowMs(), false, false);
    play(50);
    // The same key with a new title changes nothing and announces nothing.
    store->beginSession(song(QStringLiteral("k1"), QStringLiteral("Renamed")), clock.nowMs(), false, false);
    // Carries on from position 50, so the session now stands at 110 s heard; the repeated begin
    // did not reset it.
    play(60, 50);
    // Another feeder's key touches nothing of this session.
    store->endSession(clock.nowMs(), QStringLiteral("system-idle"), QStringLiteral("sys:other"));
    store->discardSession(QStringLiteral("sys:other"));
    // Position 0 with the advert flag set would both disturb the count and bar the session from
    // qualifying if the foreign key were not checked.
    store->updateProgress(0, 200, true, true, QStringLiteral("sys:other"));
    play(10, 110);
    // A replay from the start of the 200 s track after 120 s: a loop.
    clock.advance(1s);
    // The position falls from 120 to 1 with more than half of the track heard, so this one sample
    // closes the running session as a play and begins a new one for the same track.
    store->updateProgress(1, 200, true, false);
    play(5, 1);
    // Without a key the request applies to whatever session is open, here the one the loop began.
    store->discardSession();
    settle();

    std::lock_guard lock(sink.mutex);
    // One announcement for the first begin and one for the session that the loop began; the begin
    // with the renamed title adds none.
    ASSERT_EQ(sink.started.size(), 2u);
    EXPECT_EQ(sink.started[1].title, QStringLiteral("Song"));
    ASSERT_EQ(sink.qualified.size(), 1u);
    EXPECT_EQ(sink.qualified[0].track.title, QStringLiteral("Song"));
    // 120 s heard and the second up to the replay's sample.
    EXPECT_NEAR(sink.qualified[0].played, 121, 1e-9);
    std::lock_guard linesLock(linesMutex);
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "scrobble: scrobble finalize key=k1 source=local_files played=121.0 reason=loop valid=true")));
    // The discarded loop session left nothing.
    EXPECT_EQ(lines.filter(QStringLiteral("finalize")).size(), 1);
}

// Texts with quotes, SQL, a NUL and a megabyte of letters must come back unchanged, and impossible
// numbers must not reach the listening time.
TEST_F(ScrobbleStoreTest, HostileTrackTextsAndNumbersAreStoredVerbatimWithoutHarm)
{
    QString title = QStringLiteral("A \"quoted\" 'title'; DROP TABLE play_events; -- ");
    title.append(QChar(0));
    title.append(QStringLiteral("after NUL"));
    const QString huge(1024 * 1024, QLatin1Char('x'));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ScrobbleTrackDescriptor track{LocalPlaybackSource::system, QStringLiteral("sys:1"), title, huge, QString()};
    store->beginSession(track, clock.nowMs(), false, false);
    // Positions alternate between NaN and a huge negative, so each sample can count only its wall
    // second, which makes 40 s. The first sample (i = 0) brings the length 1e308 and the infinite
    // ones after it do not replace it. That length matters: without one, 40 s would pass the 30 s
    // limit and be a play.
    for (int i = 0; i < 40; ++i) {
        clock.advance(1s);
        store->updateProgress(i % 2 ? nan : -1e308, i % 3 ? std::optional<double>(inf) : std::optional<double>(1e308),
                              true, false);
    }
    store->endSession(clock.nowMs(), QStringLiteral("idle"));
    settle();
    Reader reader(dbPath());
    // 40 s of a 1e308 s track: a skip, with the texts as they came.
    EXPECT_TRUE(reader.rows("SELECT id FROM play_events;").empty());
    const auto rows = reader.rows("SELECT title, artist, album, skip_count FROM track_stats;");
    ASSERT_EQ(rows.size(), 1u);
    // Equality up to the text after the NUL shows that it was neither stored nor read as a C
    // string.
    EXPECT_EQ(rows[0][0], title);
    EXPECT_EQ(rows[0][1], huge);
    EXPECT_EQ(rows[0][2], QString());
    EXPECT_EQ(rows[0][3], QStringLiteral("1"));
    std::lock_guard lock(linesMutex);
    // The log line prints 40.0, so none of the NaN or infinite inputs got into the sum.
    EXPECT_TRUE(lines.filter(QStringLiteral("played=40.0 reason=idle valid=false")).size() == 1);
}

// Telling the sink must not depend on the database: a play that cannot be stored is still handed
// on.
TEST_F(ScrobbleStoreTest, AnUnopenablePlayLogLosesTheRowsButNotTheScrobbles)
{
    // A plain file stands where the support folder's parent should be, so creating the folder
    // fails whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open(dir.filePath(QStringLiteral("blocked/support")));
    store->beginSession(song(QStringLiteral("k1")), clock.nowMs(), false, false);
    play(120);
    store->endSession(clock.nowMs(), QStringLiteral("idle"));
    settle();
    std::lock_guard lock(sink.mutex);
    EXPECT_EQ(sink.qualified.size(), 1u);
    std::lock_guard linesLock(linesMutex);
    // At least one line, since the store may try the folder again for a later write.
    EXPECT_GE(lines.filter(QStringLiteral("scrobble failed to create support dir")).size(), 1);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A play log SQLite calls damaged, found when it is opened or only when a
// play is written, is set aside whole (with its -wal and -shm, in one line of
// the log) and a fresh one records this play and the plays of later launches.
TEST_F(ScrobbleStoreTest, ADamagedPlayLogIsSetAsideAndAFreshOneRecordsEveryLaterPlay)
{
    struct Case {
        const char* name;
        // Gets the bytes of a sound log and returns the damaged ones, so each kind of damage
        // starts from a file the store really wrote.
        std::function<QByteArray(const QByteArray&)> damage;
    };
    // SQLite's header takes the first 100 bytes and its default page is 4096 bytes. The garbage
    // text is 15 bytes long, so repeating it size / 15 times gives a file of about the same size
    // as the sound one.
    const Case cases[] = {
        {"truncated", [](const QByteArray& good) { return good.left(good.size() / 2); }},
        {"zeroed header", [](const QByteArray& good) { return QByteArray(100, '\0') + good.mid(100); }},
        {"garbage", [](const QByteArray& good) { return QByteArray("not a play log\n").repeated(good.size() / 15); }},
        // The first page (the schema) is sound: only the write finds out.
        {"damaged past its first page",
         [](const QByteArray& good) { return good.left(4096) + QByteArray(good.size() - 4096, 'Z'); }},
    };
    // The log's own name, then ".bad-" and a time stamp such as 20240131T120000Z.
    const QRegularExpression asideName(QStringLiteral("^local_scrobble\\.sqlite3\\.bad-\\d{8}T\\d{6}Z$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left, so the count of set-aside files starts from none.
        QDir(supportDir()).removeRecursively();
        open(supportDir());
        recordPlay(QStringLiteral("before"));
        // Closes the store's connection before the file is read and overwritten. When the last
        // connection closes, SQLite folds the WAL into the main file, so the bytes taken next hold
        // the whole play.
        store.reset();
        const QByteArray damaged = c.damage(fileBytes(dbPath()));
        ASSERT_TRUE(test::writeBytes(dbPath(), damaged));
        // SQLite finds these two by the database's name. Left behind, they would be taken for
        // companions of the fresh log, so they have to move with the damaged one.
        ASSERT_TRUE(test::writeBytes(dbPath() + QStringLiteral("-wal"), "stale wal"));
        ASSERT_TRUE(test::writeBytes(dbPath() + QStringLiteral("-shm"), "stale shm"));
        {
            std::lock_guard lock(linesMutex);
            // Drops the lines of the sound play, so that the counts below concern only the store
            // that meets the damage.
            lines.clear();
        }

        open(supportDir());
        recordPlay(QStringLiteral("k1"));
        const QStringList aside = test::keptAside(dbPath());
        ASSERT_EQ(aside.size(), 3) << aside.join(QLatin1Char(' ')).toStdString();
        // The main file sorts before its companions, whose names are the same with a suffix added;
        // the comparison below depends on that order.
        const QString main = aside.front();
        EXPECT_TRUE(asideName.match(main).hasMatch()) << main.toStdString();
        EXPECT_EQ(aside, (QStringList{main, main + QStringLiteral("-shm"), main + QStringLiteral("-wal")}));
        // The set-aside file must be byte for byte what was found, with no repair or rewrite on
        // the way.
        EXPECT_EQ(fileBytes(QDir(supportDir()).filePath(main)), damaged);
        {
            std::lock_guard lock(linesMutex);
            const QStringList told = lines.filter(QStringLiteral("damaged"));
            ASSERT_EQ(told.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(told.front().contains(QStringLiteral("local_scrobble.sqlite3 kept aside as ") + main))
                << told.front().toStdString();
            // The failure that revealed the damage is reported once, as damage, and not also as an
            // SQL error.
            EXPECT_TRUE(lines.filter(QStringLiteral("sql error")).isEmpty())
                << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral(
                "scrobble: scrobble finalize key=k1 source=local_files played=120.0 reason=idle valid=true")));
        }

        store.reset(); // a later launch
        open(supportDir());
        recordPlay(QStringLiteral("k2"));
        store.reset();
        Reader reader(dbPath());
        // The play recorded before the damage went aside with the old file; the fresh log holds
        // just the two later ones.
        EXPECT_EQ(reader.rows("SELECT track_key FROM play_events ORDER BY ended_at;"),
                  (std::vector<QStringList>{{"k1"}, {"k2"}}));
        // Still the same three files: the later launch found a sound log and moved nothing.
        EXPECT_EQ(test::keptAside(dbPath()).size(), 3);
    }
}

// A play that could not be written is logged as a failure with SQLite's
// words, never as finalized; what could be written still is, and the
// scrobblers still hear of the play.
TEST_F(ScrobbleStoreTest, AFailedInsertIsLoggedAsAFailure)
{
    // Creates the table the trigger needs and leaves one good play to compare with.
    recordPlay(QStringLiteral("k0"));
    // RAISE(ABORT) undoes the insert and makes the given text the connection's error message,
    // which is the text the log line must quote.
    alterPlayLog("CREATE TRIGGER refuse BEFORE INSERT ON play_events BEGIN "
                 "SELECT RAISE(ABORT, 'the disk refused'); END;");
    recordPlay(QStringLiteral("k1"));

    std::lock_guard linesLock(linesMutex);
    EXPECT_TRUE(lines.contains(QStringLiteral("scrobble: scrobble record failed key=k1 source=local_files played=120.0 "
                                              "reason=idle valid=true error=the disk refused")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("finalize key=k1")).isEmpty());
    std::lock_guard sinkLock(sink.mutex);
    EXPECT_EQ(sink.qualified.size(), 2u);
    Reader reader(dbPath());
    // The stats row of k1 is written although its play row was refused, so the failure of one
    // table does not take the other with it.
    EXPECT_EQ(reader.rows("SELECT track_key, play_count FROM track_stats ORDER BY track_key;"),
              (std::vector<QStringList>{{"k0", "1"}, {"k1", "1"}}));
    // A refused insert is no sign of damage, so the log must stay in place.
    EXPECT_TRUE(test::keptAside(dbPath()).isEmpty());
}

// Makes an SQLite file at `path` by `sql`, in WAL mode, and leaves its -wal
// and -shm as a program that did not close cleanly leaves them.
bool makeDatabase(const QString& path, const char* sql)
{
    // SQLite creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        return false;
    }
    // By default the last connection to close writes the WAL back and deletes it. Switched off,
    // the close leaves both companions on disk.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // WAL mode is set before the SQL runs, so the tables go into the -wal file. Moving the main
    // file without it would lose them.
    const bool made = sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) == SQLITE_OK
                      && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return made;
}

// Whatever else stands where the play log goes is set aside the way a damaged
// log is (an SQLite file with its -wal and -shm), without being opened when
// it is no file, and a fresh log records the play; an empty file is an
// empty log.
TEST_F(ScrobbleStoreTest, APlayLogThatIsNoPlayLogIsSetAsideAndAFreshOneRecords)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        int keptAside; // the entries moved aside, companions included
        // Part of the log line that gives the reason, or null where nothing is set aside and no
        // such line is looked for.
        const char* why;
    };
    // Picks one hostile file by name and wraps its maker to fit the table. The entry is captured
    // by copy, so it does not depend on the loop's list. An unknown name gives an empty function,
    // which throws when called, so a misspelt name cannot pass unnoticed.
    const auto hostile = [](const char* name) {
        for (const test::HostileFile& h : test::hostileFiles()) {
            if (QLatin1String(h.name) == QLatin1String(name)) {
                return std::function<bool(const QString&)>([h](const QString& path) { return h.make(path, {}, 0); });
            }
        }
        return std::function<bool(const QString&)>();
    };
    // What is no regular file moves as one entry, a database as three with its companions, and an
    // empty file not at all. The rating column is NOT NULL with no default, so an insert that does
    // not name it would fail; such a table counts as another shape though it has every column the
    // stats need.
    const Case cases[] = {
        {"folder", hostile("folder"), 1, "it is a folder"},
        {"FIFO", hostile("FIFO"), 1, "it is a FIFO"},
        {"link to /dev/zero", hostile("link to /dev/zero"), 1, "it is a device"},
        {"dangling link", hostile("dangling link"), 1, "it is a link to nothing"},
        {"a play log of another shape",
         [](const QString& path) {
             return makeDatabase(path, "CREATE TABLE play_events (id TEXT PRIMARY KEY, title TEXT);"
                                       "INSERT INTO play_events VALUES ('old', 'kept');");
         },
         3, "its table play_events has another shape (no column source"},
        {"a column the store never fills",
         [](const QString& path) {
             return makeDatabase(path,
                                 "CREATE TABLE track_stats (source TEXT NOT NULL, track_key TEXT NOT NULL, title TEXT "
                                 "NOT NULL, artist TEXT NOT NULL, album TEXT NOT NULL, play_count INTEGER, "
                                 "total_seconds REAL, last_played_at INTEGER, skip_count INTEGER, rating INTEGER NOT "
                                 "NULL, PRIMARY KEY (source, track_key));");
         },
         3, "its table track_stats has another shape (a column rating"},
        {"another program's database",
         [](const QString& path) { return makeDatabase(path, "CREATE TABLE notes (body TEXT);"); }, 3,
         "it holds a table notes of another program"},
        {"an empty file", [](const QString& path) { return test::writeBytes(path, {}); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old store must be gone before its folder is removed and something else is put in the
        // log's place.
        store.reset();
        QDir(supportDir()).removeRecursively();
        ASSERT_TRUE(c.make(dbPath()));
        {
            std::lock_guard lock(linesMutex);
            lines.clear();
        }

        open(supportDir());
        recordPlay(QStringLiteral("k1"));
        store.reset();
        EXPECT_EQ(test::keptAside(dbPath()).size(), c.keptAside) << test::keptAside(dbPath()).join(' ').toStdString();
        {
            std::lock_guard lock(linesMutex);
            const QString all = lines.join(QLatin1Char('\n'));
            EXPECT_TRUE(lines.filter(QStringLiteral("sql error")).isEmpty()) << all.toStdString();
            // Setting the obstacle aside is a normal course, so neither the opening nor the play
            // may be logged as failed.
            EXPECT_TRUE(lines.filter(QStringLiteral("failed")).isEmpty()) << all.toStdString();
            if (c.why) {
                ASSERT_EQ(lines.filter(QStringLiteral("kept aside as")).size(), 1) << all.toStdString();
                EXPECT_TRUE(lines.filter(QStringLiteral("kept aside as")).front().contains(QLatin1String(c.why)))
                    << all.toStdString();
            }
        }
        Reader reader(dbPath());
        EXPECT_EQ(reader.rows("SELECT track_key FROM play_events;"), (std::vector<QStringList>{{"k1"}}));
        // Three entries mean a database that was made with its WAL left behind. What its SQL wrote
        // is in that WAL, so it must keep the set-aside file's name plus "-wal" to be found again.
        if (c.keptAside == 3) {
            const QString aside = QDir(supportDir()).filePath(test::keptAside(dbPath()).front());
            EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("-wal"))) << "the set-aside log keeps what it held";
        }
    }
}

// The play log and its folder are the user's alone; a log the user opened up
// keeps the mode they gave it.
TEST_F(ScrobbleStoreTest, ThePlayLogIsTheUsersAlone)
{
    using test::modeOf;
    recordPlay(QStringLiteral("k1"));
    EXPECT_EQ(modeOf(dbPath()), 0600u);
    EXPECT_EQ(modeOf(supportDir()), 0700u);
    // Checked while the store is still open, because closing the last connection normally removes
    // the -wal file.
    EXPECT_EQ(modeOf(dbPath() + QStringLiteral("-wal")), 0600u);

    store.reset();
    // Changed between two stores, so the next one finds an existing log with a mode that it did
    // not choose.
    ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), 0640), 0);
    open(supportDir());
    recordPlay(QStringLiteral("k2"));
    // Writing to the log again must not bring the mode back to 0600; that mode is for a log the
    // store creates.
    EXPECT_EQ(modeOf(dbPath()), 0640u);
}

} // namespace
} // namespace larkspin
