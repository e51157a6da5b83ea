#pragma once

#include "core/async/Result.h"
#include "lifecycle/InstallLocationPolicy.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class AppMoveSystem;
class UserDefaults;

// Where the running application lies, and the move into the applications
// folder: offered once at launch from a disk image, the Downloads folder or
// the Desktop, or asked for by the first-run flow; the old copy there is
// replaced when the user agrees, the new one checked and relaunched. The
// move needs the system's side (AppMoveSystem). This system installs
// programs through its packages and has none: nothing is ever offered or
// moved, and the "installMoveOffered" flag is never set. Main thread.
class AppMover {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        // The running application: an AppImage's own file, else the executable.
        QString bundlePath;
        QString homeDirectory;
        UserDefaults& defaults;
        bool developmentBuild = false;
        bool uiTestMode = false;
        Log log;
        // None on this system (see above).
        AppMoveSystem* system = nullptr;
        // What the questions name and what the new copy must be.
        QString displayName;
        QString version;
        std::optional<QString> bundleIdentifier;
        qint64 processID = 0;
    };

    static constexpr char offeredKey[] = "installMoveOffered";

    explicit AppMover(Services services);

    // The running program's path as this system gives it ($APPIMAGE for an
    // AppImage, else the executable).
    static QString runningProgramPath();

    // The running application's location, on its own path alone.
    InstallLocationPolicy::Location location() const;

    // Once at launch: the offer and, when accepted, the move. Without the
    // system's side it only says in the log where the offer would be made.
    void offerIfNeeded();
    // The first-run flow's request: the move without asking (a development
    // build only shows where it lies). Without the system's side it only
    // says in the log that moving is not available.
    void moveFromSetup();

private:
    struct Place {
        InstallLocationPolicy::Location location = InstallLocationPolicy::Location::elsewhere;
        std::optional<InstallLocationPolicy::Location> origin;
        std::optional<QString> untranslocatedPath;
        QStringList volumes;
    };
    Place findPlace(AppMoveSystem& system) const;
    void move(AppMoveSystem& system, const InstallLocationPolicy::MovePlan& plan);
    // Trashes what is at the destination when the user agrees; false when
    // the move must stop (declined, another application there, or the
    // trash refused). `trashedAt` is where the old copy landed.
    bool clearDestination(AppMoveSystem& system, const QString& destination, std::optional<QString>& trashedAt);
    Result<void> transfer(AppMoveSystem& system, const InstallLocationPolicy::MovePlan& plan);
    void relaunch(AppMoveSystem& system, const InstallLocationPolicy::MovePlan& plan);
    void quitRunningCopyAt(AppMoveSystem& system, const QString& destination);
    bool ask(AppMoveSystem& system, const InstallLocationPolicy::Prompt& prompt);
    void showFailure(AppMoveSystem& system);
    void log(const QString& message) const;

    Services services_;
};

} // namespace larkspin
