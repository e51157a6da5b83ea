#include "search/QuickSearchSources.h"

#include "core/SourceProfile.h"
#include "settings/SettingsStore.h"

namespace larkspin {

namespace {

Track trackFromRecent(const RecentTrack& item)
{
    Track track;
    track.id = item.videoID.isEmpty() ? item.id : item.videoID;
    track.title = item.title;
    track.artist = item.artist;
    track.thumbnailURL = item.thumbnailURL;
    track.artworkURL = item.artworkURL;
    track.videoID = item.videoID;
    track.sourceURL = item.url;
    return track;
}

} // namespace

QuickSearchSources::QuickSearchSources(SettingsStore& settings, QuickSearchLibrary& library,
                                       std::function<std::optional<QString>()> openSettingsGlyphs)
    : settings_(settings), library_(library), openSettingsGlyphs_(std::move(openSettingsGlyphs))
{
}

QString QuickSearchSources::name(PlaybackSource source) const
{
    const SourceProfile& profile = profileOf(source);
    return profile.namedByItsServer ? serverName() : QString(profile.quickSearchName);
}

QString QuickSearchSources::serverName() const
{
    return library_.subsonicServerURL().toLower().contains(u"navidrome") ? QStringLiteral("Navidrome")
                                                                                   : QString(profileOf(PlaybackSource::subsonic).quickSearchName);
}

bool QuickSearchSources::isSelectable(PlaybackSource source) const
{
    const SettingsStore& settings = settings_;
    QuickSearchLibrary& library = library_;
    switch (source) {
    case PlaybackSource::youtube:
    case PlaybackSource::music:
        return true;
    case PlaybackSource::subsonic:
        return settings.selfHostedEnabled() && library.subsonicConfigured();
    case PlaybackSource::spotify:
        return settings.spotifyEnabled() && (library.spotifyAppRunning() || settings.spotifyBackgroundLaunchEnabled());
    case PlaybackSource::localFiles:
        return settings.localFilesEnabled() && library.localFilesConfigured();
    }
    return false;
}

QuickSearchSources::Availability QuickSearchSources::availability(PlaybackSource source) const
{
    QuickSearchLibrary& library = library_;
    switch (source) {
    case PlaybackSource::youtube: {
        if (library.youtubeSignedIn())
            return {};
        const auto glyphs = openSettingsGlyphs_ ? openSettingsGlyphs_() : std::nullopt;
        return {AvailabilityKind::notice, QStringLiteral("Sign in to YouTube to search. Settings: ")
                                              + glyphs.value_or(QStringLiteral("menu bar icon"))};
    }
    case PlaybackSource::music:
        switch (library.appleMusicStatus()) {
        case MusicAccessStatus::notDetermined:
            return {AvailabilityKind::blocked,
                    QStringLiteral("Apple Music needs permission. Click Allow in the macOS prompt to search.")};
        case MusicAccessStatus::restricted:
            return {AvailabilityKind::notice, QStringLiteral("Apple Music access is restricted on this Mac.")};
        case MusicAccessStatus::authorized:
            if (library.canPlayCatalogContent() == false)
                return {AvailabilityKind::notice, QStringLiteral("No Apple Music subscription on this Mac. Catalogue "
                                                                 "songs will not play; your library will.")};
            return {};
        case MusicAccessStatus::denied:
        case MusicAccessStatus::unavailable:
            break;
        }
        return {AvailabilityKind::notice, QStringLiteral("Apple Music access is off. Allow it in System Settings, "
                                                         "Privacy and Security, Media and Apple Music.")};
    case PlaybackSource::subsonic:
        if (!library.subsonicConfigured())
            return {AvailabilityKind::blocked, serverName() + QStringLiteral(" isn't set up. Add your server in Settings.")};
        if (library.subsonicConnection() == QuickSearchLibrary::SubsonicConnection::error)
            return {AvailabilityKind::blocked, serverName() + QStringLiteral(" isn't reachable.")};
        return {};
    case PlaybackSource::spotify:
        if (library.spotifyTransportUnavailable())
            return {AvailabilityKind::blocked, QStringLiteral("Spotify isn't ready for playback. Open Spotify.")};
        if (!library.spotifyLibraryConnected())
            return {AvailabilityKind::notice, QStringLiteral("Connect Spotify in Settings to search the whole catalogue.")};
        return {};
    case PlaybackSource::localFiles:
        if (library.localFilesConfigured())
            return {};
        return {AvailabilityKind::blocked, QStringLiteral("Local Files needs a folder. Choose one in Settings.")};
    }
    return {};
}

bool QuickSearchSources::appleMusicConnected() const
{
    return library_.appleMusicStatus() == MusicAccessStatus::authorized;
}

TrackPicks QuickSearchSources::instantResults(PlaybackSource source, const QString& trimmedQuery)
{
    QuickSearchLibrary& library = library_;
    // The candidates list by list, in order: the lists are shared, not copied.
    QList<QList<Track>> lists;
    switch (source) {
    case PlaybackSource::youtube:
        for (const Playlist& playlist : library.youtubePlaylists())
            lists.append(playlist.items);
        lists.append(library.youtubeFavorites());
        lists.append(youtubeRecents());
        break;
    case PlaybackSource::music:
        for (const Playlist& playlist : library.musicPlaylists())
            lists.append(playlist.items);
        break;
    case PlaybackSource::subsonic:
        for (const Playlist& playlist : library.subsonicPlaylists())
            lists.append(playlist.items);
        break;
    case PlaybackSource::spotify:
        if (library.spotifyLibraryConnected())
            return {};
        lists.append(library.spotifyFavorites());
        lists.append(spotifyRecents());
        break;
    case PlaybackSource::localFiles:
        return TrackPicks::all(library.searchLocalFiles(trimmedQuery));
    }
    candidates_.update(lists);
    lastMatch_ = candidates_.match(trimmedQuery, lastMatch_);
    return lastMatch_.results;
}

QList<Track> QuickSearchSources::youtubeRecents() const
{
    QList<Track> out;
    for (const RecentTrack& item : library_.recentItems()) {
        const bool belongs = item.source ? *item.source == u"youtube" : !item.videoID.contains(u':');
        if (belongs)
            out.append(trackFromRecent(item));
    }
    return out;
}

QList<Track> QuickSearchSources::spotifyRecents() const
{
    QList<Track> out;
    for (const RecentTrack& item : library_.recentItems()) {
        if (item.source == u"spotify"_qs || item.videoID.startsWith(u"spotify:"))
            out.append(trackFromRecent(item));
    }
    return out;
}

bool QuickSearchSources::searchesNetwork(PlaybackSource source, const QString& query) const
{
    if (query.size() < 2)
        return false;
    switch (source) {
    case PlaybackSource::spotify:
        return library_.spotifyLibraryConnected();
    case PlaybackSource::subsonic:
    case PlaybackSource::music:
        return true;
    case PlaybackSource::youtube:
    case PlaybackSource::localFiles:
        // Neither has a network tier.
        return false;
    }
    return false;
}

QCoro::Task<std::optional<QuickSearchSources::Found>>
QuickSearchSources::networkSearch(PlaybackSource source, QString query, std::function<bool()> stale,
                                  std::function<void(const Found&)> first)
{
    QuickSearchLibrary& library = library_;
    switch (source) {
    case PlaybackSource::spotify: {
        const auto found = co_await library.searchSpotify(query);
        if (stale())
            co_return std::nullopt;
        if (found)
            co_return Found{.tracks = *found};
        co_return Found{.line = QStringLiteral("Spotify did not respond.")};
    }
    case PlaybackSource::subsonic: {
        static constexpr int kSubsonicLimit = 100;
        Found found{.tracks = co_await library.searchSubsonic(query, kSubsonicLimit)};
        if (stale())
            co_return std::nullopt;
        if (found.tracks->isEmpty() && library.subsonicConnection() != QuickSearchLibrary::SubsonicConnection::connected)
            found.line = serverName() + QStringLiteral(" isn't reachable.");
        co_return found;
    }
    case PlaybackSource::music: {
        // The library first, shown while the catalogue is still asked.
        const auto found = co_await library.searchMusicLibrary(query);
        if (stale())
            co_return std::nullopt;
        first(Found{.tracks = found.tracks, .line = found.fallbackLine});
        static constexpr int kCatalogueLimit = 20;
        const auto catalogue = co_await library.searchMusicCatalog(query, kCatalogueLimit, found.tracks);
        if (stale())
            co_return std::nullopt;
        if (catalogue.failureLine)
            co_return Found{.line = catalogue.failureLine, .keepsEarlierLine = true};
        co_return Found{.tracks = found.tracks + catalogue.rows};
    }
    case PlaybackSource::youtube:
    case PlaybackSource::localFiles:
        break;
    }
    co_return Found{};
}

} // namespace larkspin
