#include "tests/support/OfflineNetwork.h"
#include "tests/support/PrivateSettings.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No test may touch the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // Nor share stored settings with another test's run.
    const auto settingsFolder = larkspin::test::keepSettingsInThisRun();
    // Nor reach outside the machine.
    larkspin::test::keepNetworkOnThisMachine();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
