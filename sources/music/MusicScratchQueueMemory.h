#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace larkspin {

class UserDefaults;

// The persistent IDs of the scratch playlists this app made in the Music
// app, so that only those are ever emptied or deleted (a playlist of the
// user's with the same name is left alone). Kept in the user defaults, so a
// restart still knows them; without defaults, for the run only. The IDs are
// read and replaced on the Music queue, under a lock; save() belongs to the
// main thread.
class MusicScratchQueueMemory {
public:
    static const QString key;

    // `defaults` must outlive this; none: nothing is read or written.
    explicit MusicScratchQueueMemory(UserDefaults* defaults);
    MusicScratchQueueMemory(const MusicScratchQueueMemory&) = delete;
    MusicScratchQueueMemory& operator=(const MusicScratchQueueMemory&) = delete;

    // Any thread.
    QStringList ids() const;
    void replace(const QStringList& ids);
    // Main thread: writes the IDs when they differ from what was stored.
    void save();

private:
    UserDefaults* const defaults_;
    mutable std::mutex lock_; // guards ids_
    QStringList ids_;
    // What the defaults hold; main thread only.
    QStringList saved_;
};

} // namespace larkspin
