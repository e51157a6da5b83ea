#include "ui/panel/FavoriteHeart.h"

#include "core/Normalizer.h"
#include "library/FavoritesStore.h"
#include "library/HeartBridge.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/subsonic/SubsonicStore.h"

namespace larkspin {

namespace FavoriteHeartPolicy {

QString musicKey(const PlayerState& state)
{
    return state.track.toLower() + QLatin1Char('|') + state.artist.toLower();
}

std::optional<QString> favoriteVideoID(const HeartInputs& in)
{
    const auto prefixed = [](const char* prefix, const std::optional<Track>& track) -> std::optional<QString> {
        if (!track || track->id.trimmed().isEmpty()) {
            return std::nullopt;
        }
        return QString::fromLatin1(prefix) + track->id.trimmed();
    };
    switch (in.source) {
    case PlaybackSource::youtube:
        if (auto id = Normalizer::extractVideoID(in.state.url)) {
            return id;
        }
        return std::nullopt;
    case PlaybackSource::music:
        if (auto id = Normalizer::extractMusicID(in.state.url)) {
            return QStringLiteral("music:") + *id;
        }
        if (!in.state.track.isEmpty()) {
            return QStringLiteral("music:") + Normalizer::stableHash(musicKey(in.state));
        }
        return std::nullopt;
    case PlaybackSource::subsonic:
        return prefixed("subsonic:", in.subsonicCurrent);
    case PlaybackSource::spotify: {
        const QString uri = in.state.url.trimmed();
        if (SpotifyAppPolicy::isValidTrackURI(uri)) {
            return uri;
        }
        return std::nullopt;
    }
    case PlaybackSource::localFiles:
        return prefixed("localfile:", in.localCurrent);
    }
    return std::nullopt;
}

QString help(bool enabled, bool isFavorite, bool youtubePending)
{
    if (enabled) {
        return isFavorite ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites");
    }
    return youtubePending ? QStringLiteral("Song details are still loading. One moment")
                          : QStringLiteral("Play a song to add it to Favourites");
}

} // namespace FavoriteHeartPolicy

FavoriteHeart::FavoriteHeart(Services services, QObject* parent) : QObject(parent), services_(services)
{
    connect(&services_.nowPlaying, &NowPlayingService::displayStateChanged, this, &FavoriteHeart::refresh);
    connect(&services_.settings, &SettingsStore::playbackSourceChanged, this, &FavoriteHeart::refresh);
    connect(&services_.favorites, &FavoritesStore::itemsChanged, this, &FavoriteHeart::refresh);
    connect(&services_.localFiles, &LocalFilesStore::activeTrackIdChanged, this, &FavoriteHeart::refresh);
    if (services_.subsonic) {
        connect(services_.subsonic, &SubsonicStore::activeIdsChanged, this, &FavoriteHeart::refresh);
        connect(&services_.subsonic->library(), &SubsonicLibrary::libraryChanged, this, &FavoriteHeart::refresh);
    }
    services_.bridge.registerAction([this] { toggle(); });
    refresh();
}

QString FavoriteHeart::help() const
{
    return FavoriteHeartPolicy::help(enabled_, isFavorite_, youtubePending_);
}

HeartInputs FavoriteHeart::inputs() const
{
    HeartInputs in;
    in.source = services_.settings.playbackSource();
    in.state = services_.nowPlaying.displayState();
    in.localCurrent = services_.localFiles.currentTrackForUI();
    if (services_.subsonic) {
        in.subsonicCurrent = services_.subsonic->currentTrackForUI();
    }
    return in;
}

std::optional<QString> FavoriteHeart::youtubeMatch(const HeartInputs& in)
{
    if (in.source != PlaybackSource::youtube) {
        return std::nullopt;
    }
    return services_.favorites.youtubeFavoriteMatchID(Normalizer::extractVideoID(in.state.url), in.state.track,
                                                      in.state.artist);
}

void FavoriteHeart::refresh()
{
    const HeartInputs in = inputs();
    const std::optional<QString> id = FavoriteHeartPolicy::favoriteVideoID(in);
    const std::optional<QString> match = youtubeMatch(in);
    FavoritesStore& favorites = services_.favorites;
    bool favorite = false;
    switch (in.source) {
    case PlaybackSource::youtube:
        favorite = match.has_value() || (id && favorites.isFavorite(*id, PlaybackSource::youtube));
        break;
    case PlaybackSource::music:
        // The Music app's loved flag is not readable here; the store decides.
        favorite = id && !in.state.track.isEmpty() && favorites.isMusicFavorite(id, in.state.track, in.state.artist);
        break;
    case PlaybackSource::subsonic:
        favorite = in.subsonicCurrent && services_.subsonic->library().isStarred(in.subsonicCurrent->id);
        break;
    case PlaybackSource::spotify:
    case PlaybackSource::localFiles:
        favorite = id && favorites.isFavorite(*id, in.source);
        break;
    }
    const bool pending = in.source == PlaybackSource::youtube && in.state.pending;
    const bool identified = id.has_value() || match.has_value()
        || (in.source == PlaybackSource::youtube && !in.state.track.trimmed().isEmpty());
    const bool enabled = !pending && identified;
    if (favorite != isFavorite_ || enabled != enabled_ || pending != youtubePending_) {
        isFavorite_ = favorite;
        enabled_ = enabled;
        youtubePending_ = pending;
        emit changed();
    }
    services_.bridge.publish(isFavorite_, enabled_);
}

void FavoriteHeart::toggle()
{
    ++tick_;
    emit tickChanged();
    services_.bridge.countToggle();
    const HeartInputs in = inputs();
    FavoritesStore& favorites = services_.favorites;
    switch (in.source) {
    case PlaybackSource::youtube:
        if (const std::optional<QString> match = youtubeMatch(in)) {
            favorites.removeFavorite(*match);
        } else {
            favorites.toggleFavorite(in.state, std::nullopt, PlaybackSource::youtube);
        }
        break;
    case PlaybackSource::music:
        favorites.setMusicFavorite(in.state, std::nullopt, !isFavorite_);
        break;
    case PlaybackSource::subsonic:
        if (in.subsonicCurrent) {
            services_.subsonic->library().setStarred(*in.subsonicCurrent, !isFavorite_);
        }
        break;
    case PlaybackSource::spotify:
        favorites.toggleFavorite(in.state, std::nullopt, PlaybackSource::spotify);
        break;
    case PlaybackSource::localFiles:
        favorites.toggleFavorite(in.state, in.localCurrent, PlaybackSource::localFiles);
        break;
    }
    refresh();
}

} // namespace larkspin
