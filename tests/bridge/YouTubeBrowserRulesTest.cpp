/*
 * Pins down the rules that pick a browser, word its error lines and build its launch command. The
 * policy functions are checked as plain input and output tables, without a bridge or a browser.
 * The router is checked the same way, except that the record of the Chrome extension goes through
 * a settings file in a temporary directory. Program lookup is passed in as a function, so the
 * results do not depend on what is installed on the machine.
 */
#include "bridge/YouTubeBrowserPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "core/HostPolicy.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace larkspin;
using B = YouTubeBrowser;
using P = YouTubeBrowserPreference;

// Where a browser is given as second argument, commandOrder returns that one alone and ignores the
// flag. Without one, both are returned and the flag decides which comes first.
TEST(YouTubeBrowserPolicy, WhichBrowserACommandOrRecoveryConcerns)
{
    using Order = std::vector<B>;
    EXPECT_EQ(YouTubeBrowserPolicy::commandOrder(true, B::safari), Order{B::safari});
    EXPECT_EQ(YouTubeBrowserPolicy::commandOrder(false, B::chrome), Order{B::chrome});
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(YouTubeBrowserPolicy::commandOrder(true, std::nullopt), (Order{B::chrome, B::safari}));
    EXPECT_EQ(YouTubeBrowserPolicy::commandOrder(false, std::nullopt), (Order{B::safari, B::chrome}));
    EXPECT_FALSE(YouTubeBrowserPolicy::safariRelayAllowed(false, B::chrome));
    EXPECT_TRUE(YouTubeBrowserPolicy::safariRelayAllowed(true, std::nullopt));

    struct StandsDown {
        bool chromeActive;
        std::optional<B> choice, intent;
        bool expected;
    };
    // An active Chrome is enough for Safari's recovery to stand down. Otherwise the choice must be
    // Chrome and the intent must not be Safari: with choice Chrome and intent Safari the answer is
    // false, and an intent for Chrome does not make up for a choice of Safari.
    const StandsDown standsDown[] = {
        {false, B::chrome, std::nullopt, true}, {false, B::chrome, B::safari, false},
        {false, B::chrome, B::chrome, true},    {true, B::safari, B::safari, true},
        {false, B::safari, B::chrome, false},   {false, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : standsDown) {
        EXPECT_EQ(YouTubeBrowserPolicy::safariRecoveryStandsDown(c.chromeActive, c.choice, c.intent), c.expected);
    }
    // The first argument outranks the other two when it is set. Safari there keeps Chrome out even
    // though both others say Chrome.
    EXPECT_TRUE(YouTubeBrowserPolicy::chromeTakesCommandSlot(std::nullopt, B::chrome, P::safari));
    EXPECT_FALSE(YouTubeBrowserPolicy::chromeTakesCommandSlot(B::safari, B::chrome, P::chrome));
    // An intent for Chrome is cleared on disconnect when the second argument is Safari and kept
    // when it is Chrome. An intent for Safari is not touched by Chrome going away.
    EXPECT_EQ(YouTubeBrowserPolicy::intentAfterChromeDisconnects(B::chrome, B::safari), std::nullopt);
    EXPECT_EQ(YouTubeBrowserPolicy::intentAfterChromeDisconnects(B::chrome, B::chrome), B::chrome);
    EXPECT_EQ(YouTubeBrowserPolicy::intentAfterChromeDisconnects(B::safari, B::chrome), B::safari);
    EXPECT_TRUE(YouTubeBrowserPolicy::isChromeTabClosed(QStringLiteral("tabClosed"), B::chrome));
    // The reason is compared with regard to case, unlike the error texts in the next test.
    EXPECT_FALSE(YouTubeBrowserPolicy::isChromeTabClosed(QStringLiteral("tabclosed"), B::chrome));
    EXPECT_FALSE(YouTubeBrowserPolicy::isChromeTabClosed(QStringLiteral("tabClosed"), B::safari));
}

TEST(YouTubeBrowserPolicy, LaunchTargetNamesAndErrorLines)
{
    const QString chrome = QStringLiteral("com.google.Chrome"), brave = QStringLiteral("com.brave.Browser"),
                  canary = QStringLiteral("com.google.Chrome.canary"), opera = QStringLiteral("com.operasoftware.Opera"),
                  chromium = QStringLiteral("org.chromium.Chromium");
    struct Case {
        const char* name;
        std::optional<QString> defaultBrowser;
        QStringList installed;
        std::optional<QString> extension;
        std::optional<QString> expected;
    };
    // A candidate must be installed and also be a browser the policy knows. The order is the
    // extension's browser, then the default, then the policy's own list. x.y is installed and
    // still passed over, and Opera wins although the canary stands first in the installed list.
    // With nothing installed there is no target, even when Chrome is named twice.
    const Case cases[] = {
        {"extension's browser first", chrome, {chrome, brave}, brave, brave},
        {"then the default", brave, {chrome, brave}, std::nullopt, brave},
        {"extension browser not installed", brave, {chrome, brave}, chromium, brave},
        {"unknown extension browser passed over", std::nullopt, {QStringLiteral("x.y"), canary}, QStringLiteral("x.y"),
         canary},
        {"list order: Opera before the canary", std::nullopt, {canary, opera}, std::nullopt, opera},
        {"nothing installed", chrome, {}, chrome, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YouTubeBrowserPolicy::chromiumLaunchTarget(c.defaultBrowser, c.installed, c.extension), c.expected);
    }
    // An unknown extension browser cannot be looked for by name, so a running Brave is enough. A
    // known one must itself be running: Brave does not count for Chrome.
    EXPECT_TRUE(YouTubeBrowserPolicy::extensionBrowserRunning(QStringLiteral("x.y"), {brave}));
    EXPECT_FALSE(YouTubeBrowserPolicy::extensionBrowserRunning(chrome, {brave}));

    EXPECT_EQ(YouTubeBrowserPolicy::displayName(canary), QStringLiteral("Chrome"));
    EXPECT_EQ(YouTubeBrowserPolicy::displayName(std::nullopt), QStringLiteral("Chrome"));
    // Bundle IDs are matched with regard to case, so the lower-case b makes this an unknown ID,
    // and it gets the same name as a missing one.
    EXPECT_EQ(YouTubeBrowserPolicy::displayName(QStringLiteral("com.brave.browser")), QStringLiteral("Chrome"));
    EXPECT_EQ(YouTubeBrowserPolicy::displayName(B::chrome, brave), QStringLiteral("Brave"));
    EXPECT_EQ(YouTubeBrowserPolicy::displayName(B::safari, brave), QStringLiteral("Safari"));

    struct Line {
        const char* error;
        std::optional<QString> expected;
    };
    // An empty string and no value are different answers. Superseded must be the whole text to
    // give the empty one, since the longer sentence with the same word gives no value. The texts
    // for an unresponsive tab and for blocked autoplay are found anywhere in the error and in any
    // case.
    const Line lines[] = {
        {"Superseded", QString()},
        {"command superseded by another", std::nullopt},
        {"the TAB-UNRESPONSIVE after 3 s", QStringLiteral("The YouTube tab in Brave isn't answering. Click it once.")},
        {"play: Autoplay-Blocked", QStringLiteral("Brave is holding the song. Click its YouTube tab in Brave once.")},
        {"inline video-id load was not applied", QStringLiteral("YouTube couldn't load the song in that tab. Play it again.")},
        {"other", std::nullopt},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(YouTubeBrowserPolicy::chromeCommandErrorLine(QString::fromLatin1(l.error), QStringLiteral("Brave")),
                  l.expected)
            << l.error;
    }
}

TEST(YouTubeBrowserRouter, ChoiceFallsToAChromiumBrowserAndTheExtensionIsSeenFor30Days)
{
    const QStringList installed{QStringLiteral("org.chromium.Chromium")};
    const auto chromium = std::optional<QString>(QStringLiteral("org.chromium.Chromium"));
    struct Case {
        const char* name;
        P preference;
        QStringList installed;
        std::optional<QString> defaultBrowser;
        bool seen;
        B expected;
    };
    // Installed browsers are what counts, not the default: with an empty list even a preference
    // for Chrome, a Chromium default and a seen extension end at Safari. An explicit choice of
    // Chrome needs neither a default nor a seen extension.
    const Case cases[] = {
        {"safari asked for", P::safari, installed, chromium, true, B::safari},
        {"chrome without any installed", P::chrome, {}, chromium, true, B::safari},
        {"chrome installed", P::chrome, installed, std::nullopt, false, B::chrome},
        {"automatic, Chromium default, extension seen", P::automatic, installed, chromium, true, B::chrome},
        // Safari does not exist here: an installed Chromium browser takes its place.
        {"automatic, not seen", P::automatic, installed, chromium, false, B::chrome},
        {"automatic, nothing installed", P::automatic, {}, std::nullopt, false, B::safari},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YouTubeBrowserRouter::currentBrowserFrom(c.preference, c.installed, c.defaultBrowser, c.seen),
                  c.expected);
    }

    QTemporaryDir dir;
    QSettings defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // A fixed time in seconds, passed in by hand, so the 30 day limit can be checked to the
    // second.
    const double now = 1'700'000'000;
    EXPECT_FALSE(YouTubeBrowserRouter::chromeExtensionSeen(defaults, now)) << "missing";
    defaults.setValue(QLatin1String(YouTubeBrowserRouter::kLastSeenAtKey), 0.0);
    EXPECT_FALSE(YouTubeBrowserRouter::chromeExtensionSeen(defaults, now)) << "zero";
    YouTubeBrowserRouter::noteChromeExtensionConnected(QStringLiteral("com.brave.Browser"), defaults, now);
    // An ID the router does not know must not overwrite the stored one, so Brave is still the
    // answer below.
    YouTubeBrowserRouter::noteChromeExtensionConnected(QStringLiteral("com.example.Other"), defaults, now);
    EXPECT_EQ(YouTubeBrowserRouter::extensionBrowserBundleID(std::nullopt, defaults), QStringLiteral("com.brave.Browser"));
    // An ID handed in by the caller goes before the stored one.
    EXPECT_EQ(YouTubeBrowserRouter::extensionBrowserBundleID(chromium, defaults), chromium);
    // 30 days are 30 x 86,400 = 2,592,000 s. The last second is included and the next one is not.
    EXPECT_TRUE(YouTubeBrowserRouter::chromeExtensionSeen(defaults, now + 2'592'000));
    EXPECT_FALSE(YouTubeBrowserRouter::chromeExtensionSeen(defaults, now + 2'592'001));
    EXPECT_TRUE(YouTubeBrowserRouter::chromeExtensionSeen(defaults, now - 60)) << "a time in the future counts";
    // Written straight to the settings, past the check made on connecting. The ID is checked again
    // on reading, so such a value comes back as none and not as a browser to start.
    defaults.setValue(QLatin1String(YouTubeBrowserRouter::kBrowserKey), QStringLiteral("../../bin/sh"));
    EXPECT_EQ(YouTubeBrowserRouter::extensionBrowserBundleID(std::nullopt, defaults), std::nullopt);
}

// The address check and the command builder must agree on each case: an address that is refused
// yields no command at all, not one with the address left out.
TEST(YouTubeBrowserRouter, OnlyPlainWebAddressesReachABrowserAsOneArgument)
{
    // Plays the search for a program: one name is found, and an empty string means not found.
    const auto lookup = [](const QString& name) {
        return name == u"brave-browser" ? QStringLiteral("/usr/bin/brave-browser") : QString();
    };
    // The & and ; would have a meaning in a shell. Here they must arrive unchanged, because the
    // address is handed over as an element of an argument list.
    const QString url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk&list=x;y");
    struct Case {
        const char* name;
        QString url;
        bool launchable;
    };
    // The option case matters because a browser would read a leading dash as a switch. The line
    // break and the blank are refused even though the text before them is a good address.
    const Case cases[] = {
        {"https with query", url, true},
        {"http", QStringLiteral("http://youtu.be/abc"), true},
        {"option", QStringLiteral("-incognito"), false},
        {"file", QStringLiteral("file:///etc/passwd"), false},
        {"no host", QStringLiteral("https:///path"), false},
        {"line break", QStringLiteral("https://youtu.be/a\n--flag"), false},
        {"shell text", QStringLiteral("https://youtu.be/a $(id)"), false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostPolicy::isOpenableWebAddress(c.url), c.launchable);
        const auto command = YouTubeBrowserRouter::browserCommand(QStringLiteral("com.brave.Browser"), c.url, lookup);
        EXPECT_EQ(command.has_value(), c.launchable);
        if (command) {
            EXPECT_EQ(command->program, QStringLiteral("/usr/bin/brave-browser"));
            EXPECT_EQ(command->arguments, QStringList{c.url}) << "the address is one argument, unquoted";
        }
    }
    // The address is the accepted one from the table, so the refusal comes from the browser's
    // side.
    EXPECT_EQ(YouTubeBrowserRouter::browserCommand(QStringLiteral("company.thebrowser.Browser"), url, lookup),
              std::nullopt)
        << "a browser with no build here";
}
