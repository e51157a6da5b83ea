#pragma once

#include <QString>

namespace larkspin {

// One update the framework found, as the feed describes it.
struct UpdateItem {
    QString displayVersion; // "2.1"
    QString buildVersion;   // "210"
};

// What the framework tells its host. Calls may come on any thread, except
// shouldShowScheduledUpdate, which the framework asks on the main thread
// and waits for.
class UpdateFrameworkObserver {
public:
    virtual ~UpdateFrameworkObserver() = default;

    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void userDidSkip(const UpdateItem& item) = 0;
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // Whether the framework's own window should present an update a
    // scheduled check found.
    virtual bool shouldShowScheduledUpdate(const UpdateItem& item) = 0;
    // The framework's window will (or will not) present this update.
    virtual void willShowUpdate(bool willShow, const UpdateItem& item) = 0;
};

// A software-update framework: it reads the feed and verifies, downloads
// and installs new versions with windows of its own. The host only starts
// it, sets its schedule and asks for checks.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;

    // Whether this system has such a framework at all.
    virtual bool exists() const = 0;
    // Once: the observer outlives the framework. With startUpdater false
    // the framework never checks.
    virtual void start(bool startUpdater, UpdateFrameworkObserver& observer) = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    // A check the user asked for, with the framework's progress and result windows.
    virtual void checkForUpdates() = 0;
    // A background check that shows nothing; its outcome comes back
    // through the observer.
    virtual void checkForUpdateInformation() = 0;
};

} // namespace larkspin
