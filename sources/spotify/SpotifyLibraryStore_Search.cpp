/*
 * Runs track searches and keeps the saved flags of tracks in step with the Spotify account.
 * search() publishes a loading state and starts runSearch, which publishes the tracks and then
 * reads their saved flags; searchOnce hands its tracks to the caller and leaves the published
 * search alone. toggleSaved edits the flag and the liked list first, and sendToggle puts both back
 * when the request fails. The coroutines note epoch_ before they wait and drop a reply that
 * arrives under a different one.
 */
#include "sources/spotify/SpotifyLibraryStore.h"

namespace larkspin {

namespace Policy = SpotifyLibraryPolicy;

void SpotifyLibraryStore::search(const QString& query)
{
    // Cancelled before the early return as well, so that a pending search cannot publish over the
    // empty result.
    searchTask_.cancel();
    const QString trimmed = query.trimmed();
    if (!isConnected() || trimmed.isEmpty()) {
        // An empty list says there is nothing to find; nullopt stands for no result, as during
        // loading or after a failure.
        setSearch(QList<Track>{}, false);
        return;
    }
    setSearch(std::nullopt, true);
    searchTask_.replace([this, trimmed](std::stop_token stop) { return runSearch(trimmed, stop); });
}

QCoro::Task<void> SpotifyLibraryStore::runSearch(QString query, std::stop_token stop)
{
    const quint64 epoch = epoch_;
    co_await services_.clock.sleep(searchDebounce, stop);
    // A search stopped by search() publishes nothing, because search() has already set the state
    // for what replaced it.
    if (stop.stop_requested()) {
        co_return;
    }
    const SpotifyResult<QList<SpotifyTrackObject>> found = co_await api_->searchTracks(query, stop);
    if (stop.stop_requested()) {
        co_return;
    }
    if (epoch != epoch_) {
        // The loading flag set by search() has to be taken back here, or it would stay on after
        // the reply is dropped.
        setSearch(std::nullopt, false);
        co_return;
    }
    if (!found) {
        setSearch(std::nullopt, false);
        handle(found.error(), QStringLiteral("search"));
        co_return;
    }
    const QList<Track> tracks = SpotifyWebAPIModels::toTracks(*found);
    setSearch(tracks, false);
    QStringList uris;
    uris.reserve(tracks.size());
    for (const Track& track : tracks) {
        uris << track.videoID;
    }
    // The tracks are already published, so they do not wait for the flags. This read follows the
    // store's lifetime and not stop, hence the test after it: a replaced search must not clear the
    // library error.
    co_await refreshSavedStates(uris);
    if (stop.stop_requested()) {
        co_return;
    }
    clearLibraryError();
}

QCoro::Task<std::optional<QList<Track>>> SpotifyLibraryStore::searchOnce(QString query)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const QString trimmed = query.trimmed();
    if (!isConnected() || trimmed.isEmpty()) {
        co_return QList<Track>{};
    }
    // While the rate limit lasts, the answer is nullopt without a request; a deadline that has
    // passed no longer blocks.
    if (rateLimitedUntil_ && *rateLimitedUntil_ > services_.clock.now()) {
        co_return std::nullopt;
    }
    const SpotifyResult<QList<SpotifyTrackObject>> found = co_await api_->searchTracks(trimmed, lifetime);
    // The stop test comes first because it reads a local token; epoch_ is not read once the
    // lifetime has ended.
    if ((lifetime.stop_requested() || epoch != epoch_)) {
        co_return std::nullopt;
    }
    if (!found) {
        handle(found.error(), QStringLiteral("quick-search"));
        co_return std::nullopt;
    }
    clearLibraryError();
    co_return SpotifyWebAPIModels::toTracks(*found);
}

QCoro::Task<void> SpotifyLibraryStore::refreshSavedStates(QStringList uris)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    // kept and ids grow together, so flag i belongs to kept[i]. With three URIs of which the
    // second yields no ID, flag 1 goes to the third URI.
    QStringList kept;
    QStringList ids;
    for (const QString& uri : uris) {
        if (const std::optional<QString> id = Policy::requestTrackID(uri)) {
            kept << uri;
            ids << *id;
        }
    }
    if (ids.isEmpty()) {
        co_return;
    }
    const SpotifyResult<QList<bool>> flags = co_await api_->savedStates(ids, lifetime);
    if ((lifetime.stop_requested() || epoch != epoch_) || !flags) {
        co_return; // a failed read is silent
    }
    // The shorter length bounds the loop, as the reply may hold more or fewer flags than were
    // asked for.
    for (qsizetype i = 0; i < std::min(flags->size(), kept.size()); ++i) {
        setSaved(kept[i], flags->at(i));
    }
}

void SpotifyLibraryStore::refreshSavedState(const QString& uri)
{
    const std::optional<QString> id = Policy::requestTrackID(uri);
    if (isConnected() && id) {
        readSavedState(uri, *id);
    }
}

QCoro::Task<void> SpotifyLibraryStore::readSavedState(QString uri, QString id)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const SpotifyResult<QList<bool>> flags = co_await api_->savedStates({id}, lifetime);
    // The empty test guards first(), which needs at least one element.
    if ((lifetime.stop_requested() || epoch != epoch_) || !flags || flags->isEmpty()) {
        co_return;
    }
    setSaved(uri, flags->first());
}

void SpotifyLibraryStore::toggleSaved(const QString& uri, const QString& title, const QString& artist,
                                      const QString& artworkURL)
{
    const std::optional<QString> id = Policy::requestTrackID(uri);
    if (!isConnected() || !id) {
        return;
    }
    // A URI with no known state counts as not saved, so its first toggle saves it.
    const bool previous = savedState_.value(uri, false);
    const bool target = !previous;
    setSaved(uri, target);
    Policy::applyLikedListEdit(liked_, uri, target, title, artist, artworkURL);
    emit likedChanged();
    sendToggle(uri, previous, target, *id, title, artist, artworkURL);
}

QCoro::Task<void> SpotifyLibraryStore::sendToggle(QString uri, bool previous, bool target, QString id, QString title,
                                                  QString artist, QString artworkURL)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    QCoro::Task<SpotifyResult<void>> request = target ? api_->saveTrack(id, lifetime) : api_->removeSavedTrack(id, lifetime);
    const SpotifyResult<void> sent = co_await std::move(request);
    if ((lifetime.stop_requested() || epoch != epoch_)) {
        // No rollback here: previous was read under the older epoch and must not be written into
        // the newer state.
        co_return;
    }
    if (sent) {
        clearLibraryError();
        co_return;
    }
    // The same two edits run again with previous as the target. That is why title, artist and
    // artworkURL travel with the request.
    setSaved(uri, previous);
    Policy::applyLikedListEdit(liked_, uri, previous, title, artist, artworkURL);
    emit likedChanged();
    handle(sent.error(), QStringLiteral("save-toggle"));
}

} // namespace larkspin
