#pragma once

#include "core/async/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// What moving the running application into the system-wide applications
// folder asks of the system: where the application lies, its files and the
// trash, other running copies, the relaunch and the two questions to the
// user. Only a system whose applications are folders the user puts in place
// has one; this system installs packages, has none, and so is never offered
// the move (AppMover). Tests give it a fake. Main thread; every call returns
// once done.
class AppMoveSystem {
public:
    virtual ~AppMoveSystem() = default;

    // Where the system copied a read-only, randomised copy of an application
    // from; none when `path` is no such copy or the system cannot say.
    virtual std::optional<QString> originalPathIfTranslocated(const QString& path) = 0;
    // The mount points of the mounted disk images, in the system's order;
    // empty when it cannot say.
    virtual QStringList mountedDiskImageVolumes() = 0;

    // The path with its symbolic links resolved.
    virtual QString resolvedPath(const QString& path) const = 0;
    virtual bool exists(const QString& path) const = 0;
    // The identifier of the application at the path; none when it has none
    // or nothing is there.
    virtual std::optional<QString> bundleIdentifier(const QString& path) const = 0;
    virtual Result<void> moveItem(const QString& from, const QString& to) = 0;
    virtual Result<void> copyItem(const QString& from, const QString& to) = 0;
    // Moves the item into the trash; answers where it landed there.
    virtual Result<QString> moveToTrash(const QString& path) = 0;
    // Clears the downloaded-file mark from the copy and everything inside
    // it; a failure only leaves the mark.
    virtual void removeQuarantine(const QString& path) = 0;

    struct RunningCopy {
        qint64 pid = 0;
        QString path;
    };
    // The running applications with that identifier, this one included.
    virtual QList<RunningCopy> runningCopies(const QString& bundleIdentifier) const = 0;
    // A normal request to quit, not a forced one; returns without waiting.
    virtual void requestQuit(qint64 pid) = 0;

    // Starts the shell with these arguments as a process of its own, which
    // outlives this one and is never waited for.
    virtual Result<void> startShell(const QStringList& arguments) = 0;
    // Asks this application to end.
    virtual void terminate() = 0;

    // A modal question with two buttons, `confirm` the default; true when
    // the user chose it.
    virtual bool ask(const QString& title, const QString& message, const QString& confirm,
                     const QString& cancel) = 0;
    // Shows the item selected in the file manager.
    virtual void reveal(const QString& path) = 0;
    virtual void openFolder(const QString& path) = 0;
};

} // namespace larkspin
