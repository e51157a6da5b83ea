#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

namespace larkspin {

// Watches a set of folders (not recursively: the caller names every folder)
// through inotify and signals once per batch of events. Unlike a plain
// directory watch it also sees a file rewritten in place (a tag edit), which
// a music folder needs.
class LocalFolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit LocalFolderWatcher(QObject* parent = nullptr);
    ~LocalFolderWatcher() override;

    // Replaces the watched set. False when nothing could be watched at all
    // (no inotify instance, or not even the first folder).
    bool watch(const QStringList& folders);
    void stop();
    bool isWatching() const { return !watches_.isEmpty(); }
    QStringList folders() const { return watches_.keys(); }

signals:
    void changed();

private:
    void readEvents();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<QString, int> watches_; // folder -> watch descriptor
};

} // namespace larkspin
