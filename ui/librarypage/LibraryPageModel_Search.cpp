// The library page's global search of the active source: the local tier on
// every change, the network tier 300 ms after the last one, the Apple Music
// access flow, the YouTube online search on request, and the result pane.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "settings/SettingsStore.h"
#include "ui/librarypage/GlobalSearchPolicy.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/LibrarySource.h"

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace G = GlobalSearchPolicy;

namespace {

// Turns a role name into its position in rowRoles(), which serves as the key into a row. The name
// list is built once, on first use. A misspelt name gives -1, not an error.
int searchRole(const char* name)
{
    static const QStringList names = LibraryPageModel::rowRoles();
    return int(names.indexOf(QString::fromLatin1(name)));
}

} // namespace

void LibraryPageModel::setGlobalSearchText(const QString& text)
{
    // Setting the same text again does not restart the search. Code that needs a rerun with
    // unchanged text calls scheduleGlobalSearch itself.
    if (text == globalSearchText_) {
        return;
    }
    globalSearchText_ = text;
    emit globalSearchTextChanged();
    scheduleGlobalSearch(text);
    scheduleRefresh();
}

void LibraryPageModel::scheduleGlobalSearch(const QString& text)
{
    // Cancelled before the lists are touched, because a running network search holds pointers to
    // these same members.
    globalSearchTask_.cancel();
    globalOnlineResults_.clear();
    globalSearchMessage_.reset();
    const QString q = text.trimmed();
    const PlaybackSource src = source();
    // The text is trimmed first, so blanks alone count as an empty query. Spotify keeps its own
    // search state and has to be reset separately.
    if (q.isEmpty()) {
        globalSearchResults_.clear();
        globalSearchLoading_ = false;
        if (src == PlaybackSource::spotify) {
            s_.spotify.search(QString());
        }
        return;
    }
    QList<Track> recents;
    // Recents are converted as tracks of the active source here, unlike in playRecent, which uses
    // each one's own origin.
    for (const RecentTrack& r : recentItems()) {
        recents.append(P::recentAsTrack(r, src));
    }
    globalSearchResults_ = library(src).searchLocally(q, recents);
    if (src == PlaybackSource::music) {
        globalSearchMessage_ = G::appleMusicSearchLine(s_.music.status(), s_.music.canPlayCatalogContent());
        // May start an access request that later calls scheduleGlobalSearch again, once the answer
        // is in.
        requestAppleMusicAccessForSearchIfNeeded();
    } else if (src == PlaybackSource::spotify && !spotifyConnected()) {
        globalSearchMessage_ = QString::fromLatin1(G::spotifyConnectLine);
    }
    if (G::networkTierStarts(src, spotifyConnected(), s_.music.status(), q)) {
        globalSearchLoading_ = true;
        globalSearchTask_.replace([this, src, q](std::stop_token stop) { return runNetworkTier(src, q, stop); });
    } else {
        globalSearchLoading_ = false;
    }
}

QCoro::Task<> LibraryPageModel::runNetworkTier(PlaybackSource src, QString q, std::stop_token stop)
{
    // Each change replaces the task, so only a pause in typing gets past this wait. With changes
    // at 0, 100 and 200 ms and a 300 ms delay, the first two stop here and the third searches at
    // 500 ms.
    co_await s_.clock.sleep(networkTierDelay, stop);
    if (stop.stop_requested()) {
        co_return;
    }
    // The source writes straight into the model's lists and message, and can call the refresh to
    // show partial results before it finishes.
    co_await library(src).searchNetwork(
        q, {&globalSearchResults_, &globalOnlineResults_, &globalSearchMessage_, [this] { scheduleRefresh(); }}, stop);
    // A cancelled run must leave the loading flag alone, since by now it belongs to the search
    // that replaced it.
    if (stop.stop_requested()) {
        co_return;
    }
    globalSearchLoading_ = false;
    scheduleRefresh();
}

void LibraryPageModel::requestAppleMusicAccessForSearchIfNeeded()
{
    using S = MusicLibraryAccess::AppleMusicStatus;
    const S status = s_.music.status();
    if (status == S::notDetermined) {
        if (appleMusicPromptRequested_) {
            return;
        }
        // Set before the request is awaited, so further typing while the prompt is open does not
        // ask a second time.
        appleMusicPromptRequested_ = true;
        accessTask_.replace([this](std::stop_token stop) -> QCoro::Task<> {
            co_await s_.music.requestAuthorization(QStringLiteral("playlist-pane-search"));
            // The user may have switched source while the prompt was open; Music results would
            // then land under the wrong one.
            if (stop.stop_requested() || source() != PlaybackSource::music) {
                co_return;
            }
            // Uses the text as it stands now, not as it was when access was requested, and picks
            // up the new status for both search tiers.
            scheduleGlobalSearch(globalSearchText_);
            scheduleRefresh();
        });
        return;
    }
    // Access is granted but catalog playback is not known to be possible, so the subscription is
    // read again before the line is worked out. A message already showing by then is kept.
    if (status == S::authorized && !s_.music.canPlayCatalogContent()) {
        accessTask_.replace([this](std::stop_token stop) -> QCoro::Task<> {
            co_await s_.music.refreshSubscription();
            if (stop.stop_requested() || source() != PlaybackSource::music || globalSearchMessage_) {
                co_return;
            }
            globalSearchMessage_ = G::appleMusicSearchLine(s_.music.status(), s_.music.canPlayCatalogContent());
            scheduleRefresh();
        });
    }
}

void LibraryPageModel::searchYouTubeOnline()
{
    const QString q = globalSearchText_.trimmed();
    // One online search at a time: a second request is ignored until the first has cleared
    // globalOnlineLoading_.
    if (source() != PlaybackSource::youtube || q.isEmpty() || globalOnlineLoading_) {
        return;
    }
    globalOnlineLoading_ = true;
    globalSearchMessage_.reset();
    onlineSearchTask_.replace([this, q](std::stop_token stop) { return runYouTubeOnline(q, stop); });
    scheduleRefresh();
}

QCoro::Task<> LibraryPageModel::runYouTubeOnline(QString q, std::stop_token stop)
{
    const YouTubeLibraryAccess::OnlineSearch answer = co_await s_.youtube.searchOnline(q);
    if (stop.stop_requested()) {
        co_return;
    }
    // Cleared even when the answer below is discarded as outdated; otherwise the button would stay
    // disabled and later searches would be refused.
    globalOnlineLoading_ = false;
    // A late answer lands only under the query and source it was asked for.
    if (source() == PlaybackSource::youtube && globalSearchText_.trimmed() == q) {
        // An error replaces only the message and leaves the online results as they were.
        if (answer.errorLine) {
            globalSearchMessage_ = answer.errorLine;
        } else {
            globalOnlineResults_ = answer.tracks;
            if (answer.tracks.isEmpty()) {
                globalSearchMessage_ = QString::fromLatin1(G::youtubeNothingLine);
            }
        }
    }
    scheduleRefresh();
}

void LibraryPageModel::clearGlobalSearch()
{
    globalSearchTask_.cancel();
    // Does nothing when the text is already empty, so the results, message and loading flag are
    // reset again below instead of relying on this call.
    setGlobalSearchText(QString());
    globalSearchResults_.clear();
    globalOnlineResults_.clear();
    globalSearchMessage_.reset();
    globalSearchLoading_ = false;
    if (source() == PlaybackSource::spotify) {
        s_.spotify.search(QString());
    }
    scheduleRefresh();
}

void LibraryPageModel::refreshSearchPane()
{
    G::PaneInputs in;
    in.source = source();
    in.query = globalSearchText_;
    in.libraryResults = globalSearchResults_;
    in.onlineResults = globalOnlineResults_;
    in.loading = globalSearchLoading_;
    in.message = globalSearchMessage_;
    in.onlineLoading = globalOnlineLoading_;
    in.spotifyConnected = spotifyConnected();
    if (in.source == PlaybackSource::spotify && in.spotifyConnected) {
        in.spotifyResults = s_.spotify.searchResults();
        in.spotifyInFlight = s_.spotify.searchInFlight();
    }
    // Keeps the list exactly as drawn, so a later click finds its track even if the Spotify
    // service has newer results by then.
    spotifyResultsShown_ = in.spotifyResults;
    const bool spotifyBlocked = in.source == PlaybackSource::spotify && s_.spotify.isTransportUnavailable();
    const P::NowPlayingReading np = nowPlayingReading();
    const bool canQueue = s_.queue.canEnqueue(in.source);

    QList<KeyedListModel::Row> rows;
    // Row indexes refer to the copies in the inputs. They fit the member lists used below because
    // nothing changes those lists during this loop.
    for (const G::ResultRow& r : G::paneRows(in)) {
        KeyedListModel::Row row;
        switch (r.kind) {
        case G::ResultRowKind::youtubeButton:
        case G::ResultRowKind::message:
        case G::ResultRowKind::label: {
            // Indexed by the enum value, so ResultRowKind has to begin with these three kinds in
            // this order. A new kind placed before them would shift the names.
            static const char* const kinds[] = {"youtubeButton", "message", "label"};
            row = trackRow(r.key, {}, flashing_.contains(r.key));
            row[searchRole("kind")] = QString::fromLatin1(kinds[int(r.kind)]);
            row[searchRole("text")] = r.text;
            row[searchRole("rowEnabled")] = !(r.kind == G::ResultRowKind::youtubeButton && globalOnlineLoading_);
            break;
        }
        case G::ResultRowKind::result: {
            const Track& t = r.list == G::ResultList::online ? globalOnlineResults_[r.index] : globalSearchResults_[r.index];
            row = trackRow(r.key, t, flashing_.contains(r.key));
            row[searchRole("kind")] = QStringLiteral("result");
            row[searchRole("canQueue")] = canQueue;
            // Queueable rows reserve 52 at the trailing edge and the others half of that.
            row[searchRole("trailing")] = canQueue ? 52 : 26;
            break;
        }
        case G::ResultRowKind::spotifyResult: {
            const Track& t = in.spotifyResults[r.index];
            row = trackRow(r.key, t, flashing_.contains(r.key));
            row[searchRole("kind")] = QStringLiteral("spotifyResult");
            row[searchRole("active")] = P::isTrackActive(np, t);
            row[searchRole("rowEnabled")] = !spotifyBlocked;
            // The saved mark goes by videoID, whereas searchResultForKey finds the row's track by
            // id.
            row[searchRole("saved")] = s_.spotify.isSaved(t.videoID);
            break;
        }
        }
        rows.append(std::move(row));
    }
    searchRows_.setRows(std::move(rows));
}

std::optional<std::pair<Track, QList<Track>>> LibraryPageModel::searchResultForKey(const QString& key) const
{
    // A key whose row is no longer shown is rejected here, before any list is consulted.
    const int at = searchRows_.indexOfKey(key);
    if (at < 0) {
        return std::nullopt;
    }
    // Keys are "online-<index>-…", "library-<index>-…" and "spotify-<id>".
    const QStringList parts = key.split(QLatin1Char('-'));
    if (key.startsWith(QLatin1String("spotify-"))) {
        // Takes everything after the eight characters of "spotify-" instead of a split part,
        // because the ID may contain hyphens itself.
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
    // For "library-2-x" the parts give list "library" and index 2, so the third library result is
    // returned with its whole list.
    const int index = parts[1].toInt(&ok);
    const QList<Track>& list = parts[0] == QLatin1String("online") ? globalOnlineResults_ : globalSearchResults_;
    // The result lists can shrink between drawing and click, because scheduleGlobalSearch clears
    // them before the rows are rebuilt.
    if (!ok || index < 0 || index >= list.size()) {
        return std::nullopt;
    }
    return std::pair{list[index], list};
}

void LibraryPageModel::searchResultClicked(const QString& key)
{
    if (key.startsWith(QLatin1String("spotify-"))) {
        if (const auto hit = searchResultForKey(key)) {
            playSpotifyFavorite(hit->first, std::nullopt);
        }
        return;
    }
    const auto hit = searchResultForKey(key);
    if (!hit) {
        return;
    }
    const QStringList parts = key.split(QLatin1Char('-'));
    // The second part is known to be a valid number here, since searchResultForKey returned a hit
    // only after parsing and range-checking it.
    playSearchResult(parts[1].toInt(), hit->second);
}

void LibraryPageModel::searchResultQueue(const QString& key, bool next)
{
    const auto hit = searchResultForKey(key);
    const PlaybackSource origin = source();
    // Both conditions come before the flash, so a row flashes only when its track was handed to
    // the queue.
    if (!hit || !s_.queue.canEnqueue(origin)) {
        return;
    }
    next ? s_.queue.enqueueNext(hit->first, origin) : s_.queue.enqueueLast(hit->first, origin);
    flashQueued(key);
}

void LibraryPageModel::toggleSpotifySaved(const QString& key)
{
    if (const auto hit = searchResultForKey(key)) {
        s_.spotify.toggleSaved(hit->first);
    }
}

} // namespace larkspin
