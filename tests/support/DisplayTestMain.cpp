#include "tests/support/OfflineNetwork.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/VirtualDisplay.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

// The main of display tests: what only a real window system shows (exposure,
// a tray host, a window without a compositor) runs on an X server of the
// test's own, never on the user's display.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    // Nor share stored settings with another test's run.
    const auto settingsFolder = larkspin::test::keepSettingsInThisRun();
    larkspin::test::keepNetworkOnThisMachine();
    larkspin::test::VirtualDisplay display;
    if (const QString why = display.start(); !why.isEmpty()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(why));
        return 1;
    }
    larkspin::test::displayOfThisRun() = &display;
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    // An X server of the test's own: no Wayland session around it.
    qputenv("XDG_SESSION_TYPE", "x11");
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    larkspin::test::displayOfThisRun() = nullptr;
    return result;
}
