#pragma once

#include "platform/linux/InotifyFolderWatcher.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

// The desktop's default web browser (its desktop entry), read from the
// mimeapps.list files once at start and again only when one of their
// folders changes, so that asking costs nothing and starts no program.
// The folders are watched rather than the files, which may not exist yet;
// a folder that does not exist is stood in for by its nearest existing
// parent until it appears. Main thread.
class XdgDefaultBrowser final {
public:
    using InstalledCheck = std::function<bool(const QString& desktopEntry)>;

    // installed: whether a desktop entry exists (the application folders by
    // default).
    explicit XdgDefaultBrowser(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                               InstalledCheck installed = {});

    std::optional<QString> desktopEntry() const { return entry_; }
    QStringList watchedFolders() const { return watcher_.folders(); }

private:
    void read();

    QStringList files_;
    InstalledCheck installed_;
    InotifyFolderWatcher watcher_;
    std::optional<QString> entry_;
};

} // namespace larkspin
