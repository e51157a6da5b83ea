#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "library/PlaylistAccountSession.h"
#include "library/PlaylistLists.h"
#include "library/PlaylistRun.h"
#include "library/UpNextOverlay.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class LibraryStore;
class PlaylistOrderStore;
class YouTubeAccount;

// The YouTube side of the playlist page, as the page, the queue seam and
// the settings see it: the lists (PlaylistLists), the playlist run and its
// tab-following (PlaylistRun), the Up Next overlay (UpNextOverlay) and the
// account (PlaylistAccountSession), composed over one clock. Main thread.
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
    using Log = std::function<void(const QString& message, const QString& category)>;
    // A uniformly drawn index in [0, bound).
    using Random = std::function<qsizetype(qsizetype bound)>;
    using Confirm = PlaylistAccountSession::Confirm;

    struct Dependencies {
        LibraryStore* library = nullptr; // the cached lists; none at start when absent
        PlaylistOrderStore* order = nullptr; // the user's track orders; none applied when absent
        Random random;                   // the system generator when empty
        Log log;                         // LogService when empty
        YouTubeAccount* account = nullptr; // signed out, nothing to fetch, when absent
        std::function<void()> clearArtworkMemory; // the artwork service's lookups, at sign-out
        std::function<QString()> localeRegion;    // the chart's region; none when empty
        Confirm confirm;                          // the disconnect question; declined when empty
        // The build carries a Google client ID; without one no sign-in is offered.
        bool signInAvailable = true;
    };

    PlaylistStore(Clock& clock, Dependencies deps, QObject* parent = nullptr);
    ~PlaylistStore() override;

    // ---- the account
    bool canSignIn() const { return signInAvailable_; }
    bool isLoading() const { return account_->isLoading(); }
    bool isSignedIn() const { return account_->isSignedIn(); }
    const std::optional<QString>& signedInEmail() const { return account_->signedInEmail(); }
    const std::optional<QString>& authError() const { return account_->authError(); }
    void signIn() { account_->signIn(); }
    void cancelSignIn() { account_->cancelSignIn(); }
    QCoro::Task<> refreshFromYouTube() { return account_->refreshFromYouTube(); }
    void signOut() { account_->signOut(); }
    void confirmSignOut(std::function<void(bool)> answer) { account_->confirmSignOut(std::move(answer)); }
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist)
    {
        return account_->resolvePlayablePlaylist(std::move(playlist));
    }

    // ---- the lists
    const QList<Playlist>& playlists() const { return lists_->playlists(); }
    const std::optional<Playlist>& selectedPlaylist() const { return lists_->selected(); }
    const QHash<QString, Playlist>& customPlaylists() const { return lists_->custom(); }
    void select(const Playlist& playlist) { lists_->select(playlist); }
    // The library page closes the open list.
    void clearSelection() { lists_->setSelected(std::nullopt); }
    void registerCustomPlaylistIfNeeded(const Playlist& playlist) { lists_->registerCustomIfNeeded(playlist); }
    // Records the order under "yt:<id>" and lays it over the lists that
    // carry that id; the overlay is never given one.
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs);
    QList<Playlist> withLocalOrder(const QList<Playlist>& playlists) const { return lists_->withLocalOrder(playlists); }

    // ---- the run
    std::optional<QString> activePlaylistId() const { return run_->activePlaylistId(); }
    std::optional<QString> activeTrackId() const { return run_->activeTrackId(); }
    std::optional<qsizetype> activeTrackIndex() const { return run_->activeTrackIndex(); }
    bool isShuffleEnabled() const { return run_->isShuffleEnabled(); }
    void setShuffleEnabled(bool on) { run_->setShuffleEnabled(on); }
    bool isQueueOverlayActive() const { return run_->isOverlayActive(); }
    std::optional<Playlist> activePlaylist() const { return run_->activePlaylist(); }

    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<qsizetype> startIndex)
    {
        run_->activate(playlist, track, startIndex);
    }
    void deactivatePlaylistPlayback(const QString& reason) { run_->deactivate(reason); }

    std::optional<Track> advance(const Playlist& playlist, int direction) { return run_->advance(playlist, direction); }
    std::optional<Track> peekNextTrack() const { return run_->peekNextTrack(); }
    std::optional<Track> restartTrackForRepeat(const Playlist& playlist) { return run_->restartTrackForRepeat(playlist); }
    std::optional<Track> currentTrack(const Playlist& playlist) const { return run_->currentTrack(playlist); }
    std::optional<qsizetype> currentTrackIndex(const Playlist& playlist) const
    {
        return run_->currentTrackIndex(playlist);
    }
    std::optional<qsizetype> anchoredTrackIndex(const Playlist& playlist, const QString& identifier) const
    {
        return run_->anchoredTrackIndex(playlist, identifier);
    }
    std::optional<Track> syncWithPlayback(const PlayerState& state, PlaybackSource source,
                                          const QString& repeatModeRaw)
    {
        return run_->syncWithPlayback(state, source, repeatModeRaw);
    }

    // ---- the Up Next overlay
    std::optional<QString> queueSourcePlaylistId() const { return overlay_->sourcePlaylistId(); }
    std::optional<Playlist> materialiseQueueOverlay() { return overlay_->materialise(); }
    void storeQueueOverlay(const Playlist& overlay, std::optional<qsizetype> currentIndex)
    {
        overlay_->store(overlay, currentIndex);
    }
    void clearQueueOverlay() { overlay_->clear(); }
    // `to` is the item's final position.
    bool moveQueueItem(qsizetype from, qsizetype to) { return overlay_->moveItem(from, to); }
    bool removeQueueItem(qsizetype index) { return overlay_->removeItem(index); }
    void startQueueOverlay(const Track& current, const Track& next) { overlay_->start(current, next); }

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
    Log log_;
    bool signInAvailable_;
    // Declared in the order they lean on each other; the account goes first.
    std::unique_ptr<PlaylistLists> lists_;
    std::unique_ptr<PlaylistRun> run_;
    std::unique_ptr<UpNextOverlay> overlay_;
    std::unique_ptr<PlaylistAccountSession> account_;
};

} // namespace larkspin
