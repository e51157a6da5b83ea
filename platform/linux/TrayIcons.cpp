/*
 * Looks up or draws the readable picture of an image, then derives the icon or the pixmaps from it
 * when first asked.
 */
#include "platform/linux/TrayIcons.h"

#include "platform/linux/TrayStatusItem.h"

#include <QPixmap>

namespace larkspin {

TrayIcons::Entry& TrayIcons::entry(const QImage& templateImage)
{
    const qint64 key = templateImage.isNull() ? 0 : templateImage.cacheKey();
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        return *found;
    }
    // At a limit of 64, the 65th new image empties the table and is then stored alone; references
    // returned earlier end here.
    if (entries_.size() >= limit_) {
        entries_.clear();
    }
    const QImage& shape = templateImage.isNull() ? TrayStatusItem::musicNoteImage() : templateImage;
    return *entries_.insert(key, Entry{TrayStatusItem::readableOnAnyTray(shape), std::nullopt, std::nullopt});
}

const QIcon& TrayIcons::icon(const QImage& templateImage)
{
    Entry& e = entry(templateImage);
    // Converted on first use, so a caller of pixmaps() alone makes no QIcon.
    if (!e.icon) {
        e.icon = QIcon(QPixmap::fromImage(e.readable));
    }
    return *e.icon;
}

const SniIconPixmapList& TrayIcons::pixmaps(const QImage& templateImage)
{
    Entry& e = entry(templateImage);
    if (!e.pixmaps) {
        e.pixmaps = SniIconPixmapList{sniIconPixmap(e.readable)};
    }
    return *e.pixmaps;
}

} // namespace larkspin
