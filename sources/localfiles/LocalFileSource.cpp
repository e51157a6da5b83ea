/*
 * Picks a playable path for a track by testing the disk at each call, so a scanned path whose file
 * has gone falls through to the track's own address.
 */
#include "sources/localfiles/LocalFileSource.h"

#include <QFileInfo>
#include <QUrl>

namespace larkspin {

std::optional<QString> localFilePath(const Track& track, const QHash<QString, QString>& pathByID)
{
    const auto known = pathByID.constFind(track.id);
    if (known != pathByID.constEnd() && QFileInfo(*known).isFile()) {
        return *known;
    }
    const QUrl url(track.sourceURL);
    if (url.isValid() && url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace larkspin
