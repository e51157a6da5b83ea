/*
 * Reads playlists, tracks, previews and search results from the Music app by running the texts of
 * MusicLibraryScripts and parsing their replies with MusicLibraryReplies. Scripts pass through one
 * serial queue to Shared::run, which turns an outcome into trimmed text or no value. No value
 * means that the script failed or gave nothing to read, while an empty text is a real reply, and
 * the fallbacks depend on that difference. Track lists try the bulk script before the slow one;
 * loved tracks try the named favourites playlists before the loved flags.
 */
#include "sources/music/MusicLibraryService.h"
#include "sources/music/MusicLibraryService_Shared.h"

#include "core/Text.h"
#include "core/async/SerialQueue.h"
#include "core/async/WithTimeout.h"
#include "platform/AppleScriptRunner.h"
#include "sources/music/MusicLibraryReplies.h"
#include "sources/music/MusicLibraryScripts.h"

#include <utility>

namespace larkspin {

namespace {

constexpr int kEventBoundSeconds = 5;
constexpr int kNotRunning = -600;
// Counted in graphemes after trimming, so " a " counts as 1 and is too short, and so is a single
// emoji made of several code units.
constexpr qsizetype kShortestQuery = 2;

enum class NoAnswer { timedOut, cancelled };

} // namespace

// Trimming also removes the line feed that ends the per-track and playlist replies, and lets
// callers compare a sentinel with the whole text.
std::optional<QString> MusicLibraryService::Shared::run(const QString& source)
{
    const AppleScriptRunner::Outcome outcome = runner.execute(AppleScriptRunner::bounded(source, kEventBoundSeconds));
    if (outcome.error) {
        // An app that is not running is an expected state, so it is not logged, but it still gives
        // no value like any other error.
        if (outcome.errorNumber() != kNotRunning) {
            musicFile(QStringLiteral("AppleScript error: ") + outcome.errorText());
        }
        return std::nullopt;
    }
    if (!outcome.descriptor) {
        return std::nullopt;
    }
    return outcome.descriptor->stringValue.value_or(outcome.descriptor->description).trimmed();
}

// The runner and logs live in a shared part so that a queued job can hold it weakly and outlast
// the service. The runner and clock are kept by reference in the service's parts and must outlive
// it.
MusicLibraryService::MusicLibraryService(AppleScriptRunner& runner, Clock& clock, Catalogue catalogue,
                                         QString artworkFolder, Logs logs)
    : shared_(std::make_shared<Shared>(runner, std::move(logs))),
      clock_(clock),
      catalogue_(std::move(catalogue)),
      artwork_(std::make_unique<ArtworkFiles>(std::move(artworkFolder))),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.musicLibrary")))
{
}

MusicLibraryService::~MusicLibraryService() = default;

SerialQueue& MusicLibraryService::queue()
{
    return *queue_;
}

// Capturing source by reference relies on the call blocking until the job has finished.
std::optional<QString> MusicLibraryService::runAppleScript(const QString& source)
{
    return queue_->runBlocking([this, &source] { return shared_->run(source); });
}

// Races the queued script against the timeout. The source is copied into the job, as the job may
// still be waiting or running after the caller has its answer.
QCoro::Task<std::optional<QString>> MusicLibraryService::runAppleScriptAsync(QString source, Clock::Duration timeout)
{
    using Reply = std::optional<QString>;
    auto run = [this, weak = std::weak_ptr<Shared>(shared_),
                source](std::stop_token) -> QCoro::Task<tl::expected<Reply, NoAnswer>> {
        // The job holds the shared part weakly: a late reply for a service
        // that is gone is dropped with the race.
        co_return co_await queue_->run([weak, source]() -> Reply {
            const std::shared_ptr<Shared> shared = weak.lock();
            return shared ? shared->run(source) : std::nullopt;
        });
    };
    // A negative timeout counts as zero. Timeout, cancellation and a failed script all end as no
    // value, so the caller cannot tell them apart.
    const tl::expected<Reply, NoAnswer> answer = co_await withTimeout<Reply, NoAnswer>(
        clock_, std::max(timeout, Clock::Duration::zero()), {}, NoAnswer::timedOut, NoAnswer::cancelled, run);
    co_return answer ? *answer : std::nullopt;
}

// Tries the bulk script first and the per-track script after an error, an empty reply or a length
// mismatch. A real row contains "|||", so it cannot be taken for one of the sentinels.
std::optional<QString> MusicLibraryService::fetchTrackRows(const QString& playlistClause, bool lovedOnly)
{
    const std::optional<QString> bulk = runAppleScript(MusicLibraryScripts::bulkTrackRows(playlistClause, lovedOnly));
    // Stops here because the per-track script would use the same clause and fail on it too.
    if (bulk && *bulk == MusicLibraryReplies::noPlaylist) {
        return std::nullopt;
    }
    if (bulk && !bulk->isEmpty() && *bulk != MusicLibraryReplies::mismatch) {
        return bulk;
    }
    const QString reason = !bulk ? QStringLiteral("error")
                           : bulk->isEmpty() ? QStringLiteral("empty")
                                             : QStringLiteral("mismatch");
    shared_->musicFile(QStringLiteral("music library bulk read fell back reason=") + reason + QStringLiteral(" lovedOnly=")
                       + (lovedOnly ? QStringLiteral("true") : QStringLiteral("false")));
    return runAppleScript(MusicLibraryScripts::perTrackRows(playlistClause, lovedOnly));
}

QList<Playlist> MusicLibraryService::fetchPlaylists()
{
    const std::optional<QString> reply = runAppleScript(MusicLibraryScripts::playlists());
    if (!reply) {
        return {};
    }
    // Milliseconds to seconds, so 1500 becomes 1.5. One time is taken after the reply and given to
    // every playlist in it.
    const double now = double(clock_.nowMs()) / 1000.0;
    return MusicLibraryReplies::readPlaylists(*reply, now);
}

QList<Track> MusicLibraryService::fetchTracks(const QString& playlistID)
{
    // The two reserved IDs are tested first, as they select other readers and are not looked up as
    // persistent IDs.
    if (playlistID == QLatin1String(libraryPlaylistID)) {
        return fetchLibraryTracks();
    }
    if (playlistID == QLatin1String(favoritesPlaylistID)) {
        return fetchLovedTracks();
    }
    const std::optional<QString> rows = fetchTrackRows(MusicLibraryScripts::userPlaylistClause(playlistID), false);
    return rows ? MusicLibraryReplies::readTrackList(*rows) : QList<Track>();
}

QList<Track> MusicLibraryService::fetchLibraryTracks()
{
    const std::optional<QString> rows = fetchTrackRows(MusicLibraryScripts::libraryClause(), false);
    return rows ? MusicLibraryReplies::readTrackList(*rows) : QList<Track>();
}

std::optional<QString> MusicLibraryService::favoriteSongsTracksOutput()
{
    for (const QString& name : favoritePlaylistNames) {
        std::optional<QString> rows = fetchTrackRows(MusicLibraryScripts::playlistNameClause(name), false);
        // A failed, missing or empty playlist moves on to the next name. With none left the caller
        // gets no value and reads the loved flags instead.
        if (rows && !rows->isEmpty()) {
            return rows;
        }
    }
    return std::nullopt;
}

QList<Track> MusicLibraryService::fetchLovedTracks()
{
    // Once a favourites playlist gives any rows, the loved flags are not read, so the two sources
    // are never merged.
    if (const std::optional<QString> favourites = favoriteSongsTracksOutput()) {
        QList<Track> tracks = MusicLibraryReplies::parseTrackRows(*favourites);
        return MusicLibraryReplies::dedupeTracks(std::move(tracks));
    }
    const std::optional<QString> loved = fetchTrackRows(MusicLibraryScripts::libraryClause(), true);
    return loved ? MusicLibraryReplies::readTrackList(*loved) : QList<Track>();
}

std::optional<Track> MusicLibraryService::fetchPlaylistPreview(const QString& playlistID)
{
    if (playlistID == QLatin1String(libraryPlaylistID)) {
        return fetchLibraryPreview();
    }
    if (playlistID == QLatin1String(favoritesPlaylistID)) {
        return fetchLovedPreview();
    }
    const std::optional<QString> reply =
        runAppleScript(MusicLibraryScripts::firstTrackRow(MusicLibraryScripts::userPlaylistClause(playlistID)));
    return reply ? MusicLibraryReplies::readPreview(*reply) : std::nullopt;
}

std::optional<Track> MusicLibraryService::fetchLibraryPreview()
{
    const std::optional<QString> reply =
        runAppleScript(MusicLibraryScripts::firstTrackRow(MusicLibraryScripts::libraryClause()));
    return reply ? MusicLibraryReplies::readPreview(*reply) : std::nullopt;
}

std::optional<QString> MusicLibraryService::favoriteSongsPreviewOutput()
{
    // One script tries all the names, where the full track list runs at least one script for each
    // name it tries.
    return runAppleScript(MusicLibraryScripts::favoriteSongsPreview(favoritePlaylistNames));
}

std::optional<Track> MusicLibraryService::fetchLovedPreview()
{
    if (const std::optional<QString> favourite = favoriteSongsPreviewOutput()) {
        // An empty reply has fewer than four fields and gives no track, so it leads to the loved
        // scan just as a failed script does.
        if (std::optional<Track> track = MusicLibraryReplies::readPreview(*favourite)) {
            return track;
        }
    }
    const std::optional<QString> reply = runAppleScript(MusicLibraryScripts::firstLovedTrackRow());
    return reply ? MusicLibraryReplies::readPreview(*reply) : std::nullopt;
}

QCoro::Task<std::optional<Track>> MusicLibraryService::fetchPlaylistPreviewAsync(QString playlistID)
{
    // The job calls fetchPlaylistPreview, which uses runBlocking on this same queue, so this
    // relies on runBlocking working from inside one of the queue's own jobs. The ID is copied into
    // the job.
    co_return co_await queue_->run([this, playlistID] { return fetchPlaylistPreview(playlistID); });
}

QList<Track> MusicLibraryService::searchLibrary(const QString& query)
{
    const QString trimmed = query.trimmed();
    // Checked before the queue is used, so a query that is too short costs no script.
    if (Text::graphemeCount(trimmed) < kShortestQuery) {
        return {};
    }
    const std::optional<QString> reply = runAppleScript(MusicLibraryScripts::searchLibrary(trimmed));
    return reply ? MusicLibraryReplies::readSearchResults(*reply) : QList<Track>();
}

} // namespace larkspin
