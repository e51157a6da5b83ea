#pragma once

// The parts of MusicLibraryService its .cpp files share; not for other code.

#include "sources/music/MusicLibraryService.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace larkspin {

// What queued scripts may still reach: jobs hold it weakly.
struct MusicLibraryService::Shared {
    AppleScriptRunner& runner;
    Log musicFile;
    Log app;

    Shared(AppleScriptRunner& runner, Logs logs);
    // One script run, bounded to 5 s an event, its reply trimmed.
    std::optional<QString> run(const QString& source);
};

// The "music-art" folder: names, validity (remembered by path, size and
// modification time, so a known file is not decoded again) and deletion of
// our own invalid regular files only. Any thread.
class MusicLibraryService::ArtworkFiles {
public:
    explicit ArtworkFiles(QString folder);

    const QString& folder() const { return folder_; }
    void ensureFolder() const;
    // "<stableHash("music-" + ID)>.jpg" in the folder.
    QString hashedPath(const QString& trimmedID) const;
    // "<ID>.jpg" in the folder, only for an ID of ASCII letters and digits.
    std::optional<QString> plainPath(const QString& trimmedID) const;
    // "<stableHash("now-playing-" + track key)>.jpg" in the folder: the
    // current track's file when it has no ID, one per track, so that one
    // track's extraction never overwrites the file another is shown with.
    QString nowPlayingPath(const QString& trackKey) const;

    enum class State { missing, valid, invalid, foreign };
    // foreign: a symbolic link, a folder or anything not a regular file;
    // never ours to read or delete.
    State check(const QString& path);
    // Deletes an invalid regular file; anything else is left alone.
    void removeIfInvalid(const QString& path);

private:
    struct Seen {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool valid = false;
    };
    QString folder_;
    std::mutex lock_;
    QHash<QString, Seen> seen_;
};

} // namespace larkspin
