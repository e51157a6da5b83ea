/*
 * Holds the state of a user's Spotify library and publishes changes to it through signals. A held
 * refresh token at launch, or a browser sign-in that returns through the callback, leads to the
 * connected state, which the loaders require before they ask for liked songs, playlists or
 * playlist tracks. Requests go through one API client that fetches its access token from the
 * sign-in service by way of this store. Answers land in member fields, while failed page loads go
 * to a shared handler that can change the connection, set an error text or start a rate limit
 * wait. The coroutines copy the lifetime token before waiting, and the loaders also copy the
 * epoch, to recognise answers that no longer apply.
 */
#include "sources/spotify/SpotifyLibraryStore.h"

#include "signin/KeychainStore.h"
#include "sources/spotify/SpotifyAuthPolicy.h"
#include "sources/spotify/SpotifyAuthService.h"

#include <QTimeZone>

#include <cmath>

namespace larkspin {

namespace Policy = SpotifyLibraryPolicy;

namespace {

// Loading and saving both use this account name, so changing it would leave a name already in the
// keyring unread.
const QString kDisplayNameAccount = QStringLiteral("spotify_display_name");

} // namespace

// The client must exist before launch() is called, because a QCoro task starts running at the call
// and its profile check uses api_.
SpotifyLibraryStore::SpotifyLibraryStore(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    const std::stop_token lifetime = lifetime_.get_token();
    api_ = std::make_unique<SpotifyWebAPI>(SpotifyWebAPI::Config{
        services_.apiBase, services_.network, services_.clock,
        [this, lifetime](bool forceRefresh) -> QCoro::Task<SpotifyResult<QString>> {
            // The lambda holds its own copy of the stop token, so this check touches no member of
            // the store. A request for a token after destruction began gets a "cancelled" failure
            // instead of a call through a dead this pointer.
            if (lifetime.stop_requested()) {
                return []() -> QCoro::Task<SpotifyResult<QString>> {
                    co_return spotifyFailure(SpotifyAPIError::transient(QStringLiteral("cancelled")));
                }();
            }
            return accessToken(forceRefresh);
        },
        services_.random, services_.apiLog});
    launch();
}

// Stopping the lifetime comes first, so that a coroutine resumed by the cancellation or later
// already sees the stop and leaves without touching members.
SpotifyLibraryStore::~SpotifyLibraryStore()
{
    lifetime_.request_stop();
    searchTask_.cancel();
}

void SpotifyLibraryStore::log(const QString& message) const
{
    // The sink is optional, and calling an empty std::function would throw.
    if (services_.libraryLog) {
        services_.libraryLog(message);
    }
}

QDateTime SpotifyLibraryStore::rateLimitedUntilTime() const
{
    // With no limit set the result is an invalid QDateTime, which is how a reader of the property
    // sees "not limited". Otherwise the clock's count is passed on unconverted as milliseconds
    // since 1970 in UTC.
    if (!rateLimitedUntil_) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(rateLimitedUntil_->time_since_epoch().count(), Qt::UTC);
}

// The sign-in service's token, its failures as the client's errors: a grant
// that needs a new sign-in, or a transient failure with its text.
QCoro::Task<SpotifyResult<QString>> SpotifyLibraryStore::accessToken(bool forceRefresh)
{
    // No member is used after this wait, so the store's lifetime need not be checked here; callers
    // check their own.
    const Result<QString> token = co_await services_.auth.accessToken(forceRefresh);
    if (token) {
        co_return *token;
    }
    if (token.error().code == QLatin1String(SpotifyAuthPolicy::reconnectRequired)) {
        co_return spotifyFailure(SpotifyAPIError::reconnectRequired());
    }
    // The error code stands in when the service gave no message, so the log line still says
    // something.
    co_return spotifyFailure(SpotifyAPIError::transient(token.error().message.isEmpty() ? token.error().code
                                                                                         : token.error().message));
}

// A keyring failure and a missing entry both give no name, so callers treat them alike. The
// service name is copied first so that the job does not reach into the store.
QCoro::Task<std::optional<QString>> SpotifyLibraryStore::storedDisplayName()
{
    const QString service = services_.keychainService;
    const Result<std::optional<QString>> stored =
        co_await KeychainStore::run([service] { return KeychainStore::load(service, kDisplayNameAccount); });
    co_return stored ? *stored : std::nullopt;
}

void SpotifyLibraryStore::saveDisplayName(const QString& name)
{
    const QString service = services_.keychainService;
    // A failed save changes nothing: the name comes back at the next check.
    [](QString service, QString name) -> QCoro::Task<void> {
        // The outer lambda is a coroutine and captures nothing: its captures would die with the
        // temporary lambda at the end of the statement, while its parameters are kept in the
        // coroutine frame. The inner lambda is an ordinary function and may capture.
        co_await KeychainStore::run([service, name] { return KeychainStore::save(service, kDisplayNameAccount, name); });
    }(service, name);
}

// ----- connection -----------------------------------------------------------

QCoro::Task<void> SpotifyLibraryStore::launch()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const bool held = co_await services_.auth.hasRefreshToken();
    // The stop token must be tested before epoch_, since reading epoch_ touches the store. Without
    // a refresh token the state stays at its default, disconnected.
    if ((lifetime.stop_requested() || epoch != epoch_) || !held) {
        co_return;
    }
    const std::optional<QString> name = co_await storedDisplayName();
    if ((lifetime.stop_requested() || epoch != epoch_) || connection_.kind != ConnectionKind::disconnected) {
        co_return; // the user moved first
    }
    // The stored name is shown before the server has confirmed anything, so the library appears
    // connected at once; verifyConnection() then corrects the name or the state.
    setConnection({ConnectionKind::connected, name.value_or(QString())});
    co_await verifyConnection();
}

// Asks for the profile to test the held grant. Success refreshes both the shown and the stored
// name; a refusal or an expired grant ends the connected state, while temporary failures leave it
// as it is.
QCoro::Task<void> SpotifyLibraryStore::verifyConnection()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const SpotifyResult<SpotifyUserProfile> profile = co_await api_->currentUserProfile();
    if ((lifetime.stop_requested() || epoch != epoch_)) {
        co_return;
    }
    if (profile) {
        const QString name = Policy::displayName(*profile);
        saveDisplayName(name);
        setConnection({ConnectionKind::connected, name});
        co_return;
    }
    switch (profile.error().kind) {
    case SpotifyAPIError::Kind::forbidden:
        setConnection({ConnectionKind::disconnected, {}});
        setLastAuthMessage(Policy::forbiddenExplanation(profile.error().text));
        log(QStringLiteral("spotify library refused at launch: ") + profile.error().text);
        break;
    case SpotifyAPIError::Kind::reconnectRequired:
        setConnection({ConnectionKind::reconnectRequired, {}});
        break;
    case SpotifyAPIError::Kind::rateLimited:
    case SpotifyAPIError::Kind::transient:
        break; // the stored name stays
    }
}

// The old message is cleared before the attempt so that a failure from an earlier sign-in does not
// stay beside the new one.
void SpotifyLibraryStore::connect()
{
    setLastAuthMessage(std::nullopt);
    beginSignIn();
}

QCoro::Task<void> SpotifyLibraryStore::beginSignIn()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const Result<void> begun = co_await services_.auth.beginAuthorization();
    if (lifetime.stop_requested()) {
        co_return;
    }
    if (!begun) {
        setLastAuthMessage(QString::fromLatin1(Policy::missingClientIDText));
        co_return;
    }
    setConnection({ConnectionKind::connecting, {}});
}

// The sign-in service drops its pending request in any state, but the shown state is only revised
// while it still says connecting.
void SpotifyLibraryStore::cancelConnect()
{
    services_.auth.cancelPendingAuthorization();
    if (connection_.kind == ConnectionKind::connecting) {
        finishCancel();
    }
}

// Cancelling returns to what the keyring supports: a user who was signing in again and still holds
// a refresh token goes back to connected, others to disconnected.
QCoro::Task<void> SpotifyLibraryStore::finishCancel()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const bool held = co_await services_.auth.hasRefreshToken();
    const std::optional<QString> name = held ? co_await storedDisplayName() : std::nullopt;
    // The kind is checked again after the waits because a callback or a disconnect may have
    // settled the state meanwhile, and that result must not be overwritten.
    if (lifetime.stop_requested() || connection_.kind != ConnectionKind::connecting) {
        co_return;
    }
    setConnection(held ? ConnectionState{ConnectionKind::connected, name.value_or(QString())}
                       : ConnectionState{ConnectionKind::disconnected, {}});
}

// The epoch moves first, so answers still on their way are recognised as belonging to the old
// account. The loading flags are not lowered here: each loader lowers its own when it resumes and
// finds the epoch changed. A running rate limit also stays, and its own wait clears it.
void SpotifyLibraryStore::disconnect()
{
    ++epoch_;
    services_.auth.disconnect();
    setConnection({ConnectionKind::disconnected, {}});
    liked_ = {};
    emit likedChanged();
    playlists_.clear();
    emit playlistsChanged();
    playlistTracksByID_.clear();
    emit playlistTracksChanged();
    searchResults_.clear();
    emit searchChanged();
    savedState_.clear();
    emit savedStateChanged();
    setLastAuthMessage(std::nullopt);
    setLibraryErrorMessage(std::nullopt);
    log(QStringLiteral("spotify library disconnected"));
}

void SpotifyLibraryStore::handleAuthCallback(const QUrl& url)
{
    completeSignIn(url);
}

// The URL is taken by value because the coroutine can outlive the caller's reference. From here on
// exactly one of failure and profile gets set, unless the sign-in is dropped on the way.
QCoro::Task<void> SpotifyLibraryStore::completeSignIn(QUrl url)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const Result<void> signedIn = co_await services_.auth.handleCallback(std::move(url));
    if ((lifetime.stop_requested() || epoch != epoch_)) {
        co_return;
    }
    std::optional<Policy::CallbackFailure> failure;
    std::optional<SpotifyUserProfile> profile;
    if (!signedIn) {
        failure = Policy::callbackFailure(signedIn.error());
    } else {
        SpotifyResult<SpotifyUserProfile> answer = co_await api_->currentUserProfile();
        if ((lifetime.stop_requested() || epoch != epoch_)) {
            co_return;
        }
        if (answer) {
            profile = std::move(*answer);
        } else {
            failure = Policy::callbackFailure(answer.error());
        }
    }
    if (failure) {
        // An ignored failure leaves the connection and the message untouched, so a stray callback
        // cannot end a working connection.
        if (failure->ignored) {
            co_return;
        }
        setConnection({ConnectionKind::disconnected, {}});
        setLastAuthMessage(failure->message);
        if (failure->logLine) {
            log(*failure->logLine);
        }
        co_return;
    }
    const QString name = Policy::displayName(*profile);
    saveDisplayName(name);
    // The state must be connected before refreshLibrary() runs, which otherwise returns at once.
    setConnection({ConnectionKind::connected, name});
    setLastAuthMessage(std::nullopt);
    log(QStringLiteral("spotify library connected"));
    co_await refreshLibrary();
}

// ----- loading --------------------------------------------------------------

QCoro::Task<void> SpotifyLibraryStore::refreshLibrary()
{
    const std::stop_token lifetime = lifetime_.get_token();
    if (!isConnected()) {
        co_return;
    }
    // The two loads run one after the other. If the first one is refused, handle() ends the
    // connected state and loadPlaylists() then returns without a request.
    co_await loadLikedSongs(true);
    if (lifetime.stop_requested()) {
        co_return;
    }
    co_await loadPlaylists();
}

void SpotifyLibraryStore::loadLikedSongsIfNeeded()
{
    // An empty list counts as not loaded, so an account without liked songs is asked about again
    // at each call.
    if (isConnected() && liked_.tracks.isEmpty() && !likedLoading_) {
        loadLikedSongs(true);
    }
}

void SpotifyLibraryStore::loadMoreLikedSongs()
{
    // The loading flag keeps two calls from fetching the same offset and appending a page twice.
    // With 50 tracks held of a total of 120 the next request starts at 50; at 120 held nothing is
    // asked.
    if (isConnected() && !likedLoading_ && liked_.tracks.size() < liked_.total) {
        loadLikedSongs(false);
    }
}

// Loads one page, replacing the list when reset is true and appending to it otherwise. A failure
// leaves the tracks already held in place.
QCoro::Task<void> SpotifyLibraryStore::loadLikedSongs(bool reset)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    setLikedLoading(true);
    const int offset = reset ? 0 : int(liked_.tracks.size());
    const SpotifyResult<SpotifyPage<SpotifySavedTrackItem>> page = co_await api_->likedSongs(offset);
    if (lifetime.stop_requested()) {
        co_return;
    }
    // Kept apart from the lifetime check: here the store still lives, so the flag must be lowered,
    // or later loads of liked songs would be blocked by it.
    if (epoch != epoch_) {
        setLikedLoading(false);
        co_return;
    }
    if (!page) {
        handle(page.error(), QStringLiteral("liked-songs"));
        setLikedLoading(false);
        co_return;
    }
    const QList<Track> tracks = SpotifyWebAPIModels::toTracks(page->items);
    if (reset) {
        liked_.tracks = tracks;
    } else {
        liked_.tracks.append(tracks);
    }
    // A page without a total makes the total equal to the number held, so loadMoreLikedSongs()
    // sees nothing further to fetch.
    liked_.total = page->total.value_or(liked_.tracks.size());
    // Tracks from the liked list are known to be saved, so their state is filled in without
    // separate requests. Writing to the hash directly gives one signal for the page rather than
    // one per track.
    for (const Track& track : tracks) {
        savedState_.insert(track.videoID, true);
    }
    emit likedChanged();
    if (!tracks.isEmpty()) {
        emit savedStateChanged();
    }
    clearLibraryError();
    setLikedLoading(false);
}

QCoro::Task<void> SpotifyLibraryStore::loadPlaylists()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    if (!isConnected()) {
        co_return;
    }
    setPlaylistsLoading(true);
    const SpotifyResult<SpotifyUserProfile> profile = co_await api_->currentUserProfile();
    if (lifetime.stop_requested()) {
        co_return;
    }
    // A failed profile request does not stop the load. The user ID is then empty and no row counts
    // as owned, which leaves only collaborative playlists open to loadPlaylistTracksIfNeeded().
    const QString userID = profile ? profile->id : QString();
    // Rows are gathered aside and published after the last page, so a failure halfway leaves the
    // previous list on show.
    QList<SpotifyLibraryPlaylist> rows;
    int offset = 0;
    while (true) {
        const SpotifyResult<SpotifyPage<SpotifyPlaylistObject>> page = co_await api_->playlists(offset);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (epoch != epoch_) {
            setPlaylistsLoading(false);
            co_return;
        }
        if (!page) {
            handle(page.error(), QStringLiteral("playlists"));
            setPlaylistsLoading(false);
            co_return;
        }
        if (page->items) {
            for (const SpotifyPlaylistObject& object : *page->items) {
                rows << Policy::playlistRow(object, userID);
            }
        }
        // The offset moves by the page's entry count, not by the rows built. With pages of 50 it
        // goes 50, 100, 150, 200, and at 200 the cap ends the loop even if another page is named.
        offset += int(page->entryCount());
        if (!Policy::wantsNextPage(page->next.has_value(), page->entryCount(), offset, Policy::playlistRowCap)) {
            break;
        }
    }
    playlists_ = rows;
    emit playlistsChanged();
    clearLibraryError();
    setPlaylistsLoading(false);
}

void SpotifyLibraryStore::loadPlaylistTracksIfNeeded(const SpotifyLibraryPlaylist& playlist)
{
    // Tracks are fetched only for playlists the user owns or that are collaborative. A playlist
    // whose load gave no tracks is still in the hash and is not asked for again, while a failed
    // load stores nothing and can be retried.
    if (!isConnected() || !(playlist.ownedByUser || playlist.collaborative)
        || playlistTracksByID_.contains(playlist.id) || playlistTracksLoadingID_ == playlist.id) {
        return;
    }
    loadPlaylistTracks(playlist.id);
}

// The ID is a copy, since it is used again after each wait. Tracks reach the hash only when paging
// has ended, so readers never see a partly loaded playlist.
QCoro::Task<void> SpotifyLibraryStore::loadPlaylistTracks(QString playlistID)
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    setPlaylistTracksLoadingID(playlistID);
    QList<Track> tracks;
    int offset = 0;
    while (true) {
        const SpotifyResult<SpotifyPage<SpotifyPlaylistTrackItem>> page =
            co_await api_->playlistTracks(playlistID, offset);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (epoch != epoch_) {
            setPlaylistTracksLoadingID(std::nullopt);
            co_return;
        }
        if (!page) {
            handle(page.error(), QStringLiteral("playlist-tracks"));
            setPlaylistTracksLoadingID(std::nullopt);
            co_return;
        }
        tracks.append(SpotifyWebAPIModels::toTracks(page->items));
        offset += int(page->entryCount());
        if (!Policy::wantsNextPage(page->next.has_value(), page->entryCount(), offset, Policy::playlistTrackCap)) {
            break;
        }
    }
    playlistTracksByID_.insert(playlistID, tracks);
    emit playlistTracksChanged();
    clearLibraryError();
    setPlaylistTracksLoadingID(std::nullopt);
}

// The cover is the artwork of the first liked track, or empty when there is none, as first() must
// not be called on an empty list. The time is in seconds: 1500 ms becomes 1.5.
Playlist SpotifyLibraryStore::likedPlaylistModel() const
{
    return Playlist{QString::fromLatin1(Policy::likedPlaylistID), QString::fromLatin1(Policy::likedPlaylistTitle),
                    liked_.tracks.isEmpty() ? QString() : liked_.tracks.first().artworkURL,
                    services_.clock.nowMs() / 1000.0, liked_.tracks};
}

// The prefix sets these IDs apart from the liked list's fixed ID: "abc" becomes
// "spotify-web-playlist-abc". The track list is empty until the playlist's tracks have been
// loaded.
Playlist SpotifyLibraryStore::playlistModel(const SpotifyLibraryPlaylist& playlist) const
{
    return Playlist{QString::fromLatin1(Policy::webPlaylistPrefix) + playlist.id, playlist.name, playlist.imageURL,
                    services_.clock.nowMs() / 1000.0, playlistTracksByID_.value(playlist.id)};
}

// ----- failures -------------------------------------------------------------

void SpotifyLibraryStore::handle(const SpotifyAPIError& error, const QString& context)
{
    switch (error.kind) {
    case SpotifyAPIError::Kind::rateLimited: {
        // Bounding comes before the rounding, because llround has no defined result for a value
        // that is not finite. Such a value becomes 5 s, 90000 s becomes 86400 s, and 2.5 s becomes
        // a wait of 2500 ms, logged as 2s.
        const double seconds = Policy::boundedRetryAfter(error.retryAfter);
        const Clock::Duration wait(static_cast<qint64>(std::llround(seconds * 1000.0)));
        rateLimitedUntil_ = services_.clock.now() + wait;
        emit statusChanged();
        log(QStringLiteral("spotify rate limited ") + QString::number(static_cast<qint64>(seconds))
            + QStringLiteral("s (") + context + QLatin1Char(')'));
        clearRateLimitAfter(wait);
        return;
    }
    case SpotifyAPIError::Kind::forbidden:
        setConnection({ConnectionKind::disconnected, {}});
        // The reason goes into the sign-in message, so the general "did not respond" text is
        // removed to keep the two from contradicting each other.
        setLibraryErrorMessage(std::nullopt);
        setLastAuthMessage(Policy::forbiddenExplanation(error.text));
        log(QStringLiteral("spotify library refused (") + context + QStringLiteral("): ") + error.text);
        return;
    case SpotifyAPIError::Kind::reconnectRequired:
        setConnection({ConnectionKind::reconnectRequired, {}});
        log(QStringLiteral("spotify grant expired (") + context + QLatin1Char(')'));
        return;
    case SpotifyAPIError::Kind::transient:
        break;
    }
    // Only transient failures get here. The user sees a fixed text, and the details go to the log
    // alone.
    setLibraryErrorMessage(QString::fromLatin1(Policy::libraryErrorText));
    log(QStringLiteral("spotify library error (") + context + QStringLiteral("): ") + error.description());
}

QCoro::Task<void> SpotifyLibraryStore::clearRateLimitAfter(Clock::Duration wait)
{
    const std::stop_token lifetime = lifetime_.get_token();
    // The sleep is given the lifetime token so that destroying the store can end it early, which
    // is why the token is checked before any member is read.
    co_await services_.clock.sleep(wait, lifetime);
    if (lifetime.stop_requested()) {
        co_return;
    }
    // A later limit that moved the time further is not cleared by this wait.
    if (rateLimitedUntil_ && *rateLimitedUntil_ <= services_.clock.now()) {
        // For example, a 5 s limit at second 0 and a 10 s limit at second 3 set the time to 13:
        // the first wait wakes at 5 and leaves it, the second clears it at 13.
        rateLimitedUntil_.reset();
        emit statusChanged();
    }
}

// ----- publishing -----------------------------------------------------------

void SpotifyLibraryStore::setConnection(ConnectionState state)
{
    // The comparison covers the kind and the name, so a changed name signals even when the
    // connection stays connected.
    if (connection_ != state) {
        connection_ = std::move(state);
        emit connectionChanged();
    }
}

void SpotifyLibraryStore::setLastAuthMessage(std::optional<QString> message)
{
    if (lastAuthMessage_ != message) {
        lastAuthMessage_ = std::move(message);
        emit connectionChanged();
    }
}

void SpotifyLibraryStore::setLibraryErrorMessage(std::optional<QString> message)
{
    // Clearing an error that is not set emits nothing, so the loaders can call clearLibraryError()
    // after each success.
    if (libraryErrorMessage_ != message) {
        libraryErrorMessage_ = std::move(message);
        emit statusChanged();
    }
}

void SpotifyLibraryStore::setLikedLoading(bool loading)
{
    if (likedLoading_ != loading) {
        likedLoading_ = loading;
        emit likedChanged();
    }
}

void SpotifyLibraryStore::setPlaylistsLoading(bool loading)
{
    if (playlistsLoading_ != loading) {
        playlistsLoading_ = loading;
        emit playlistsChanged();
    }
}

// An empty optional means that no load is shown as running; the public getter turns it into an
// empty string.
void SpotifyLibraryStore::setPlaylistTracksLoadingID(std::optional<QString> id)
{
    if (playlistTracksLoadingID_ != id) {
        playlistTracksLoadingID_ = std::move(id);
        emit playlistTracksChanged();
    }
}

// Without results the shown ones stay and only the flag changes, so a starting search need not
// blank the list. The signal is sent even when nothing changed.
void SpotifyLibraryStore::setSearch(std::optional<QList<Track>> results, bool inFlight)
{
    if (results) {
        searchResults_ = std::move(*results);
    }
    searchInFlight_ = inFlight;
    emit searchChanged();
}

void SpotifyLibraryStore::setSaved(const QString& uri, bool saved)
{
    const auto it = savedState_.constFind(uri);
    // A missing entry means the state is unknown, which differs from a known false: the first "not
    // saved" answer for a URI is therefore stored and signalled too.
    if (it == savedState_.constEnd() || *it != saved) {
        savedState_.insert(uri, saved);
        emit savedStateChanged();
    }
}

} // namespace larkspin
