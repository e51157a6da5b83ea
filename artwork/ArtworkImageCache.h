#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <optional>

namespace larkspin {

// Decoded images by the exact path or link they were loaded from, so every
// surface showing the same cover decodes it once. Bounded by bytes: nothing
// on this system evicts under memory pressure for us.
class ArtworkImageCache {
public:
    explicit ArtworkImageCache(qint64 maxBytes);

    std::optional<QImage> image(const QString& key) const;
    void insert(const QString& key, const QImage& image);
    void clear();
    qint64 totalBytes() const { return cache_.totalCost(); }
    qint64 maxBytes() const { return cache_.maxCost(); }

private:
    mutable QCache<QString, QImage> cache_;
};

} // namespace larkspin
