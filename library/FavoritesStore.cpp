/*
 * Adds, removes, reorders and repairs favourites by building a changed copy of one in-memory list.
 * Such a change goes through setItems, which drops the YouTube answers and index that depend on
 * the list, and then save, which de-duplicates it and queues the encoded bytes. Toggles first try
 * to remove the playing item and add it when nothing matched. Artwork repairs are coroutines
 * started by the launch scan, a toggle or a request for a list row, and they look their favourite
 * up again before changing it. Reset deletes the file on the same queue as the writes, so call
 * order matters there.
 */
#include "library/FavoritesStore.h"

#include "artwork/ArtworkSourceKind.h"
#include "core/AppNotifications.h"
#include "core/CachePaths.h"
#include "core/Normalizer.h"
#include "sources/profile/SourceProfile.h"
#include "core/StoredDocument.h"
#include "titles/TitleCleaner.h"
#include "library/FavoriteArtworkLookup.h"
#include "library/FavoritesPolicy.h"
#include "library/LibraryStore.h"
#include "library/YouTubeAddress.h"
#include "logging/LogService.h"
#include "core/DocumentSaver.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin {

namespace P = FavoritesPolicy;

namespace {

// Starts the video ID of a Music song, which lets a stored entry be told from a YouTube video
// without reading its source.
const QLatin1String kMusic("music:");

bool isDeadArtwork(const QString& reference)
{
    return CachePaths::isDeadLocalArtworkReference(reference);
}

const P::DeadArtwork& deadArtwork()
{
    // Built on first use and kept for the rest of the run, so the returned reference stays valid.
    static const P::DeadArtwork dead = &isDeadArtwork;
    return dead;
}

// Joins the texts with character 1 so that neighbouring fields cannot run together: title "ab"
// with artist "c" and title "a" with artist "bc" get different keys. An entry whose texts change
// gets a new key, and its old facts are simply no longer found.
QString matchFactsKey(const FavoriteTrack& e)
{
    return e.videoID + QChar(1) + e.url + QChar(1) + e.title + QChar(1) + e.artist;
}

} // namespace

FavoritesStore::FavoritesStore(const QString& supportDir, Clock& clock, QObject* parent)
    : FavoritesStore(clock, Dependencies{.supportDir = supportDir}, parent)
{
}

// Members are initialised in the header's order, and this relies on it: path_ reads deps_, and
// saver_ reads both. The list has to be loaded before the title folding and the artwork scan, as
// both work on items_.
FavoritesStore::FavoritesStore(Clock& clock, Dependencies deps, QObject* parent)
    : QObject(parent),
      clock_(clock),
      deps_(std::move(deps)),
      path_(QDir(deps_.supportDir).filePath(QString::fromLatin1(fileName))),
      saver_(std::make_shared<DocumentSaver>(
          path_, this, [this](const QString& line, bool) { log(line); }, StoredDocument::WriteOptions{.files = deps_.files}))
{
    load();
    foldTitles();
    triggerArtworkBackfill(QStringLiteral("launch"));
    if (deps_.notifications) {
        // After the current work, as the file was deleted before the post.
        connect(deps_.notifications, &AppNotifications::favoritesDidReset, this, [this] {
            // A reset begun by this store has already emptied the list, so the check spares
            // listeners a second itemsChanged.
            if (!items_.isEmpty()) {
                setItems({});
            }
        }, Qt::QueuedConnection);
    }
}

FavoritesStore::~FavoritesStore()
{
    // Suspended coroutines hold their own stop tokens, which stay valid after this object is gone.
    // They test them on waking and leave before touching a member.
    lifetime_.request_stop();
}

void FavoritesStore::log(const QString& message) const
{
    if (deps_.log) {
        deps_.log(message, QStringLiteral("favorites"));
    } else {
        LogService::shared().log(message, QStringLiteral("favorites"));
    }
}

double FavoritesStore::nowSeconds() const
{
    // Keeps the fraction: 1500 ms becomes 1.5 s.
    return static_cast<double>(clock_.nowMs()) / 1000.0;
}

void FavoritesStore::load()
{
    // A file that cannot be read is moved aside, so the first save cannot wipe it.
    std::optional<P::Decoded> loaded = P::Decoded::load(
        path_, maxFileBytes, QDateTime::fromMSecsSinceEpoch(clock_.nowMs(), Qt::UTC), &FavoriteTrack::fromJson,
        QStringLiteral("favorites"), [this](const QString& message) { log(message); });
    if (!loaded) {
        return;
    }
    QList<Playlist> cached;
    if (!deps_.cacheDir.isEmpty()) {
        cached = LibraryStore(deps_.cacheDir).loadCachedPlaylists(nowSeconds());
    }
    // Worked from the inside out: entries are normalised, then titles are repaired from the cached
    // playlists, and duplicates are dropped last so that they are judged by the repaired titles.
    // items_ is set directly, so loading emits no itemsChanged.
    items_ = P::dedupeNormalized(
        P::repairTitles(P::normalizeEntries(std::move(loaded->elements), deadArtwork()), cached));
}

// Works out the match facts on the queue from a copy of the list, so the first YouTube look-up
// finds them ready. A look-up that comes earlier still works, as youtubeFavoriteMatchID computes
// the facts it misses.
QCoro::Task<> FavoritesStore::foldTitles()
{
    // Taken before the first suspension, because lifetime_ is a member and may be gone when the
    // coroutine resumes.
    const std::stop_token lifetime = lifetime_.get_token();
    if (items_.isEmpty()) {
        co_return;
    }
    QHash<QString, P::MatchFacts> facts = co_await queue_.run([items = items_] {
        QHash<QString, P::MatchFacts> out;
        for (const FavoriteTrack& e : items) {
            out.insert(matchFactsKey(e), P::matchFacts(e));
        }
        return out;
    });
    if (!lifetime.stop_requested()) {
        // The index is rebuilt from the merged facts at the next look-up.
        matchIndex_.reset();
        matchFacts_.insert(facts);
    }
}

const QList<FavoriteTrack>& FavoritesStore::items() const
{
    // Changes items_ although the method is const. No signal is sent, and the keys reach the file
    // with the next save.
    P::fillImageKeys(items_);
    return items_;
}

// Replaces the list in memory without writing it. Both YouTube caches are dropped before the
// signal, so a listener that asks for a match at once gets an answer for the new list.
void FavoritesStore::setItems(QList<FavoriteTrack> items)
{
    items_ = std::move(items);
    youtubeMatchCache_.clear();
    matchIndex_.reset();
    emit itemsChanged();
}

// Passes the de-duplicated list through setItems again, so callers that have just called setItems
// cause a second itemsChanged.
void FavoritesStore::save()
{
    QList<FavoriteTrack> items = P::dedupe(items_, deadArtwork());
    P::fillImageKeys(items);
    setItems(std::move(items));
    // The bytes are encoded here, before the job is queued, so a later change of items_ cannot
    // alter this write. The job shares ownership of the saver and needs nothing else from the
    // store.
    queue_.async([saver = saver_, bytes = P::encode(items_)] {
        // A failed write keeps the list in memory; the next change writes it all.
        (void)saver->save(bytes);
    });
}

void FavoritesStore::waitForWrites()
{
    queue_.waitForIdle();
    // The outcome of a write comes back as a call posted to this object. Delivering those calls
    // here means the caller need not return to the event loop first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// ---- the playing item

bool FavoritesStore::isFavorite(const QString& videoID, PlaybackSource source) const
{
    return P::isFavorite(items_, videoID, source);
}

// Answers from the cache when the same video ID, title and artist were asked before; otherwise
// builds the index if a change has dropped it, matches, and stores the answer.
std::optional<QString> FavoritesStore::youtubeFavoriteMatchID(const std::optional<QString>& videoID,
                                                              const QString& title, const QString& artist)
{
    const QString key = videoID.value_or(QString()) + QChar(1) + title + QChar(1) + artist;
    const auto cached = youtubeMatchCache_.constFind(key);
    if (cached != youtubeMatchCache_.constEnd()) {
        return *cached;
    }
    if (!matchIndex_) {
        // Facts of favourites that are gone are forgotten now and then.
        if (matchFacts_.size() > 2 * items_.size() + 64) {
            matchFacts_.clear();
        }
        matchIndex_ = P::matchIndex(items_, [this](qsizetype i) -> const P::MatchFacts& {
            const FavoriteTrack& e = items_[i];
            const QString factsKey = matchFactsKey(e);
            auto at = matchFacts_.constFind(factsKey);
            if (at == matchFacts_.constEnd()) {
                at = matchFacts_.insert(factsKey, P::matchFacts(e));
            }
            return *at;
        });
    }
    std::optional<QString> match = P::youtubeMatchID(items_, *matchIndex_, videoID, title, artist);
    youtubeMatchCache_.insert(key, match);
    return match;
}

bool FavoritesStore::isMusicFavorite(const std::optional<QString>& videoID, const QString& title,
                                     const QString& artist) const
{
    return P::isMusicFavorite(items_, videoID, title, artist);
}

// Compares the present state with the wanted one and toggles just when they differ, so asking
// twice for the same state does not undo it. The player's title and artist come first, and the
// fallback fills in whichever is empty.
bool FavoritesStore::setMusicFavorite(const PlayerState& state, const std::optional<Track>& fallback, bool isFavorite)
{
    const std::optional<QString> id = P::resolvedMusicFavoriteID(state, fallback);
    const QString title = !state.track.isEmpty() ? state.track : fallback ? fallback->title : QString();
    const QString artist = !state.artist.isEmpty() ? state.artist : fallback ? fallback->artist : QString();
    const bool current = isMusicFavorite(id, title, artist);
    if (current != isFavorite) {
        toggleFavorite(state, fallback, PlaybackSource::music);
        return isFavorite;
    }
    return current;
}

bool FavoritesStore::toggleFavorite(const PlayerState& state, const std::optional<Track>& fallback,
                                    PlaybackSource source)
{
    // The source's profile decides how a favourite is recognised. Favourites kept on a server are
    // not handled by this store, so nothing changes for them and the answer is false.
    switch (profileOf(source).hearts) {
    case FavoriteHearts::byReference:
        return toggleReference(state, fallback, source);
    case FavoriteHearts::bySong:
        return toggleYouTubeOrMusic(state, fallback, source);
    case FavoriteHearts::onServer:
        return false;
    }
    return false;
}

// Splits the list in one pass, keeping the order of what remains. The toggles also use it as their
// test for an existing favourite: false means that nothing matched, and then no signal is sent and
// nothing is written.
bool FavoritesStore::removeWhere(const std::function<bool(const FavoriteTrack&)>& match)
{
    QList<FavoriteTrack> removed;
    QList<FavoriteTrack> kept;
    for (const FavoriteTrack& e : std::as_const(items_)) {
        (match(e) ? removed : kept).append(e);
    }
    if (removed.isEmpty()) {
        return false;
    }
    setItems(std::move(kept));
    // Comes after setItems, so listeners to sessionRemovedIDsChanged already see the list without
    // these entries.
    markSessionRemoved(removed);
    save();
    return true;
}

// Puts the entry at the front, so new favourites are shown first, and takes its IDs off the
// session's removed set, since it is a favourite again.
void FavoritesStore::insertNew(FavoriteTrack entry)
{
    QList<FavoriteTrack> items = items_;
    items.prepend(entry);
    setItems(P::dedupe(items, deadArtwork()));
    // Two separate statements, because joining the calls with || would skip the second when the
    // first succeeds and leave the video ID marked as removed. Keys are lower-cased to match
    // markSessionRemoved.
    const bool idRemoved = sessionRemovedIDs_.remove(entry.id.toLower());
    const bool videoRemoved = sessionRemovedIDs_.remove(entry.videoID.toLower());
    if (idRemoved || videoRemoved) {
        emit sessionRemovedIDsChanged();
    }
    save();
}

void FavoritesStore::markSessionRemoved(const QList<FavoriteTrack>& removed)
{
    for (const FavoriteTrack& e : removed) {
        if (!e.id.isEmpty()) {
            sessionRemovedIDs_.insert(e.id.toLower());
        }
        if (!e.videoID.isEmpty()) {
            sessionRemovedIDs_.insert(e.videoID.toLower());
        }
    }
    emit sessionRemovedIDsChanged();
}

// Finds the item's ID, removes the matching favourite and answers false, or else builds an entry
// from the player state and the fallback track and answers true. Without a title for Music, or a
// video ID for YouTube, nothing changes.
bool FavoritesStore::toggleYouTubeOrMusic(const PlayerState& state, const std::optional<Track>& fallback,
                                          PlaybackSource source)
{
    // A Music song is kept by its persistent ID, a video by its ID.
    const bool music = profileOf(source).tracksByPersistentID;
    QString id;
    QString fallbackKey;
    if (music) {
        if (state.track.isEmpty()) {
            return false;
        }
        const QString key = P::songKey(state.track, state.artist);
        // Without a resolved ID the song gets the prefix and a hash of its title and artist key,
        // so the same song leads to the same ID next time.
        id = P::resolvedMusicFavoriteID(state, fallback).value_or(kMusic + Normalizer::stableHash(key));
        // The song key is compared as well, so a favourite stored under a hash is still found once
        // a different ID is known. The prefix test keeps a YouTube video of the same title and
        // artist from being removed by that comparison.
        const auto isThisSong = [&](const FavoriteTrack& e) {
            return e.videoID == id || (e.videoID.startsWith(kMusic) && P::songKey(e.title, e.artist) == key);
        };
        if (removeWhere(isThisSong)) {
            return false;
        }
    } else {
        fallbackKey = fallback ? P::normalizedYouTubeID(fallback->videoID, fallback->sourceURL) : QString();
        const std::optional<QString> playing = Normalizer::extractVideoID(state.url);
        // What the player reports wins; the fallback's video counts when the player's address
        // holds no video ID.
        id = playing && !playing->isEmpty() ? *playing : fallbackKey;
        if (id.isEmpty()) {
            return false;
        }
        if (removeWhere([&](const FavoriteTrack& e) { return P::normalizedYouTubeID(e.videoID, e.url) == id; })) {
            return false;
        }
    }

    // True when the fallback is the very video being toggled. If the player is on video A while
    // the fallback is still video B, the player's title and artist are preferred, so A is not
    // stored under B's name.
    const bool describes = !music && fallback && fallbackKey == id;
    FavoriteTrack entry;
    entry.id = entry.videoID = id;
    if (describes && !fallback->title.isEmpty()) {
        entry.title = fallback->title;
    } else if (!state.track.isEmpty()) {
        entry.title = state.track;
    } else {
        entry.title = fallback ? fallback->title : QStringLiteral("Untitled");
    }
    if (describes && !fallback->artist.isEmpty()) {
        entry.artist = fallback->artist;
    } else if (!state.artist.isEmpty()) {
        entry.artist = state.artist;
    } else if (fallback) {
        entry.artist = fallback->artist;
    }
    entry.artworkURL = P::resolveArtworkURL(state.artURL, state.artPath, fallback);
    if (!music) {
        entry.thumbnailURL = describes && !fallback->thumbnailURL.isEmpty() ? fallback->thumbnailURL
                                                                            : YouTubeAddress::thumbnailURL(id);
    }
    // For a video, the player's address is kept if it leads to the chosen ID, then the fallback's
    // own address, and last a watch address built from the ID. A Music song without an address
    // stores its ID instead.
    const QString stateURL = state.url.trimmed();
    if (music) {
        entry.url = stateURL.isEmpty() ? id : stateURL;
    } else if (Normalizer::extractVideoID(stateURL).value_or(QString()) == id) {
        entry.url = stateURL;
    } else if (describes && !fallback->sourceURL.trimmed().isEmpty()) {
        entry.url = fallback->sourceURL.trimmed();
    } else {
        entry.url = YouTubeAddress::watchURL(id);
    }
    entry.imageKey = P::imageKeyFor(id, entry.url, entry.title, entry.artist, state.album);
    entry.addedAt = nowSeconds();
    entry.source = toString(source);
    insertNew(entry);
    // Runs after the insert, because the repair looks for the favourite in items_ when it
    // finishes. It does nothing if the entry's artwork needs no refresh.
    enqueueArtworkRefreshIfNeeded(entry, QStringLiteral("toggle"), Clock::Duration(0));
    return true;
}

bool FavoritesStore::toggleReference(const PlayerState& state, const std::optional<Track>& fallback,
                                     PlaybackSource source)
{
    // Another program's track URI with its cover at an address, or one of
    // the app's own files with its cover beside it on disk.
    const SourceProfile& profile = profileOf(source);
    const bool programs = profile.drivesDesktopApp;
    const QString reference = state.url.trimmed();
    // The reference has to fit the source: a valid track URI for a desktop program, or the
    // profile's prefix for the app's own files. Anything else is refused before the list is
    // touched.
    if (programs ? !SpotifyAppPolicy::isValidTrackURI(reference) : !reference.startsWith(profile.favoritePrefix)) {
        return false;
    }
    // Removal comes before the title check, so a favourite can still be taken off while the player
    // reports no title.
    if (removeWhere([&](const FavoriteTrack& e) { return e.videoID == reference; })) {
        return false;
    }
    const QString title = state.track.trimmed();
    if (title.isEmpty()) {
        return false;
    }
    FavoriteTrack entry;
    entry.id = entry.videoID = reference;
    entry.title = title;
    entry.artist = state.artist;
    entry.artworkURL = entry.thumbnailURL = programs ? P::resolveArtworkURL(state.artURL, {}, std::nullopt)
                                                    : P::resolveArtworkURL({}, state.artPath, std::nullopt);
    entry.url = programs ? reference : fallback ? fallback->sourceURL : QString();
    entry.addedAt = nowSeconds();
    entry.source = toString(source);
    // Uses the reference in place of an address too, so the key does not depend on entry.url,
    // which is empty for an own file without a fallback.
    entry.imageKey = P::imageKeyFor(reference, reference, title, state.artist, state.album);
    insertNew(entry);
    return true;
}

// ---- the lists

void FavoritesStore::removeFavorite(const QString& id)
{
    const QString key = P::idKey(id);
    if (key.isEmpty()) {
        return;
    }
    youtubeMatchCache_.clear();
    // Takes out every entry that matches the key, whatever its source. An unknown ID changes
    // nothing and is not logged.
    if (removeWhere([&](const FavoriteTrack& e) { return P::matchesKey(e, key); })) {
        log(QStringLiteral("favorite removed directly id=%1").arg(key));
    }
}

// Both IDs must belong to favourites of the given source, otherwise the list stays as it is. The
// list is shared by the sources, so the entry moves within the whole list, next to its target.
void FavoritesStore::moveFavorite(const QString& id, const QString& beforeID, PlaybackSource source)
{
    const QString moved = P::idKey(id);
    const QString target = P::idKey(beforeID);
    if (moved.isEmpty() || target.isEmpty() || moved == target) {
        return;
    }
    const auto find = [&](const QList<FavoriteTrack>& list, const QString& key) -> qsizetype {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (P::matchesKey(list[i], key) && P::belongsTo(list[i], source)) {
                return i;
            }
        }
        return -1;
    };
    const qsizetype from = find(items_, moved);
    const qsizetype before = find(items_, target);
    if (from < 0 || before < 0 || from == before) {
        return;
    }
    QList<FavoriteTrack> items = items_;
    const FavoriteTrack entry = items.takeAt(from);
    // The target is looked up again because taking the entry out may shift it. Moving A before D
    // in A B C D: D was at 3 and is now at 2, and inserting there gives B C A D.
    items.insert(find(items, target), entry);
    setItems(std::move(items));
    save();
    log(QStringLiteral("favorite reordered source=%1 moved=%2 before=%3").arg(profileOf(source).caseName, moved, target));
}

bool FavoritesStore::hasStoredFavorite(const QString& id) const
{
    const QString key = P::idKey(id);
    return std::any_of(items_.begin(), items_.end(), [&](const FavoriteTrack& e) { return P::matchesKey(e, key); });
}

Playlist FavoritesStore::playlist(PlaybackSource source) const
{
    return P::playlist(items_, source, nowSeconds(), deadArtwork());
}

// ---- artwork

void FavoritesStore::triggerArtworkBackfill(const QString& reason)
{
    const qint64 now = clock_.nowMs();
    if (lastBackfillScanMs_ && now - *lastBackfillScanMs_ < backfillScanCooldown.count()) {
        return;
    }
    // Noted even if the scan finds nothing, so frequent calls do not walk the list again within
    // the cooldown.
    lastBackfillScanMs_ = now;
    // Copies are collected first, because a started repair may replace items_ and must not do so
    // while it is being walked.
    QList<FavoriteTrack> candidates;
    for (const FavoriteTrack& e : std::as_const(items_)) {
        if (P::artworkNeedsRefresh(e, deadArtwork())) {
            candidates.append(e);
        }
    }
    if (candidates.isEmpty()) {
        return;
    }
    log(QStringLiteral("favorites artwork backfill queued count=%1 reason=%2").arg(candidates.size()).arg(reason));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // Spreads the look-ups out: the first starts at once, the second after 220 ms, the third
        // after 440 ms.
        enqueueArtworkRefreshIfNeeded(candidates[i], reason, backfillStagger * i);
    }
}

void FavoritesStore::requestArtworkRefresh(const Track& row, PlaybackSource source)
{
    if (std::optional<FavoriteTrack> entry = P::favoriteItem(items_, row, source)) {
        enqueueArtworkRefreshIfNeeded(*entry, QStringLiteral("favorites-row"), Clock::Duration(0));
    }
}

// Starts a repair unless there is no artwork service, the artwork needs none, one is already
// running for this ID, or the last was started under 12 s ago. The running check is separate
// because a slow look-up can outlast the cooldown.
void FavoritesStore::enqueueArtworkRefreshIfNeeded(const FavoriteTrack& entry, const QString& reason,
                                                   Clock::Duration delay)
{
    if (!deps_.artwork || !P::artworkNeedsRefresh(entry, deadArtwork())) {
        return;
    }
    const qint64 now = clock_.nowMs();
    if (inFlightArtworkRefreshIDs_.contains(entry.id)) {
        return;
    }
    const auto last = lastArtworkRefreshAttemptMs_.constFind(entry.id);
    if (last != lastArtworkRefreshAttemptMs_.constEnd() && now - *last < artworkRefreshCooldown.count()) {
        return;
    }
    inFlightArtworkRefreshIDs_.insert(entry.id);
    // Counted from queueing, not from the end of the delay or the look-up. A start at 0 ms blocks
    // another at 11,999 ms but not at 12,000 ms.
    lastArtworkRefreshAttemptMs_.insert(entry.id, now);
    // Read once here, so a change of the setting during the delay does not affect this repair.
    const bool metadataLookup = deps_.metadataLookupEnabled && deps_.metadataLookupEnabled();
    refreshArtwork(entry, metadataLookup, reason, delay);
}

// The arguments are taken by value because the coroutine outlives the call that started it. After
// each suspension the stop token is tested before any member is used.
QCoro::Task<> FavoritesStore::refreshArtwork(FavoriteTrack entry, bool metadataLookup, QString reason,
                                             Clock::Duration delay)
{
    const std::stop_token lifetime = lifetime_.get_token();
    FavoriteArtworkLookup& artwork = *deps_.artwork;
    if (delay.count() > 0) {
        co_await clock_.sleep(delay, lifetime);
    }
    if (lifetime.stop_requested()) {
        co_return;
    }
    const QString key = P::imageKeyOf(P::withImageKey(entry));
    const bool titled = !TitleCleaner::clean(entry.title).isEmpty();
    const std::optional<QString> youtubeID = P::extractYouTubeID(entry);
    const bool music = entry.videoID.startsWith(kMusic) || P::extractMusicID(entry).has_value();
    // Only the artwork changes: a catalogue match never renames a favourite,
    // so it can never make the de-duplication drop one.
    std::optional<FavoriteTrack> result;
    // Sets the result to apply later. Without a thumbnail address the entry keeps the one it has.
    const auto withArtwork = [&](const QString& artworkURL, std::optional<QString> thumbnailURL) {
        FavoriteTrack copy = entry;
        copy.imageKey = key;
        copy.artworkURL = artworkURL;
        if (thumbnailURL) {
            copy.thumbnailURL = *thumbnailURL;
        }
        result = copy;
    };
    // Music songs and entries without a YouTube ID have no video thumbnail to fall back on. If
    // nothing is found, result stays empty and the favourite is left alone until a later request.
    if (music || !youtubeID) {
        // The Music app's library and catalogue are not on this system, so
        // Music favourites go to the artwork service like the others; for
        // those the user's artwork source decides.
        if (titled && (music || metadataLookup)) {
            const std::optional<ArtworkResult> found = co_await artwork.resolve(entry.title, entry.artist, key);
            if (lifetime.stop_requested()) {
                co_return;
            }
            if (found) {
                withArtwork(found->artworkURL, std::nullopt);
            }
        }
    } else {
        const QString thumbnail = YouTubeAddress::thumbnailURL(*youtubeID);
        std::optional<ArtworkResult> found;
        if (metadataLookup && titled) {
            found = co_await artwork.resolve(entry.title, entry.artist, key);
            if (lifetime.stop_requested()) {
                co_return;
            }
        }
        // A catalogue picture is used when its origin can be recognised. Otherwise the video's own
        // thumbnail is cached under the image key.
        if (found && ArtworkSourcePolicy::infer(found->source, found->artworkURL, found->appleURL)
                         != ArtworkSourceKind::unknown) {
            withArtwork(found->artworkURL, thumbnail);
        } else {
            const QString stored = co_await artwork.cacheRemoteArtwork(thumbnail, key);
            if (lifetime.stop_requested()) {
                co_return;
            }
            // An empty answer means no cached copy, so the remote thumbnail address is stored
            // instead.
            withArtwork(stored.isEmpty() ? thumbnail : stored, thumbnail);
        }
    }
    // Reached with or without a result, so a failed look-up does not block later repairs of this
    // ID.
    inFlightArtworkRefreshIDs_.remove(entry.id);
    if (result) {
        applyRefreshedArtwork(P::normalized(*result, deadArtwork()), reason);
    }
}

// Searches the current list rather than trusting the entry the repair began with, as the list may
// have changed meanwhile. A favourite removed during the look-up is therefore not brought back.
void FavoritesStore::applyRefreshedArtwork(const FavoriteTrack& result, const QString& reason)
{
    const auto at = std::find_if(items_.cbegin(), items_.cend(), [&](const FavoriteTrack& e) {
        return (e.id == result.id || e.videoID == result.videoID) && e.source == result.source;
    });
    if (at == items_.cend()) {
        return;
    }
    const qsizetype index = at - items_.cbegin();
    // Nothing new was learned, so the signals and the write are spared.
    if (at->artworkURL == result.artworkURL && at->thumbnailURL == result.thumbnailURL
        && P::withImageKey(*at).imageKey == result.imageKey) {
        return;
    }
    QList<FavoriteTrack> items = items_;
    FavoriteTrack& entry = items[index];
    // Just the artwork fields are copied, so other changes made to the favourite during the
    // look-up survive.
    entry.artworkURL = result.artworkURL;
    entry.thumbnailURL = result.thumbnailURL;
    entry.imageKey = result.imageKey;
    setItems(std::move(items));
    save();
    log(QStringLiteral("favorites artwork refreshed id=%1 reason=%2").arg(result.id, reason));
}

// A file that does not exist counts as success. On failure the error is returned and no reset is
// posted, though the list in memory is already empty.
QCoro::Task<Result<void>> FavoritesStore::reset()
{
    const std::stop_token lifetime = lifetime_.get_token();
    if (!items_.isEmpty()) {
        setItems({});
    }
    Result<void> removed = co_await queue_.run([path = path_]() -> Result<void> {
        const QFileInfo info(path);
        // exists() follows links and is false for a link whose target is gone, so isSymLink() is
        // asked too; otherwise such a link would stay behind.
        if (!info.exists() && !info.isSymLink()) {
            return {};
        }
        // A link is removed as a link; its target is not ours.
        QFile file(path);
        if (!file.remove()) {
            return fail(QStringLiteral("remove_failed"), file.errorString());
        }
        return {};
    });
    // The token is tested before deps_, which may be gone along with the store by now.
    if (removed && !lifetime.stop_requested() && deps_.notifications) {
        emit deps_.notifications->favoritesDidReset();
    }
    co_return removed;
}

} // namespace larkspin
