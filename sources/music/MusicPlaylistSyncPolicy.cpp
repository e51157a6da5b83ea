#include "sources/music/MusicPlaylistSyncPolicy.h"

#include "core/Normalizer.h"
#include "core/TitleCleaner.h"

namespace larkspin::MusicPlaylistSyncPolicy {

QString normalizedMusicTrackID(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(QLatin1String("music:"))) {
        text = text.mid(6);
    }
    return Normalizer::normalizeMusicPersistentID(text);
}

std::optional<QString> canonicalTrackID(const Track& track)
{
    if (std::optional<QString> id = Normalizer::extractMusicID(track.sourceURL)) {
        return id;
    }
    for (const QString* field : {&track.videoID, &track.id}) {
        QString normalized = normalizedMusicTrackID(*field);
        if (!normalized.isEmpty()) {
            return normalized;
        }
    }
    return std::nullopt;
}

QString indexKey(const Track& track)
{
    return canonicalTrackID(track).value_or(track.id).trimmed();
}

std::optional<QString> titleArtistKey(const QString& title, const QString& artist)
{
    const QString cleaned = TitleCleaner::clean(title).trimmed().toLower();
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    return cleaned + QLatin1Char('|') + artist.trimmed().toLower();
}

bool isTransientPlaylist(const QString& playlistID)
{
    return playlistID.startsWith(QLatin1String("mix-")) || playlistID == QLatin1String("music-favorites")
        || playlistID == QLatin1String("favorites-music");
}

MusicRepeatMode normalizedRepeatMode(const QString& raw)
{
    const QString mode = raw.trimmed().toLower();
    if (mode == QLatin1String("all")) {
        return MusicRepeatMode::all;
    }
    if (mode == QLatin1String("one")) {
        return MusicRepeatMode::one;
    }
    return MusicRepeatMode::off;
}

bool isFollowedState(const QString& state)
{
    return state == QLatin1String("playing") || state == QLatin1String("paused") || state == QLatin1String("idle");
}

} // namespace larkspin::MusicPlaylistSyncPolicy
