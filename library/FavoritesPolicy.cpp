/*
 * Decides how a favourite of each source is identified, normalised, matched and listed. The
 * functions keep no state between calls and return new values, apart from fillImageKeys, which
 * writes into its argument. YouTube matching rests on normalizedYouTubeID, and Music matching on
 * "music:" references with songKey as the fall-back. dedupe normalises first so that repeats share
 * one spelling, and playlist filters with belongsTo, dedupes and then builds its rows. matchIndex
 * stores list positions that youtubeMatchID reads back, so both must be given the same list in the
 * same order.
 */
#include "library/FavoritesPolicy.h"

#include "artwork/ArtworkKeyPolicy.h"
#include "core/Normalizer.h"
#include "library/SongIdentity.h"
#include "sources/profile/SourceProfile.h"
#include "titles/TitleCleaner.h"
#include "library/YouTubeAddress.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

namespace larkspin::FavoritesPolicy {

namespace {

const QLatin1String kMusic("music:");
const QLatin1String kSpotify("spotify:");
const QLatin1String kLocalFile("localfile:");
const QLatin1String kSubsonic("subsonic:");
const QLatin1String kNavidrome("navidrome:");

bool nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool isMusicEntry(const FavoriteTrack& e)
{
    return e.source == QLatin1String("music") || e.videoID.startsWith(kMusic);
}

// Differs from extractMusicID below: the reference is not trimmed, and a bare "music:" gives an
// empty ID instead of nothing.
std::optional<QString> musicTrackIDForKey(const QString& videoID, const QString& url)
{
    if (auto id = Normalizer::extractMusicID(url)) {
        return id;
    }
    if (videoID.startsWith(kMusic)) {
        return videoID.mid(kMusic.size());
    }
    return std::nullopt;
}

bool hasReferencePrefix(const QString& reference, const SourceProfile& profile)
{
    // Empty names are ruled out first because every string starts with the empty one. The former
    // name must be followed by a colon: a former name "old" accepts "old:7" but not "older:7".
    return (!profile.favoritePrefix.isEmpty() && reference.startsWith(profile.favoritePrefix))
        || (!profile.formerFavoriteName.isEmpty() && reference.startsWith(profile.formerFavoriteName)
            && reference.mid(profile.formerFavoriteName.size()).startsWith(QLatin1Char(':')));
}

// Kept under the source's name (or its former one) or with its reference prefix.
bool storedBy(const FavoriteTrack& e, PlaybackSource source)
{
    const SourceProfile& profile = profileOf(source);
    return e.source == toString(source) || (!profile.formerFavoriteName.isEmpty() && e.source == profile.formerFavoriteName)
        || hasReferencePrefix(e.videoID, profile);
}

// A refused address becomes an empty string, which playlist can test and replace.
QString spotifySafe(const QString& address)
{
    return SpotifyAppPolicy::safeArtworkURL(address).value_or(QString());
}

} // namespace

std::optional<Decoded> decode(const QByteArray& bytes)
{
    return Decoded::decode(bytes, &FavoriteTrack::fromJson);
}

QByteArray encode(const QList<FavoriteTrack>& items)
{
    return Decoded::encode(items, [](const FavoriteTrack& item) { return item.toJson(); });
}

// A reference that names no video comes back trimmed, so the result need not be a video ID. An
// empty result means there is no key, and callers must not treat two empty keys as a match.
QString normalizedYouTubeID(const QString& videoID, const QString& url)
{
    // The watch address saved with a favourite's plain video ID names that
    // ID: every launch meets it for every YouTube favourite, so it is known
    // without parsing it as an address.
    if (url.size() == YouTubeAddress::watchPrefix.size() + videoID.size() && url.startsWith(YouTubeAddress::watchPrefix)
        && url.endsWith(videoID) && Normalizer::extractVideoID(videoID) == videoID) {
        // Equal length, the prefix in front and the ID at the end mean that the address is exactly
        // prefix plus ID. The extractor must also return the ID unchanged, or this shortcut could
        // differ from the full path below.
        return videoID;
    }
    if (auto id = Normalizer::extractVideoID(url); nonEmpty(id)) {
        return *id;
    }
    if (auto id = Normalizer::extractVideoID(videoID); nonEmpty(id)) {
        return *id;
    }
    return videoID.trimmed();
}

std::optional<QString> extractMusicID(const FavoriteTrack& entry)
{
    if (auto id = Normalizer::extractMusicID(entry.url)) {
        return id;
    }
    const QString trimmed = entry.videoID.trimmed();
    // The size test refuses a bare "music:", which would otherwise count as an ID with no text.
    if (trimmed.startsWith(kMusic) && trimmed.size() > kMusic.size()) {
        return trimmed.mid(kMusic.size());
    }
    return std::nullopt;
}

// Has no trimmed fall-back, unlike normalizedYouTubeID, so a reference that names no video gives
// nothing instead of passing for a video key.
std::optional<QString> extractYouTubeID(const FavoriteTrack& entry)
{
    if (auto id = Normalizer::extractVideoID(entry.url); nonEmpty(id)) {
        return id;
    }
    if (auto id = Normalizer::extractVideoID(entry.videoID); nonEmpty(id)) {
        return id;
    }
    return std::nullopt;
}

QString resolveArtworkURL(const QString& artURL, const QString& artPath, const std::optional<Track>& fallback)
{
    if (!artURL.isEmpty()) {
        return artURL;
    }
    if (!artPath.isEmpty()) {
        return QUrl::fromLocalFile(artPath).toString();
    }
    if (fallback && !fallback->artworkURL.isEmpty()) {
        return fallback->artworkURL;
    }
    return {};
}

// "Hey" by "Abba" gives "hey|abba". Nothing is trimmed here, so callers that need it trim first.
// resolvedMusicFavoriteID hashes this text, so another format would change the references it
// makes.
QString songKey(const QString& title, const QString& artist)
{
    return title.toLower() + QLatin1Char('|') + artist.toLower();
}

QString idKey(const QString& id)
{
    return id.trimmed().toLower();
}

// Only the entry's side is lower-cased, so the key must already have gone through idKey. The empty
// test keeps a blank key from matching entries with a blank id.
bool matchesKey(const FavoriteTrack& entry, const QString& key)
{
    return !key.isEmpty() && (entry.id.toLower() == key || entry.videoID.toLower() == key);
}

bool belongsTo(const FavoriteTrack& e, PlaybackSource source)
{
    const SourceProfile& profile = profileOf(source);
    // An ordinary source lists only what carries its name or prefix. The source that owns
    // unclaimed favourites needs the wider test below.
    if (!profile.ownsUnclaimedFavorites) {
        return storedBy(e, source);
    }
    const auto& sources = allPlaybackSources();
    const bool inAppSong = std::any_of(sources.begin(), sources.end(), [&e](PlaybackSource other) {
        return profileOf(other).playsInApp && storedBy(e, other);
    });
    const bool otherReference = std::any_of(sources.begin(), sources.end(), [&e](PlaybackSource other) {
        return hasReferencePrefix(e.videoID, profileOf(other));
    });
    // A claim by a source that plays in the app always wins. Otherwise the entry's own source name
    // is enough, even beside a foreign prefix, and an entry with an unknown source name is taken
    // in when no source's prefix fits its reference.
    return !inAppSong && (e.source == toString(source) || !otherReference);
}

FavoriteTrack normalized(FavoriteTrack e, const DeadArtwork& dead)
{
    const std::optional<QString> musicFromURL = Normalizer::extractMusicID(e.url);
    // The order of the branches settles mixed records: a Spotify name or prefix wins even when the
    // address holds a Music ID, and YouTube takes what no other branch claimed.
    if (e.source == QLatin1String("spotify") || e.videoID.startsWith(kSpotify)) {
        e.source = QStringLiteral("spotify");
    } else if (e.videoID.startsWith(kMusic) || musicFromURL) {
        e.source = QStringLiteral("music");
        // The ID in the address outranks the stored reference. When neither yields a usable ID,
        // both id and videoID stay as stored.
        if (musicFromURL) {
            e.videoID = e.id = kMusic + *musicFromURL;
        } else if (const QString id = Normalizer::normalizeMusicPersistentID(e.videoID.mid(kMusic.size())); !id.isEmpty()) {
            e.videoID = e.id = kMusic + id;
        }
        if (dead(e.artworkURL)) {
            e.artworkURL.clear();
        }
    } else if (e.source == QLatin1String("subsonic") || e.source == QLatin1String("navidrome")
               || e.videoID.startsWith(kSubsonic) || e.videoID.startsWith(kNavidrome)) {
        e.source = QStringLiteral("subsonic");
    } else if (e.source == QLatin1String("local_files") || e.videoID.startsWith(kLocalFile)) {
        e.source = QStringLiteral("local_files");
    } else {
        e.source = QStringLiteral("youtube");
        const QString key = normalizedYouTubeID(e.videoID, e.url);
        if (!key.isEmpty()) {
            // id and videoID are set together, so look-ups by either field agree. The address and
            // thumbnail are only filled when missing, never replaced.
            e.videoID = e.id = key;
            if (e.url.trimmed().isEmpty()) {
                e.url = YouTubeAddress::watchURL(key);
            }
            if (e.thumbnailURL.isEmpty()) {
                e.thumbnailURL = YouTubeAddress::thumbnailURL(key);
            }
        }
        if (dead(e.artworkURL)) {
            e.artworkURL.clear();
        }
    }
    return e;
}

QList<FavoriteTrack> normalizeEntries(QList<FavoriteTrack> entries, const DeadArtwork& dead)
{
    for (FavoriteTrack& e : entries) {
        e = normalized(std::move(e), dead);
    }
    return entries;
}

// Normalising has to come first: a favourite saved with a full address and one saved with the
// plain ID share a videoID only afterwards.
QList<FavoriteTrack> dedupe(const QList<FavoriteTrack>& entries, const DeadArtwork& dead)
{
    return dedupeNormalized(normalizeEntries(entries, dead));
}

QList<FavoriteTrack> dedupeNormalized(QList<FavoriteTrack> entries)
{
    // Kept in place, so a launch does not lay out a second list of thousands.
    QSet<QString> songs;
    QSet<QString> videoIDs;
    videoIDs.reserve(entries.size());
    // Inserting answers whether the key was new: one hashing per key.
    const auto isNew = [](QSet<QString>& seen, const QString& key) {
        // The set grows only when the key was not in it yet.
        const qsizetype before = seen.size();
        seen.insert(key);
        return seen.size() > before;
    };
    qsizetype kept = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FavoriteTrack& e = entries[i];
        // The song test comes first, so a Music entry dropped here does not record its video ID.
        // Two Music entries with different IDs but the same title and artist therefore collapse
        // into the earlier one.
        if (isMusicEntry(e) && !isNew(songs, songKey(e.title, e.artist))) {
            continue;
        }
        if (!isNew(videoIDs, e.videoID)) {
            continue;
        }
        // Survivors slide down over dropped places and keep their order. With A, A, B the second A
        // is skipped, B moves from place 2 to place 1, and the list is cut to 2. The test avoids
        // moving an entry onto itself.
        if (kept != i) {
            entries[kept] = std::move(e);
        }
        ++kept;
    }
    entries.resize(kept);
    return entries;
}

QList<FavoriteTrack> repairTitles(QList<FavoriteTrack> entries, const QList<Playlist>& cached)
{
    // The pointers lead into the cached lists, which therefore must not change while this function
    // runs.
    QHash<QString, const Track*> byKey;
    for (const Playlist& list : cached) {
        for (const Track& track : list.items) {
            const QString key = normalizedYouTubeID(track.videoID, track.sourceURL);
            // The first track met for a key wins. Empty keys stay out, so an entry without a key
            // finds nothing in the look-up below.
            if (!key.isEmpty() && !byKey.contains(key)) {
                byKey.insert(key, &track);
            }
        }
    }
    if (byKey.isEmpty()) {
        return entries;
    }
    for (FavoriteTrack& e : entries) {
        // Skips an entry only when its reference starts with "music:" and its source is not
        // "youtube". Entries of other sources do reach the look-up.
        if (!(e.source == QLatin1String("youtube") || !e.videoID.startsWith(kMusic))) {
            continue;
        }
        const Track* track = byKey.value(normalizedYouTubeID(e.videoID, e.url));
        if (!track) {
            continue;
        }
        // A cached title or artist replaces the stored one, but an empty cached text never erases
        // it. The thumbnail is only filled in when the entry has none.
        if (!track->title.isEmpty()) {
            e.title = track->title;
        }
        if (!track->artist.isEmpty()) {
            e.artist = track->artist;
        }
        if (e.thumbnailURL.isEmpty() && !track->thumbnailURL.isEmpty()) {
            e.thumbnailURL = track->thumbnailURL;
        }
    }
    return entries;
}

bool isFavorite(const QList<FavoriteTrack>& items, const QString& videoID, PlaybackSource source)
{
    // A bare video ID meets its favourite in any of its address forms.
    if (profileOf(source).favoritePrefix.isEmpty()) {
        // The caller may hand over an ID or a whole address, so the same text serves as both
        // arguments.
        const QString target = normalizedYouTubeID(videoID, videoID);
        if (target.isEmpty()) {
            return false;
        }
        return std::any_of(items.begin(), items.end(), [&](const FavoriteTrack& e) {
            return belongsTo(e, source) && normalizedYouTubeID(e.videoID, e.url) == target;
        });
    }
    // Sources with a reference prefix are compared exactly, case included, so the caller must pass
    // the full reference with its prefix.
    return std::any_of(items.begin(), items.end(),
                       [&](const FavoriteTrack& e) { return e.videoID == videoID && belongsTo(e, source); });
}

MatchFacts matchFacts(const FavoriteTrack& entry)
{
    return {normalizedYouTubeID(entry.videoID, entry.url), SongIdentity::coreTitle(entry.title, entry.artist),
            SongIdentity::primaryArtist(entry.artist)};
}

MatchIndex matchIndex(const QList<FavoriteTrack>& items, const MatchFactsOf& factsOf)
{
    MatchIndex index;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!belongsTo(items[i], PlaybackSource::youtube)) {
            continue;
        }
        // Kept in a named variable so that the reference below can bind to it without a copy.
        // Supplied facts must stay valid for this round of the loop, and index i must mean the
        // same entry to the supplier.
        const MatchFacts computed = factsOf ? MatchFacts{} : matchFacts(items[i]);
        const MatchFacts& facts = factsOf ? factsOf(i) : computed;
        // Later duplicates are ignored, which keeps the result equal to a walk from the front of
        // the list.
        if (!facts.youtubeKey.isEmpty() && !index.byKey.contains(facts.youtubeKey)) {
            index.byKey.insert(facts.youtubeKey, i);
        }
        // An entry whose title folds to nothing is left out, since it would match every other
        // title that does the same.
        if (!facts.core.isEmpty()) {
            index.byCore[facts.core].append({i, facts.primary});
        }
    }
    return index;
}

std::optional<QString> youtubeMatchID(const QList<FavoriteTrack>& items, const MatchIndex& index,
                                      const std::optional<QString>& videoID, const QString& title,
                                      const QString& artist)
{
    if (videoID) {
        const QString target = normalizedYouTubeID(*videoID, *videoID);
        // An empty key is sent straight to the end position, so it counts as not found.
        const auto at = target.isEmpty() ? index.byKey.constEnd() : index.byKey.constFind(target);
        if (at != index.byKey.constEnd()) {
            // The stored position is used without a range check: the index must have been built
            // from this very list and be rebuilt after any insertion, removal or reordering.
            return items[*at].id;
        }
    }
    // Another upload of a favourite song counts as that favourite.
    const QString core = SongIdentity::coreTitle(title, artist);
    // Reached also when a video ID was given but is no favourite. Without a core title there is
    // nothing left to compare.
    if (core.isEmpty()) {
        return std::nullopt;
    }
    const auto sameCore = index.byCore.constFind(core);
    if (sameCore == index.byCore.constEnd()) {
        return std::nullopt;
    }
    const QString primary = SongIdentity::primaryArtist(artist);
    for (const auto& [place, entryPrimary] : *sameCore) {
        // A missing artist on either side agrees with any artist, and list order decides. With
        // entries lacking an artist and then by "abba", a song by "abba" gets the first one, not
        // the exact match.
        if (entryPrimary == primary || entryPrimary.isEmpty() || primary.isEmpty()) {
            return items[place].id;
        }
    }
    return std::nullopt;
}

// Builds a whole index for a single question, so callers with many questions on one list should
// keep an index and use the other overload.
std::optional<QString> youtubeMatchID(const QList<FavoriteTrack>& items, const std::optional<QString>& videoID,
                                      const QString& title, const QString& artist)
{
    return youtubeMatchID(items, matchIndex(items), videoID, title, artist);
}

bool isMusicFavorite(const QList<FavoriteTrack>& items, const std::optional<QString>& videoID,
                     const QString& title, const QString& artist)
{
    const QString wantedKey = songKey(title.trimmed(), artist.trimmed());
    const QString wantedID = videoID.value_or(QString()).trimmed();
    return std::any_of(items.begin(), items.end(), [&](const FavoriteTrack& e) {
        // The ID is compared with the whole reference, so it has to include "music:". Either the
        // reference or the title with the artist is enough for a match.
        return e.videoID.startsWith(kMusic)
            && ((!wantedID.isEmpty() && e.videoID == wantedID) || songKey(e.title, e.artist) == wantedKey);
    });
}

// Tries the player's address, then the fallback track's references, and last a hash of title and
// artist. Every result starts with "music:", the form that isMusicFavorite looks for.
std::optional<QString> resolvedMusicFavoriteID(const PlayerState& state, const std::optional<Track>& fallback)
{
    if (auto id = Normalizer::extractMusicID(state.url)) {
        return kMusic + *id;
    }
    if (fallback) {
        QString candidate;
        if (auto id = Normalizer::extractMusicID(fallback->sourceURL)) {
            candidate = *id;
        } else if (fallback->videoID.startsWith(kMusic)) {
            candidate = fallback->videoID.mid(kMusic.size());
        } else if (fallback->id.startsWith(kMusic)) {
            candidate = fallback->id.mid(kMusic.size());
        }
        if (!candidate.isEmpty()) {
            const QString id = Normalizer::normalizeMusicPersistentID(candidate);
            // An ID was present but could not be normalised. The answer is nothing, and the title
            // hash below is not tried.
            if (id.isEmpty()) {
                return std::nullopt;
            }
            return kMusic + id;
        }
    }
    // Title and artist fall back separately, so one may come from the player and the other from
    // the fallback track.
    const QString title = !state.track.isEmpty() ? state.track : fallback ? fallback->title : QString();
    const QString artist = !state.artist.isEmpty() ? state.artist : fallback ? fallback->artist : QString();
    if (title.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // The song key is lower-cased before hashing, so "Hey" by "Abba" and "HEY" by "ABBA" give the
    // same reference.
    return kMusic + Normalizer::stableHash(songKey(title, artist));
}

std::optional<FavoriteTrack> favoriteItem(const QList<FavoriteTrack>& items, const Track& row, PlaybackSource source)
{
    if (profileOf(source).tracksByPersistentID) {
        std::optional<QString> reference = Normalizer::extractMusicID(row.sourceURL);
        if (!reference && row.videoID.startsWith(kMusic)) {
            reference = row.videoID.mid(kMusic.size());
        }
        for (const FavoriteTrack& e : items) {
            if (!e.videoID.startsWith(kMusic)) {
                continue;
            }
            // A row with a reference is matched by that alone, so another track with the same
            // title cannot stand in for it. Titles and artists are compared only when the row has
            // none.
            if (reference) {
                QString persistent;
                const QString url = e.url.trimmed();
                if (url.startsWith(kMusic)) {
                    persistent = Normalizer::normalizeMusicPersistentID(url.mid(kMusic.size()));
                }
                // The address had no usable ID, so the part of the video ID after "music:" is
                // compared.
                if (persistent.isEmpty()) {
                    persistent = e.videoID.mid(kMusic.size());
                }
                if (persistent == *reference) {
                    return e;
                }
            } else if (TitleCleaner::clean(e.title).toLower() == TitleCleaner::clean(row.title).toLower()
                       && e.artist.trimmed().toLower() == row.artist.trimmed().toLower()) {
                return e;
            }
        }
        return std::nullopt;
    }
    // Covers every source not tracked by persistent ID. Membership is not checked with belongsTo,
    // so the first entry with the same key is returned whatever its source.
    const QString key = normalizedYouTubeID(row.videoID, row.sourceURL);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    for (const FavoriteTrack& e : items) {
        if (normalizedYouTubeID(e.videoID, e.url) == key) {
            return e;
        }
    }
    return std::nullopt;
}

Playlist playlist(const QList<FavoriteTrack>& items, PlaybackSource source, double nowSeconds, const DeadArtwork& dead)
{
    Playlist list;
    list.title = QStringLiteral("Favourites");
    list.fetchedAt = nowSeconds;
    const SourceProfile& profile = profileOf(source);
    // Returns before the id is set: the list has a title and a time but no id and no rows.
    if (profile.hearts == FavoriteHearts::onServer) {
        return list; // the server's own stars
    }
    list.id = QString::fromLatin1(profile.libraryFavouritesID);
    QList<FavoriteTrack> members;
    for (const FavoriteTrack& e : items) {
        if (belongsTo(e, source)) {
            members.append(e);
        }
    }
    // Works on copies, so the stored favourites keep their form. The rows below are therefore
    // built from normalised entries.
    members = dedupe(members, dead);
    for (const FavoriteTrack& e : members) {
        Track t;
        t.title = e.title;
        t.artist = e.artist;
        t.sourceURL = e.url;
        t.thumbnailURL = e.thumbnailURL;
        t.artworkURL = e.artworkURL;
        switch (source) {
        case PlaybackSource::youtube: {
            QString id = normalizedYouTubeID(e.videoID, e.url);
            // Without a key the raw reference is kept, so that the row does not lose its identity.
            t.id = t.videoID = id.isEmpty() ? e.videoID : id;
            break;
        }
        case PlaybackSource::music: {
            const QString url = e.url.trimmed();
            const QString persistent = url.startsWith(kMusic) ? Normalizer::normalizeMusicPersistentID(url.mid(kMusic.size()))
                                                              : QString();
            // The ID in the address is preferred and gets its prefix back, so the row carries a
            // full "music:" reference either way.
            t.id = t.videoID = persistent.isEmpty() ? e.videoID : kMusic + persistent;
            break;
        }
        case PlaybackSource::spotify: {
            t.id = t.videoID = e.videoID;
            t.thumbnailURL = spotifySafe(e.thumbnailURL);
            // The thumbnail falls back to the artwork, and both pass the same filter. When neither
            // is accepted the row has no picture address.
            if (t.thumbnailURL.isEmpty()) {
                t.thumbnailURL = spotifySafe(e.artworkURL);
            }
            t.artworkURL = spotifySafe(e.artworkURL);
            break;
        }
        case PlaybackSource::localFiles:
            t.videoID = e.videoID;
            // The row's id loses the prefix while videoID keeps the whole reference:
            // "localfile:ab" gives the id "ab".
            t.id = e.videoID.startsWith(kLocalFile) ? e.videoID.mid(kLocalFile.size()) : e.videoID;
            break;
        case PlaybackSource::subsonic:
            break;
        }
        list.items.append(std::move(t));
    }
    if (!members.isEmpty()) {
        // The list's picture comes from the first favourite left after deduping. Only YouTube
        // falls back to the thumbnail when the artwork is empty.
        const FavoriteTrack& first = members.first();
        switch (source) {
        case PlaybackSource::youtube:
            list.thumbnailURL = first.artworkURL.isEmpty() ? first.thumbnailURL : first.artworkURL;
            break;
        case PlaybackSource::spotify: list.thumbnailURL = spotifySafe(first.artworkURL); break;
        default: list.thumbnailURL = first.artworkURL; break;
        }
    }
    return list;
}

bool artworkNeedsRefresh(const FavoriteTrack& entry, const DeadArtwork& dead)
{
    // A blank title always gives false, even when the artwork is missing.
    if (entry.title.trimmed().isEmpty()) {
        return false;
    }
    return entry.artworkURL.trimmed().isEmpty() || dead(entry.artworkURL);
}

QString imageKeyFor(const QString& reference, const QString& url, const QString& title, const QString& artist,
                    const std::optional<QString>& album)
{
    const std::optional<QString> music = musicTrackIDForKey(reference, url);
    std::optional<QString> video;
    // A Music reference must not reach normalizedYouTubeID, which could hand the whole "music:…"
    // text back as if it were a video key.
    if (!music) {
        const QString key = normalizedYouTubeID(reference, url);
        if (!key.isEmpty()) {
            video = key;
        }
    }
    return ArtworkKeyPolicy::deterministicImageKey(music, video, title, artist, album);
}

QString imageKeyOf(const FavoriteTrack& entry)
{
    if (entry.imageKey && !entry.imageKey->trimmed().isEmpty()) {
        return *entry.imageKey;
    }
    // Uses the strict extractors, so an entry with neither ID passes two empty options and leaves
    // only its title and artist for the key.
    return ArtworkKeyPolicy::deterministicImageKey(extractMusicID(entry), extractYouTubeID(entry), entry.title,
                                                   entry.artist, std::nullopt);
}

FavoriteTrack withImageKey(FavoriteTrack entry)
{
    if (!entry.imageKey || entry.imageKey->isEmpty()) {
        entry.imageKey = imageKeyFor(entry.videoID, entry.url, entry.title, entry.artist);
    }
    return entry;
}

void fillImageKeys(QList<FavoriteTrack>& entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Reading through std::as_const keeps a shared list from being copied just to look at it.
        // The write below may detach the list, so this reference must not be used after it.
        const std::optional<QString>& key = std::as_const(entries)[i].imageKey;
        if (!key || key->isEmpty()) {
            entries[i] = withImageKey(std::move(entries[i]));
        }
    }
}

} // namespace larkspin::FavoritesPolicy
