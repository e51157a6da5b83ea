/*
 * Keeps a ready answer to which desktop entry is the default browser. Construction works out the
 * list of files once, connects the watcher and reads; each change signal runs the same read again.
 * A read first moves the watch to the folders that exist now, then loads the files and lets the
 * policy choose.
 */
#include "platform/linux/XdgDefaultBrowser.h"

#include "platform/linux/MimeAppsPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace larkspin {

namespace {

// With only "/a" present, "/a/b/c" goes through "/a/b" to "/a". The test for a path that is its
// own parent ends the loop.
QString nearestExistingFolder(QString folder)
{
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            return {};
        }
        folder = parent;
    }
    return folder;
}

} // namespace

XdgDefaultBrowser::XdgDefaultBrowser(QProcessEnvironment environment, InstalledCheck installed)
    : files_(MimeAppsPolicy::files(environment))
    , installed_(installed ? std::move(installed) : InstalledCheck([](const QString& entry) {
        return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty();
    }))
{
    QObject::connect(&watcher_, &FolderWatcher::changed, &watcher_, [this] { read(); });
    read();
}

void XdgDefaultBrowser::read()
{
    // A folder made since the last read is watched from now on.
    QStringList watched;
    for (const QString& folder : MimeAppsPolicy::folders(files_)) {
        const QString existing = nearestExistingFolder(folder);
        if (!existing.isEmpty() && !watched.contains(existing)) {
            watched << existing;
        }
    }
    const QStringList now = watcher_.folders();
    // Compared as sets, so the watch is not set up again for a mere difference in order.
    if (QSet<QString>(watched.cbegin(), watched.cend()) != QSet<QString>(now.cbegin(), now.cend())) {
        watcher_.watch(watched);
    }
    QList<std::optional<QByteArray>> contents;
    for (const QString& path : std::as_const(files_)) {
        QFile file(path);
        // An unreadable file still takes its place as nullopt, which keeps the list aligned with
        // files_.
        contents << (file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt);
    }
    entry_ = MimeAppsPolicy::defaultBrowser(contents, installed_);
}

} // namespace larkspin
