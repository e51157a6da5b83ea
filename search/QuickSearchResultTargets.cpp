/*
 * Starts a chosen result in the way its source needs: a YouTube address with an optional playlist
 * run, a Music catalogue or library row, a single Spotify track, or a store's own queue. Each play
 * answers a text only when the source refuses. None of them checks the index, so it must already
 * lie inside the list, as QuickSearchPlayback::play makes sure.
 */
#include "search/QuickSearchResultTargets.h"

#include "search/QuickSearchPlayback.h"

namespace larkspin {

namespace {

// The id prefix alone decides the route within Music: "amcat:7" and "amlib:7" both go to the
// catalogue player, and an id with neither prefix goes to the library run.
bool isAppleMusicRow(const Track& track)
{
    return track.id.startsWith(u"amcat:") || track.id.startsWith(u"amlib:");
}

} // namespace

YouTubeResultTarget::YouTubeResultTarget(YouTubePlaylistRun* run, QuickSearchNowPlaying& nowPlaying)
    : run_(run), nowPlaying_(nowPlaying)
{
}

QCoro::Task<std::optional<QString>> YouTubeResultTarget::play(int index, QList<Track> tracks,
                                                              ResultPlayContext context)
{
    // The run gets the whole list and the chosen position before the video starts. Without a run
    // the chosen video still plays, with no list behind it.
    if (run_) {
        const Playlist playlist = context.transientList(tracks);
        run_->setCustomPlaylist(playlist);
        run_->activatePlaylist(playlist, tracks[index], index);
    }
    nowPlaying_.playYouTube(QuickSearchPlayback::youtubeURL(tracks[index]), true);
    co_return std::nullopt;
}

MusicResultTarget::MusicResultTarget(MusicPlaylistRun* run, MusicCatalogPlayback* catalogue)
    : run_(run), catalogue_(catalogue)
{
}

QCoro::Task<std::optional<QString>> MusicResultTarget::play(int index, QList<Track> tracks, ResultPlayContext context)
{
    const Track track = tracks[index];
    if (isAppleMusicRow(track)) {
        if (!catalogue_) {
            context.log(QStringLiteral("quick search: Apple Music playback refused: ")
                            + QuickSearchPlayback::musicUnavailableLine(),
                        QStringLiteral("queue"));
            co_return QuickSearchPlayback::musicUnavailableLine();
        }
        // The catalogue player receives the full list, library rows included, and its outcome is
        // turned into the text to show, or none.
        const auto outcome = co_await catalogue_->playRow(track, tracks);
        const auto line = AppleMusicSearchPolicy::line(outcome);
        if (line)
            context.log(QStringLiteral("quick search: Apple Music playback refused: ") + *line, QStringLiteral("queue"));
        co_return line;
    }
    if (!run_) {
        context.log(QStringLiteral("quick search: Music playback refused: ") + QuickSearchPlayback::musicUnavailableLine(),
                    QStringLiteral("queue"));
        co_return QuickSearchPlayback::musicUnavailableLine();
    }
    // The library run can't take catalogue rows, so they are left out and the position is counted
    // again. With library A, catalogue B and library C and index 2 chosen, the list becomes A, C
    // and the position 1.
    QList<Track> library;
    for (const Track& candidate : tracks) {
        if (!isAppleMusicRow(candidate))
            library.append(candidate);
    }
    // Found by equality, so among equal rows the first position is taken.
    const auto position = library.indexOf(track);
    if (position < 0)
        co_return std::nullopt;
    context.log(QStringLiteral("music route=applescript play index=%1 count=%2 reason=quick-search")
                    .arg(position)
                    .arg(library.size()),
                QStringLiteral("music"));
    const Playlist playlist = context.transientList(library);
    run_->setCustomPlaylist(playlist);
    run_->play(track, playlist, int(position));
    co_return std::nullopt;
}

SpotifyResultTarget::SpotifyResultTarget(QuickSearchNowPlaying& nowPlaying, SpotifyQueueClearing* queue)
    : nowPlaying_(nowPlaying), queue_(queue)
{
}

QCoro::Task<std::optional<QString>> SpotifyResultTarget::play(int index, QList<Track> tracks, ResultPlayContext)
{
    // Checked before the queue is cleared, so a refused play leaves the queue as it was.
    if (nowPlaying_.isSpotifyTransportUnavailable())
        co_return QStringLiteral("Spotify isn't ready for playback. Open Spotify.");
    if (queue_)
        queue_->clearSpotifyQueue(QStringLiteral("quick-search"));
    const Track& track = tracks[index];
    // Only the chosen track is sent, not the list around it. The thumbnail stands in when the
    // track has no artwork address.
    nowPlaying_.playSpotifyTrack(track.videoID, track.title, track.artist,
                                 track.artworkURL.isEmpty() ? track.thumbnailURL : track.artworkURL);
    co_return std::nullopt;
}

TransientQueueResultTarget::TransientQueueResultTarget(PlaybackSource source, TransientQueuePlayback& store)
    : source_(source), store_(store)
{
}

QCoro::Task<std::optional<QString>> TransientQueueResultTarget::play(int index, QList<Track> tracks,
                                                                     ResultPlayContext)
{
    // The store takes the whole list, catalogue order unchanged, and starts at the index.
    store_.playQueue(tracks, index, QuickSearchPlayback::kPlaylistTitle.toString());
    co_return std::nullopt;
}

} // namespace larkspin
