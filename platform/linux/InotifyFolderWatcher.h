#pragma once

#include "platform/FolderWatcher.h"

#include <QHash>

class QSocketNotifier;

namespace larkspin {

// The folder watch through inotify. Unlike a plain directory watch it also
// sees a file rewritten in place (a tag edit), which a music folder needs;
// a file closed after reading (ours or anyone's) is no event.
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

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<QString, int> watches_; // folder -> watch descriptor
};

} // namespace larkspin
