#pragma once

#include "library/MusicPlaylistArtwork.h"
#include "library/MusicPlaylistContext.h"
#include "core/PlaybackSource.h"
#include "search/QuickSearchTargets.h"
#include "sources/music/AppleMusicSearchPolicy.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace larkspin {

class Clock;
class MusicController;
class MusicKitController;
class MusicLibrarySearch;
class MusicLibraryService;
class MusicPlayPaths;
class MusicPlaylistSession;
class MusicPlaylistStore;
class PlaylistOrderStore;
class Workspace;
struct PlayerState;

// The Music app's library as the library page, Up Next, quick search and the
// panel use it: the playlist store, the playlist context the application
// plays there, the play paths into the app, the artwork fill-in and the
// library search, made together and wired to each other. Only where the
// Music app is installed. Main thread.
class MusicAppLibrary final : public QObject, public MusicPlaylistContext, public MusicPlaylistRun {
    Q_OBJECT
public:
    using RegisterExpected =
        std::function<void(const QString& persistentID, const QString& title, const QString& artist,
                           const std::optional<QString>& artworkURL, const QString& reason)>;

    // Everything but `musicLog` and `log` is required and outlives the library.
    struct Services {
        MusicController& musicApp;
        MusicLibraryService& reader;
        MusicKitController& appleMusic;
        const Workspace& workspace;
        PlaylistOrderStore& orders;
        Clock& clock;
        // The artwork service's resolve, the fill-in's last source.
        MusicPlaylistArtwork::ArtworkResolve resolveArtwork;
        // The Music driver's expected selection.
        RegisterExpected registerExpected;
        // The Music log ("Larkspin-music.log"): a file in the logs folder when empty.
        std::function<void(const QString& message)> musicLog;
        // The app log: (message, category); the process-wide one when empty.
        std::function<void(const QString& message, const QString& category)> log;
        // A uniform draw in [0, count) for shuffle; the process-wide generator when empty.
        std::function<qsizetype(qsizetype count)> draw;
    };

    explicit MusicAppLibrary(Services services, QObject* parent = nullptr);
    ~MusicAppLibrary() override;

    MusicPlaylistStore& store() const { return *store_; }
    MusicPlaylistSession& session() const { return *session_; }

    // The playlist context.
    std::optional<Playlist> activePlaylist() const override;
    std::optional<QString> activePlaylistId() const override;
    std::optional<QString> activeTrackId() const override;
    bool isShuffleEnabled() const override;
    std::optional<Track> peekNextTrack() const override;
    std::optional<Track> advance(const Playlist& playlist, int direction) override;
    void play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex) override;
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) override;
    void deactivatePlayback(const QString& reason) override;

    // Quick search's run: a result list kept as a playlist of its own, and a
    // track of it played.
    void setCustomPlaylist(const Playlist& playlist) override;
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) override;

    void playPlaylist(const Playlist& playlist);
    void toggleShuffle();
    // The user's library searched, with the line that explains a limited
    // script search.
    QCoro::Task<AppleMusicSearchPolicy::LibrarySearch> searchLibrary(QString query);
    std::optional<QString> fallbackLine(const AppleMusicSearchPolicy::LibrarySearch& found) const;

    // Every displayed player state, with the chosen source and repeat mode.
    void syncWithPlayback(const PlayerState& state, PlaybackSource playbackSource, const QString& repeatModeRaw);

signals:
    // The list, the selection, the loading flags or the context changed.
    void changed();

private:
    QList<Playlist> loadedPlaylists() const;

    Services s_;
    std::unique_ptr<MusicPlaylistStore> store_;
    std::unique_ptr<MusicPlaylistSession> session_;
    std::unique_ptr<MusicPlayPaths> paths_;
    std::unique_ptr<MusicPlaylistArtwork> artwork_;
    std::unique_ptr<MusicLibrarySearch> search_;
};

} // namespace larkspin
