#pragma once

#include <QObject>

#include "core/PlaybackSource.h"
#include "core/PlayerState.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "core/async/Result.h"
#include "core/async/SerialQueue.h"
#include "library/FavoriteTrack.h"
#include "library/FavoritesPolicy.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class AppNotifications;
class DocumentFiles;
class DocumentSaver;
class FavoriteArtworkLookup;

// The user's favourite songs of every source, in display order, and their
// file "favorites.json" in the support folder. Loaded once at construction;
// every change is normalised, de-duplicated and written whole on the store's
// own queue, in call order, so the file ends with the latest list. A file
// that cannot be read as a whole is moved aside (and logged) and the list
// starts empty, so the first save never overwrites the user's favourites.
// Favourites without artwork are repaired in the background, one look-up per
// favourite at a time, on the injected clock. The image keys of favourites
// stored without one are worked out when first asked for (items(), a save, an
// artwork repair), not at start-up, and kept so the next save writes them.
// Main thread.
class FavoritesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
public:
    static constexpr const char* fileName = "favorites.json";
    static constexpr qint64 maxFileBytes = 32LL * 1024 * 1024;
    static constexpr Clock::Duration artworkRefreshCooldown{12'000};
    static constexpr Clock::Duration backfillScanCooldown{4'000};
    static constexpr Clock::Duration backfillStagger{220};

    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Dependencies {
        QString supportDir;
        // The caches folder whose YouTube lists repair favourite titles; none when empty.
        QString cacheDir;
        AppNotifications* notifications = nullptr; // the reset comes through here
        FavoriteArtworkLookup* artwork = nullptr;  // no artwork repair when none
        // Catalogue look-ups allowed for YouTube and other favourites (the
        // artwork source setting is "apple"); false when empty.
        std::function<bool()> metadataLookupEnabled;
        Log log; // LogService when empty
        // The file system's steps of a write; the real one when none.
        DocumentFiles* files = nullptr;
    };

    FavoritesStore(Clock& clock, Dependencies deps, QObject* parent = nullptr);
    FavoritesStore(const QString& supportDir, Clock& clock, QObject* parent = nullptr);
    ~FavoritesStore() override;

    // Every favourite with its image key.
    const QList<FavoriteTrack>& items() const;
    int count() const { return static_cast<int>(items_.size()); }
    QString filePath() const { return path_; }
    // Lower-cased ids and video IDs of the favourites removed in this run.
    const QSet<QString>& sessionRemovedIDs() const { return sessionRemovedIDs_; }

    // ---- the playing item
    bool isFavorite(const QString& videoID, PlaybackSource source) const;
    // The id of the favourite a playing YouTube item is, by video ID or by
    // the same song in another upload; answers (misses too) are kept until
    // the list changes.
    std::optional<QString> youtubeFavoriteMatchID(const std::optional<QString>& videoID, const QString& title,
                                                  const QString& artist);
    bool isMusicFavorite(const std::optional<QString>& videoID, const QString& title, const QString& artist) const;
    // Makes the Music song a favourite or not; answers isFavorite.
    bool setMusicFavorite(const PlayerState& state, const std::optional<Track>& fallback, bool isFavorite);
    // True when the item is a favourite afterwards because it was added.
    bool toggleFavorite(const PlayerState& state, const std::optional<Track>& fallback, PlaybackSource source);

    // ---- the lists
    void removeFavorite(const QString& id);
    // Puts a favourite of `source` directly before another of the same source.
    void moveFavorite(const QString& id, const QString& beforeID, PlaybackSource source);
    bool hasStoredFavorite(const QString& id) const;
    // "favorites-local" (YouTube), "favorites-music", "favorites-spotify", "localfiles-favorites".
    Playlist playlist(PlaybackSource source) const;

    // ---- artwork
    // One scan for favourites without artwork, at most every 4 s.
    void triggerArtworkBackfill(const QString& reason);
    // The favourite behind a row of a favourites list.
    void requestArtworkRefresh(const Track& row, PlaybackSource source);

    // Empties the list at once, deletes the file on the store's queue after
    // every write queued before it (so no earlier save can bring the
    // favourites back) and posts the reset. Fails when the file stays.
    QCoro::Task<Result<void>> reset();

    // Blocks until every queued write has run and its outcome has been heard
    // (tests, quit).
    void waitForWrites();

signals:
    void itemsChanged();
    void sessionRemovedIDsChanged();

private:
    void load();
    QCoro::Task<> foldTitles();
    void setItems(QList<FavoriteTrack> items);
    void save();
    void log(const QString& message) const;
    bool removeWhere(const std::function<bool(const FavoriteTrack&)>& match);
    void insertNew(FavoriteTrack entry);
    void markSessionRemoved(const QList<FavoriteTrack>& removed);
    bool toggleYouTubeOrMusic(const PlayerState& state, const std::optional<Track>& fallback, PlaybackSource source);
    bool toggleReference(const PlayerState& state, const std::optional<Track>& fallback, PlaybackSource source);
    void enqueueArtworkRefreshIfNeeded(const FavoriteTrack& entry, const QString& reason, Clock::Duration delay);
    QCoro::Task<> refreshArtwork(FavoriteTrack entry, bool metadataLookup, QString reason, Clock::Duration delay);
    void applyRefreshedArtwork(const FavoriteTrack& result, const QString& reason);
    double nowSeconds() const;

    Clock& clock_;
    Dependencies deps_;
    QString path_;
    // Mutable only for the image keys that items() fills in.
    mutable QList<FavoriteTrack> items_;
    QHash<QString, std::optional<QString>> youtubeMatchCache_;
    // What the YouTube match compares of each favourite, by the texts it
    // comes from, so that a change of the list does not work it all out
    // again; filled for the whole list off the main thread after loading.
    QHash<QString, FavoritesPolicy::MatchFacts> matchFacts_;
    // items_' facts arranged for look-up; rebuilt from matchFacts_ after a change.
    std::optional<FavoritesPolicy::MatchIndex> matchIndex_;
    QSet<QString> sessionRemovedIDs_;
    QSet<QString> inFlightArtworkRefreshIDs_;
    QHash<QString, qint64> lastArtworkRefreshAttemptMs_;
    std::optional<qint64> lastBackfillScanMs_;
    std::stop_source lifetime_;
    std::shared_ptr<DocumentSaver> saver_;
    SerialQueue queue_{QStringLiteral("Larkspin.favorites")};
};

} // namespace larkspin
