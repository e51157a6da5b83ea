#pragma once

#include "artwork/ArtworkResult.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace larkspin {

class ArtworkService;

// What the favourites' artwork repair asks of the artwork service: a
// catalogue look-up under the favourite's image key and a stored copy of a
// remote image. The service must outlive the store that uses it.
class FavoriteArtworkLookup {
public:
    virtual ~FavoriteArtworkLookup() = default;
    // Cached hits allowed, no miss recorded, the MusicBrainz fall-back allowed.
    virtual QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, QString artist, QString imageKey) = 0;
    // The stored file's address, or the remote one when it cannot be stored.
    virtual QCoro::Task<QString> cacheRemoteArtwork(QString remoteURL, QString key) = 0;
};

// The application's artwork service behind that interface.
class ArtworkServiceLookup final : public FavoriteArtworkLookup {
public:
    explicit ArtworkServiceLookup(ArtworkService& service) : service_(service) {}
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, QString artist, QString imageKey) override;
    QCoro::Task<QString> cacheRemoteArtwork(QString remoteURL, QString key) override;

private:
    ArtworkService& service_;
};

} // namespace larkspin
