// The default browser follows the mimeapps.list files through a watch on
// their folders, including a folder and a file that appear after the start.
#include "platform/linux/XdgDefaultBrowser.h"
#include "tests/support/RealTimeWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray httpsHandler(const char* entry)
{
    return QByteArray("[Default Applications]\nx-scheme-handler/https=") + entry + "\n";
}

} // namespace

TEST(XdgDefaultBrowser, ReadsAtStartAndAgainWhenAFileOrItsFolderAppearsOrChanges)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("config"));
    const QString data = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(data));
    write(config + QStringLiteral("/mimeapps.list"), httpsHandler("firefox.desktop"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("etc")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));

    XdgDefaultBrowser browser(environment, [](const QString&) { return true; });
    EXPECT_EQ(browser.desktopEntry(), QStringLiteral("firefox.desktop"));

    // The user's file is rewritten in place.
    write(config + QStringLiteral("/mimeapps.list"), httpsHandler("chromium.desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return browser.desktopEntry() == QStringLiteral("chromium.desktop"); }));

    // The desktop's own file, made after the start, comes first.
    write(config + QStringLiteral("/kde-mimeapps.list"), httpsHandler("brave-browser.desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return browser.desktopEntry() == QStringLiteral("brave-browser.desktop"); }));

    // Removing both leaves the data folder's file, whose folder did not
    // exist at the start.
    QFile::remove(config + QStringLiteral("/kde-mimeapps.list"));
    QFile::remove(config + QStringLiteral("/mimeapps.list"));
    EXPECT_TRUE(test::waitUntil([&] { return !browser.desktopEntry(); }));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    write(data + QStringLiteral("/applications/mimeapps.list"), httpsHandler("google-chrome.desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return browser.desktopEntry() == QStringLiteral("google-chrome.desktop"); }));
    EXPECT_TRUE(browser.watchedFolders().contains(data + QStringLiteral("/applications")));
}
