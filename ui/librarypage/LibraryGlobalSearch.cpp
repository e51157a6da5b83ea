// The library page's global search of the active source: the local tier on
// every change, the network tier 300 ms after the last one, the Apple Music
// access flow, the YouTube online search on request, and the result pane.

#include "ui/librarypage/LibraryGlobalSearch.h"

#include "sources/profile/SourceProfile.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"

#include <QSet>

#include <memory>

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace G = GlobalSearchPolicy;
namespace R = LibraryPageRows;

namespace {

// What the result rows are made from, as the refresh that listed them read
// it, so a row made later shows what it would have shown then.
struct ResultRows {
    // Made rows reach into the lists of `in` by the indices held in `pane`, so the two have to
    // come from the same refresh and live together.
    G::Pane pane;
    G::PaneInputs in;
    P::NowPlayingReading np;
    QSet<QString> flashing;
    bool canQueue = false;
    bool transportBlocked = false;
    bool onlineLoading = false;
    QList<bool> spotifySaved; // by Spotify result

    // A song found online or in the library, with its queue actions.
    KeyedListModel::Row resultRow(const QString& key, const Track& t) const
    {
        KeyedListModel::Row row = R::trackRow(key, t, flashing.contains(key));
        row[R::rKind] = QStringLiteral("result");
        row[R::rCanQueue] = canQueue;
        row[R::rTrailing] = canQueue ? 52 : 26;
        return row;
    }
};

} // namespace

LibraryGlobalSearch::LibraryGlobalSearch(LibraryPageModel& page)
    : page_(page)
    , rows_(R::roles())
{
}

const LibraryPageServices& LibraryGlobalSearch::s() const
{
    return page_.services();
}

// Only stores the line: the pane shows it at the next refreshRows, which the caller has to bring
// about.
void LibraryGlobalSearch::setMessage(std::optional<QString> line)
{
    message_ = std::move(line);
}

// Drops the search without a text signal, a searchCleared call or a refresh, unlike clear().
// Forgetting the prompt flag lets the next search ask for Apple Music access again.
void LibraryGlobalSearch::reset()
{
    networkTask_.cancel();
    onlineTask_.cancel();
    accessTask_.cancel();
    text_.clear();
    results_ = {};
    online_.clear();
    loading_ = false;
    message_.reset();
    // A stopped runYouTubeOnline returns before it lowers this flag, and searchYouTubeOnline
    // refuses to start while it is up, so it is lowered here.
    onlineLoading_ = false;
    appleMusicPromptRequested_ = false;
}

// Compares the text as typed, so even an added trailing space runs the local search again and
// restarts the network wait. The text is stored before the signal so that listeners read the new
// one.
void LibraryGlobalSearch::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    emit page_.globalSearchTextChanged();
    schedule(text);
    page_.scheduleRefresh();
}

// Runs the local tier at once and starts the network tier's wait. A YouTube request under way is
// not cancelled here: runYouTubeOnline compares the query itself when the answer comes.
void LibraryGlobalSearch::schedule(const QString& text)
{
    networkTask_.cancel();
    online_.clear();
    message_.reset();
    const QString q = text.trimmed();
    const PlaybackSource src = page_.source();
    // Text of spaces only counts as empty: nothing is searched and the source is told that its
    // search is over.
    if (q.isEmpty()) {
        results_ = {};
        loading_ = false;
        page_.library(src).searchCleared();
        return;
    }
    QList<Track> recents;
    for (const RecentTrack& r : page_.recentItems()) {
        recents.append(P::recentAsTrack(r, src));
    }
    LibrarySource& library = page_.library(src);
    results_ = library.searchLocally(q, recents);
    message_ = library.searchLine();
    // Comes after the source's own line is set, since the subscription check below leaves a
    // message already there alone.
    if (profileOf(src).libraryNeedsAuthorization) {
        requestAppleMusicAccessIfNeeded(src);
    }
    if (G::networkTierStarts(src, page_.spotifyConnected(), s().music.status(), q)) {
        // Raised before the delay, so the pane counts as loading through the wait too. Source and
        // query are copied into the task, which outlives this call.
        loading_ = true;
        networkTask_.replace([this, src, q](std::stop_token stop) { return runNetworkTier(src, q, stop); });
    } else {
        loading_ = false;
    }
}

QCoro::Task<> LibraryGlobalSearch::runNetworkTier(PlaybackSource src, QString q, std::stop_token stop)
{
    // Each change of text cancels the task before it, so during steady typing only the last text
    // outlives this sleep and reaches the network.
    co_await s().clock.sleep(LibraryPageModel::networkTierDelay, stop);
    if (stop.stop_requested()) {
        co_return;
    }
    // The source gets pointers to the live results, online list and message, with a callback that
    // schedules a refresh, so what it finds can be shown before the whole search ends.
    co_await page_.library(src).searchNetwork(
        q, {&results_, &online_, &message_, [this] { page_.scheduleRefresh(); }}, stop);
    // A stopped run must leave loading_ alone: by then the flag belongs to whatever cancelled it,
    // perhaps a newer search that has just raised it.
    if (stop.stop_requested()) {
        co_return;
    }
    loading_ = false;
    page_.scheduleRefresh();
}

void LibraryGlobalSearch::requestAppleMusicAccessIfNeeded(PlaybackSource asking)
{
    using S = MusicLibraryAccess::AppleMusicStatus;
    const S status = s().music.status();
    if (status == S::notDetermined) {
        if (appleMusicPromptRequested_) {
            return;
        }
        // schedule() comes here on every change of text, and again once the prompt is answered.
        // The flag keeps that to one request until reset(), even if the status stays undetermined.
        appleMusicPromptRequested_ = true;
        accessTask_.replace([this, asking](std::stop_token stop) -> QCoro::Task<> {
            co_await s().music.requestAuthorization(QStringLiteral("playlist-pane-search"));
            if (stop.stop_requested() || page_.source() != asking) {
                co_return;
            }
            // Searches for the text as it is now, which may have changed while the prompt was
            // open.
            schedule(text_);
            page_.scheduleRefresh();
        });
        return;
    }
    if (status == S::authorized && !s().music.canPlayCatalogContent()) {
        accessTask_.replace([this, asking](std::stop_token stop) -> QCoro::Task<> {
            co_await s().music.refreshSubscription();
            // A message that arrived during the wait is kept; the access line only fills an empty
            // place.
            if (stop.stop_requested() || page_.source() != asking || message_) {
                co_return;
            }
            message_ = G::appleMusicSearchLine(s().music.status(), s().music.canPlayCatalogContent());
            page_.scheduleRefresh();
        });
    }
}

// Runs only on request, one search at a time. Raising onlineLoading_ before the task starts turns
// away a second click; runYouTubeOnline lowers it again.
void LibraryGlobalSearch::searchYouTubeOnline()
{
    const QString q = text_.trimmed();
    const PlaybackSource src = page_.source();
    if (!profileOf(src).searchesCatalogueOnRequest || q.isEmpty() || onlineLoading_ || !s().youtube.canSignIn()) {
        return;
    }
    onlineLoading_ = true;
    message_.reset();
    onlineTask_.replace([this, src, q](std::stop_token stop) { return runYouTubeOnline(src, q, stop); });
    page_.scheduleRefresh();
}

QCoro::Task<> LibraryGlobalSearch::runYouTubeOnline(PlaybackSource src, QString q, std::stop_token stop)
{
    const YouTubeLibraryAccess::OnlineSearch answer = co_await s().youtube.searchOnline(q);
    if (stop.stop_requested()) {
        co_return;
    }
    // Lowered even when the answer is then dropped: asked for "abba" with "abba g" now in the
    // field, the tracks are ignored but a new search can start.
    onlineLoading_ = false;
    // A late answer lands only under the query and source it was asked for.
    if (page_.source() == src && text_.trimmed() == q) {
        // An error leaves the online list as it was, while an empty answer replaces it and puts a
        // line in its place.
        if (answer.errorLine) {
            message_ = answer.errorLine;
        } else {
            online_ = answer.tracks;
            if (answer.tracks.isEmpty()) {
                message_ = QString::fromLatin1(G::youtubeNothingLine);
            }
        }
    }
    page_.scheduleRefresh();
}

void LibraryGlobalSearch::clear()
{
    networkTask_.cancel();
    page_.setGlobalSearchText(QString());
    // Cleared here as well, because setText returns early when the text is already empty and would
    // leave these as they are.
    results_ = {};
    online_.clear();
    message_.reset();
    loading_ = false;
    page_.library().searchCleared();
    page_.scheduleRefresh();
}

void LibraryGlobalSearch::refreshRows()
{
    G::PaneInputs in;
    in.source = page_.source();
    in.query = text_;
    in.libraryResults = results_;
    in.onlineResults = online_;
    in.loading = loading_;
    in.message = message_;
    in.onlineLoading = onlineLoading_;
    in.youtubeCatalogueOffered = s().youtube.canSignIn();
    in.spotifyConnected = page_.spotifyConnected();
    // For other sources, or with Spotify not connected, both fields keep their defaults, so no
    // Spotify results reach the pane.
    if (profileOf(in.source).connectedCatalogue && in.spotifyConnected) {
        in.spotifyResults = s().spotify.searchResults();
        in.spotifyInFlight = s().spotify.searchInFlight();
    }
    // Kept for resultForKey, so a click is looked up in the list the rows were made from, not in a
    // newer answer. It has to be copied before `in` is moved below.
    spotifyResultsShown_ = in.spotifyResults;
    const bool transportBlocked = page_.library().isTransportUnavailable();
    const P::NowPlayingReading np = page_.nowPlayingReading();
    const bool canQueue = s().queue.canEnqueue(in.source);

    // Only the keys of the rows around the library's hits now, and those
    // hits as one run: a row's values, and a hit's key, are made when the
    // list first reads them, so a keystroke matching 20,000 songs costs the
    // rows on screen.
    QList<bool> saved;
    // Read now and in the order of the results, so that one index serves both lists when a row is
    // made later.
    for (const Track& t : std::as_const(in.spotifyResults)) {
        saved.append(s().spotify.isSaved(t.videoID));
    }
    // Braced initialisers are evaluated left to right, so paneRows has finished reading `in`
    // before it is moved into the snapshot.
    auto made = std::make_shared<ResultRows>(ResultRows{G::paneRows(in), std::move(in), np, page_.flashing(),
                                                        canQueue, transportBlocked, onlineLoading_, std::move(saved)});
    QStringList keys;
    keys.reserve(made->pane.rows.size());
    for (const G::ResultRow& r : std::as_const(made->pane.rows)) {
        keys.append(r.key);
    }
    KeyedListModel::Run hits;
    hits.prefix = QString::fromLatin1(G::libraryKeyPrefix);
    // With no hits the run stays empty and setRows holds none; otherwise the run covers the whole
    // of libraryResults.
    hits.picks = made->pane.libraryHits == 0 ? TrackPicks{} : made->in.libraryResults;
    // Copies the shared pointer, since the maker of the keyed rows below moves it away. Each maker
    // keeps the snapshot alive for as long as the model holds it.
    hits.make = [made = std::shared_ptr<const ResultRows>(made)](qsizetype i) {
        const TrackPicks& results = made->in.libraryResults;
        return made->resultRow(results.keyAt(QString::fromLatin1(G::libraryKeyPrefix), i), results[i]);
    };
    rows_.setRows(
        keys,
        [made = std::shared_ptr<const ResultRows>(std::move(made))](qsizetype i) {
            // The keys were taken from pane.rows in order, so a position among the keys is also
            // one in pane.rows.
            const G::ResultRow& r = made->pane.rows[i];
            KeyedListModel::Row row;
            switch (r.kind) {
            case G::ResultRowKind::youtubeButton:
            case G::ResultRowKind::message:
            case G::ResultRowKind::label: {
                // Indexed by the enum's value, so the names must follow the order of
                // ResultRowKind: youtubeButton is 0, message 1, label 2.
                static const char* const kinds[] = {"youtubeButton", "message", "label"};
                row = R::trackRow(r.key, {}, made->flashing.contains(r.key));
                row[R::rKind] = QString::fromLatin1(kinds[int(r.kind)]);
                row[R::rText] = r.text;
                row[R::rRowEnabled] = !(r.kind == G::ResultRowKind::youtubeButton && made->onlineLoading);
                break;
            }
            case G::ResultRowKind::result:
                // Keyed result rows are read from the online list; the library's hits come through
                // the run instead.
                row = made->resultRow(r.key, made->in.onlineResults[r.index]);
                break;
            case G::ResultRowKind::spotifyResult: {
                const Track& t = made->in.spotifyResults[r.index];
                row = R::trackRow(r.key, t, made->flashing.contains(r.key));
                row[R::rKind] = QStringLiteral("spotifyResult");
                row[R::rActive] = P::isTrackActive(made->np, t);
                row[R::rRowEnabled] = !made->transportBlocked;
                row[R::rSaved] = made->spotifySaved[r.index];
                break;
            }
            }
            return row;
        },
        std::move(hits));
}

// Gives the track with the list it stands in, which a click can play as the queue. A key the model
// no longer lists gives nothing.
std::optional<std::pair<Track, QList<Track>>> LibraryGlobalSearch::resultForKey(const QString& key) const
{
    const int at = rows_.indexOfKey(key);
    if (at < 0) {
        return std::nullopt;
    }
    // Keys are "online-<index>-…", "library-<index>-…" and "spotify-<id>".
    const QStringList parts = key.split(QLatin1Char('-'));
    if (key.startsWith(QLatin1String("spotify-"))) {
        // Takes all that follows the eight characters of "spotify-", so an id with dashes in it
        // stays whole.
        const QString id = key.mid(8);
        for (const Track& t : spotifyResultsShown_) {
            if (t.id == id) {
                return std::pair{t, spotifyResultsShown_};
            }
        }
        return std::nullopt;
    }
    if (parts.size() < 2) {
        return std::nullopt;
    }
    bool ok = false;
    // "library-12-a-b" gives 12: dashes in the identity only add parts after the index.
    const int index = parts[1].toInt(&ok);
    if (parts[0] == QLatin1String("online")) {
        // A change of text empties the online list at once, while its rows stay listed until the
        // scheduled refresh, so the index is checked against the list as it is now.
        if (!ok || index < 0 || index >= online_.size()) {
            return std::nullopt;
        }
        return std::pair{online_[index], online_};
    }
    if (!ok || index < 0 || index >= results_.size()) {
        return std::nullopt;
    }
    // The whole list is copied only now: a click plays it as the queue.
    return std::pair{results_[index], results_.picked()};
}

void LibraryGlobalSearch::resultClicked(const QString& key)
{
    if (key.startsWith(QLatin1String("spotify-"))) {
        if (const auto hit = resultForKey(key)) {
            // A Spotify hit is played without the list around it, unlike the other results, which
            // hand over their whole list.
            page_.plays().playSpotifyFavorite(hit->first, std::nullopt);
        }
        return;
    }
    const auto hit = resultForKey(key);
    if (!hit) {
        return;
    }
    const QStringList parts = key.split(QLatin1Char('-'));
    // resultForKey has already parsed this part and checked its range, so it is a valid position
    // in the list passed with it.
    page_.plays().playSearchResult(parts[1].toInt(), hit->second);
}

void LibraryGlobalSearch::resultQueue(const QString& key, bool next)
{
    const auto hit = resultForKey(key);
    const PlaybackSource origin = page_.source();
    // Asked again here because the row's canQueue dates from the refresh that listed it.
    if (!hit || !s().queue.canEnqueue(origin)) {
        return;
    }
    next ? s().queue.enqueueNext(hit->first, origin) : s().queue.enqueueLast(hit->first, origin);
    page_.flashQueued(key);
}

// Schedules no refresh itself; the row's saved mark is read anew at the next refreshRows.
void LibraryGlobalSearch::toggleSpotifySaved(const QString& key)
{
    if (const auto hit = resultForKey(key)) {
        s().spotify.toggleSaved(hit->first);
    }
}

} // namespace larkspin
