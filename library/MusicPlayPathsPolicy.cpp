/*
 * Works out IDs, links, waits and queue positions from its arguments alone, keeping nothing
 * between calls. Titles are compared after TitleCleaner and lower-casing, IDs after
 * normalizedMusicTrackID, and an empty string stands for a missing ID, so matches by ID test for
 * empty first. The queue functions fit together: pickQueueStart gathers the resolved IDs and looks
 * for the pick, recoverQueueStart supplies a start where none was found, and finishQueue carries
 * that start over to the playable list.
 */
#include "library/MusicPlayPathsPolicy.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "sources/music/MusicPlaylistSyncPolicy.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace larkspin::MusicPlayPathsPolicy {

using MusicPlaylistSyncPolicy::canonicalTrackID;
using MusicPlaylistSyncPolicy::normalizedMusicTrackID;
using MusicPlaylistSyncPolicy::titleArtistKey;

namespace {

QString comparableArtist(const QString& artist)
{
    return artist.trimmed().toLower();
}

// The ID a track of a scratch queue is compared by.
QString queueIdentity(const Track& track)
{
    // Falls back to the track's own identifier when there is no canonical one. The result can be
    // empty, which isPreferredTrack checks before comparing.
    return normalizedMusicTrackID(canonicalTrackID(track).value_or(track.id));
}

} // namespace

QStringList directPersistentIDCandidates(const Track& track)
{
    QStringList out;
    // A source without an ID arrives as an empty string and is dropped, as is a repeat, so three
    // sources naming one ID give a single candidate.
    const auto add = [&out](const QString& id) {
        if (!id.isEmpty() && !out.contains(id)) {
            out.append(id);
        }
    };
    add(Normalizer::extractMusicID(track.sourceURL).value_or(QString()));
    add(normalizedMusicTrackID(track.videoID));
    add(normalizedMusicTrackID(track.id));
    return out;
}

QString comparableTitle(const QString& title)
{
    return TitleCleaner::clean(title).trimmed().toLower();
}

std::optional<QString> persistentIDFromPlaylists(const Track& track, const QList<Playlist>& playlists)
{
    const QString title = comparableTitle(track.title);
    // Two titles that clean to nothing would compare equal, so an untitled track could otherwise
    // take the ID of an unrelated one.
    if (title.isEmpty()) {
        return std::nullopt;
    }
    const QString artist = comparableArtist(track.artist);
    for (const Playlist& playlist : playlists) {
        for (const Track& candidate : playlist.items) {
            const std::optional<QString> id = canonicalTrackID(candidate);
            if (!id || comparableTitle(candidate.title) != title) {
                continue;
            }
            const QString candidateArtist = comparableArtist(candidate.artist);
            // The artist rules a candidate out only when both sides name one; a track without an
            // artist takes the first title match that has an ID.
            if (!artist.isEmpty() && !candidateArtist.isEmpty() && artist != candidateArtist) {
                continue;
            }
            return id;
        }
    }
    return std::nullopt;
}

std::optional<QString> cleanedTitleForLookup(const QString& title)
{
    const QString cleaned = TitleCleaner::clean(title).trimmed();
    // The comparison is with the title as given, not trimmed, so outer spaces alone already make
    // the cleaned title worth returning.
    if (cleaned.isEmpty() || cleaned.compare(title, Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return cleaned;
}

QString appleMusicURL(const QString& link)
{
    // Strict parsing rejects malformed text instead of repairing it, so such a link goes back as
    // it came.
    QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        return link;
    }
    if (url.scheme() == u"https" || url.scheme() == u"http") {
        url.setScheme(QStringLiteral("music"));
    }
    QUrlQuery query(url);
    // An existing "app" item keeps its value. A link ending in "?i=5" comes out ending in
    // "?i=5&app=music".
    if (!query.hasQueryItem(QStringLiteral("app"))) {
        query.addQueryItem(QStringLiteral("app"), QStringLiteral("music"));
        url.setQuery(query);
    }
    const QString out = url.toString(QUrl::FullyEncoded);
    return out.isEmpty() ? link : out;
}

QList<Duration> verificationSchedule(bool transient, Duration initialDelay)
{
    // The given delay can lengthen the first wait but not shorten it below the floor: 1650 gives
    // 1650, 850 and 1050 ms, while 300 would give 1200 first.
    if (transient) {
        return {std::max(initialDelay, Duration(1200)), Duration(850), Duration(1050)};
    }
    return {std::max(initialDelay, Duration(500))};
}

QString expectedPersistentID(const Track& track, const QString& given)
{
    // Each source is normalised before it is judged, so one that normalises to nothing gives way
    // to the next.
    for (const QString& raw : {given, canonicalTrackID(track).value_or(QString()), track.videoID}) {
        const QString id = normalizedMusicTrackID(raw);
        if (!id.isEmpty()) {
            return id;
        }
    }
    return {};
}

bool readingIsTrack(const MusicNowPlaying& reading, const Track& track, const QString& expectedID)
{
    const QString expected = expectedPersistentID(track, expectedID);
    const QString playing = normalizedMusicTrackID(reading.persistentID);
    // A differing ID does not settle the matter; the title and artist below can still match.
    if (!expected.isEmpty() && expected == playing) {
        return true;
    }
    return readingIsSong(reading, track.title, track.artist);
}

bool readingIsSong(const MusicNowPlaying& reading, const QString& title, const QString& artist)
{
    const QString read = TitleCleaner::clean(reading.title).toLower();
    const QString wanted = TitleCleaner::clean(title).toLower();
    // Every string contains the empty one, so without the empty checks a reading with no title
    // would match any song.
    if (read.isEmpty() || wanted.isEmpty() || !(read.contains(wanted) || wanted.contains(read))) {
        return false;
    }
    const QString wantedArtist = artist.toLower();
    if (wantedArtist.isEmpty()) {
        return true;
    }
    const QString readArtist = reading.artist.toLower();
    return readArtist.contains(wantedArtist) || wantedArtist.contains(readArtist);
}

bool isPreferredTrack(const Track& candidate, qsizetype position, const Track& preferred,
                      std::optional<qsizetype> preferredIndex)
{
    if (preferredIndex && *preferredIndex == position) {
        return true;
    }
    const QString id = queueIdentity(candidate);
    if (!id.isEmpty() && id == queueIdentity(preferred)) {
        return true;
    }
    const std::optional<QString> key = titleArtistKey(candidate.title, candidate.artist);
    // Two empty optionals compare equal, so the key must be present before it is compared.
    return key && key == titleArtistKey(preferred.title, preferred.artist);
}

QueueStart pickQueueStart(const QList<Track>& tracks, const QList<std::optional<QString>>& ids,
                          const Track& preferred, std::optional<qsizetype> preferredIndex)
{
    QueueStart out;
    for (qsizetype i = 0; i < tracks.size() && i < ids.size(); ++i) {
        if (!ids[i]) {
            continue;
        }
        if (!out.start && isPreferredTrack(tracks[i], i, preferred, preferredIndex)) {
            // The size before the append is the position this ID is about to take. With IDs A,
            // none, C and the third track picked, the start is 1, not 2.
            out.start = out.resolved.size();
        }
        out.resolved.append(*ids[i]);
    }
    return out;
}

QueueStart recoverQueueStart(QStringList resolved, const QString& preferredID)
{
    // With A, B and a preferred B the start is 1; a preferred C gives C, A, B and start 0.
    const qsizetype at = resolved.indexOf(preferredID);
    if (at >= 0) {
        return {std::move(resolved), at};
    }
    resolved.prepend(preferredID);
    return {std::move(resolved), 0};
}

std::optional<ResolvedTransientQueue> finishQueue(const QStringList& resolved, qsizetype startIndex,
                                                   const QStringList& playable)
{
    // Beyond having nothing to play, an empty list would give the clamp below an upper bound of
    // -1, under its lower one.
    if (playable.isEmpty()) {
        return std::nullopt;
    }
    const QString target = startIndex >= 0 && startIndex < resolved.size() ? resolved[startIndex] : QString();
    const qsizetype at = target.isEmpty() ? -1 : playable.indexOf(target);
    // Positions shift when unplayable IDs drop out, so the target is looked up again. From A, B, C
    // with start 1, playable B, C gives 0; playable A, C lacks B, and the kept position 1 lands on
    // C.
    const qsizetype start = at >= 0 ? at : std::clamp<qsizetype>(startIndex, 0, playable.size() - 1);
    return ResolvedTransientQueue{.ids = playable, .startIndex = start, .targetPersistentID = playable[start]};
}

} // namespace larkspin::MusicPlayPathsPolicy
