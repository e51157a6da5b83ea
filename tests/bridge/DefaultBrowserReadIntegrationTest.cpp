// The default browser is read by a program that can take seconds: whoever
// asks gets the last answer at once, and the read goes on to its end.
#include "bridge/YouTubeBrowserRouter.h"
#include "tests/support/RealTimeWait.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;

TEST(DefaultBrowserRead, AnsweringNeverWaitsForTheSlowReaderWhoseAnswerComesOnTheNextAsk)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString started = folder.filePath(QStringLiteral("started"));
    const QString gate = folder.filePath(QStringLiteral("gate"));
    const QString ended = folder.filePath(QStringLiteral("ended"));
    // An xdg-settings that holds its answer until the test opens the gate.
    QFile script(folder.filePath(QStringLiteral("xdg-settings")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "touch '%1'\n"
                                "while [ ! -e '%2' ]; do sleep 0.02; done\n"
                                "touch '%3'\n"
                                "echo chromium.desktop\n")
                     .arg(started, gate, ended)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", folder.path().toUtf8() + ":/usr/bin:/bin");

    // The first ask knows nothing yet and does not wait for the reader.
    EXPECT_EQ(YouTubeBrowserRouter::systemDefaultBrowserBundleID(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(started); }));
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_EQ(YouTubeBrowserRouter::systemDefaultBrowserBundleID(), std::nullopt);

    // The reader was left to run: once let go, it ends and its answer is
    // the next ask's.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(ended); }));
    EXPECT_TRUE(test::waitUntil(
        [] { return YouTubeBrowserRouter::systemDefaultBrowserBundleID() == QStringLiteral("org.chromium.Chromium"); }));
}
