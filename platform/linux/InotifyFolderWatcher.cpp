/*
 * Turns inotify events on a set of folders into a plain changed() signal that does not say which
 * folder it was. watch() drops the watches no longer wanted and adds the first batch before it
 * returns; addPendingBatch() then queues itself on the event loop until the list is done. A socket
 * notifier calls readEvents(), which drains the descriptor so that a burst gives one signal. The
 * descriptor is opened by the first watch() and survives stop().
 */
#include "platform/linux/InotifyFolderWatcher.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace larkspin {

namespace {

// IN_ONLYDIR is no event but a condition: adding a watch fails when the path is not a folder.
constexpr std::uint32_t folderEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(QObject* parent) : FolderWatcher(parent) {}

InotifyFolderWatcher::~InotifyFolderWatcher()
{
    stop();
    if (fd_ >= 0) {
        // The notifier must go before the descriptor it polls is closed.
        delete notifier_;
        ::close(fd_);
    }
}

bool InotifyFolderWatcher::watch(const QStringList& folders)
{
    if (fd_ < 0) {
        // readEvents() reads until nothing is left, which would hang on a blocking descriptor.
        // IN_CLOEXEC keeps the descriptor out of programs the process starts.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            return false;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &InotifyFolderWatcher::readEvents);
    }
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (!wanted.contains(it.key())) {
            ::inotify_rm_watch(fd_, it.value());
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    // Replaces what was left of an earlier list; a batch already queued carries on with this one.
    pending_ = folders;
    pendingNext_ = 0;
    addPendingBatch();
    // Speaks for the first folder only: the others may still be pending or have failed.
    return !folders.isEmpty() && watches_.contains(folders.front());
}

void InotifyFolderWatcher::addPendingBatch()
{
    // One inotify_add_watch costs 5 to 20 µs: a batch stays well under a frame.
    constexpr qsizetype batch = 100;
    // With 250 folders the batches end at 100, 200 and 250.
    const qsizetype end = std::min(pending_.size(), pendingNext_ + batch);
    for (; pendingNext_ < end; ++pendingNext_) {
        const QString& folder = pending_[pendingNext_];
        if (watches_.contains(folder)) {
            continue;
        }
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), folderEvents);
        if (wd >= 0) {
            watches_.insert(folder, wd);
        }
        // A folder over the system's watch limit stays unwatched; the others
        // still report, and every rescan tries again.
    }
    if (pendingNext_ >= pending_.size()) {
        pending_.clear();
        pendingNext_ = 0;
    } else if (!batchQueued_) {
        // Allows one queued call at a time, or each watch() made before it runs would start a
        // further chain of batches.
        batchQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                batchQueued_ = false;
                addPendingBatch();
            },
            Qt::QueuedConnection);
    }
}

void InotifyFolderWatcher::stop()
{
    // A batch still queued then finds nothing to add and ends the chain.
    pending_.clear();
    pendingNext_ = 0;
    if (fd_ < 0) {
        return;
    }
    for (int wd : std::as_const(watches_)) {
        ::inotify_rm_watch(fd_, wd);
    }
    watches_.clear();
}

void InotifyFolderWatcher::readEvents()
{
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EAGAIN: drained
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // `len` includes the padding after the name, so this lands exactly on the next event.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // IN_IGNORED follows our own inotify_rm_watch; nothing changed.
            if ((event->mask & IN_IGNORED) == 0) {
                relevant = true;
            }
        }
    }
    // Events left over from before a stop() are drained but not reported.
    if (relevant && !watches_.isEmpty()) {
        emit changed();
    }
}

} // namespace larkspin
