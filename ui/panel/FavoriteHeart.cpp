/*
 * Works out which favourite a song stands for and keeps the heart's state in step with the song on
 * show. Changes of display state, source, favourites or a source's own data all end in refresh(),
 * which reads the selected source again and emits changed() only when something differs. reask()
 * goes first when the address or the selected source changes, so that the sources hear of the new
 * song before it is read. A press runs through toggle(), which also ends in refresh().
 */
#include "ui/panel/FavoriteHeart.h"

#include "core/Normalizer.h"
#include "sources/profile/SourceProfile.h"
#include "library/FavoritesStore.h"
#include "library/HeartBridge.h"
#include "nowplaying/NowPlayingService.h"
#include "scrobbling/ScrobbleMetadataCleaner.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppPolicy.h"

namespace larkspin {

namespace FavoriteHeartPolicy {

QString musicKey(const PlayerState& state)
{
    // Lowercased so that capitals do not matter to the hash made from it: "Hello" by "Adele" gives
    // "hello|adele".
    return state.track.toLower() + QLatin1Char('|') + state.artist.toLower();
}

std::optional<QString> videoReference(const PlayerState& state, const std::optional<Track>& active)
{
    // The player's own address wins over the active track, which serves only when the address
    // holds no video ID.
    if (auto id = Normalizer::extractVideoID(state.url)) {
        return id;
    }
    if (active && !active->videoID.isEmpty()) {
        return active->videoID;
    }
    return std::nullopt;
}

std::optional<QString> musicReference(const PlayerState& state, const std::optional<Track>& active)
{
    const QString prefix = profileOf(PlaybackSource::music).favoritePrefix;
    if (active) {
        if (auto id = Normalizer::extractMusicID(active->sourceURL); id && !id->isEmpty()) {
            return prefix + *id;
        }
        // The playlist item may carry the favourite reference itself.
        for (const QString& candidate : {active->videoID.trimmed(), active->id.trimmed()}) {
            // Returned whole, since the prefix is already there and adding it again would give a
            // different reference.
            if (candidate.startsWith(prefix)) {
                return candidate;
            }
        }
    }
    if (auto id = Normalizer::extractMusicID(state.url)) {
        return prefix + *id;
    }
    if (!state.track.isEmpty()) {
        // The last resort, because this reference changes with the title or artist text, while the
        // IDs tried above do not depend on either.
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
    // An ID of spaces alone counts as none; otherwise all such tracks would share the bare prefix
    // as their reference.
    if (!track || track->id.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return QString(profileOf(source).favoritePrefix) + track->id.trimmed();
}

QString help(bool enabled, bool isFavorite, bool pending, bool syncsToSpotify)
{
    // The Spotify wording needs an enabled heart; a disabled one falls through to the loading or
    // idle text.
    if (enabled && syncsToSpotify) {
        return isFavorite ? QStringLiteral("Remove from your Spotify Liked Songs")
                          : QStringLiteral("Add to your Spotify Liked Songs");
    }
    if (enabled) {
        return isFavorite ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites");
    }
    return pending ? QStringLiteral("Song details are still loading. One moment")
                          : QStringLiteral("Play a song to add it to Favourites");
}

} // namespace FavoriteHeartPolicy

FavoriteHeart::FavoriteHeart(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    connect(&services_.nowPlaying, &NowPlayingService::displayStateChanged, this, &FavoriteHeart::followDisplayState);
    // Asks again without comparing addresses, since the selected source can change while the
    // address stays the same.
    connect(&services_.settings, &SettingsStore::playbackSourceChanged, this, [this] {
        reask();
        refresh();
    });
    connect(&services_.favorites, &FavoritesStore::itemsChanged, this, &FavoriteHeart::refresh);
    for (const auto& [source, heart] : services_.sources) {
        if (heart.follow) {
            heart.follow(this, [this] { refresh(); });
        }
    }
    services_.bridge.registerAction([this] { toggle(); });
    reask();
    refresh();
}

QString FavoriteHeart::help() const
{
    return FavoriteHeartPolicy::help(enabled_, reading_.isFavorite, reading_.pending, reading_.syncsToSpotify);
}

const SourceHeart* FavoriteHeart::selectedHeart() const
{
    const auto found = services_.sources.find(services_.settings.playbackSource());
    return found == services_.sources.end() ? nullptr : &found->second;
}

HeartSong FavoriteHeart::song() const
{
    return {services_.nowPlaying.displayState(), services_.activeTrack ? services_.activeTrack() : std::nullopt};
}

void FavoriteHeart::followDisplayState()
{
    // The display state can change many times during one song, so the sources are asked again only
    // for a new address.
    if (services_.nowPlaying.displayState().url != askedURL_) {
        reask();
    }
    refresh();
}

void FavoriteHeart::reask()
{
    const PlayerState& shown = services_.nowPlaying.displayState();
    askedURL_ = shown.url;
    const PlaybackSource selected = services_.settings.playbackSource();
    for (const auto& [source, heart] : services_.sources) {
        if (heart.reask) {
            // Each source with a reask callback is told, not just the selected one; the flag says
            // which one is selected.
            heart.reask(shown, source == selected);
        }
    }
}

void FavoriteHeart::refresh()
{
    const SourceHeart* heart = selectedHeart();
    // A source without a heart or a read callback gives a default reading, which replaces whatever
    // the previous source had left.
    const HeartReading reading = heart && heart->read ? heart->read(song()) : HeartReading{};
    const bool enabled = !reading.pending && reading.identified;
    const bool spooky = this->spooky();
    if (reading != reading_ || enabled != enabled_ || spooky != spooky_) {
        reading_ = reading;
        enabled_ = enabled;
        spooky_ = spooky;
        emit changed();
    }
    // Outside the comparison, so the bridge gets the current state on every refresh, even an
    // unchanged one.
    services_.bridge.publish(reading_.isFavorite, enabled_);
}

void FavoriteHeart::toggle()
{
    // Taken before any signal or callback runs, because one of them may lead to refresh() and
    // replace reading_; the steps below must agree on the state at the press.
    const bool wasFavorite = reading_.isFavorite;
    ++tick_;
    emit tickChanged();
    // The ghost counter moves only when a song is being added, not when it is removed.
    if (spooky() && !wasFavorite) {
        ++ghostLikeTick_;
        emit ghostLikeTickChanged();
    }
    services_.bridge.countToggle();
    if (services_.hapticFeedback && services_.settings.hapticsEnabled()) {
        services_.hapticFeedback();
    }
    const HeartSong current = song();
    love(current.shown, !wasFavorite);
    if (const SourceHeart* heart = selectedHeart(); heart && heart->toggle) {
        heart->toggle(current, wasFavorite);
    }
    // Reads the state back from the source instead of flipping it here, so the heart shows what
    // the source reports.
    refresh();
}

void FavoriteHeart::love(const PlayerState& shown, bool loved)
{
    if (!services_.love) {
        return;
    }
    const bool channelTitles = profileOf(services_.settings.playbackSource()).channelTitles;
    // The cleaned title and artist go to the love callback, while the source's own toggle gets the
    // song as shown.
    const ScrobbleMetadataCleaner::Cleaned cleaned =
        ScrobbleMetadataCleaner::clean(shown.track, shown.artist, channelTitles);
    services_.love(cleaned.artist, cleaned.title, loved);
}

} // namespace larkspin
