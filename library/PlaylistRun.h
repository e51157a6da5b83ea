#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "library/PlaylistRunPolicy.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class PlaylistLists;

// The YouTube playlist run: which list plays and where in it, shuffle, the
// moves through it, and the state machine that follows the browser tab. The
// tab knows nothing of a list, so every displayed player state is compared
// with the run and the track the tab must open next comes back to the
// caller. Every "now" comes from the injected clock. Main thread.
class PlaylistRun : public QObject {
    Q_OBJECT
public:
    // The run's windows, in the clock's milliseconds so that a boundary is exact.
    static constexpr qint64 pendingEnforcedGraceWindow = 2200;
    static constexpr qint64 pendingManualSelectionGraceWindow = 5000;
    static constexpr qint64 playlistIdleAdvanceDelay = 900;

    struct Dependencies {
        Clock& clock;
        PlaylistLists& lists;
        // A uniformly drawn index in [0, bound).
        std::function<qsizetype(qsizetype bound)> random;
        std::function<void(const QString& message)> log;
        // Drops the Up Next overlay when the run leaves it.
        std::function<void()> dropOverlay;
    };

    explicit PlaylistRun(Dependencies deps, QObject* parent = nullptr);

    std::optional<QString> activePlaylistId() const { return run_.activePlaylistId; }
    std::optional<QString> activeTrackId() const { return run_.activeTrackId; }
    std::optional<qsizetype> activeTrackIndex() const { return run_.activeTrackIndex; }
    bool isShuffleEnabled() const { return shuffle_; }
    void setShuffleEnabled(bool on);
    bool isOverlayActive() const { return run_.activePlaylistId == QLatin1String(PlaylistRunPolicy::overlayID); }
    std::optional<Playlist> activePlaylist() const;

    // The playlist's remembered copy plays from that track (or index).
    void activate(const Playlist& playlist, const Track& track, std::optional<qsizetype> startIndex);
    void deactivate(const QString& reason);

    // Moves by one (+1, -1; any target under shuffle) and answers the new
    // current track; none at either end, nothing wraps.
    std::optional<Track> advance(const Playlist& playlist, int direction);
    std::optional<Track> peekNextTrack() const;
    // Repeat all: the first item, or a random other one under shuffle.
    std::optional<Track> restartTrackForRepeat(const Playlist& playlist);
    // Repeat one: the current item, else the first.
    std::optional<Track> currentTrack(const Playlist& playlist) const;
    std::optional<qsizetype> currentTrackIndex(const Playlist& playlist) const;
    std::optional<qsizetype> anchoredTrackIndex(const Playlist& playlist, const QString& identifier) const;

    // One update from a displayed player state: the track the tab must open
    // now, or none.
    std::optional<Track> syncWithPlayback(const PlayerState& state, PlaybackSource source,
                                          const QString& repeatModeRaw);

    // For the Up Next overlay, which moves the run onto its copy.
    // Sets the shown pair and announces it when either changed.
    void setCurrent(std::optional<QString> playlistID, std::optional<QString> trackID);
    void setActiveTrackIndex(std::optional<qsizetype> index) { run_.activeTrackIndex = index; }
    // No request of the tab's track and no idle wait stays.
    void forgetRequests();

signals:
    void runChanged();
    void shuffleChanged();

private:
    // Only activePlaylistId and activeTrackId are shown; the rest is the
    // state machine's memory.
    struct State {
        std::optional<QString> activePlaylistId;
        std::optional<QString> activeTrackId;
        std::optional<qsizetype> activeTrackIndex;
        std::optional<QString> pendingEnforcedTrackId;
        qint64 pendingEnforcedAt = 0; // ms since 1970
        qint64 pendingManualSelectionUntil = 0;
        std::optional<qint64> playlistIdleSince;
        double lastOnPlaylistPosition = 0;
        bool activeTrackReachedEnd = false;
    };

    qsizetype randomBelow(qsizetype bound) const;
    void setTrack(std::optional<qsizetype> index, const Track& track);
    void request(const Track& track);
    void clearRequest();
    void markPendingManualSelection(const Track& track);

    Dependencies deps_;
    bool shuffle_ = false;
    State run_;
};

} // namespace larkspin
