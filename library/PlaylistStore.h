#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "library/PlaylistRunPolicy.h"
#include "sources/youtube/YouTubeError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class LibraryStore;
class PlaylistOrderStore;
class YouTubeAccount;

// The YouTube side of the playlist page: the account's lists in display
// order with the user's track order laid over them, the list the page shows,
// and the playlist run. The browser tab knows nothing of a list, so the run
// follows the tab through syncWithPlayback and hands back the track the tab
// must open next. Up Next edits go to a private copy of the running list
// ("mix-queue", the overlay), never to the list itself. Every "now" comes
// from the injected clock. Main thread.
class PlaylistStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> activePlaylistId READ activePlaylistId NOTIFY runChanged)
    Q_PROPERTY(std::optional<QString> activeTrackId READ activeTrackId NOTIFY runChanged)
    Q_PROPERTY(bool isShuffleEnabled READ isShuffleEnabled WRITE setShuffleEnabled NOTIFY shuffleChanged)
    Q_PROPERTY(bool isQueueOverlayActive READ isQueueOverlayActive NOTIFY runChanged)
    Q_PROPERTY(std::optional<QString> queueSourcePlaylistId READ queueSourcePlaylistId NOTIFY queueSourceChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY accountChanged)
    Q_PROPERTY(std::optional<QString> signedInEmail READ signedInEmail NOTIFY accountChanged)
    Q_PROPERTY(std::optional<QString> authError READ authError NOTIFY authErrorChanged)
public:
    static constexpr const char* overlayID = "mix-queue";
    // The run's windows, in the clock's milliseconds so that a boundary is exact.
    static constexpr qint64 pendingEnforcedGraceWindow = 2200;
    static constexpr qint64 pendingManualSelectionGraceWindow = 5000;
    static constexpr qint64 playlistIdleAdvanceDelay = 900;

    using Log = std::function<void(const QString& message, const QString& category)>;
    // A uniformly drawn index in [0, bound).
    using Random = std::function<qsizetype(qsizetype bound)>;

    // The time limits of the account's calls.
    static constexpr Clock::Duration signInLimit{330'000};
    static constexpr Clock::Duration playlistsLimit{35'000};
    static constexpr Clock::Duration likedLimit{20'000};
    static constexpr Clock::Duration chartLimit{20'000};
    static constexpr Clock::Duration resolveLimit{30'000};

    // Asks the user (message, detail, the button that goes ahead); answer
    // runs once, true only for that button.
    using Confirm = std::function<void(const QString& message, const QString& detail, const QString& action,
                                       std::function<void(bool)> answer)>;

    struct Dependencies {
        LibraryStore* library = nullptr; // the cached lists; none at start when absent
        PlaylistOrderStore* order = nullptr; // the user's track orders; none applied when absent
        Random random;                   // the system generator when empty
        Log log;                         // LogService when empty
        YouTubeAccount* account = nullptr; // signed out, nothing to fetch, when absent
        std::function<void()> clearArtworkMemory; // the artwork service's lookups, at sign-out
        std::function<QString()> localeRegion;    // the chart's region; none when empty
        Confirm confirm;                          // the disconnect question; declined when empty
    };

    PlaylistStore(Clock& clock, Dependencies deps, QObject* parent = nullptr);
    ~PlaylistStore() override;

    // ---- the account
    bool isLoading() const { return isLoading_; }
    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<QString>& signedInEmail() const { return signedInEmail_; }
    const std::optional<QString>& authError() const { return authError_; }
    // Starts the browser sign-in (a running one is abandoned); a success
    // refreshes the lists.
    void signIn();
    void cancelSignIn();
    // The account's playlists, the liked videos and the chart at once; the
    // lists and the cache stay as they were when the playlists fail.
    QCoro::Task<> refreshFromYouTube();
    // Forgets the tokens, the cached lists and the run at once. A refresh or
    // resolve already under way publishes and caches nothing afterwards.
    void signOut();
    void confirmSignOut(std::function<void(bool)> answer);
    // The list to play, its items loaded when it has none; none when nothing can play.
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist);

    // ---- the lists
    const QList<Playlist>& playlists() const { return playlists_; }
    const std::optional<Playlist>& selectedPlaylist() const { return selectedPlaylist_; }
    const QHash<QString, Playlist>& customPlaylists() const { return customPlaylists_; }
    void select(const Playlist& playlist);
    // The library page closes the open list.
    void clearSelection() { setSelected(std::nullopt); }
    void registerCustomPlaylistIfNeeded(const Playlist& playlist);
    // Records the order under "yt:<id>" and lays it over the lists that
    // carry that id; the overlay is never given one.
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs);
    QList<Playlist> withLocalOrder(const QList<Playlist>& playlists) const;

    // ---- the run
    std::optional<QString> activePlaylistId() const { return run_.activePlaylistId; }
    std::optional<QString> activeTrackId() const { return run_.activeTrackId; }
    std::optional<qsizetype> activeTrackIndex() const { return run_.activeTrackIndex; }
    bool isShuffleEnabled() const { return shuffle_; }
    void setShuffleEnabled(bool on);
    bool isQueueOverlayActive() const { return run_.activePlaylistId == QLatin1String(overlayID); }
    std::optional<Playlist> activePlaylist() const;

    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<qsizetype> startIndex);
    void deactivatePlaylistPlayback(const QString& reason);

    // Moves the run by one (+1, -1; any target under shuffle) and answers
    // the new current track; none at either end, nothing wraps.
    std::optional<Track> advance(const Playlist& playlist, int direction);
    std::optional<Track> peekNextTrack() const;
    // Repeat all: the first item, or a random other one under shuffle.
    std::optional<Track> restartTrackForRepeat(const Playlist& playlist);
    // Repeat one: the current item, else the first.
    std::optional<Track> currentTrack(const Playlist& playlist) const;

    std::optional<qsizetype> currentTrackIndex(const Playlist& playlist) const;
    std::optional<qsizetype> anchoredTrackIndex(const Playlist& playlist, const QString& identifier) const;

    // One update of the run from a displayed player state: the track the tab
    // must open now, or none.
    std::optional<Track> syncWithPlayback(const PlayerState& state, PlaybackSource source,
                                          const QString& repeatModeRaw);

    // ---- the Up Next overlay
    std::optional<QString> queueSourcePlaylistId() const { return queueSourcePlaylistId_; }
    std::optional<Playlist> materialiseQueueOverlay();
    void storeQueueOverlay(const Playlist& overlay, std::optional<qsizetype> currentIndex);
    void clearQueueOverlay();
    // `to` is the item's final position.
    bool moveQueueItem(qsizetype from, qsizetype to);
    bool removeQueueItem(qsizetype index);
    void startQueueOverlay(const Track& current, const Track& next);

signals:
    void playlistsChanged();
    void selectedPlaylistChanged();
    void runChanged();
    void shuffleChanged();
    void queueSourceChanged();
    void loadingChanged();
    void accountChanged();
    void authErrorChanged();

private:
    // The run's bookkeeping. Only activePlaylistId and activeTrackId are
    // shown; the rest is the state machine's memory.
    struct Run {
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

    double nowSeconds() const;
    void log(const QString& message) const;
    qsizetype randomBelow(qsizetype bound) const;
    // Sets the shown pair and announces it when either changed.
    void setCurrent(std::optional<QString> playlistID, std::optional<QString> trackID);
    void setTrack(std::optional<qsizetype> index, const Track& track);
    void setQueueSource(std::optional<QString> id);
    void setSelected(std::optional<Playlist> playlist);
    void setPlaylists(QList<Playlist> playlists);
    void request(const Track& track);
    void clearRequest();
    void markPendingManualSelection(const Track& track);

    void setLoading(bool on);
    void setAccount(bool signedIn, std::optional<QString> email);
    void setAuthError(std::optional<QString> text);
    void logPlaylists(const QString& message) const;
    QCoro::Task<> startUp(std::stop_token alive);
    QCoro::Task<> runSignIn(std::stop_token token);
    QCoro::Task<> refresh(std::stop_token token);
    QCoro::Task<QList<Playlist>> fetchLibraryLists(QList<Playlist> previous, std::stop_token token);

    Clock& clock_;
    Dependencies deps_;
    bool isLoading_ = false;
    bool isSignedIn_ = false;
    std::optional<QString> signedInEmail_;
    std::optional<QString> authError_;
    // Moved by every sign-out: work begun under an older epoch keeps its
    // results to itself.
    quint64 accountEpoch_ = 0;
    TaskSlot signInTask_;
    std::stop_source lifetime_;
    QList<Playlist> playlists_;
    std::optional<Playlist> selectedPlaylist_;
    QHash<QString, Playlist> customPlaylists_;
    std::optional<QString> queueSourcePlaylistId_;
    bool shuffle_ = false;
    Run run_;
};

} // namespace larkspin
