#pragma once

#include "artwork/ArtworkResult.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

class ArtworkService;

// The catalogue look-ups a song row makes to improve on its own cover: the
// artwork service's caches alone, and a resolve that may go to the network
// (the MusicBrainz fall-back always allowed).
class RowArtworkLookup {
public:
    virtual ~RowArtworkLookup() = default;
    virtual std::optional<ArtworkResult> cachedResult(const QString& title, const std::optional<QString>& channel,
                                                      const std::optional<QString>& preferredKey) = 0;
    virtual QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, std::optional<QString> channel,
                                                              std::optional<QString> preferredKey, bool allowCacheMiss,
                                                              bool bypassCacheHit) = 0;
};

// The application's artwork service behind that interface.
class ArtworkServiceRowLookup final : public RowArtworkLookup {
public:
    explicit ArtworkServiceRowLookup(ArtworkService& service) : service_(service) {}
    std::optional<ArtworkResult> cachedResult(const QString& title, const std::optional<QString>& channel,
                                              const std::optional<QString>& preferredKey) override;
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString title, std::optional<QString> channel,
                                                      std::optional<QString> preferredKey, bool allowCacheMiss,
                                                      bool bypassCacheHit) override;

private:
    ArtworkService& service_;
};

} // namespace larkspin
