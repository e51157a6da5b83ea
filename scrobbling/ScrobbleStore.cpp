#include "scrobbling/ScrobbleStore.h"

#include "core/StoredDocument.h"
#include "core/async/SerialQueue.h"
#include "scrobbling/ScrobbleSessionPolicy.h"
#include "scrobbling/ScrobbleSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspin {

namespace {

const QString kCategory = QStringLiteral("scrobble");

constexpr const char* kPragmas[] = {
    "PRAGMA journal_mode=WAL;",
    "PRAGMA synchronous=NORMAL;",
    "PRAGMA busy_timeout=3000;",
};

constexpr const char* kTables[] = {
    "CREATE TABLE IF NOT EXISTS play_events ("
    "id TEXT PRIMARY KEY, source TEXT NOT NULL, track_key TEXT NOT NULL, track_title TEXT NOT NULL, "
    "artist TEXT NOT NULL, album TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER NOT NULL, "
    "played_seconds REAL NOT NULL, duration_seconds REAL, completion REAL, "
    "was_user_initiated INTEGER NOT NULL DEFAULT 0, is_ad INTEGER NOT NULL DEFAULT 0, "
    "scrobbled INTEGER NOT NULL DEFAULT 0);",
    "CREATE TABLE IF NOT EXISTS track_stats ("
    "source TEXT NOT NULL, track_key TEXT NOT NULL, title TEXT NOT NULL, artist TEXT NOT NULL, album TEXT NOT NULL, "
    "play_count INTEGER NOT NULL DEFAULT 0, total_seconds REAL NOT NULL DEFAULT 0, "
    "last_played_at INTEGER NOT NULL DEFAULT 0, skip_count INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (source, track_key));",
};

constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_play_events_source_ended ON play_events(source, ended_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_track_stats_source_last_played ON track_stats(source, last_played_at DESC);",
};

constexpr const char* kInsertPlay =
    "INSERT OR IGNORE INTO play_events (id, source, track_key, track_title, artist, album, started_at, ended_at, "
    "played_seconds, duration_seconds, completion, was_user_initiated, is_ad, scrobbled) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1);";

constexpr const char* kUpsertStats =
    "INSERT INTO track_stats (source, track_key, title, artist, album, play_count, total_seconds, last_played_at, "
    "skip_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(source, track_key) DO UPDATE SET title = excluded.title, artist = excluded.artist, "
    "album = excluded.album, play_count = play_count + excluded.play_count, "
    "total_seconds = total_seconds + excluded.total_seconds, "
    "last_played_at = MAX(last_played_at, excluded.last_played_at), skip_count = skip_count + excluded.skip_count;";

// Text goes in with its byte length, so quotes and NULs are stored verbatim.
void bindText(sqlite3_stmt* statement, int index, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void bindOptionalDouble(sqlite3_stmt* statement, int index, const std::optional<double>& value)
{
    if (value) {
        sqlite3_bind_double(statement, index, *value);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

// What SQLite answered to a statement that did not complete.
struct Failure {
    int code = SQLITE_ERROR;
    QString message;
};

// The columns the store writes, per table.
struct TableShape {
    const char* table;
    std::initializer_list<const char*> columns;
};
constexpr TableShape kShapes[] = {
    {"play_events",
     {"id", "source", "track_key", "track_title", "artist", "album", "started_at", "ended_at", "played_seconds",
      "duration_seconds", "completion", "was_user_initiated", "is_ad", "scrobbled"}},
    {"track_stats",
     {"source", "track_key", "title", "artist", "album", "play_count", "total_seconds", "last_played_at",
      "skip_count"}},
};

// Why what stands at `path` is no play log SQLite may open, without opening
// it (a FIFO would hold the open, a device would swallow every row): none for
// a regular file, a link to one, or nothing at all.
std::optional<QString> notAFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(info.st_mode) && ::stat(name.constData(), &info) != 0) {
        return QStringLiteral("it is a link to nothing");
    }
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return QStringLiteral("it is a folder");
    }
    if (S_ISFIFO(info.st_mode)) {
        return QStringLiteral("it is a FIFO");
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return QStringLiteral("it is a device");
    }
    return QStringLiteral("it is not a regular file");
}

// A new play log is the user's alone (SQLite would make it readable by
// everyone); its -wal and -shm take its mode. One that exists keeps its own.
void createPrivately(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
}

// A file SQLite calls damaged or no database at all stays so at every later
// launch: it is set aside, never written to again.
bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

// The store's state on its queue: the connection, the running session and
// the sink. Every member function runs there.
class ScrobbleStore::Worker {
public:
    struct Active {
        QString id;
        ScrobbleTrackDescriptor track;
        ScrobbleSessionPolicy::Session session;
    };

    Worker(QString supportDir, LogFunction log) : supportDir_(std::move(supportDir)), log_(std::move(log)) {}
    ~Worker()
    {
        if (db_ != nullptr) {
            sqlite3_close_v2(db_);
        }
    }

    ScrobbleSink* sink = nullptr;

    void begin(const ScrobbleTrackDescriptor& track, qint64 startedAt, bool wasUserInitiated, bool restart)
    {
        if (track.trackKey.isEmpty() || track.title.trimmed().isEmpty()) {
            return;
        }
        openIfNeeded(startedAt);
        if (!restart && active_ && active_->track.source == track.source
            && active_->track.trackKey == track.trackKey) {
            return;
        }
        if (active_) {
            finalize(startedAt, QStringLiteral("track-switch"));
        }
        Active next;
        next.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        next.track = track;
        next.session.startedAt = startedAt;
        next.session.lastSampleAt = startedAt;
        next.session.wasUserInitiated = wasUserInitiated;
        active_ = std::move(next);
        if (sink != nullptr) {
            sink->sessionStarted(track);
        }
    }

    void progress(const ScrobbleSessionPolicy::Sample& sample, qint64 now, const std::optional<QString>& onlyKey)
    {
        openIfNeeded(now);
        if (!holds(onlyKey)) {
            return;
        }
        if (ScrobbleSessionPolicy::isLoop(active_->session, sample)) {
            const ScrobbleTrackDescriptor track = active_->track;
            const bool wasUserInitiated = active_->session.wasUserInitiated;
            const std::optional<double> duration = active_->session.durationSeconds;
            finalize(now, QStringLiteral("loop"));
            begin(track, now, wasUserInitiated, true);
            if (active_) {
                active_->session.lastPosition = sample.currentTime;
                active_->session.durationSeconds = duration;
            }
            return;
        }
        ScrobbleSessionPolicy::apply(active_->session, sample, now);
    }

    void end(qint64 endedAt, const QString& reason, const std::optional<QString>& onlyKey)
    {
        if (!holds(onlyKey)) {
            return;
        }
        openIfNeeded(endedAt);
        finalize(endedAt, reason);
    }

    void discard(const std::optional<QString>& onlyKey)
    {
        if (holds(onlyKey)) {
            active_.reset();
        }
    }

private:
    bool holds(const std::optional<QString>& onlyKey) const
    {
        return active_ && (!onlyKey || active_->track.trackKey == *onlyKey);
    }

    void finalize(qint64 endedAt, const QString& reason)
    {
        const Active closed = std::move(*active_);
        active_.reset();
        const ScrobbleSessionPolicy::Closing c = ScrobbleSessionPolicy::close(closed.session, endedAt);
        if (!c.qualified && !c.skip) {
            return;
        }
        std::optional<Failure> failed = write(closed, endedAt, c);
        // A store found damaged only now is replaced, and this play goes
        // into the fresh one.
        if (failed && isDamage(failed->code) && replaceDamaged(endedAt, failed->message)) {
            failed = write(closed, endedAt, c);
        }
        if (c.qualified && sink != nullptr) {
            sink->sessionQualified(closed.track, closed.session.startedAt, c.playedSeconds, c.validDuration);
        }
        const QString source = rawValue(closed.track.source);
        log_(failed ? ScrobbleSessionPolicy::failedClosingLine(closed.track.trackKey, source, c.playedSeconds, reason,
                                                               c.qualified, failed->message)
                    : ScrobbleSessionPolicy::closingLine(closed.track.trackKey, source, c.playedSeconds, reason,
                                                         c.qualified),
             kCategory);
    }

    // The closing's rows: a qualified play and its stats, or a skip's stats.
    // Each is attempted; the first failure is answered.
    std::optional<Failure> write(const Active& closed, qint64 endedAt, const ScrobbleSessionPolicy::Closing& c)
    {
        if (db_ == nullptr) {
            return Failure{SQLITE_CANTOPEN, QStringLiteral("the play log is not open")};
        }
        if (!c.qualified) {
            return writeStats(closed.track, 0, 0.0, endedAt, 1);
        }
        const std::optional<Failure> play = insertPlay(closed, endedAt, c);
        const std::optional<Failure> stats = writeStats(closed.track, 1, c.playedSeconds, endedAt, 0);
        return play ? play : stats;
    }

    QString path() const { return QDir(supportDir_).filePath(QLatin1String(fileName)); }

    void openIfNeeded(qint64 nowMs)
    {
        if (db_ != nullptr) {
            return;
        }
        if (!StoredDocument::makeFolder(supportDir_)) {
            log_(QStringLiteral("scrobble failed to create support dir: %1 could not be created").arg(supportDir_),
                 kCategory);
            return;
        }
        if (const std::optional<QString> kind = notAFile(path())) {
            replaceDamaged(nowMs, *kind);
            return;
        }
        if (const std::optional<Failure> damage = connect()) {
            replaceDamaged(nowMs, damage->message);
        }
    }

    // Opens the play log and sets it up. Answers SQLite's words when it
    // found the file damaged, or why its tables are not the play log's, with
    // nothing left open; any other failure is logged here.
    std::optional<Failure> connect()
    {
        createPrivately(path());
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path()).constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK || handle == nullptr) {
            const Failure failure{rc, handle != nullptr ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString()};
            if (handle != nullptr) {
                sqlite3_close_v2(handle);
            }
            if (isDamage(rc)) {
                return failure;
            }
            log_(QStringLiteral("scrobble failed to open sqlite database"), kCategory);
            return std::nullopt;
        }
        db_ = handle;
        std::optional<Failure> unusable = foreignTables();
        const auto setUp = [&](const auto& statements) {
            for (const char* statement : statements) {
                if (unusable) {
                    return;
                }
                if (std::optional<Failure> failed = execute(statement); failed && isDamage(failed->code)) {
                    unusable = std::move(failed);
                }
            }
        };
        setUp(kPragmas);
        setUp(kTables);
        if (!unusable) {
            unusable = tableOfAnotherShape();
        }
        if (unusable) {
            closeUntouched();
            return unusable;
        }
        for (const char* statement : kIndexes) {
            (void)execute(statement);
        }
        return std::nullopt;
    }

    // The answer of a query's first column, row by row; the failure when it
    // could not be read (damage among them).
    Result<QStringList> column(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr); rc != SQLITE_OK) {
            const Failure failure = lastFailure(rc);
            sqlite3_finalize(statement);
            return fail(QString::number(failure.code), failure.message);
        }
        QStringList out;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        const Failure failure = lastFailure(rc);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            return fail(QString::number(failure.code), failure.message);
        }
        return out;
    }

    // A query of the checks that failed: damage is answered, to be set aside
    // like any damage; anything else (a busy or unreadable disk) is no reason
    // to move the user's play log, and is only logged.
    std::optional<Failure> checkFailed(const Error& error)
    {
        const Failure failure{error.code.toInt(), error.message};
        if (isDamage(failure.code)) {
            return failure;
        }
        log_(QStringLiteral("scrobble sql error: %1").arg(failure.message), kCategory);
        return std::nullopt;
    }

    // Another program's database under the play log's name holds tables of
    // its own: it is never written into.
    std::optional<Failure> foreignTables()
    {
        const Result<QStringList> tables =
            column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\';");
        if (!tables) {
            return checkFailed(tables.error());
        }
        for (const QString& table : *tables) {
            if (table != QLatin1String("play_events") && table != QLatin1String("track_stats")) {
                return Failure{SQLITE_SCHEMA, QStringLiteral("it holds a table %1 of another program").arg(table)};
            }
        }
        return std::nullopt;
    }

    // A play log whose tables lack a column the store writes, or demand one it
    // does not (not null, no default), would refuse every play, launch after
    // launch.
    std::optional<Failure> tableOfAnotherShape()
    {
        for (const TableShape& shape : kShapes) {
            const QByteArray sql = QByteArray("SELECT name || ':' || (\"notnull\" AND dflt_value IS NULL AND pk = 0) "
                                              "FROM pragma_table_info('")
                                   + shape.table + "');";
            const Result<QStringList> columns = column(sql.constData());
            if (!columns) {
                return checkFailed(columns.error());
            }
            QStringList missing;
            for (const char* name : shape.columns) {
                const QString wanted = QString::fromLatin1(name);
                if (!columns->contains(wanted + QStringLiteral(":0")) && !columns->contains(wanted + QStringLiteral(":1"))) {
                    missing << wanted;
                }
            }
            QStringList demanded;
            for (const QString& entry : *columns) {
                const QString name = entry.section(QLatin1Char(':'), 0, -2);
                if (entry.endsWith(QLatin1String(":1"))
                    && std::none_of(shape.columns.begin(), shape.columns.end(),
                                    [&](const char* known) { return name == QLatin1String(known); })) {
                    demanded << name;
                }
            }
            if (!missing.isEmpty() || !demanded.isEmpty()) {
                return Failure{SQLITE_SCHEMA,
                               QStringLiteral("its table %1 has another shape (%2)")
                                   .arg(QString::fromLatin1(shape.table),
                                        !missing.isEmpty() ? QStringLiteral("no column ") + missing.join(QStringLiteral(", "))
                                                           : QStringLiteral("a column ") + demanded.join(QStringLiteral(", "))
                                                                 + QStringLiteral(" it must not leave empty"))};
            }
        }
        return std::nullopt;
    }

    // Closes a damaged log without the checkpoint a last close makes, which
    // would write the -wal into the damaged file and delete the -wal: the
    // three files go aside as they were.
    void closeUntouched()
    {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Moves the damaged play log with its -wal and -shm aside, as
    // "<name>.bad-<UTC time>" with the same suffixes, and opens a fresh one.
    // False when it could not be moved or the fresh one could not be opened.
    bool replaceDamaged(qint64 nowMs, const QString& why)
    {
        if (db_ != nullptr) {
            closeUntouched();
        }
        const QString damaged = path();
        const Result<QString> aside =
            StoredDocument::keepAside(damaged, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC));
        bool moved = aside.has_value();
        for (const char* suffix : {"-wal", "-shm"}) {
            const QString companion = damaged + QLatin1String(suffix);
            // A stale -wal beside a fresh file would be replayed into it.
            if (moved && QFileInfo::exists(companion)) {
                moved = QFile::rename(companion, *aside + QLatin1String(suffix));
            }
        }
        if (!moved) {
            log_(QStringLiteral("scrobble play log damaged (%1): %2 could not be moved aside, nothing is recorded")
                     .arg(why, QFileInfo(damaged).fileName()),
                 kCategory);
            return false;
        }
        log_(QStringLiteral("scrobble play log damaged (%1): %2 kept aside as %3, a fresh one started")
                 .arg(why, QFileInfo(damaged).fileName(), QFileInfo(*aside).fileName()),
             kCategory);
        if (const std::optional<Failure> again = connect()) {
            log_(QStringLiteral("scrobble fresh play log unusable: %1").arg(again->message), kCategory);
            return false;
        }
        return db_ != nullptr;
    }

    // Runs one statement that returns no rows. A failure is logged, but for
    // damage, which the caller handles, and answered.
    std::optional<Failure> execute(const char* sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
        std::optional<Failure> failed;
        if (rc != SQLITE_OK) {
            failed = Failure{rc, message != nullptr ? QString::fromUtf8(message) : QStringLiteral("unknown")};
            if (!isDamage(rc)) {
                log_(QStringLiteral("scrobble sql error: %1").arg(failed->message), kCategory);
            }
        }
        sqlite3_free(message);
        return failed;
    }

    Failure lastFailure(int rc) const { return Failure{rc, QString::fromUtf8(sqlite3_errmsg(db_))}; }

    // Binds with `bind`, steps once and finalizes: the failure of the
    // prepare or the step, if any.
    template <typename Bind>
    std::optional<Failure> run(const char* sql, Bind bind)
    {
        sqlite3_stmt* statement = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr); rc != SQLITE_OK) {
            const Failure failure = lastFailure(rc);
            sqlite3_finalize(statement);
            return failure;
        }
        bind(statement);
        const int rc = sqlite3_step(statement);
        const std::optional<Failure> failed = rc == SQLITE_DONE ? std::nullopt : std::optional(lastFailure(rc));
        sqlite3_finalize(statement);
        return failed;
    }

    std::optional<Failure> insertPlay(const Active& play, qint64 endedAt, const ScrobbleSessionPolicy::Closing& c)
    {
        return run(kInsertPlay, [&](sqlite3_stmt* s) {
            bindText(s, 1, play.id);
            bindText(s, 2, rawValue(play.track.source));
            bindText(s, 3, play.track.trackKey);
            bindText(s, 4, play.track.title);
            bindText(s, 5, play.track.artist);
            bindText(s, 6, play.track.album);
            sqlite3_bind_int64(s, 7, play.session.startedAt);
            sqlite3_bind_int64(s, 8, endedAt);
            sqlite3_bind_double(s, 9, c.playedSeconds);
            bindOptionalDouble(s, 10, c.validDuration);
            bindOptionalDouble(s, 11, c.completion);
            sqlite3_bind_int(s, 12, play.session.wasUserInitiated ? 1 : 0);
        });
    }

    std::optional<Failure> writeStats(const ScrobbleTrackDescriptor& track, int plays, double seconds, qint64 endedAt,
                                      int skips)
    {
        return run(kUpsertStats, [&](sqlite3_stmt* s) {
            bindText(s, 1, rawValue(track.source));
            bindText(s, 2, track.trackKey);
            bindText(s, 3, track.title);
            bindText(s, 4, track.artist);
            bindText(s, 5, track.album);
            sqlite3_bind_int(s, 6, plays);
            sqlite3_bind_double(s, 7, seconds);
            sqlite3_bind_int64(s, 8, endedAt);
            sqlite3_bind_int(s, 9, skips);
        });
    }

    QString supportDir_;
    LogFunction log_;
    sqlite3* db_ = nullptr;
    std::optional<Active> active_;
};

ScrobbleStore::ScrobbleStore(QString supportDir, Clock& clock, LogFunction log)
    : clock_(clock)
    , worker_(std::make_unique<Worker>(std::move(supportDir), std::move(log)))
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.playlog")))
{
}

ScrobbleStore::~ScrobbleStore()
{
    queue_.reset();
}

void ScrobbleStore::setSink(ScrobbleSink* sink)
{
    queue_->async([worker = worker_.get(), sink] { worker->sink = sink; });
}

void ScrobbleStore::beginSession(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, bool wasUserInitiated,
                                 bool restart)
{
    queue_->async([worker = worker_.get(), track, startedAtMs, wasUserInitiated, restart] {
        worker->begin(track, startedAtMs, wasUserInitiated, restart);
    });
}

void ScrobbleStore::updateProgress(double currentTime, std::optional<double> duration, bool isPlaying, bool isAd,
                                   const std::optional<QString>& onlyKey)
{
    const ScrobbleSessionPolicy::Sample sample{currentTime, duration, isPlaying, isAd};
    queue_->async([worker = worker_.get(), sample, now = clock_.nowMs(), onlyKey] { worker->progress(sample, now, onlyKey); });
}

void ScrobbleStore::endSession(qint64 endedAtMs, const QString& reason, const std::optional<QString>& onlyKey)
{
    queue_->async([worker = worker_.get(), endedAtMs, reason, onlyKey] { worker->end(endedAtMs, reason, onlyKey); });
}

void ScrobbleStore::discardSession(const std::optional<QString>& onlyKey)
{
    queue_->async([worker = worker_.get(), onlyKey] { worker->discard(onlyKey); });
}

bool ScrobbleStore::waitForRequests(int timeoutMs)
{
    return queue_->waitForIdle(std::chrono::milliseconds(timeoutMs));
}

} // namespace larkspin
