/*
 * Keeps images under generated number ids, with one mutex around each access to the map so that
 * several threads can use it.
 */
#include "ui/artwork/ArtworkImageStore.h"

namespace larkspin {

QString ArtworkImageStore::add(const QImage& image)
{
    // The atomic increment gives concurrent callers different ids before the lock is taken.
    const QString id = QString::number(nextId_.fetch_add(1));
    std::lock_guard lock(mutex_);
    images_.insert(id, image);
    return id;
}

void ArtworkImageStore::remove(const QString& id)
{
    if (id.isEmpty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    images_.remove(id);
}

std::optional<QImage> ArtworkImageStore::image(const QString& id) const
{
    std::lock_guard lock(mutex_);
    const auto it = images_.constFind(id);
    if (it == images_.constEnd()) {
        return std::nullopt;
    }
    // Returns a QImage sharing its pixel data, which stays usable after the entry is removed.
    return *it;
}

int ArtworkImageStore::count() const
{
    std::lock_guard lock(mutex_);
    return int(images_.size());
}

} // namespace larkspin
