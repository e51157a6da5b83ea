#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// What the Mac's workspace answers about other applications, by bundle
// identifier. Only the Mac has one; the Spotify app's Mac road and the Music
// app's controller ask it, this system has a stand-in that knows no
// application, and tests give it a fake. Every call is cheap and may run off
// the main thread, except the opening and hiding ones: main thread only.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Where the application is installed; none when the system knows none.
    virtual std::optional<QString> applicationURL(const QString& bundleID) const = 0;
    // The process of the first running instance; none when none runs.
    virtual std::optional<qint64> runningProcess(const QString& bundleID) const = 0;
    // Opens the application at url without activating it, hidden and kept out
    // of the recent items; done runs with an error text when it failed.
    virtual void openHidden(const QString& url, std::function<void(std::optional<QString> error)> done) = 0;
    // Opens the application at url and brings it to the front.
    virtual void open(const QString& url) = 0;
    // Opens the application at url without bringing it to the front; nobody
    // hears whether it started.
    virtual void openInBackground(const QString& url) = 0;
    // The bundle identifier of the application in front; none when no
    // application is in front or it has no identifier.
    virtual std::optional<QString> frontmostApplication() const = 0;
    // Hides the running application with that process.
    virtual void hide(qint64 pid) = 0;

    // One record of the kernel's process table: its short name and whether
    // it is a zombie; none when there is no such process.
    struct ProcessRecord {
        qint64 pid = 0;
        QString name;
        bool zombie = false;
    };
    virtual std::optional<ProcessRecord> processRecord(qint64 pid) const = 0;
};

} // namespace larkspin
