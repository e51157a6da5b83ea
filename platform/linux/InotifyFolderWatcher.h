#pragma once

#include "platform/FolderWatcher.h"

#include <QHash>

class QSocketNotifier;

namespace larkspin {

// The folder watch through inotify. Unlike a plain directory watch it also
// sees a file rewritten in place (a tag edit), which a music folder needs;
// a file closed after reading (ours or anyone's) is no event. The first
// folders are watched at once, the rest a batch per event-loop turn, so a
// thousand folders never hold the main thread.
class InotifyFolderWatcher final : public FolderWatcher {
    Q_OBJECT
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    bool watch(const QStringList& folders) override;
    void stop() override;
    bool isWatching() const override { return !watches_.isEmpty(); }
    QStringList folders() const override { return watches_.keys(); }

private:
    void readEvents();
    void addPendingBatch();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<QString, int> watches_; // folder -> watch descriptor
    QStringList pending_;          // still to watch, in order
    qsizetype pendingNext_ = 0;
    bool batchQueued_ = false;
};

} // namespace larkspin
