#pragma once

#include <QString>

#include <functional>

namespace larkspin {

class UserDefaults;

// Notices runs that ended uncleanly while a desktop-lyrics stage was live:
// whether a stage is live and since when are kept in the user defaults, each
// write synced at once (an unsynced write dies with the crash it is there to
// notice). Main thread.
class DesktopLyricsExitGuard {
public:
    static constexpr char stageLiveKey[] = "LarkspinDesktopLyricsStageLive";
    static constexpr char stageLiveSinceKey[] = "LarkspinDesktopLyricsStageLiveSince";
    static constexpr char uncleanExitsKey[] = "LarkspinDesktopLyricsUncleanExits";

    // `now` gives seconds since 1970.
    DesktopLyricsExitGuard(UserDefaults& defaults, std::function<double()> now,
                           std::function<void(const QString&)> log);

    // At launch: counts the last run when it ended with a stage live soon
    // after the stage went live; true when that was the second such run in
    // a row and desktop lyrics are to be switched off.
    bool lastExitCallsForSwitchOff();
    // At the end of every evaluation.
    void markStageLive(bool live);
    bool isStageLive() const { return stageLive_; }
    // A clean quit: no stage is live any more and the count starts over.
    void recordCleanExit();

private:
    UserDefaults& defaults_;
    std::function<double()> now_;
    std::function<void(const QString&)> log_;
    bool stageLive_ = false;
};

} // namespace larkspin
