#pragma once

#include <QObject>
#include <QStringList>

namespace larkspin {

// Watches a set of folders (not recursively: the caller names every folder)
// and signals once per batch of changes. A change is a file created, removed,
// renamed, rewritten in place (a tag edit) or changed in its attributes; a
// file that is only opened and read is no change.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FolderWatcher() override = default;

    // Replaces the watched set. False when nothing could be watched at all
    // (no watch available, or not even the first folder).
    virtual bool watch(const QStringList& folders) = 0;
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
    virtual QStringList folders() const = 0;

signals:
    void changed();
};

} // namespace larkspin
