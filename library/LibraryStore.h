#pragma once

#include "core/Playlist.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace larkspin {

// The YouTube account's lists kept on disk between launches: one JSON file
// per list in the "playlists" cache folder. No state besides the folder, so
// every instance over the same folder is interchangeable. Every operation
// runs on the caller's thread; whole files are replaced atomically, so a
// concurrent load sees the old or the new file, never half of one. Failures
// are swallowed: a list that cannot be read or written is left out.
class LibraryStore {
public:
    static constexpr const char* folderName = "playlists";
    static constexpr const char* importSourceName = "import_source.json";
    static constexpr qint64 maxFileBytes = 32LL * 1024 * 1024;

    explicit LibraryStore(const QString& cacheDir);

    QString folder() const { return folder_; }

    // The first list of every readable ".json" file (any letter case) but
    // "import_source.json", in listing order; nowSeconds stands in for a
    // missing "fetchedAt".
    QList<Playlist> loadCachedPlaylists(double nowSeconds) const;
    // Makes the folder hold exactly these lists: other ".json" files go,
    // "import_source.json" and other kinds of file stay.
    void savePlaylists(const QList<Playlist>& playlists) const;
    // Removes the folder and everything in it (a link in its place as a link).
    void clearCachedPlaylists() const;

    // "playlist_<id>.json"; an id that is not a plain name of letters,
    // digits, "_" and "-" (ids come from the network) is replaced by its
    // stable hash, so no id can name a file outside the folder.
    static QString fileNameFor(const QString& playlistID);

    // The lists a file holds, in any of the shapes earlier versions wrote.
    static QList<Playlist> decodePlaylists(const QByteArray& bytes, double nowSeconds);
    static QByteArray encode(const Playlist& playlist);

private:
    QString folder_;
};

} // namespace larkspin
