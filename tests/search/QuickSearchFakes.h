/*
 * Provides the two test doubles around quick search: one takes the place of the stores that play a
 * result, the other of the stores that are searched. The playing side turns each request into a
 * line of text in one shared list, so a test can check order across stores with a single
 * comparison. The searching side notes the query, waits on the test's clock and then answers from
 * fields the test has filled in. Those fields are read after the wait, so a change made while a
 * search is pending shows up in its answer.
 */
#pragma once

#include "core/async/Clock.h"
#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchPlayback.h"
#include "search/QuickSearchResultTargets.h"
#include "search/QuickSearchTargets.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace larkspin::test {

// Joins ids with commas in list order, as in "a,b", the form that the recorded calls and their
// expected texts use.
inline QString ids(const QList<Track>& tracks)
{
    QStringList out;
    for (const Track& track : tracks)
        out << track.id;
    return out.join(u',');
}

// Every store a result plays through, writing what it was asked into one list.
class RecordingTargets final : public YouTubePlaylistRun,
                               public MusicPlaylistRun,
                               public MusicCatalogPlayback,
                               public QuickSearchNowPlaying,
                               public SpotifyQueueClearing {
public:
    class Queue final : public TransientQueuePlayback {
    public:
        // Keeps a reference to the caller's list, so that list must outlive the queue. The name
        // tells the two queues apart in the shared record.
        Queue(QStringList& calls, QString name) : calls_(calls), name_(std::move(name)) {}
        void playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title) override
        {
            // A missing title is written as a dash. Tracks a and b started at index 1 under the
            // title Search give "subsonic.playQueue a,b @1 Search".
            calls_ << QStringLiteral("%1.playQueue %2 @%3 %4").arg(name_, ids(tracks)).arg(startIndex).arg(title.value_or(u"-"_qs));
        }

    private:
        QStringList& calls_;
        QString name_;
    };

    void setCustomPlaylist(const Playlist& playlist) override
    {
        calls << QStringLiteral("custom %1 %2 %3").arg(playlist.id, playlist.title, ids(playlist.items));
        // Kept out of the recorded line because it depends on the clock; a test compares it on its
        // own.
        lastFetchedAt = playlist.fetchedAt;
    }
    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex) override
    {
        // No start index is recorded as -1, which cannot be mistaken for a real position.
        calls << QStringLiteral("youtube.activate %1 %2 @%3").arg(playlist.id, track.id).arg(startIndex.value_or(-1));
    }
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override
    {
        calls << QStringLiteral("music.play %1 in %2 @%3").arg(track.id, ids(playlist.items)).arg(playlistIndex.value_or(-1));
    }
    QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> playRow(Track track, QList<Track> rows) override
    {
        // Recorded before the wait, so a test can see that the row was asked for while its start
        // is still pending.
        calls << QStringLiteral("catalogue.playRow %1 in %2").arg(track.id, ids(rows));
        // Without a clock the task goes straight to its outcome, so a test can block on it without
        // moving time forward.
        if (catalogueClock)
            co_await catalogueClock->sleep(catalogueDelay);
        co_return catalogueOutcome;
    }
    bool isSpotifyTransportUnavailable() const override { return spotifyUnavailable; }
    void playYouTube(const QString& url, bool allowFocusForAutoplay) override
    {
        // The flag is written as 0 or 1, so the expected texts read focus=1 rather than
        // focus=true.
        calls << QStringLiteral("nowPlaying.play %1 focus=%2").arg(url).arg(allowFocusForAutoplay);
    }
    void playSpotifyTrack(const QString& uri, const QString& title, const QString& artist,
                          const QString& artworkURL) override
    {
        calls << QStringLiteral("nowPlaying.spotify %1|%2|%3|%4").arg(uri, title, artist, artworkURL);
    }
    void clearSpotifyQueue(const QString& reason) override { calls << QStringLiteral("spotifyQueue.clear ") + reason; }

    QuickSearchPlayback::Targets targets(bool withMusic = true)
    {
        // Leaving music out swaps in a target built from null parts instead of passing a null
        // target. The returned set points into this object, which must therefore outlive any
        // player made from it.
        music = withMusic ? &withMusicApp : &withoutMusicApp;
        return {{&youtube, music, &subsonicTarget, &localFilesTarget, &spotify}};
    }

    // When set, an Apple Music row takes this long to start.
    Clock* catalogueClock = nullptr;
    Clock::Duration catalogueDelay{0};
    QStringList calls;
    // Not written by this class: a test's log callback appends here, apart from the calls.
    QStringList logs;
    double lastFetchedAt = 0;
    bool spotifyUnavailable = false;
    AppleMusicSearchPolicy::PlayOutcome catalogueOutcome = AppleMusicSearchPolicy::PlayOutcome::played;
    // Both queues write into calls, the list the overrides use, so requests to different stores
    // keep their relative order.
    Queue subsonic{calls, QStringLiteral("subsonic")};
    Queue localFiles{calls, QStringLiteral("local")};
    // Each target is built around this object or one of its queues, so whatever a target asks for
    // ends up in the same record.
    YouTubeResultTarget youtube{this, *this};
    MusicResultTarget withMusicApp{this, this};
    MusicResultTarget withoutMusicApp{nullptr, nullptr};
    // Holds the choice made by the latest call to targets.
    MusicResultTarget* music = &withMusicApp;
    TransientQueueResultTarget subsonicTarget{PlaybackSource::subsonic, subsonic};
    TransientQueueResultTarget localFilesTarget{PlaybackSource::localFiles, localFiles};
    SpotifyResultTarget spotify{*this, this};
};

// The stores as quick search reads them, scripted by the test. The searches
// answer after their delay on the test's clock.
class ScriptedLibrary final : public QuickSearchLibrary {
public:
    // The clock is borrowed and has to outlive the library and its pending searches.
    explicit ScriptedLibrary(Clock& clock) : clock_(&clock) {}

    bool youtubeSignedIn() const override { return signedIn; }
    bool youtubeCanSignIn() const override { return canSignIn; }
    QList<Playlist> youtubePlaylists() const override { return youtubeLists; }
    QCoro::Task<YouTubeResult<QList<Track>>> searchYouTube(QString query, std::stop_token token) override
    {
        // Noted before the wait, so a search that is later stopped still counts as having been
        // sent.
        youtubeQueries << query;
        // The stop token goes to the sleep, so a cancelled search is noticed while it waits. The
        // other searches take no token and wait out networkDelay.
        co_await clock_->sleep(youtubeDelay, token);
        co_return decltype(youtubeAnswer)(youtubeAnswer); // a copy: the promise would move from the member
    }
    QList<Track> youtubeFavorites() const override { return favorites; }
    QList<Track> spotifyFavorites() const override { return spotifyFavs; }
    QList<RecentTrack> recentItems() const override { return recents; }
    MusicAccessStatus appleMusicStatus() const override { return musicStatus; }
    std::optional<bool> canPlayCatalogContent() const override { return catalogueContent; }
    QList<Playlist> musicPlaylists() const override { return musicLists; }
    QCoro::Task<MusicLibrarySearch> searchMusicLibrary(QString query) override
    {
        musicQueries << QStringLiteral("library %1").arg(query);
        co_await clock_->sleep(networkDelay);
        // A copy: QCoro moves from a non-const lvalue that is co_returned.
        MusicLibrarySearch answer = musicLibraryAnswer;
        co_return answer;
    }
    // Answers the scripted rows less the excluded songs, as the catalogue does.
    QCoro::Task<MusicCatalogueSearch> searchMusicCatalog(QString query, int limit, QList<Track> excluding) override
    {
        musicQueries << QStringLiteral("catalogue %1/%2 without %3").arg(query).arg(limit).arg(ids(excluding));
        co_await clock_->sleep(networkDelay);
        // Filtering a copy leaves the scripted answer whole for the next search, which may exclude
        // other songs.
        MusicCatalogueSearch answer = catalogueAnswer;
        // Compares title and artist exactly and ignores ids, so a catalogue row is dropped even
        // when the excluded copy of the song has a different id.
        answer.rows.removeIf([&](const Track& row) {
            return std::any_of(excluding.begin(), excluding.end(),
                               [&](const Track& hit) { return hit.title == row.title && hit.artist == row.artist; });
        });
        co_return answer;
    }
    bool subsonicConfigured() const override { return subsonicSetUp; }
    SubsonicConnection subsonicConnection() const override { return subsonicState; }
    QString subsonicServerURL() const override { return subsonicURL; }
    QList<Playlist> subsonicPlaylists() const override { return subsonicLists; }
    QCoro::Task<QList<Track>> searchSubsonic(QString query, int limit) override
    {
        subsonicQueries << QStringLiteral("%1/%2").arg(query).arg(limit);
        co_await clock_->sleep(networkDelay);
        // The whole query text is the key. A query with no scripted answer gives an empty list
        // rather than a failure.
        co_return subsonicAnswers.value(query);
    }
    bool spotifyLibraryConnected() const override { return spotifyConnected; }
    bool spotifyAppRunning() const override { return spotifyRunning; }
    bool spotifyTransportUnavailable() const override { return spotifyUnavailable; }
    QCoro::Task<std::optional<QList<Track>>> searchSpotify(QString query) override
    {
        spotifyQueries << query;
        co_await clock_->sleep(networkDelay);
        co_return decltype(spotifyAnswer)(spotifyAnswer); // a copy: the promise would move from the member
    }
    bool localFilesConfigured() const override { return localConfigured; }
    TrackPicks searchLocalFiles(const QString& query) override
    {
        localQueries << query;
        // Hands over the full list and picks rows by position, so no matching track is copied out
        // one by one. With the titles Blue, Red and Bluebird, "blue" gives positions 0 and 2; an
        // empty query matches every track.
        TrackPicks out{localTracks, {}};
        for (qsizetype i = 0; i < localTracks.size(); ++i) {
            if (localTracks[i].title.contains(query, Qt::CaseInsensitive))
                out.positions.append(i);
        }
        return out;
    }

    bool signedIn = true;
    bool canSignIn = true;
    QList<Playlist> youtubeLists;
    // Twice networkDelay, so with the defaults a YouTube answer arrives after the others that were
    // started at the same moment.
    Clock::Duration youtubeDelay{100};
    YouTubeResult<QList<Track>> youtubeAnswer = QList<Track>{};
    QList<Track> favorites;
    QList<Track> spotifyFavs;
    QList<RecentTrack> recents;
    MusicAccessStatus musicStatus = MusicAccessStatus::unavailable;
    std::optional<bool> catalogueContent;
    QList<Playlist> musicLists;
    MusicLibrarySearch musicLibraryAnswer;
    MusicCatalogueSearch catalogueAnswer;
    bool subsonicSetUp = true;
    SubsonicConnection subsonicState = SubsonicConnection::connected;
    QString subsonicURL = QStringLiteral("https://music.example");
    QList<Playlist> subsonicLists;
    // Answers keyed by query, so a test can give two queries different results.
    QHash<QString, QList<Track>> subsonicAnswers;
    bool spotifyConnected = false;
    bool spotifyRunning = true;
    bool spotifyUnavailable = false;
    // Starts without a value, which is distinct from a search that found an empty list.
    std::optional<QList<Track>> spotifyAnswer;
    bool localConfigured = true;
    QList<Track> localTracks;
    Clock::Duration networkDelay{50};
    // These lists grow by one entry per search, in the order asked, so they also show how often a
    // store was searched.
    QStringList youtubeQueries;
    QStringList subsonicQueries;
    QStringList spotifyQueries;
    QStringList localQueries;
    QStringList musicQueries;

private:
    Clock* clock_;
};

} // namespace larkspin::test
