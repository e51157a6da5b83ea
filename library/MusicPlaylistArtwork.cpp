/*
 * Fills in missing pictures for playlists and tracks in the background and publishes them to the
 * store in steps. A prefetch picks the entries without a picture, runs their lookups as a batch
 * with a bounded number under way, and hands the growing result to an apply method. Finished
 * lookups reach the batch through a shared BatchGroup, which outlives whichever side ends first.
 * Coroutines may still be suspended when the object is destroyed, so each takes a stop token
 * before its first wait and checks it before touching members again.
 */
#include "library/MusicPlaylistArtwork.h"

#include "core/async/Clock.h"
#include "sources/music/MusicKitController.h"

#include <coroutine>
#include <deque>
#include <memory>

namespace larkspin {

namespace {

// The lookups of one batch that have finished and not yet been taken, and
// the batch waiting for the next of them.
struct BatchGroup {
    // A queue rather than a single slot, because several lookups can finish before the batch takes
    // the next.
    std::deque<MusicPlaylistArtwork::Lookup> finished;
    // Set only while the batch is suspended; there is room for one waiter, so one batch to a
    // group.
    std::coroutine_handle<> waiter;
};

struct NextFinished {
    std::shared_ptr<BatchGroup> group;

    // A lookup that finished without suspending is already queued, so the batch goes on without
    // waiting for a wake-up that has passed.
    bool await_ready() const noexcept { return !group->finished.empty(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { group->waiter = handle; }
    MusicPlaylistArtwork::Lookup await_resume()
    {
        MusicPlaylistArtwork::Lookup next = std::move(group->finished.front());
        group->finished.pop_front();
        return next;
    }
};

// Started and left to run; the group it reports to lives as long as it does.
QCoro::Task<> child(std::shared_ptr<BatchGroup> group, std::function<QCoro::Task<MusicPlaylistArtwork::Lookup>()> start)
{
    // The closure is a parameter and so lives in this coroutine's frame, which keeps its captures
    // valid until the lookup has ended.
    MusicPlaylistArtwork::Lookup found = co_await start();
    // The result must be queued before the waiter is resumed, since resuming takes the front of
    // the queue at once.
    group->finished.push_back(std::move(found));
    // The handle is cleared before the resume because the batch may suspend again inside that call
    // and store a new one, which clearing afterwards would lose.
    if (const std::coroutine_handle<> waiter = std::exchange(group->waiter, {})) {
        waiter.resume();
    }
}

// A source that answers an empty address has found nothing to show.
std::optional<QString> nonEmpty(std::optional<QString> url)
{
    return url && !url->isEmpty() ? url : std::nullopt;
}

// The whole library, which has no first track of its own to show.
bool isLibrary(const QString& playlistID) { return playlistID == QLatin1String("music-library"); }

} // namespace

MusicPlaylistArtwork::MusicPlaylistArtwork(Services services) : s_(std::move(services)) {}

// Suspended lookups are not cut short; they notice the request when they next resume and check
// their token.
MusicPlaylistArtwork::~MusicPlaylistArtwork() { lifetime_.request_stop(); }

// ---------------------------------------------------------------- starting

void MusicPlaylistArtwork::prefetchPlaylistThumbnails(const QList<Playlist>& playlists)
{
    QStringList candidates;
    for (const Playlist& p : playlists) {
        if (!isLibrary(p.id) && p.thumbnailURL.isEmpty()) {
            candidates.append(p.id);
        }
    }
    if (candidates.isEmpty()) {
        return;
    }
    // The returned task is not awaited: the prefetch runs on after this call, so the lambda holds
    // its own copy of the candidates.
    prefetch(
        QStringLiteral("playlists"), candidates.size(),
        [this, candidates](qsizetype i) { return resolvePlaylistThumbnail(candidates.at(i)); },
        [this](const Found& found) { applyPlaylistThumbnails(found); });
}

void MusicPlaylistArtwork::prefetchArtwork(const QList<Track>& tracks, const QString& playlistID)
{
    QList<Track> candidates;
    // The limit counts tracks from the top of the list, before those with a picture are left out,
    // so later tracks are not drawn in to fill the number. The minimum is needed because first()
    // must not be asked for more than the list holds.
    for (const Track& t : tracks.first(std::min<qsizetype>(tracks.size(), trackLimit))) {
        if (t.artworkURL.isEmpty()) {
            candidates.append(t);
        }
    }
    if (candidates.isEmpty()) {
        return;
    }
    prefetch(
        QStringLiteral("tracks"), candidates.size(),
        [this, candidates](qsizetype i) -> QCoro::Task<Lookup> {
            // Copied into this coroutine's frame, so the track's identifier is there to label the
            // result after the wait.
            const Track track = candidates.at(i);
            co_return Lookup{track.id, co_await resolveLibraryArtwork(track.videoID, track.title, track.artist)};
        },
        [this, playlistID](const Found& found) { applyTrackArtwork(found, playlistID); });
}

QCoro::Task<> MusicPlaylistArtwork::prefetch(QString kind, qsizetype count,
                                             std::function<QCoro::Task<Lookup>(qsizetype)> resolve,
                                             std::function<void(const Found&)> publish)
{
    const std::stop_token alive = lifetime_.get_token();
    const std::int64_t started = s_.clock.nowMs();
    const qsizetype resolved = co_await resolveArtworkBatch(count, std::move(resolve), std::move(publish));
    // After destruction the clock and the log in s_ are gone, so a stopped batch ends without a
    // log line.
    if (alive.stop_requested()) {
        co_return;
    }
    s_.musicLog(QStringLiteral("music artwork prefetch kind=%1 count=%2 resolved=%3 ms=%4")
                    .arg(kind)
                    .arg(count)
                    .arg(resolved)
                    .arg(s_.clock.nowMs() - started));
}

// ---------------------------------------------------------------- the batch

QCoro::Task<qsizetype> MusicPlaylistArtwork::resolveArtworkBatch(qsizetype count,
                                                                 std::function<QCoro::Task<Lookup>(qsizetype)> resolve,
                                                                 std::function<void(const Found&)> publish)
{
    const std::stop_token alive = lifetime_.get_token();
    const auto group = std::make_shared<BatchGroup>();
    Found found;
    qsizetype published = 0;
    qsizetype next = 0;
    qsizetype running = 0;
    const auto startNext = [&] {
        // The lookup holds copies: it may outlive this batch's frame.
        child(group, [resolve, index = next] { return resolve(index); });
        ++next;
        ++running;
    };
    // Fills the first places; from then on each finished lookup makes room for one more, so no
    // more than inFlight run together.
    while (next < count && running < inFlight) {
        startNext();
    }
    while (running > 0) {
        Lookup done = co_await NextFinished{group};
        --running;
        // Checked before publish, whose closure uses the destroyed object's store.
        if (alive.stop_requested()) {
            // The lookups under way finish into the group and are dropped.
            co_return 0;
        }
        if (done.second) {
            found.insert(done.first, *done.second);
            // Each call passes everything found so far, not just the new entries. With a step of
            // 5, twelve finds would be published at 5, at 10 and, after the loop, at 12.
            if (found.size() >= published + publishStep) {
                published = found.size();
                publish(found);
            }
        }
        if (next < count) {
            startNext();
        }
    }
    if (found.size() > published) {
        publish(found);
    }
    co_return found.size();
}

// ---------------------------------------------------------------- lookups

QCoro::Task<MusicPlaylistArtwork::Lookup> MusicPlaylistArtwork::resolvePlaylistThumbnail(QString playlistID)
{
    const std::stop_token alive = lifetime_.get_token();
    const std::optional<Track> first = co_await s_.library.fetchPlaylistPreview(playlistID);
    if (alive.stop_requested() || !first) {
        // An empty answer is still an answer: the batch counts a lookup as done only when it
        // reports, so failures must return too.
        co_return Lookup{playlistID, std::nullopt};
    }
    co_return Lookup{playlistID, co_await resolveLibraryArtwork(first->videoID, first->title, first->artist)};
}

QCoro::Task<std::optional<QString>> MusicPlaylistArtwork::resolveLibraryArtwork(QString persistentID, QString title,
                                                                                QString artist)
{
    const std::stop_token alive = lifetime_.get_token();
    const QString id = persistentID.trimmed();
    // A track without a persistent ID goes straight to the searches by title and artist.
    if (!id.isEmpty()) {
        // The cached file needs no wait, so it is tried before the slower extraction.
        if (std::optional<QString> file = nonEmpty(s_.library.cachedArtworkURL(id))) {
            co_return file;
        }
        std::optional<QString> extracted = nonEmpty(co_await s_.library.resolveArtworkURL(id));
        if (alive.stop_requested()) {
            co_return std::nullopt;
        }
        if (extracted) {
            co_return extracted;
        }
    }
    MusicKitController& appleMusic = s_.appleMusic;
    // Without authorisation or a developer token the catalogue is passed over, and the general
    // resolver below gets its turn.
    if (appleMusic.status() == MusicKitController::Status::authorized && !appleMusic.developerTokenUnavailable()) {
        const std::optional<MusicKitController::ArtworkLink> link =
            co_await appleMusic.fetchArtwork(title, artist, std::nullopt, catalogueEdge);
        if (alive.stop_requested()) {
            co_return std::nullopt;
        }
        if (link && !link->url.isEmpty()) {
            co_return link->url;
        }
    }
    const std::optional<ArtworkResult> result = co_await s_.resolveArtwork(title, artist, std::nullopt, false, false, true);
    // No stop check is needed here, as only the local result is used after the wait.
    co_return result ? nonEmpty(result->artworkURL) : std::nullopt;
}

// ---------------------------------------------------------------- applying

QList<Playlist> MusicPlaylistArtwork::withThumbnails(QList<Playlist> playlists, const Found& found)
{
    for (Playlist& p : playlists) {
        // Only gaps are filled, so a picture that arrived during the lookups stays, and publishing
        // the same finds again changes nothing.
        if (p.thumbnailURL.isEmpty()) {
            if (const auto url = found.constFind(p.id); url != found.constEnd()) {
                p.thumbnailURL = *url;
            }
        }
    }
    return playlists;
}

Playlist MusicPlaylistArtwork::withTrackArtwork(Playlist playlist, const Found& found)
{
    for (Track& t : playlist.items) {
        if (t.artworkURL.isEmpty()) {
            if (const auto url = found.constFind(t.id); url != found.constEnd()) {
                t.artworkURL = *url;
            }
        }
    }
    return playlist;
}

void MusicPlaylistArtwork::applyPlaylistThumbnails(const Found& found)
{
    // Starts from the store's present list, not the one the prefetch was given, so changes made
    // while the lookups ran are kept.
    s_.store.publishPlaylists(withThumbnails(s_.store.playlists(), found));
    std::optional<Playlist> selected = s_.store.selectedPlaylist();
    // The selection is published apart from the list, so it needs the picture as well; it is left
    // alone when it has one or nothing was found for it.
    if (selected && selected->thumbnailURL.isEmpty() && found.contains(selected->id)) {
        selected->thumbnailURL = found.value(selected->id);
        s_.store.publishSelection(std::move(*selected));
    }
}

void MusicPlaylistArtwork::applyTrackArtwork(const Found& found, const QString& playlistID)
{
    // Another playlist selected meanwhile keeps what it shows.
    if (const std::optional<Playlist> selected = s_.store.selectedPlaylist(); selected && selected->id == playlistID) {
        s_.store.publishSelection(withTrackArtwork(*selected, found));
    }
    // The list's entry is filled from its own tracks rather than from the selection, so it gains
    // the pictures even when another playlist is now selected.
    QList<Playlist> playlists = s_.store.playlists();
    for (Playlist& p : playlists) {
        if (p.id == playlistID) {
            p = withTrackArtwork(std::move(p), found);
        }
    }
    s_.store.publishPlaylists(std::move(playlists));
}

} // namespace larkspin
