#include "tests/support/OfflineNetwork.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No test may touch the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // Nor reach outside the machine.
    larkspin::test::keepNetworkOnThisMachine();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
