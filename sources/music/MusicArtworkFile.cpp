#include "sources/music/MusicArtworkFile.h"

#include <QFile>
#include <QImageReader>

#include <sys/stat.h>

namespace larkspin::MusicArtworkFile {

Kind look(const QString& path, Stamp* stamp)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return Kind::missing;
    }
    if (!S_ISREG(info.st_mode)) {
        return Kind::foreign;
    }
    stamp->size = info.st_size;
    stamp->modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return Kind::regular;
}

bool holdsArtwork(const QString& path, qint64 size)
{
    if (size < smallestArtwork) {
        return false;
    }
    QImageReader reader(path);
    // The reader's allocation limit refuses an image that claims a huge
    // size (a decompression bomb) before decoding it.
    return reader.canRead() && !reader.read().isNull();
}

bool isUsable(const QString& path)
{
    Stamp stamp;
    return look(path, &stamp) == Kind::regular && holdsArtwork(path, stamp.size);
}

} // namespace larkspin::MusicArtworkFile
