#pragma once

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "library/FavoriteTrack.h"
#include "library/LossyArray.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The rules of the favourites list: how a favourite of each source is keyed,
// normalised and de-duplicated, which source's list it belongs to, whether a
// playing item is one, and the file's lossy reading. The only outside fact
// they need, whether a local artwork file is gone, is passed in.
namespace larkspin::FavoritesPolicy {

// True when a stored "file://" address or path names no usable file.
using DeadArtwork = std::function<bool(const QString& reference)>;

// ---- the file
using Decoded = LossyArray<FavoriteTrack>;
// Nothing when the bytes are not JSON or the top level is not an array.
std::optional<Decoded> decode(const QByteArray& bytes);
QByteArray encode(const QList<FavoriteTrack>& items);

// ---- keys
// The video ID in the address, else in the video ID, else the video ID trimmed.
QString normalizedYouTubeID(const QString& videoID, const QString& url);
std::optional<QString> extractMusicID(const FavoriteTrack& entry);
std::optional<QString> extractYouTubeID(const FavoriteTrack& entry);
// artURL, else a "file://" address of artPath, else the fallback's artwork.
QString resolveArtworkURL(const QString& artURL, const QString& artPath, const std::optional<Track>& fallback);
// Lower-cased title, "|", lower-cased artist: how Music favourites meet.
QString songKey(const QString& title, const QString& artist);
// An id as the list operations compare it: trimmed and lower-cased.
QString idKey(const QString& id);
bool matchesKey(const FavoriteTrack& entry, const QString& key);

// Whether the entry is listed among the source's favourites. Local-file and
// Subsonic favourites never count as YouTube ones, so no same-titled video
// plays or unhearts them.
bool belongsTo(const FavoriteTrack& entry, PlaybackSource source);

// ---- normalising
// The source, the canonical references and addresses and a dead local
// artwork dropped. The image key is left as stored (see withImageKey).
FavoriteTrack normalized(FavoriteTrack entry, const DeadArtwork& dead);
QList<FavoriteTrack> normalizeEntries(QList<FavoriteTrack> entries, const DeadArtwork& dead);
// Normalises and keeps the first of each video ID and of each Music song key.
QList<FavoriteTrack> dedupe(const QList<FavoriteTrack>& entries, const DeadArtwork& dead);
// The same for entries that are normalised already (normalising is the
// costly part, and doing it twice changes nothing).
QList<FavoriteTrack> dedupeNormalized(QList<FavoriteTrack> entries);
// Titles, artists and missing thumbnails from the cached YouTube lists.
QList<FavoriteTrack> repairTitles(QList<FavoriteTrack> entries, const QList<Playlist>& cached);

// ---- the playing item
bool isFavorite(const QList<FavoriteTrack>& items, const QString& videoID, PlaybackSource source);
// What the YouTube match compares of a favourite: its YouTube key, its
// folded core title and its primary artist.
struct MatchFacts {
    QString youtubeKey;
    QString core;
    QString primary;
};
MatchFacts matchFacts(const FavoriteTrack& entry);
// Where the index takes an entry's facts from; matchFacts itself when empty.
using MatchFactsOf = std::function<const MatchFacts&(qsizetype index)>;
// The YouTube favourites' facts arranged for look-up, so that a match costs
// two hash look-ups instead of a walk over the list.
struct MatchIndex {
    // The place of the first YouTube favourite with each YouTube key.
    QHash<QString, qsizetype> byKey;
    // The places and primary artists of the YouTube favourites with each
    // folded core title, in list order.
    QHash<QString, QList<std::pair<qsizetype, QString>>> byCore;
};
MatchIndex matchIndex(const QList<FavoriteTrack>& items, const MatchFactsOf& factsOf = {});
// The first YouTube favourite with the video's key, else the first with the
// same core title whose primary artist agrees (or either has none).
std::optional<QString> youtubeMatchID(const QList<FavoriteTrack>& items, const MatchIndex& index,
                                      const std::optional<QString>& videoID, const QString& title,
                                      const QString& artist);
std::optional<QString> youtubeMatchID(const QList<FavoriteTrack>& items, const std::optional<QString>& videoID,
                                      const QString& title, const QString& artist);
bool isMusicFavorite(const QList<FavoriteTrack>& items, const std::optional<QString>& videoID,
                     const QString& title, const QString& artist);
std::optional<QString> resolvedMusicFavoriteID(const PlayerState& state, const std::optional<Track>& fallback);

// ---- lists
// The stored favourite behind a row that a list shows.
std::optional<FavoriteTrack> favoriteItem(const QList<FavoriteTrack>& items, const Track& row, PlaybackSource source);
// The favourites list of YouTube, Music, Spotify or local files.
Playlist playlist(const QList<FavoriteTrack>& items, PlaybackSource source, double nowSeconds, const DeadArtwork& dead);

// ---- artwork
// A titled favourite without artwork, or whose local artwork file is gone.
bool artworkNeedsRefresh(const FavoriteTrack& entry, const DeadArtwork& dead);
// The deterministic image key of a reference ("music:…" names the Music
// track, else the YouTube key of the reference and address).
QString imageKeyFor(const QString& reference, const QString& url, const QString& title, const QString& artist,
                    const std::optional<QString>& album = std::nullopt);
// The stored image key when set, else the deterministic one.
QString imageKeyOf(const FavoriteTrack& entry);
// A normalised entry with its deterministic image key filled in when none is
// stored (favourites of an older file). Only the reference and address feed
// that key for every favourite whose title can change after loading, so it
// can be worked out when first needed rather than for every favourite at load.
FavoriteTrack withImageKey(FavoriteTrack entry);
// withImageKey for each entry that lacks a key; the list is left shared when none does.
void fillImageKeys(QList<FavoriteTrack>& entries);

} // namespace larkspin::FavoritesPolicy
