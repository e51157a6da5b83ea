#pragma once

#include "services/InstallLocationPolicy.h"

#include <QString>

#include <functional>

namespace larkspin {

class UserDefaults;

// Where the running program lies, and the move into the applications
// folder. This system installs programs through its packages and has no
// counterpart of that move: nothing is ever offered or moved, and the
// "installMoveOffered" flag is never set. Main thread.
class AppMover {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        // The running program's file: an AppImage's own file, else the executable.
        QString bundlePath;
        QString homeDirectory;
        UserDefaults& defaults;
        bool developmentBuild = false;
        bool uiTestMode = false;
        Log log;
    };

    static constexpr char offeredKey[] = "installMoveOffered";

    explicit AppMover(Services services);

    // The running program's path as this system gives it ($APPIMAGE for an
    // AppImage, else the executable).
    static QString runningProgramPath();

    // No translocated copies or disk images here: the program's own path decides.
    InstallLocationPolicy::Location location() const;

    // Once at launch: where the offer would be made, says in the log that
    // moving is not available here.
    void offerIfNeeded();
    // The first-run flow's request: says in the log that moving is not
    // available here.
    void moveFromSetup();

private:
    void log(const QString& message) const;

    Services services_;
};

} // namespace larkspin
