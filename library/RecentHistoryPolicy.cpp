/*
 * Turns player states into history entries and keeps the list of them free of repeats.
 * RecentHistoryStore::ingest compares entryInputs to decide whether entryFor must run again, then
 * either moves the first entry's time or calls inserted; cleanedOnLoad applies similar rules to a
 * list read from the file. Lists run from newest to oldest, and the functions rely on that order
 * rather than on comparing playedAt. They work on copies and return new values, so the caller
 * decides what to store and when to write.
 */
#include "library/RecentHistoryPolicy.h"

#include "artwork/ArtworkKeyPolicy.h"
#include "core/Normalizer.h"
#include "library/SongIdentity.h"
#include "sources/profile/SourceProfile.h"
#include "titles/TitleCleaner.h"
#include "library/YouTubeAddress.h"

#include <QUrl>

namespace larkspin::RecentHistoryPolicy {

namespace {

const QLatin1String kMusic("music:");

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* prefix) { return text.startsWith(QLatin1String(prefix)); });
}

// References with their own scheme are kept whole, a music id gets the "music:" prefix that later
// checks look for, and a video id stays bare. An empty result makes entryFor fall back to a hash
// for the entry's id.
QString sourceReference(const QString& url)
{
    if (startsWithAny(url, {"spotify:", "subsonic:", "navidrome:", "localfile:"})) {
        return url;
    }
    if (auto id = Normalizer::extractMusicID(url)) {
        return kMusic + *id;
    }
    if (auto id = Normalizer::extractVideoID(url)) {
        return *id;
    }
    return {};
}

// Both the reference and the address are looked at, since the reference can be empty. Whatever
// matches no earlier case is labelled "youtube".
QString sourceLabel(const QString& reference, const QString& url)
{
    if (reference.startsWith(QLatin1String("spotify:")) || url.startsWith(QLatin1String("spotify:"))) {
        return QStringLiteral("spotify");
    }
    if (reference.startsWith(kMusic) || Normalizer::extractMusicID(url)) {
        return QStringLiteral("music");
    }
    if (startsWithAny(reference, {"subsonic:", "navidrome:"}) || startsWithAny(url, {"subsonic:", "navidrome:"})) {
        return QStringLiteral("subsonic");
    }
    if (reference.startsWith(QLatin1String("localfile:")) || url.startsWith(QLatin1String("localfile:"))) {
        return QStringLiteral("local_files");
    }
    return QStringLiteral("youtube");
}

} // namespace

bool isSourcePlay(const PlayerState& state, PlaybackSource source, bool youTubeAdPlaying)
{
    if (youTubeAdPlaying) {
        return false;
    }
    const QLatin1String scheme = profileOf(source).ownPlayScheme;
    // A profile with an empty scheme accepts every address.
    return scheme.isEmpty() || state.url.startsWith(scheme);
}

std::optional<RecentTrack> entryFor(const PlayerState& state, double nowSeconds)
{
    const QString& title = state.track;
    // A state still loading or pending makes no entry, as its details may not yet belong together.
    if (title.isEmpty() || (state.state != QLatin1String("playing") && state.state != QLatin1String("paused"))
        || state.metaLoading || state.pending || SongIdentity::isJunkTitle(title)) {
        return std::nullopt;
    }
    RecentTrack t;
    t.title = title;
    t.artist = TitleCleaner::cleanYouTubeArtist(state.artist);
    t.url = state.url;
    t.videoID = sourceReference(state.url);
    // Without a reference the id is derived from title, cleaned artist and address in lower case,
    // so the same play gets the same id each time.
    t.id = !t.videoID.isEmpty()
        ? t.videoID
        : Normalizer::stableHash(title.toLower() + QLatin1Char('|') + t.artist.toLower() + QLatin1Char('|')
                                 + state.url.toLower());
    // A given artwork address wins over a local path, which is stored as a file URL.
    if (!state.artURL.isEmpty()) {
        t.artworkURL = state.artURL;
    } else if (!state.artPath.isEmpty()) {
        t.artworkURL = QUrl::fromLocalFile(state.artPath).toString();
    }
    t.thumbnailURL = t.artworkURL;
    const QString art = t.artworkURL.trimmed();
    // The key follows the artwork address when there is one. Otherwise it is derived from the
    // music or video id together with title and artist; "music:42" passes on "42".
    if (!art.isEmpty()) {
        t.artworkKey = Normalizer::stableHash(art.toLower());
    } else if (t.videoID.startsWith(kMusic)) {
        t.artworkKey = ArtworkKeyPolicy::deterministicImageKey(t.videoID.mid(kMusic.size()), std::nullopt, title,
                                                               t.artist, std::nullopt);
    } else {
        t.artworkKey = ArtworkKeyPolicy::deterministicImageKey(std::nullopt, Normalizer::extractVideoID(t.videoID),
                                                               title, t.artist, std::nullopt);
    }
    t.playedAt = nowSeconds;
    t.source = sourceLabel(t.videoID, state.url);
    return t;
}

EntryInputs entryInputs(const PlayerState& state)
{
    // The values are matched to the fields by position, so the order must be that of EntryInputs;
    // two swapped strings would still compile. Whatever else entryFor comes to read must be added
    // too, or ingest would reuse an outdated entry.
    return {state.track, state.artist, state.state, state.artPath, state.artURL, state.url, state.pending,
            state.metaLoading};
}

bool isReplayOfFirst(const QList<RecentTrack>& items, const RecentTrack& entry)
{
    if (items.isEmpty()) {
        return false;
    }
    RecentTrack first = items.front();
    // Levelling the time leaves the other compared fields to decide. An entry lacking an artist
    // that the first one got by merging is no replay here; inserted fills it in again, and
    // differsOnlyInPlayedAt can then still find that just the time moved.
    first.playedAt = entry.playedAt;
    return first == entry;
}

bool sameSong(const RecentTrack& a, const RecentTrack& b)
{
    // Two empty video IDs prove nothing, so they are not compared. Differing IDs do not settle it
    // either: title and artist can still make it the same song.
    if (!a.videoID.isEmpty() && a.videoID.toLower() == b.videoID.toLower()) {
        return true;
    }
    return SongIdentity::sameSong(a.title, a.artist, b.title, b.artist);
}

QList<RecentTrack> inserted(const QList<RecentTrack>& items, const RecentTrack& entry)
{
    if (SongIdentity::isJunkTitle(entry.title)) {
        return items;
    }
    RecentTrack fresh = entry;
    QList<RecentTrack> out;
    out.reserve(std::min<qsizetype>(items.size() + 1, maxItems));
    out.append(fresh);
    // The loop goes on after the list is full, so that earlier plays further down can still be
    // merged. Matching uses the entry as passed in, so details filled into out[0] do not change
    // which songs match.
    for (const RecentTrack& present : items) {
        if (!sameSong(present, entry)) {
            if (out.size() < maxItems) {
                out.append(present);
            }
            continue;
        }
        // The first earlier play that has an artist supplies it, which is the newest such play;
        // later ones find the field filled.
        if (out[0].artist.isEmpty() && !present.artist.isEmpty()) {
            out[0].artist = present.artist;
        }
        // The address, thumbnail and key are taken from the same play, so they keep describing one
        // image.
        if (out[0].artworkURL.isEmpty() && !present.artworkURL.isEmpty()) {
            out[0].artworkURL = present.artworkURL;
            out[0].thumbnailURL = present.thumbnailURL;
            out[0].artworkKey = present.artworkKey;
        }
    }
    return out;
}

bool differsOnlyInPlayedAt(const QList<RecentTrack>& a, const QList<RecentTrack>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Entries are compared row by row, so the same songs in another order count as a difference.
    for (qsizetype i = 0; i < a.size(); ++i) {
        RecentTrack x = a[i];
        x.playedAt = b[i].playedAt;
        if (!(x == b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<Decoded> decode(const QByteArray& bytes)
{
    return Decoded::decode(bytes, &RecentTrack::fromJson);
}

QByteArray encode(const QList<RecentTrack>& items)
{
    return Decoded::encode(items, [](const RecentTrack& item) { return item.toJson(); });
}

QList<RecentTrack> cleanedOnLoad(const QList<RecentTrack>& elements, const DeadArtwork& dead)
{
    // The newest play of each song, newest first. The file never holds more
    // than 20; a longer one is read only as far as its newest 20 songs.
    QList<RecentTrack> newest;
    for (const RecentTrack& e : elements) {
        // The limit counts kept songs, not elements read: junk titles and repeats do not use up
        // places.
        if (newest.size() == maxItems) {
            break;
        }
        if (SongIdentity::isJunkTitle(e.title)) {
            continue;
        }
        if (std::none_of(newest.begin(), newest.end(), [&](const RecentTrack& kept) { return sameSong(kept, e); })) {
            newest.append(e);
        }
    }
    // An entry whose video ID only matches an older one's after trimming,
    // for another song, is not that video.
    QList<RecentTrack> oldestFirst;
    // Going from oldest to newest means that each entry is checked against the older ones already
    // accepted.
    for (auto it = newest.crbegin(); it != newest.crend(); ++it) {
        const QString trimmed = it->videoID.trimmed();
        const QString key = trimmed.toLower();
        // If an older entry holds "abc" for one song and a newer one " abc" for another, the newer
        // is dropped. An ID without outer spaces, or one starting with "music:", is not tested.
        const bool impostor = !key.isEmpty() && !key.startsWith(kMusic) && trimmed != it->videoID
            && std::any_of(oldestFirst.begin(), oldestFirst.end(), [&](const RecentTrack& older) {
                   return older.videoID.toLower() == key
                       && !SongIdentity::sameSong(older.title, older.artist, it->title, it->artist);
               });
        if (!impostor) {
            oldestFirst.append(*it);
        }
    }
    QList<RecentTrack> out;
    out.reserve(oldestFirst.size());
    // The second reversal restores the order from newest to oldest.
    for (auto it = oldestFirst.crbegin(); it != oldestFirst.crend(); ++it) {
        out.append(withoutDeadLocalArtwork(*it, dead));
    }
    return out;
}

RecentTrack withoutDeadLocalArtwork(const RecentTrack& entry, const DeadArtwork& dead)
{
    const bool artDead = dead(entry.artworkURL);
    const bool thumbDead = dead(entry.thumbnailURL);
    if (!artDead && !thumbDead) {
        return entry;
    }
    QString replacement;
    // An entry without a source counts as YouTube. For other sources, or when no video id is
    // found, the replacement stays empty and a dead reference is cleared.
    if (entry.source.value_or(QStringLiteral("youtube")) == QLatin1String("youtube")) {
        std::optional<QString> video = Normalizer::extractVideoID(entry.url);
        if (!video) {
            video = Normalizer::extractVideoID(entry.videoID);
        }
        if (video) {
            replacement = YouTubeAddress::thumbnailURL(*video);
        }
    }
    RecentTrack out = entry;
    // A dead thumbnail gets the replacement, and the artwork does too if it is dead as well;
    // artwork that still exists is kept.
    if (thumbDead) {
        out.thumbnailURL = replacement;
        if (artDead) {
            out.artworkURL = replacement;
        }
    } else {
        // Here just the artwork is dead, so the thumbnail stands in for it, or the replacement if
        // there is no thumbnail.
        out.artworkURL = entry.thumbnailURL.isEmpty() ? replacement : entry.thumbnailURL;
    }
    return out;
}

} // namespace larkspin::RecentHistoryPolicy
