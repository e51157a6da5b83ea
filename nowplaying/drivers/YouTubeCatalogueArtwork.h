#pragma once

#include "artwork/ArtworkResult.h"
#include "core/PlayerState.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class YouTubeConnection;

// The catalogue artwork of a YouTube video, for the Apple artwork choice: one
// lookup per artwork identity (again after 20 s when it left no answer),
// applied only while it is the newest and the display still shows its video;
// without a likely match the thumbnail stands, settled.
class YouTubeCatalogueArtwork {
public:
    struct Hooks {
        // The artwork service's answers: its caches alone, and a lookup (by
        // title alone when the channel is none). Empty members: no catalogue
        // artwork, the thumbnail stands.
        std::function<std::optional<ArtworkResult>(const QString& title, const std::optional<QString>& channel,
                                                   const QString& key)>
            cachedArtwork;
        std::function<QCoro::Task<std::optional<ArtworkResult>>(QString title, std::optional<QString> channel,
                                                                QString key, bool bypassCache)>
            resolveArtwork;
    };

    // `keep` stores a state the lookup has shown as the source's last one.
    YouTubeCatalogueArtwork(YouTubeConnection& connection, Hooks hooks, std::function<void(const PlayerState&)> keep);
    ~YouTubeCatalogueArtwork();

    // The caches' answer for a track, when it is a likely match; it settles
    // the track's artwork.
    std::optional<ArtworkResult> acceptedFromCache(const QString& title, const QString& artist, const QString& trackKey,
                                                   const QString& identity);
    void updateIfNeeded(const QString& title, const QString& artist, const QString& url, const QString& videoID,
                        const QString& trackKey, const QString& identity);
    // Whether the track's artwork has settled: found, or looked up in vain.
    bool settled(const QString& trackKey, const QString& identity) const;

    // Another video shows: whatever was known is of the one before.
    void forget();
    // The artwork source changed: lookups that failed may run again, and
    // with the Apple choice every track is looked up again.
    void sourceChanged(bool apple);

private:
    QCoro::Task<void> lookup(QString title, QString artist, QString identity, QString trackKey, QString videoID,
                             quint64 token, std::stop_token cancelled);
    bool showsRequestedVideo(const QString& videoID, const QString& trackKey) const;
    void cancel();

    YouTubeConnection& c_;
    Hooks hooks_;
    std::function<void(const PlayerState&)> keep_;
    std::optional<QString> lastKey_;
    std::optional<QString> lastResolvedIdentity_;
    std::optional<QString> lastAttemptKey_;
    qint64 lastAttemptAtMs_ = 0;
    quint64 token_ = 0;
    std::shared_ptr<std::stop_source> stop_;
};

} // namespace larkspin
