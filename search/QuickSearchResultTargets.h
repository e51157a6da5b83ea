#pragma once

#include "search/QuickSearchTargets.h"

namespace larkspin {

// Each source's way to play a chosen search result, over the parts of its
// stores that QuickSearchTargets names.

// The video plays in the tab; the list becomes the YouTube run when there is one.
class YouTubeResultTarget final : public ResultTarget {
public:
    // `run` may be none until the YouTube playlist run exists.
    YouTubeResultTarget(YouTubePlaylistRun* run, QuickSearchNowPlaying& nowPlaying);
    PlaybackSource source() const override { return PlaybackSource::youtube; }
    QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, ResultPlayContext context) override;

private:
    YouTubePlaylistRun* run_;
    QuickSearchNowPlaying& nowPlaying_;
};

// Library rows play in the Music app, catalogue rows in process; either
// refuses where there is neither.
class MusicResultTarget final : public ResultTarget {
public:
    // Either may be none where there is no Music app (Linux).
    MusicResultTarget(MusicPlaylistRun* run, MusicCatalogPlayback* catalogue);
    PlaybackSource source() const override { return PlaybackSource::music; }
    QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, ResultPlayContext context) override;

private:
    MusicPlaylistRun* run_;
    MusicCatalogPlayback* catalogue_;
};

// The track plays in the Spotify app, ending the application's own queue.
class SpotifyResultTarget final : public ResultTarget {
public:
    // `queue` may be none until the Up Next facade exists.
    SpotifyResultTarget(QuickSearchNowPlaying& nowPlaying, SpotifyQueueClearing* queue);
    PlaybackSource source() const override { return PlaybackSource::spotify; }
    QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, ResultPlayContext context) override;

private:
    QuickSearchNowPlaying& nowPlaying_;
    SpotifyQueueClearing* queue_;
};

// The list becomes the store's own transient queue (local files, Subsonic).
class TransientQueueResultTarget final : public ResultTarget {
public:
    TransientQueueResultTarget(PlaybackSource source, TransientQueuePlayback& store);
    PlaybackSource source() const override { return source_; }
    QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, ResultPlayContext context) override;

private:
    PlaybackSource source_;
    TransientQueuePlayback& store_;
};

} // namespace larkspin
