/*
 * Checks which browser a web search is opened in, and with what address, using a launcher that
 * records calls and starts no process. One opener serves the whole test while the facts and
 * programs around it change.
 */
#include "platform/BrowserLauncher.h"
#include "sources/youtube/YouTubeWebSearchOpener.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class RecordingLauncher final : public BrowserLauncher {
public:
    QStringList programs; // names that are found, as "/usr/bin/<name>"
    QList<QPair<QString, QStringList>> started;

    QString findProgram(const QString& name) const override
    {
        return programs.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool start(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        return true;
    }
};

TEST(YouTubeWebSearchOpener, OpensTheChromiumLaunchTargetAndNeverSafari)
{
    RecordingLauncher launcher;
    YouTubeWebSearchOpener::BrowserFacts facts;
    // Captures the facts by reference, so the changes made below reach this same opener.
    YouTubeWebSearchOpener opener(launcher, [&facts] { return facts; });

    // Nothing installed: not opened.
    EXPECT_FALSE(opener.open(QStringLiteral("C++"), YouTubeBrowser::chrome));
    EXPECT_TRUE(launcher.started.isEmpty());

    facts.installedChromium = {QStringLiteral("com.google.Chrome"), QStringLiteral("com.brave.Browser")};
    facts.extensionBrowser = QStringLiteral("com.brave.Browser");
    launcher.programs = {QStringLiteral("google-chrome"), QStringLiteral("brave-browser")};

    EXPECT_FALSE(opener.open(QStringLiteral("C++"), YouTubeBrowser::safari));
    // A blank query is refused even with browsers installed.
    EXPECT_FALSE(opener.open(QStringLiteral("   "), YouTubeBrowser::chrome));
    EXPECT_TRUE(launcher.started.isEmpty());

    EXPECT_TRUE(opener.open(QStringLiteral("C++"), YouTubeBrowser::chrome));
    ASSERT_EQ(launcher.started.size(), 1);
    // Chrome was asked for and is installed, yet Brave is started because it is the extension's
    // browser.
    EXPECT_EQ(launcher.started[0].first, QStringLiteral("/usr/bin/brave-browser"));
    // Compares the whole list, so an extra argument would fail too.
    EXPECT_EQ(launcher.started[0].second,
              QStringList{QStringLiteral("https://www.youtube.com/results?search_query=C%2B%2B")});
}

} // namespace
} // namespace larkspin
