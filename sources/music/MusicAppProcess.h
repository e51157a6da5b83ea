#pragma once

#include "core/async/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace larkspin {

class Workspace;

// The Music app's process as the workspace shows it: starting it without
// bringing it to the front, waiting until it runs, and hiding it again when
// opening a location brought it to the front. Every wait is on the injected
// clock, whose timers run on the main thread. Made, used and destroyed on
// the main thread, except where a call says otherwise.
class MusicAppProcess {
public:
    using Log = std::function<void(const QString& message)>;

    static constexpr char bundleID[] = "com.apple.Music";
    // Launch requests are at least this far apart, whether or not the last
    // one started the app: a launch takes a while to show in the workspace.
    static constexpr Clock::Duration launchSpacing{3000};
    // Long enough for the app to have come forward after opening a location.
    static constexpr Clock::Duration hideDelay{1600};
    static constexpr Clock::Duration runningCheckStep{50};

    // The workspace and the clock must outlive this object; `log` takes the
    // app log's "music" lines.
    MusicAppProcess(Workspace& workspace, Clock& clock, Log log);
    MusicAppProcess(const MusicAppProcess&) = delete;
    MusicAppProcess& operator=(const MusicAppProcess&) = delete;
    // Ends every wait still under way.
    ~MusicAppProcess();

    // Any thread.
    bool isRunning() const;
    // Opens the app without bringing it to the front, unless it runs or a
    // launch was asked for less than launchSpacing ago; when the workspace
    // knows no Music app, nothing opens (and the request still counts).
    // Any thread: called off the main thread, it runs there on a later turn.
    void ensureRunning();
    // Blocks the calling thread until the app runs or `timeout` has passed
    // on the clock, looking every runningCheckStep. The looks are made on the
    // main thread, so there it returns at once: it would wait for itself.
    void waitUntilRunning(Clock::Duration timeout);
    // Unless the app is in front now, looks again hideDelay later and hides
    // it if it has come to the front by then. A later call moves that look.
    void hideAfterForcedOpen();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace larkspin
