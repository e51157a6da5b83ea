#pragma once

#include "desktoplyrics/DesktopScreen.h"
#include "platform/LoginSession.h"
#include "platform/ScreenSaverState.h"
#include "platform/SleepWake.h"
#include "tests/support/FakeScreenWindows.h"

namespace larkspin::test {

class FakeDesktopScreenList final : public DesktopScreenList {
public:
    QList<DesktopScreen> screens() const override { return screens_; }
    void setScreens(QList<DesktopScreen> screens) { screens_ = std::move(screens); }

private:
    QList<DesktopScreen> screens_;
};

class FakeLoginSession final : public LoginSession {
public:
    std::optional<Facts> facts() const override { return facts_; }
    // What facts() answers; the test emits factsChanged itself.
    void setFacts(std::optional<Facts> facts) { facts_ = facts; }

private:
    std::optional<Facts> facts_;
};

class FakeScreenSaverState final : public ScreenSaverState {
public:
    bool isActive() const override { return false; }
};

class FakeSleepWake final : public SleepWake {};

// Display 1, the main screen, 1440 × 900 with a 24-point top panel, and
// display 2, 1920 × 1080 to its right, tops aligned, without one.
// Bottom-left coordinates.
inline QList<DesktopScreen> mainAndSideScreens()
{
    DesktopScreen main;
    main.displayID = 1;
    main.frame = {0, 0, 1440, 900};
    main.visibleFrame = {0, 0, 1440, 876};
    DesktopScreen side;
    side.displayID = 2;
    side.frame = {1440, -180, 1920, 1080};
    side.visibleFrame = side.frame;
    return {main, side};
}

} // namespace larkspin::test
