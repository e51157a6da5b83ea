/*
 * Stateless helpers that name a track, find it in a list, sort lists for display and read the
 * repeat mode. The two lookups form one chain: the one given a track tries its names in turn
 * through the one given an identifier, which scans the items with matches and stops at the first
 * hit. Sorting works on its own copy, so the caller's list keeps its order.
 */
#include "library/PlaylistRunPolicy.h"

#include <QCollator>

#include <algorithm>

namespace larkspin::PlaylistRunPolicy {

QString queueTrackIdentifier(const Track& track)
{
    const QString video = track.videoID.trimmed();
    return video.isEmpty() ? track.id.trimmed() : video;
}

bool matches(const Track& item, const QString& identifier)
{
    // The last test catches padded fields: an item whose video ID is " abc " answers to "abc" only
    // through its trimmed queue identifier.
    return item.id == identifier || item.videoID == identifier || queueTrackIdentifier(item) == identifier;
}

std::optional<qsizetype> resolvedTrackIndex(const QList<Track>& items, const std::optional<QString>& identifier)
{
    if (!identifier) {
        return std::nullopt;
    }
    const QString wanted = identifier->trimmed();
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (matches(items[i], wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> resolvedTrackIndex(const QList<Track>& items, const Track& track,
                                            std::optional<qsizetype> startIndex)
{
    if (startIndex && *startIndex >= 0 && *startIndex < items.size()) {
        return startIndex;
    }
    // Video ID goes before id across the whole list: with video ID "v" and id "t", an item
    // carrying "v" at 3 beats one whose id is "t" at 0.
    for (const QString& candidate : {queueTrackIdentifier(track), track.videoID.trimmed(), track.id.trimmed()}) {
        if (candidate.isEmpty()) {
            continue;
        }
        if (const auto found = resolvedTrackIndex(items, candidate)) {
            return found;
        }
    }
    return std::nullopt;
}

namespace {

int displayRank(const QString& id)
{
    if (id == QLatin1String("yt-liked")) {
        return 0;
    }
    if (id.startsWith(QLatin1String("yt-chart-"))) {
        return id.endsWith(QLatin1String("GLOBAL")) ? 2 : 1;
    }
    return 3;
}

} // namespace

QList<Playlist> orderedForDisplay(QList<Playlist> playlists)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(playlists.begin(), playlists.end(), [&](const Playlist& a, const Playlist& b) {
        const int ra = displayRank(a.id);
        const int rb = displayRank(b.id);
        if (ra != rb) {
            return ra < rb;
        }
        // Equal titles compare as 0, so the stable sort keeps them in incoming order.
        return collator.compare(a.title, b.title) < 0;
    });
    return playlists;
}

RepeatMode normalizedRepeatMode(const QString& raw)
{
    const QString mode = raw.trimmed().toLower();
    if (mode == QLatin1String("all")) {
        return RepeatMode::all;
    }
    if (mode == QLatin1String("one")) {
        return RepeatMode::one;
    }
    return RepeatMode::off;
}

} // namespace larkspin::PlaylistRunPolicy
