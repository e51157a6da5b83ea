/*
 * Pins down the bridge's pure decisions by calling them directly, with no browser, socket or
 * process. They cover how a tab's raw state becomes a playback status, how a tab is keyed, how
 * long to wait between retries and which hosts count as YouTube. The last two tests check text and
 * commands that would leave the program: the AppleScript for Safari and the command line that
 * opens a browser.
 */
#include "bridge/SafariScriptBuilder.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeTabOrderPolicy.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "platform/AppleScriptText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace larkspin;

namespace {

// Starts from a fully loaded tab on a watch page, so each case below changes just what it is
// about.
YouTubeTabState tab(double currentTime, double duration, bool playing)
{
    YouTubeTabState s;
    s.currentTime = currentTime;
    s.duration = duration;
    s.playing = playing;
    s.readyState = 4;
    s.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    return s;
}

} // namespace

TEST(YouTubeBridgePolicy, MapPlaybackStateReadsEndBufferingAndMissingVideo)
{
    struct Case {
        const char* name;
        YouTubeTabState state;
        YouTubePlaybackStatus status;
        bool isPlaying;
    };
    auto seeking = tab(10, 200, false);
    // The padding and the capital letter are deliberate: the reason still has to be read as
    // seeking.
    seeking.eventReason = QStringLiteral("  Seeking \n");
    auto noVideo = tab(0, 0, false);
    noVideo.url = QStringLiteral("https://www.youtube.com/");
    // Keeps the address without a video. Ready state 2 and a position of 3 are what turn the
    // answer from notFound into buffering.
    auto buffering = noVideo;
    buffering.readyState = 2;
    buffering.currentTime = 3;
    auto endedReason = tab(1, 200, true);
    endedReason.eventReason = QStringLiteral("ended");
    // At 199.8 of 200 the paused tab counts as ended but the playing one does not, while an ended
    // reason wins over the playing flag even at 1 of 200. Buffering reports isPlaying as true
    // although the tab itself says false.
    const Case cases[] = {
        {"paused at the end", tab(199.8, 200, false), YouTubePlaybackStatus::ended, false},
        {"playing at the end", tab(199.8, 200, true), YouTubePlaybackStatus::playing, true},
        {"seeking", seeking, YouTubePlaybackStatus::buffering, true},
        {"no video anywhere", noVideo, YouTubePlaybackStatus::notFound, false},
        {"low ready state", buffering, YouTubePlaybackStatus::buffering, true},
        {"ended reason while playing", endedReason, YouTubePlaybackStatus::ended, false},
        {"paused mid-video", tab(50, 200, false), YouTubePlaybackStatus::paused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mapped = YouTubeBridgePolicy::mapPlaybackState(c.state);
        EXPECT_EQ(mapped.status, c.status);
        EXPECT_EQ(mapped.isPlaying, c.isPlaying);
    }
    // An unusable position or length becomes 0, so no NaN or negative time gets through, and the
    // video id is still read from the address.
    auto negative = tab(NAN, -5, false);
    const auto mapped = YouTubeBridgePolicy::mapPlaybackState(negative);
    EXPECT_EQ(mapped.duration, 0);
    EXPECT_EQ(mapped.currentTime, 0);
    EXPECT_EQ(mapped.videoID, QStringLiteral("abcdefghijk"));
}

TEST(YouTubeBridgePolicy, StreamKeysRetryDelaysAndYouTubeHosts)
{
    YouTubeTabState s;
    s.url = QStringLiteral("  https://youtu.be/x  ");
    EXPECT_EQ(YouTubeTabOrderPolicy::streamKey(s), QStringLiteral("url:https://youtu.be/x"));
    // Once a uuid is present it takes over from the address. Both are trimmed, and the prefix
    // keeps a uuid and an address with the same text apart.
    s.uuid = QStringLiteral(" t1 ");
    EXPECT_EQ(YouTubeTabOrderPolicy::streamKey(s), QStringLiteral("uuid:t1"));
    EXPECT_EQ(YouTubeTabOrderPolicy::streamKey(YouTubeTabState{}), QStringLiteral("fallback"));

    // The delay doubles from 2 seconds and stops at 300: attempt 8 gives 256, and attempt 9 would
    // give 512 but gets 300.
    const int expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    for (int n = 1; n <= 11; ++n) {
        EXPECT_EQ(YouTubeBridgePolicy::listenerRetryDelay(n), std::chrono::seconds(expected[n - 1])) << n;
    }

    // The host decides, whatever its case: the name inside a longer word or in the path does not
    // count, and a file address has no host at all.
    const std::pair<const char*, bool> hosts[] = {
        {"https://WWW.YOUTUBE.COM/watch", true}, {"https://music.youtube.com/", true},
        {"https://youtu.be/abc", true},          {"https://youtube.co.uk/", true},
        {"https://myyoutubefan.com/", false},    {"file:///youtube.com/x", false},
        {"https://example.com/youtube.com", false},
    };
    for (const auto& [url, yes] : hosts) {
        EXPECT_EQ(YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(QString::fromLatin1(url))), yes) << url;
    }
}

TEST(SafariScriptBuilder, WakeScriptEscapesTheAddressAndKeepsItsShape)
{
    const QString script =
        SafariScriptBuilder::wakeScript(AppleScriptText::quoted(QStringLiteral("https://youtu.be/\"x\\")));
    const QStringList lines = script.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines.first(), QStringLiteral("tell application \"Safari\""));
    EXPECT_EQ(lines.last(), QStringLiteral("end tell"));
    EXPECT_FALSE(script.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(lines[9], QStringLiteral("                    if (u contains \"youtube.com\") or (u contains \"youtu.be\") "
                                       "or (u contains \"music.youtube.com\") then"));
    EXPECT_EQ(lines[26], QStringLiteral(R"(        set URL of foundTab to "https://youtu.be/\"x\\")"));
    // Setting the current tab would switch what the Safari window shows, so the script must not do
    // it.
    EXPECT_FALSE(script.contains(QStringLiteral("set current tab")));
    EXPECT_EQ(SafariScriptBuilder::reloadAllScript().split(QLatin1Char('\n'))[8],
              QStringLiteral("                        set URL of t to u"));
}

TEST(YouTubeBrowserRouter, LaunchCommandsTakeOnlyWebAddressesAsOneArgument)
{
    // Stands in for the search of PATH: two programs are found, and an empty string means not
    // found.
    const auto lookup = [](const QString& name) {
        return name == u"chromium" || name == u"xdg-open" ? QStringLiteral("/usr/bin/") + name : QString();
    };
    const QString url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
    struct Case {
        const char* name;
        QString url;
        YouTubeBrowser browser;
        std::optional<QString> target;
        std::optional<YouTubeBrowserRouter::LaunchCommand> expected;
    };
    using LC = YouTubeBrowserRouter::LaunchCommand;
    // A good address is passed whole as the single argument. With no Chrome in the lookup, the
    // command falls back to xdg-open. The option-like text could be read by a browser as a switch,
    // so it gives no command, and a leading space is refused instead of trimmed.
    const Case cases[] = {
        {"chromium found", url, YouTubeBrowser::chrome, QStringLiteral("org.chromium.Chromium"),
         LC{QStringLiteral("/usr/bin/chromium"), {url}}},
        {"browser not on PATH", url, YouTubeBrowser::chrome, QStringLiteral("com.google.Chrome"),
         LC{QStringLiteral("/usr/bin/xdg-open"), {url}}},
        {"safari takes the default", url, YouTubeBrowser::safari, std::nullopt,
         LC{QStringLiteral("/usr/bin/xdg-open"), {url}}},
        {"option-like", QStringLiteral("--user-data-dir=/tmp"), YouTubeBrowser::chrome,
         QStringLiteral("org.chromium.Chromium"), std::nullopt},
        {"local file", QStringLiteral("file:///etc/passwd"), YouTubeBrowser::chrome,
         QStringLiteral("org.chromium.Chromium"), std::nullopt},
        {"script scheme", QStringLiteral("javascript:alert(1)"), YouTubeBrowser::safari, std::nullopt, std::nullopt},
        {"padded", QStringLiteral(" ") + url, YouTubeBrowser::safari, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YouTubeBrowserRouter::openInFrontCommand(c.url, c.browser, c.target, lookup), c.expected);
    }
    // Asked for Safari by its bundle id, this call gives none even though xdg-open is there; the
    // fallback belongs to openInFrontCommand.
    EXPECT_EQ(YouTubeBrowserRouter::browserCommand(QStringLiteral("com.apple.Safari"), url, lookup), std::nullopt);
}
