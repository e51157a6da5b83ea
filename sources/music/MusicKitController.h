#pragma once

#include "core/Track.h"
#include "core/async/SerialQueue.h"
#include "platform/MusicCatalog.h"
#include "platform/MusicPermissions.h"
#include "sources/music/AppleMusicSearchPolicy.h"
#include "sources/music/MusicCatalogCache.h"
#include "sources/music/MusicKitMotionLookup.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace larkspin {

class Clock;
class MusicKitPlaybackEngine;

// The app's one gateway to Apple Music through the system's music framework:
// access and subscription, catalogue and library search, playing a chosen
// row in the app's own player, catalogue artwork and album videos, and the
// cache of resolved song identifiers. Main thread only; nothing here throws
// or fails outright: every trouble becomes an outcome or no answer.
//
// Where the system has no such framework, its permissions answer
// "unavailable", which reads here as restricted: nothing prompts, nothing is
// requested.
class MusicKitController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // Null while no answer is at hand.
    Q_PROPERTY(QVariant canPlayCatalogContent READ canPlayCatalogContentValue NOTIFY canPlayCatalogContentChanged)
public:
    // The framework's authorisation as this app reads it.
    enum class Status { notDetermined, denied, restricted, authorized };
    Q_ENUM(Status)

    // (message, category): the app log's lines.
    using Log = std::function<void(const QString& message, const QString& category)>;
    // The component log "Larkspin-music.log": the framework's own texts.
    using ComponentLog = std::function<void(const QString& message)>;

    struct Services {
        MusicPermissions& permissions;
        MusicCatalog& catalog;
        MusicKitPlaybackEngine& engine;
        Clock& clock;
        // Where "music_catalog_cache.json" lives.
        QString supportFolder;
        // The Apple Music web interface's origin: https, or plain http to a
        // loopback address (tests). Anything else asks for nothing.
        QUrl apiOrigin = QUrl(QStringLiteral("https://api.music.apple.com"));
        Log log;                   // the process-wide log when empty
        ComponentLog componentLog; // "Larkspin-music.log" when empty
    };

    // An album's looping video.
    using MotionArtwork = MusicKitMotionLookup::MotionArtwork;

    // Artwork at a size and the item's Music-app link (empty without one).
    struct ArtworkLink {
        QString url;
        QString appleURL;
        bool operator==(const ArtworkLink&) const = default;
    };

    explicit MusicKitController(Services services, QObject* parent = nullptr);
    ~MusicKitController() override;

    // ---- access and subscription
    Status status() const { return status_; }
    std::optional<bool> canPlayCatalogContent() const { return canPlayCatalogContent_; }
    QVariant canPlayCatalogContentValue() const;
    static AppleMusicSearchPolicy::Access access(Status status);
    static QString rawText(Status status);
    // The platform's answer as this app reads it: unavailable is restricted.
    static Status fromPlatform(MusicAccessStatus status);

    // Asks only while undetermined (the system's prompt, off the main thread).
    QCoro::Task<bool> requestAuthorization(QString reason);
    QCoro::Task<std::optional<bool>> refreshSubscription();
    QCoro::Task<bool> ensureAuthorized();

    // ---- search
    QCoro::Task<AppleMusicSearchPolicy::CatalogueSearchOutcome> searchCatalog(QString query, int limit);
    QCoro::Task<AppleMusicSearchPolicy::LibrarySearchOutcome> searchLibrary(QString query, int limit);
    // The catalogue rows that the library rows do not already show.
    QList<Track> catalogueRows(const QList<Track>& catalogue, const QList<Track>& library) const;
    static AppleMusicSearchPolicy::CatalogueSearchFailure catalogueSearchFailure(const MusicCatalogError& error);
    bool developerTokenUnavailable() const { return developerTokenUnavailable_; }
    // The catalogue song a cleaned title and artist stand for: from the cache
    // when they were resolved before, else one catalogue search.
    QCoro::Task<std::optional<QString>> resolveSongID(QString title, std::optional<QString> artist);
    // The songs behind the library rows of the last searches, by row id.
    const QHash<QString, MusicSong>& librarySongs() const { return librarySongs_; }

    // ---- play
    QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> playRow(Track row, QList<Track> list);

    // ---- artwork
    QCoro::Task<std::optional<ArtworkLink>> fetchArtwork(QString title, std::optional<QString> artist,
                                                         std::optional<QString> album, int size);
    QCoro::Task<std::optional<MotionArtwork>> fetchMotionArtwork(QString albumTitle, std::optional<QString> artist,
                                                                 bool requireExactIdentity);

    // The cache of resolved song identifiers (its load runs from the start).
    MusicCatalogCache& songIDCache() { return cache_; }

signals:
    void statusChanged();
    void canPlayCatalogContentChanged();

private:
    // Re-reads the framework's status and publishes it.
    Status readStatus();
    void publishStatus(Status status);
    void setCanPlayCatalogContent(std::optional<bool> value);
    void log(const QString& message, const QString& category = QStringLiteral("music")) const;
    void componentLog(const QString& message) const;
    // A failed catalogue request: the developer-token rule, then the
    // component log's line with `prefix`.
    void noteCatalogueFailure(const MusicCatalogError& error, const QString& prefix);

    // search helpers
    // The row of a song a search found; remembers its ISRC.
    Track rowFor(const MusicSong& song, const QString& prefix);
    void rememberISRC(const QString& rowID, const MusicSong& song);

    // artwork helpers
    QCoro::Task<std::optional<ArtworkLink>> albumArtwork(QString title, std::optional<QString> artist, int size);
    QCoro::Task<std::optional<ArtworkLink>> artworkForSongID(QString id, int size);
    QCoro::Task<std::optional<ArtworkLink>> artworkOfSong(MusicSong song, int size);

    Services services_;
    Status status_ = Status::notDetermined;
    std::optional<bool> canPlayCatalogContent_;
    MusicCatalogCache cache_;
    QHash<QString, MusicSong> librarySongs_;
    QHash<QString, QString> rowISRC_;
    MusicKitMotionLookup motion_;
    bool developerTokenUnavailable_ = false;
    // Raised by every play: an older play that finds it changed stops before
    // it touches the player.
    quint64 playGeneration_ = 0;
    // The system's access prompt blocks its caller.
    SerialQueue authorizationQueue_{QStringLiteral("Larkspin.musicAuthorization")};
};

} // namespace larkspin
