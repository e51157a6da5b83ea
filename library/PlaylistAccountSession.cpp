/*
 * Restores, signs in and signs out the YouTube account, and puts its playlists, liked videos and
 * chart into the shared lists. A successful sign-in runs straight into a refresh, while start-up
 * only restores the account state. After waiting, the coroutines check stop tokens before they
 * change state. Sign-out raises an epoch number; a refresh or track load that began under an older
 * number drops its result, so one account's lists cannot show up after it has left.
 */
#include "library/PlaylistAccountSession.h"

#include "core/async/WithTimeout.h"
#include "library/LibraryStore.h"
#include "library/PlaylistLists.h"
#include "library/PlaylistRunPolicy.h"
#include "library/YouTubeAccount.h"
#include "library/YouTubeAccountPolicy.h"

namespace larkspin {

namespace {

// The two errors given to withTimeout in the calls below: one for time running out, one for a
// stop.
const YouTubeError timedOut = YouTubeError::make(YouTubeError::Kind::timeout);
const YouTubeError stopped = YouTubeError::make(YouTubeError::Kind::cancelled);

QString describe(const YouTubeError& error)
{
    // The description comes first, then the reason; with neither, the log still gets the word
    // "error".
    return error.description.value_or(error.reason.value_or(QStringLiteral("error")));
}

} // namespace

PlaylistAccountSession::PlaylistAccountSession(Dependencies deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps))
{
    if (deps_.account) {
        startUp(lifetime_.get_token());
    }
}

PlaylistAccountSession::~PlaylistAccountSession()
{
    // Coroutines waiting at this moment hold tokens of this source and end at their next check.
    lifetime_.request_stop();
}

void PlaylistAccountSession::setLoading(bool on)
{
    if (on != isLoading_) {
        isLoading_ = on;
        emit loadingChanged();
    }
}

void PlaylistAccountSession::setAccount(bool signedIn, std::optional<QString> email)
{
    // One signal covers both values, so a change of address alone is announced too.
    if (signedIn != isSignedIn_ || email != signedInEmail_) {
        isSignedIn_ = signedIn;
        signedInEmail_ = std::move(email);
        emit accountChanged();
    }
}

void PlaylistAccountSession::setAuthError(std::optional<QString> text)
{
    if (text != authError_) {
        authError_ = std::move(text);
        emit authErrorChanged();
    }
}

QCoro::Task<> PlaylistAccountSession::startUp(std::stop_token alive)
{
    YouTubeAccount* account = deps_.account;
    const bool stored = co_await account->hasRefreshToken();
    if (alive.stop_requested()) {
        co_return;
    }
    // The stored token is enough to show the account as signed in, without waiting for the launch
    // refresh below.
    setAccount(stored, account->email());
    co_await account->refreshIfNeededOnLaunch();
    if (alive.stop_requested()) {
        co_return;
    }
    // Asked again because the launch refresh may have changed whether a token is stored.
    const bool still = co_await account->hasRefreshToken();
    if (alive.stop_requested()) {
        co_return;
    }
    setAccount(still, account->email());
}

// ---- sign-in

void PlaylistAccountSession::signIn()
{
    setAuthError(std::nullopt);
    if (!deps_.account) {
        return;
    }
    // Set before the task starts: a sign-in that ended at once would otherwise clear the flag
    // first and leave it on.
    setLoading(true);
    signInTask_.replace([this](std::stop_token token) { return runSignIn(token); });
}

void PlaylistAccountSession::cancelSignIn()
{
    signInTask_.cancel();
    // The cancelled task returns without touching the flags, so loading has to end here.
    setLoading(false);
}

QCoro::Task<> PlaylistAccountSession::runSignIn(std::stop_token token)
{
    YouTubeAccount* account = deps_.account;
    const std::stop_token alive = lifetime_.get_token();
    const YouTubeResult<void> result = co_await withTimeout<void, YouTubeError>(
        deps_.clock, signInLimit, token, timedOut, stopped,
        [account](std::stop_token stop) { return account->signIn(stop); });
    if (alive.stop_requested() || token.stop_requested()) {
        // Cancelled: cancelSignIn or the next sign-in has set the flags.
        co_return;
    }
    if (!result) {
        setAuthError(YouTubeAccountPolicy::signInErrorMessage(result.error()));
        setLoading(false);
        co_return;
    }
    // The account shows as signed in before its lists arrive, and most failures of the refresh
    // below leave it so.
    setAccount(true, account->email());
    // The refresh gets the sign-in's own token, so cancelling the sign-in stops it as well.
    co_await refresh(token);
    if (alive.stop_requested() || token.stop_requested()) {
        co_return;
    }
    setLoading(false);
}

// ---- refresh

QCoro::Task<> PlaylistAccountSession::refreshFromYouTube()
{
    // This refresh hangs on the lifetime of the session alone; cancelSignIn does not stop it.
    return refresh(lifetime_.get_token());
}

// Answers the liked list followed by the chart. A fetch that fails is replaced by the matching
// lists in `previous`, so a passing error does not make them vanish; with no earlier copy that
// part is left out.
QCoro::Task<QList<Playlist>> PlaylistAccountSession::fetchLibraryLists(QList<Playlist> previous, std::stop_token token)
{
    YouTubeAccount* account = deps_.account;
    const QString region = deps_.localeRegion ? deps_.localeRegion().toUpper() : QString();
    // Both start now; they are waited for in a fixed order.
    QCoro::Task<YouTubeResult<QList<Track>>> liked = withTimeout<QList<Track>, YouTubeError>(
        deps_.clock, likedLimit, token, timedOut, stopped,
        [account](std::stop_token stop) { return account->fetchLikedVideos(stop); });
    QCoro::Task<YouTubeResult<YouTubeAccount::Chart>> chart = withTimeout<YouTubeAccount::Chart, YouTubeError>(
        deps_.clock, chartLimit, token, timedOut, stopped,
        [account, region](std::stop_token stop) { return account->fetchChart(region, stop); });
    // One time for both lists, taken before either is waited for.
    const double fetchedAt = nowSeconds();
    QList<Playlist> lists;

    const YouTubeResult<QList<Track>> likedResult = co_await std::move(liked);
    if (likedResult) {
        lists.append(YouTubeAccountPolicy::likedList(*likedResult, fetchedAt));
        logPlaylists(QStringLiteral("youtube liked loaded=%1").arg(likedResult->size()));
    } else {
        for (const Playlist& p : previous) {
            if (p.id == QLatin1String("yt-liked")) {
                lists.append(p);
                break;
            }
        }
        logPlaylists(QStringLiteral("youtube liked failed=") + describe(likedResult.error()));
    }

    const YouTubeResult<YouTubeAccount::Chart> chartResult = co_await std::move(chart);
    if (chartResult) {
        lists.append(YouTubeAccountPolicy::chartList(*chartResult, fetchedAt));
        logPlaylists(QStringLiteral("youtube chart region=%1 loaded=%2")
                         .arg(chartResult->region)
                         .arg(chartResult->items.size()));
    } else {
        // Charts are matched by prefix, since the rest of the id can differ, and the loop keeps
        // every match instead of stopping at the first.
        for (const Playlist& p : previous) {
            if (p.id.startsWith(QLatin1String("yt-chart-"))) {
                lists.append(p);
            }
        }
        logPlaylists(QStringLiteral("youtube chart failed=") + describe(chartResult.error()));
    }
    co_return lists;
}

QCoro::Task<> PlaylistAccountSession::refresh(std::stop_token token)
{
    YouTubeAccount* account = deps_.account;
    setLoading(true);
    setAuthError(std::nullopt);
    if (!account) {
        setLoading(false);
        co_return;
    }
    const std::stop_token alive = lifetime_.get_token();
    // Remembered before the first wait and compared afterwards; a sign-out in between makes the
    // two differ.
    const quint64 epoch = accountEpoch_;
    QCoro::Task<YouTubeResult<QList<Playlist>>> own = withTimeout<QList<Playlist>, YouTubeError>(
        deps_.clock, playlistsLimit, token, timedOut, stopped,
        [account](std::stop_token stop) { return account->fetchPlaylistsWithItems(stop); });
    // Started before the playlists are waited for, so the fetches overlap: 3 s for one and 5 s for
    // the other take about 5 s, not 8. The current lists are handed over now as the fallback.
    QCoro::Task<QList<Playlist>> library = fetchLibraryLists(deps_.lists.playlists(), token);

    const YouTubeResult<QList<Playlist>> ownResult = co_await std::move(own);
    if (alive.stop_requested() || token.stop_requested()) {
        // A cancelled sign-in takes its refresh with it; it shows nothing.
        co_return;
    }
    if (!ownResult) {
        // The other fetch is waited for even though its lists are dropped, so loading does not end
        // while it still runs.
        co_await std::move(library);
        if (alive.stop_requested()) {
            co_return;
        }
        setLoading(false);
        // The error belongs to an account that has since signed out; it must neither show a
        // message nor sign out its successor.
        if (epoch != accountEpoch_) {
            co_return;
        }
        // A failed token refresh ends the session; other errors show a message and leave the lists
        // as they are.
        if (ownResult.error().kind == YouTubeError::Kind::refreshFailed) {
            signOut();
        } else {
            setAuthError(YouTubeAccountPolicy::fetchErrorMessage(ownResult.error()));
        }
        co_return;
    }
    QList<Playlist> fresh = *ownResult;
    fresh.append(co_await std::move(library));
    if (alive.stop_requested() || token.stop_requested()) {
        co_return;
    }
    if (epoch != accountEpoch_) {
        // Signed out meanwhile: the lists of that account are gone for good.
        setLoading(false);
        co_return;
    }
    fresh = PlaylistRunPolicy::orderedForDisplay(std::move(fresh));
    deps_.lists.setPlaylists(deps_.lists.withLocalOrder(fresh));
    if (deps_.lists.selected()) {
        // The selection is a copy from before the refresh, so it is looked up again by id: first
        // among the new lists, then among the custom ones. If neither has it, the selection is
        // cleared.
        const QString id = deps_.lists.selected()->id;
        std::optional<Playlist> again;
        for (const Playlist& p : fresh) {
            if (p.id == id) {
                again = p;
                break;
            }
        }
        if (!again && deps_.lists.custom().contains(id)) {
            again = deps_.lists.custom().value(id);
        }
        deps_.lists.setSelected(std::move(again));
    }
    setLoading(false);
    if (deps_.library) {
        deps_.library->savePlaylists(fresh);
    }
}

// ---- sign-out

void PlaylistAccountSession::signOut()
{
    // Raised before anything is cleared, so a refresh or track load still waiting finds a
    // different number and drops its result.
    ++accountEpoch_;
    if (deps_.account) {
        deps_.account->signOut();
    }
    if (deps_.library) {
        deps_.library->clearCachedPlaylists();
    }
    if (deps_.clearArtworkMemory) {
        deps_.clearArtworkMemory();
    }
    deps_.lists.setPlaylists({});
    deps_.lists.setSelected(std::nullopt);
    // Called without a test, unlike the optional hooks above, so stopRun must be set.
    deps_.stopRun(QStringLiteral("sign-out"));
    deps_.lists.clearCustom();
    setAccount(false, std::nullopt);
    // Also clears the way for the refreshFailed case in refresh, which therefore ends signed out
    // with no message.
    setAuthError(std::nullopt);
}

void PlaylistAccountSession::confirmSignOut(std::function<void(bool)> answer)
{
    // With no way to ask, the answer is no. This method only puts the question; signing out on a
    // yes is left to the caller.
    if (!deps_.confirm) {
        answer(false);
        return;
    }
    const YouTubeAccountPolicy::SignOutQuestion question = YouTubeAccountPolicy::signOutQuestion();
    deps_.confirm(question.message, question.detail, question.action, std::move(answer));
}

// ---- items on demand

QCoro::Task<std::optional<Playlist>> PlaylistAccountSession::resolvePlayablePlaylist(Playlist playlist)
{
    deps_.lists.registerCustomIfNeeded(playlist);
    const QString id = playlist.id;
    // A custom playlist is answered from the map as stored, without an account or a fetch.
    if (deps_.lists.custom().contains(id)) {
        co_return deps_.lists.custom().value(id);
    }
    if (!playlist.items.isEmpty()) {
        co_return playlist;
    }
    const QString head = QStringLiteral("queue resolve source=youtube playlist=") + id;
    if (!isSignedIn_ || !deps_.account) {
        log(head + QStringLiteral(" result=not-signed-in"));
        co_return std::nullopt;
    }
    YouTubeAccount* account = deps_.account;
    const std::stop_token alive = lifetime_.get_token();
    const quint64 epoch = accountEpoch_;
    // Bound to the session's lifetime, so cancelling a sign-in does not interrupt it.
    const YouTubeResult<QList<Track>> loaded = co_await withTimeout<QList<Track>, YouTubeError>(
        deps_.clock, resolveLimit, alive, timedOut, stopped,
        [account, id](std::stop_token stop) { return account->fetchTracks(id, stop); });
    if (alive.stop_requested()) {
        co_return std::nullopt;
    }
    if (!loaded) {
        log(head + QStringLiteral(" failed=") + describe(loaded.error()));
        co_return std::nullopt;
    }
    // An empty playlist cannot be played, so it counts as a failure and the listed entry stays
    // untouched.
    if (loaded->isEmpty()) {
        log(head + QStringLiteral(" result=empty"));
        co_return std::nullopt;
    }
    // Starting from a copy keeps the other fields; just the time and the tracks are new.
    Playlist updated = playlist;
    updated.fetchedAt = nowSeconds();
    updated.items = *loaded;
    log(head + QStringLiteral(" loaded=%1").arg(loaded->size()));
    if (epoch != accountEpoch_) {
        // The account signed out meanwhile: its list neither plays nor comes back.
        co_return std::nullopt;
    }
    // Replaced before saving, so that the lists written below are read after the change.
    deps_.lists.replaceLoaded(updated);
    if (deps_.library) {
        deps_.library->savePlaylists(deps_.lists.playlists());
    }
    co_return updated;
}

} // namespace larkspin
