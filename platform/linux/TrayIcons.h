#pragma once

#include "platform/linux/StatusNotifierTypes.h"

#include <QHash>
#include <QIcon>
#include <QImage>

#include <optional>

namespace larkspin {

// The tray's pictures of the template images the status item is shown, each
// made once and kept: the playing equaliser's frames come round every few
// seconds, and a frame made anew each time costs the drawing for the tray
// (`TrayStatusItem::readableOnAnyTray`) and a new icon object, which Qt's
// tray caches sizes of under its serial number. An image is known by its
// cache key, so the frames a caller keeps (one set per scale) are found
// again; a null image stands for the application's note. Qt's tray takes
// the icon, our StatusNotifierItem the pixmaps, and one instance serves
// both, so a frame is drawn once whichever shows it. Past `limit` images
// (a caller that makes a new image every time), every picture is dropped
// and made again as asked.
class TrayIcons {
public:
    static constexpr qsizetype defaultLimit = 64;

    explicit TrayIcons(qsizetype limit = defaultLimit) : limit_(limit) {}

    const QIcon& icon(const QImage& templateImage);
    const SniIconPixmapList& pixmaps(const QImage& templateImage);

    // How many images have their pictures kept.
    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        QImage readable;
        std::optional<QIcon> icon;
        std::optional<SniIconPixmapList> pixmaps;
    };
    Entry& entry(const QImage& templateImage);

    qsizetype limit_;
    QHash<qint64, Entry> entries_;
};

} // namespace larkspin
