#include "ui/panel/FavoriteHeart.h"

#include "core/Normalizer.h"
#include "core/SourceProfile.h"
#include "library/FavoritesStore.h"
#include "library/HeartBridge.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin {

namespace FavoriteHeartPolicy {

QString musicKey(const PlayerState& state)
{
    return state.track.toLower() + QLatin1Char('|') + state.artist.toLower();
}

std::optional<QString> videoReference(const PlayerState& state)
{
    return Normalizer::extractVideoID(state.url);
}

std::optional<QString> musicReference(const PlayerState& state)
{
    const QString prefix = profileOf(PlaybackSource::music).favoritePrefix;
    if (auto id = Normalizer::extractMusicID(state.url)) {
        return prefix + *id;
    }
    if (!state.track.isEmpty()) {
        return prefix + Normalizer::stableHash(musicKey(state));
    }
    return std::nullopt;
}

std::optional<QString> spotifyReference(const PlayerState& state)
{
    const QString uri = state.url.trimmed();
    if (SpotifyAppPolicy::isValidTrackURI(uri)) {
        return uri;
    }
    return std::nullopt;
}

std::optional<QString> trackReference(PlaybackSource source, const std::optional<Track>& track)
{
    if (!track || track->id.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return QString(profileOf(source).favoritePrefix) + track->id.trimmed();
}

QString help(bool enabled, bool isFavorite, bool pending)
{
    if (enabled) {
        return isFavorite ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites");
    }
    return pending ? QStringLiteral("Song details are still loading. One moment")
                          : QStringLiteral("Play a song to add it to Favourites");
}

} // namespace FavoriteHeartPolicy

FavoriteHeart::FavoriteHeart(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    connect(&services_.nowPlaying, &NowPlayingService::displayStateChanged, this, &FavoriteHeart::refresh);
    connect(&services_.settings, &SettingsStore::playbackSourceChanged, this, &FavoriteHeart::refresh);
    connect(&services_.favorites, &FavoritesStore::itemsChanged, this, &FavoriteHeart::refresh);
    for (const auto& [source, heart] : services_.sources) {
        if (heart.follow) {
            heart.follow(this, [this] { refresh(); });
        }
    }
    services_.bridge.registerAction([this] { toggle(); });
    refresh();
}

QString FavoriteHeart::help() const
{
    return FavoriteHeartPolicy::help(enabled_, isFavorite_, pending_);
}

const SourceHeart* FavoriteHeart::selectedHeart() const
{
    const auto found = services_.sources.find(services_.settings.playbackSource());
    return found == services_.sources.end() ? nullptr : &found->second;
}

void FavoriteHeart::refresh()
{
    const SourceHeart* heart = selectedHeart();
    const HeartReading reading =
        heart && heart->read ? heart->read(services_.nowPlaying.displayState()) : HeartReading{};
    const bool enabled = !reading.pending && reading.identified;
    if (reading.isFavorite != isFavorite_ || enabled != enabled_ || reading.pending != pending_) {
        isFavorite_ = reading.isFavorite;
        enabled_ = enabled;
        pending_ = reading.pending;
        emit changed();
    }
    services_.bridge.publish(isFavorite_, enabled_);
}

void FavoriteHeart::toggle()
{
    ++tick_;
    emit tickChanged();
    services_.bridge.countToggle();
    if (const SourceHeart* heart = selectedHeart(); heart && heart->toggle) {
        const PlayerState shown = services_.nowPlaying.displayState();
        heart->toggle(shown, isFavorite_);
    }
    refresh();
}

} // namespace larkspin
