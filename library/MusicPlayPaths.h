#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "library/MusicPlayPathsPolicy.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class MusicController;
class PlaylistOrderStore;

// Makes the Music app play what the user picked here: one track, a track
// inside a playlist, or a whole playlist. Each play takes the surest route
// the app offers, tells the now-playing side which track to expect, arms the
// playlist context's pending selection and afterwards checks that the app
// really switched, playing the track directly when it did not. Lists the app
// has no playlist for go through the scratch playlist "Larkspin Queue".
//
// Main thread. Every blocking call to the Music app runs as a job on the
// Music queue; the callers return at once. Each play takes a generation:
// once a newer play began, an older one sends no further script, so the
// user's last pick is what the app ends on.
class MusicPlayPaths : public QObject {
    Q_OBJECT
public:
    using ResolveID = std::function<QCoro::Task<std::optional<QString>>(QString title, std::optional<QString> artist)>;

    struct Hooks {
        // The library's persistent ID for a title and artist.
        ResolveID resolvePersistentID;
        // The catalogue page link of the song matching a title and artist.
        ResolveID resolveCatalogueLink;
        // The tracks of a playlist not loaded yet (read off the main thread).
        std::function<QCoro::Task<QList<Track>>(QString playlistID)> fetchTracks;
        // What is loaded, searched in this order: the selected playlist, the
        // active one, the published ones, the custom ones.
        std::function<QList<Playlist>()> loadedPlaylists;
        // Puts this copy in place of the published entry with its identifier.
        std::function<void(const Playlist&)> replacePublishedPlaylist;
        // The playlist context: entering at a position or on a track, and
        // its pending selection.
        std::function<void(const Playlist&, qsizetype startIndex)> activateAt;
        std::function<void(const Playlist&, const Track&)> activateOn;
        std::function<void(const QString& trackID, Clock::Duration window)> setPendingSelection;
        // The now-playing side's expected selection (persistent ID empty
        // when unknown; no album).
        std::function<void(const QString& persistentID, const QString& title, const QString& artist,
                           const std::optional<QString>& artworkURL, const QString& reason)>
            registerExpected;
        // The Music log, "Larkspin-music.log".
        std::function<void(const QString& message)> musicLog;
    };

    // The controller, order store and clock must outlive the paths; what the
    // paths await of the controller holds it weakly.
    MusicPlayPaths(MusicController& controller, const PlaylistOrderStore& orders, Clock& clock, Hooks hooks,
                   QObject* parent = nullptr);
    ~MusicPlayPaths() override;

    // A track inside a playlist, entering the context on it.
    void play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex);
    // A whole playlist from its first track, entering the context at 0.
    void playPlaylist(const Playlist& playlist);
    // One track outside any playlist.
    void play(const Track& track, bool registerExpected);

private:
    using Generation = quint64;
    // The route that found a track in the library, in the order tried.
    enum class Route { Direct, LoadedPlaylist, Library, CleanedTitle };
    struct LibraryTrack {
        Route route;
        QString id;
    };

    QCoro::Task<> playDirect(Track track, Generation generation);
    QCoro::Task<> playTransientTrack(Track track, Playlist playlist, std::optional<qsizetype> index,
                                     Generation generation);
    QCoro::Task<> playWholePlaylist(Playlist playlist, Generation generation);
    QCoro::Task<> verifyPlaylistSelectionAndFallback(Track track, QString playlistID, QString expectedPersistentID,
                                                     Clock::Duration initialDelay, Generation generation);
    QCoro::Task<std::optional<QString>> resolvePersistentIDForPlayback(Track track, Generation generation);
    QCoro::Task<std::optional<LibraryTrack>> findLibraryTrack(Track track, Generation generation);
    QCoro::Task<std::optional<MusicPlayPathsPolicy::ResolvedTransientQueue>>
    resolveTransientQueue(Playlist playlist, Track preferred, std::optional<qsizetype> preferredIndex,
                          Generation generation);
    QCoro::Task<bool> exists(QString persistentID);
    QCoro::Task<bool> isNowPlaying(Track track, QString expectedPersistentID);

    void directPlay(const Track& track, bool registerExpected, Generation generation);
    void registerExpectedNowPlaying(const Track& track, const QString& persistentIDOverride, const QString& reason,
                                    Generation generation);
    void armPendingSelection(const Track& track, const QString& persistentIDOverride, Clock::Duration window);
    void playTrack(const QString& persistentID, const Track& track);
    bool isCurrent(Generation generation) const { return generation == generation_; }
    void log(const QString& message) const;

    MusicController& controller_;
    const PlaylistOrderStore& orders_;
    Clock& clock_;
    Hooks hooks_;
    Generation generation_ = 0;
};

} // namespace larkspin
