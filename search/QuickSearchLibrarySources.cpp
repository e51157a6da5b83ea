/*
 * Adapts the library's stores to quick search, one class per playback source. Each source says
 * whether it can be picked and what stands in its way, then answers in up to two tiers. The
 * instant tier passes playlists, favourites or recents to the caller's `narrow`, except for local
 * files, whose library search gives finished picks. The network tier awaits the library and asks
 * stale() after each wait, giving no result once the query is out of date. The library and the
 * settings are held by reference, so both must outlive the sources.
 */
#include "search/QuickSearchLibrarySources.h"

#include "sources/profile/SourceProfile.h"
#include "library/YouTubeAccountPolicy.h"
#include "settings/SettingsStore.h"
#include "sources/music/AppleMusicSearchPolicy.h"

namespace larkspin {

namespace {

// The video ID serves as the track's ID when there is one; the history item's own ID stands in
// only when it is empty.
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

// The candidate lists of a source's playlists, in order: shared, not copied.
QList<QList<Track>> playlistItems(const QList<Playlist>& playlists)
{
    QList<QList<Track>> lists;
    for (const Playlist& playlist : playlists)
        lists.append(playlist.items);
    return lists;
}

} // namespace

// ---- YouTube

YouTubeQuickSearchSource::YouTubeQuickSearchSource(QuickSearchLibrary& library,
                                                   std::function<std::optional<QString>()> openSettingsChord)
    : library_(library), openSettingsChord_(std::move(openSettingsChord))
{
}

QuickSearchSource::Availability YouTubeQuickSearchSource::availability() const
{
    if (library_.youtubeSignedIn())
        return {};
    if (!library_.youtubeCanSignIn())
        return {AvailabilityKind::notice, YouTubeAccountPolicy::noSignInKeyLine()};
    // Both an empty function and a shortcut that is off end in "Settings: tray icon".
    const auto chord = openSettingsChord_ ? openSettingsChord_() : std::nullopt;
    return {AvailabilityKind::notice,
            QStringLiteral("Sign in to YouTube to search. Settings: ") + chord.value_or(QStringLiteral("tray icon"))};
}

TrackPicks YouTubeQuickSearchSource::instantResults(const QString&, const Narrow& narrow)
{
    // The order of the lists is the order of the candidates: playlists, then favourites, then
    // history. Where repeats are dropped in favour of the first, a playlist's copy wins over the
    // one in the history.
    QList<QList<Track>> lists = playlistItems(library_.youtubePlaylists());
    lists.append(library_.youtubeFavorites());
    lists.append(recents());
    return narrow(lists);
}

QList<Track> YouTubeQuickSearchSource::recents() const
{
    QList<Track> out;
    for (const RecentTrack& item : library_.recentItems()) {
        // A recorded source decides alone. Without one the video ID does: a colon marks another
        // source's prefixed ID, so "spotify:x" is left out, while a plain or empty ID counts as
        // YouTube.
        const bool belongs = item.source ? *item.source == u"youtube" : !item.videoID.contains(u':');
        if (belongs)
            out.append(trackFromRecent(item));
    }
    return out;
}

// ---- Music

MusicQuickSearchSource::MusicQuickSearchSource(QuickSearchLibrary& library, bool appInstalled)
    : library_(library), appInstalled_(appInstalled)
{
}

QuickSearchSource::Availability MusicQuickSearchSource::availability() const
{
    const MusicAccessStatus status = library_.appleMusicStatus();
    // No framework to ask: nothing here could ever be allowed.
    if (!appInstalled_ || status == MusicAccessStatus::unavailable)
        return {AvailabilityKind::blocked, QStringLiteral("Apple Music is not available on this system.")};
    switch (status) {
    case MusicAccessStatus::notDetermined:
        return {AvailabilityKind::blocked, AppleMusicSearchPolicy::accessLine(AppleMusicSearchPolicy::Access::needsPermission)};
    case MusicAccessStatus::restricted:
        return {AvailabilityKind::notice, AppleMusicSearchPolicy::accessLine(AppleMusicSearchPolicy::Access::restricted)};
    case MusicAccessStatus::authorized:
        // The answer is optional, and only a known false equals false here. While it is still
        // unknown the source counts as available.
        if (library_.canPlayCatalogContent() == false)
            return {AvailabilityKind::notice, AppleMusicSearchPolicy::noSubscriptionLine()};
        return {};
    // Denied access leaves the switch for the line after it. The unavailable status has already
    // returned above and is listed so that the switch names it.
    case MusicAccessStatus::denied:
    case MusicAccessStatus::unavailable:
        break;
    }
    return {AvailabilityKind::notice, AppleMusicSearchPolicy::accessLine(AppleMusicSearchPolicy::Access::denied)};
}

bool MusicQuickSearchSource::playIsSlow(const Track& track) const
{
    return track.id.startsWith(u"amcat:") || track.id.startsWith(u"amlib:");
}

TrackPicks MusicQuickSearchSource::instantResults(const QString&, const Narrow& narrow)
{
    return narrow(playlistItems(library_.musicPlaylists()));
}

QCoro::Task<std::optional<QuickSearchSource::Found>>
MusicQuickSearchSource::networkSearch(QString query, std::function<bool()> stale, std::function<void(const Found&)> first)
{
    // The library first, shown while the catalogue is still asked.
    const auto found = co_await library_.searchMusicLibrary(query);
    // The query may have changed during the wait, so this is asked before first() shows anything;
    // otherwise old rows could replace those of a newer query.
    if (stale())
        co_return std::nullopt;
    first(Found{.tracks = found.tracks, .line = found.fallbackLine});
    static constexpr int kCatalogueLimit = 20;
    // The library's songs are passed as the ones to exclude, so the sum at the end does not list
    // them twice.
    const auto catalogue = co_await library_.searchMusicCatalog(query, kCatalogueLimit, found.tracks);
    if (stale())
        co_return std::nullopt;
    // `tracks` stays unset here, which differs from an empty list, and only the line is reported.
    // The library pass may have given a fallback line already, hence keepsEarlierLine.
    if (catalogue.failureLine)
        co_return Found{.line = catalogue.failureLine, .keepsEarlierLine = true};
    // The result is the whole list again, not just the addition: 3 library songs and 20 catalogue
    // rows give 23, library first.
    co_return Found{.tracks = found.tracks + catalogue.rows};
}

// ---- Subsonic

SubsonicQuickSearchSource::SubsonicQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library)
    : settings_(settings), library_(library)
{
}

QString SubsonicQuickSearchSource::name() const
{
    // The URL is lower-cased first, so the name is found in any letter case. The messages below
    // use name() and follow it.
    return library_.subsonicServerURL().toLower().contains(u"navidrome") ? QStringLiteral("Navidrome")
                                                                          : QuickSearchSource::name();
}

bool SubsonicQuickSearchSource::isSelectable() const
{
    return settings_.selfHostedEnabled() && library_.subsonicConfigured();
}

QuickSearchSource::Availability SubsonicQuickSearchSource::availability() const
{
    if (!library_.subsonicConfigured())
        return {AvailabilityKind::blocked, name() + QStringLiteral(" isn't set up. Add your server in Settings.")};
    // Only the error state blocks. A server that is merely disconnected can still be searched, and
    // networkSearch() reports it if nothing comes back.
    if (library_.subsonicConnection() == QuickSearchLibrary::SubsonicConnection::error)
        return {AvailabilityKind::blocked, name() + QStringLiteral(" isn't reachable.")};
    return {};
}

TrackPicks SubsonicQuickSearchSource::instantResults(const QString&, const Narrow& narrow)
{
    return narrow(playlistItems(library_.subsonicPlaylists()));
}

QCoro::Task<std::optional<QuickSearchSource::Found>>
SubsonicQuickSearchSource::networkSearch(QString query, std::function<bool()> stale, std::function<void(const Found&)>)
{
    static constexpr int kSubsonicLimit = 100;
    Found found{.tracks = co_await library_.searchSubsonic(query, kSubsonicLimit)};
    if (stale())
        co_return std::nullopt;
    // An empty list can mean no matches or no answer. The connection, read after the search, tells
    // them apart: while connected, an empty result stays without a line.
    if (found.tracks->isEmpty() && library_.subsonicConnection() != QuickSearchLibrary::SubsonicConnection::connected)
        found.line = name() + QStringLiteral(" isn't reachable.");
    co_return found;
}

// ---- Spotify

SpotifyQuickSearchSource::SpotifyQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library)
    : settings_(settings), library_(library)
{
}

bool SpotifyQuickSearchSource::isSelectable() const
{
    // Spotify must be switched on, and either be running already or be allowed to launch in the
    // background.
    return settings_.spotifyEnabled() && (library_.spotifyAppRunning() || settings_.spotifyBackgroundLaunchEnabled());
}

QuickSearchSource::Availability SpotifyQuickSearchSource::availability() const
{
    // Tested before the library connection, so that the blocking state is not hidden behind the
    // milder notice.
    if (library_.spotifyTransportUnavailable())
        return {AvailabilityKind::blocked, QStringLiteral("Spotify isn't ready for playback. Open Spotify.")};
    if (!library_.spotifyLibraryConnected())
        return {AvailabilityKind::notice, QStringLiteral("Connect Spotify in Settings to search the whole catalogue.")};
    return {};
}

TrackPicks SpotifyQuickSearchSource::instantResults(const QString&, const Narrow& narrow)
{
    // A connected library answers from the catalogue alone.
    if (library_.spotifyLibraryConnected())
        return {};
    return narrow({library_.spotifyFavorites(), recents()});
}

QList<Track> SpotifyQuickSearchSource::recents() const
{
    QList<Track> out;
    for (const RecentTrack& item : library_.recentItems()) {
        // An unset source never equals the text, so such an item is judged by its video ID's
        // prefix. Either sign is enough.
        if (item.source == u"spotify"_qs || item.videoID.startsWith(u"spotify:"))
            out.append(trackFromRecent(item));
    }
    return out;
}

bool SpotifyQuickSearchSource::hasNetworkTier() const
{
    // The same condition empties instantResults(), so one tier answers at a time: favourites and
    // recents before connecting, the catalogue after.
    return library_.spotifyLibraryConnected();
}

QCoro::Task<std::optional<QuickSearchSource::Found>>
SpotifyQuickSearchSource::networkSearch(QString query, std::function<bool()> stale, std::function<void(const Found&)>)
{
    const auto found = co_await library_.searchSpotify(query);
    if (stale())
        co_return std::nullopt;
    // An empty list is still an answer and is returned as one, without a line. Only a missing list
    // is reported as no response.
    if (found)
        co_return Found{.tracks = *found};
    co_return Found{.line = QStringLiteral("Spotify did not respond.")};
}

// ---- Local files

LocalFilesQuickSearchSource::LocalFilesQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library)
    : settings_(settings), library_(library)
{
}

bool LocalFilesQuickSearchSource::isSelectable() const
{
    return settings_.localFilesEnabled() && library_.localFilesConfigured();
}

QuickSearchSource::Availability LocalFilesQuickSearchSource::availability() const
{
    if (library_.localFilesConfigured())
        return {};
    return {AvailabilityKind::blocked, QStringLiteral("Local Files needs a folder. Choose one in Settings.")};
}

TrackPicks LocalFilesQuickSearchSource::instantResults(const QString& trimmedQuery, const Narrow&)
{
    // `narrow` goes unused because the library returns positions into its own list. Passing the
    // songs through it would index the whole folder a second time.
    return library_.searchLocalFiles(trimmedQuery);
}

std::vector<std::unique_ptr<QuickSearchSource>>
makeLibraryQuickSearchSources(const SettingsStore& settings, QuickSearchLibrary& library,
                              std::function<std::optional<QString>()> openSettingsChord, bool musicAppInstalled)
{
    // The shortcut function is moved into the YouTube source, the only one that takes it, and is
    // not to be used after that. Each source is owned by the returned vector.
    std::vector<std::unique_ptr<QuickSearchSource>> sources;
    sources.push_back(std::make_unique<YouTubeQuickSearchSource>(library, std::move(openSettingsChord)));
    sources.push_back(std::make_unique<MusicQuickSearchSource>(library, musicAppInstalled));
    sources.push_back(std::make_unique<SubsonicQuickSearchSource>(settings, library));
    sources.push_back(std::make_unique<LocalFilesQuickSearchSource>(settings, library));
    sources.push_back(std::make_unique<SpotifyQuickSearchSource>(settings, library));
    return sources;
}

} // namespace larkspin
