#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace larkspin {

// The decoded covers that artwork views show right now, each under an opaque
// numeric id. The image provider answers QML from here (possibly on Qt's
// loader threads); the views add their images and remove them once they no
// longer show them.
class ArtworkImageStore {
public:
    // Keeps the image and answers its new id.
    QString add(const QImage& image);
    void remove(const QString& id);
    std::optional<QImage> image(const QString& id) const;
    int count() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, QImage> images_;
    std::atomic<quint64> nextId_{1};
};

} // namespace larkspin
