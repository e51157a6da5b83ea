#include "tests/support/OfflineNetwork.h"
#include "tests/support/PrivateSettings.h"

#include <QApplication>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The main of view tests: windows, QML and the tray need a full application.
int main(int argc, char** argv)
{
    // No test may touch the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // Nor share stored settings with another test's run.
    const auto settingsFolder = larkspin::test::keepSettingsInThisRun();
    // Nor reach outside the machine.
    larkspin::test::keepNetworkOnThisMachine();
    QApplication app(argc, argv);
    // Off screen Qt Quick draws with its software renderer anyway; saying so
    // lets the views take the paths they take on a desktop without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Views hand their scene objects to deferred deletion; let it run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
