#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/TaskSlot.h"

#include <functional>

namespace larkspin {

class FolderChooser;
class LocalFilesStore;

// The folder chooser for the local-files store, shared by the settings
// pages of one window: shows the chooser (one at a time) and hands a pick to
// the store, which keeps the folder and scans it. Main thread.
class MusicFolderChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    MusicFolderChoice(FolderChooser& chooser, LocalFilesStore& store, QObject* parent = nullptr);

    // `closed` runs once the chooser has closed, after a pick or a cancel;
    // not when the chooser is already open, nor once this object is gone.
    void run(std::function<void()> closed);
    bool isOpen() const { return open_; }

signals:
    void isOpenChanged();

private:
    QCoro::Task<> choose(std::function<void()> closed, std::stop_token stop);
    void setOpen(bool open);

    FolderChooser& chooser_;
    LocalFilesStore& store_;
    bool open_ = false;
    TaskSlot task_;
};

} // namespace larkspin
