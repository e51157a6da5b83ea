/*
 * Checks the rules that decide what the settings pages show: whether a page opens, its titles and
 * footers, the notch preview, the shortcut list, and the website and mail links. Each test hands
 * plain values to functions of SettingsPagePolicy and compares what comes back, so no window,
 * settings store or clock is needed. Readiness is worked out in two steps, youtubeReady first and
 * showsContent on its result. Where input cannot give a usable answer, the functions return
 * std::nullopt or a general wording, and the tests pin both.
 */
#include "ui/setup/SettingsPagePolicy.h"

#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SettingsPagePolicy;
using Pref = YouTubeBrowserPreference;

// Completed setup opens the pages whatever the other facts say, as the first row shows with
// default facts and no installed app. Before that, readiness and an installed app are both needed:
// the third and fourth rows differ only in installed, and only the third shows.
TEST(SettingsPagePolicy, PagesShowOnceSetUpOrWhileYouTubeIsReadyFromAnInstalledApp)
{
    // The facts are filled by position: preference, Safari extension enabled, Chromium installed,
    // Chromium the default, Chrome extension seen. Four of them are bools, so a changed order in
    // YouTubeFacts would still compile and quietly alter what the rows mean.
    const struct {
        bool completed;
        YouTubeFacts facts;
        bool installed;
        bool shows;
    } cases[] = {
        {true, {}, false, true},
        {false, {}, true, false},
        {false, {Pref::automatic, true, false, false, false}, true, true},
        {false, {Pref::automatic, true, false, false, false}, false, false},
        // Chrome chosen and installed, its extension seen.
        {false, {Pref::chrome, false, true, false, true}, true, true},
        {false, {Pref::chrome, false, false, false, true}, true, false},
        {false, {Pref::chrome, false, true, false, false}, true, false},
        // Left to the system: Chrome only as the default browser with the extension seen.
        {false, {Pref::automatic, false, true, true, true}, true, true},
        {false, {Pref::automatic, false, true, false, true}, true, false},
        {false, {Pref::safari, false, true, true, true}, true, false},
    };
    // All rows fail on the same line, so the message prints the facts to tell which one it was.
    for (const auto& c : cases) {
        EXPECT_EQ(showsContent(c.completed, youtubeReady(c.facts), c.installed), c.shows)
            << c.completed << " " << static_cast<int>(c.facts.preference) << " " << c.facts.safariExtensionEnabled << " "
            << c.facts.chromiumInstalled << " " << c.facts.chromiumIsDefault << " " << c.facts.chromeExtensionSeen;
    }
}

// The short version is what stands before the bracket, trimmed: "  2.0 (101) beta" gives 2.0. A
// blank version is treated like a missing one and gives the title without a number.
TEST(SettingsPagePolicy, UpdateRowsNameTheShortVersion)
{
    EXPECT_EQ(updateAvailableTitle(QStringLiteral("  2.0 (101) beta")), QStringLiteral("Larkspin 2.0 is available"));
    EXPECT_EQ(updateAvailableTitle(QStringLiteral("   ")), QStringLiteral("A Larkspin update is available"));
    EXPECT_EQ(updateAvailableTitle(std::nullopt), QStringLiteral("A Larkspin update is available"));
    // After the version, the first flag (an update is known) removes the line, since it would
    // otherwise call this version up to date. The second allows that claim at all. With the second
    // off, the third adds the sentence about Check for Updates.
    const QString v = QStringLiteral("1.4 (87)");
    EXPECT_EQ(automaticUpdatesSubtitle(v, false, true, true), QStringLiteral("Larkspin 1.4 is up to date"));
    EXPECT_EQ(automaticUpdatesSubtitle(v, true, true, true), std::nullopt);
    // An updater that never looks cannot say the version is the newest.
    EXPECT_EQ(automaticUpdatesSubtitle(v, false, false, true),
              QStringLiteral("This is Larkspin 1.4. Check for Updates opens the page with the newest version."));
    EXPECT_EQ(automaticUpdatesSubtitle(v, false, false, false), QStringLiteral("This is Larkspin 1.4."));
    // An empty result line falls back to the standing warning about what is deleted; any other
    // text replaces it.
    EXPECT_EQ(cacheRowSubtitle(QString()),
              QStringLiteral("Deletes cached artwork and playlists, and permanently deletes all your favourites."));
    EXPECT_EQ(cacheRowSubtitle(QStringLiteral("Cache and favourites cleared.")),
              QStringLiteral("Cache and favourites cleared."));
    EXPECT_EQ(clearButtonTitle(true), QStringLiteral("Clearing…"));
    EXPECT_EQ(clearButtonTitle(false), QStringLiteral("Clear"));
}

TEST(SettingsPagePolicy, NotchPreviewFollowsThePlaceAndItsOptions)
{
    // The width depends on the place alone, 150 in the tray and 236 in the notch. The bar height
    // of 22 comes back as it is, or as 44 with lyrics; artwork changes neither number.
    const QString notch = QStringLiteral("Preview: the song shows in the notch");
    const struct {
        bool inNotch, artwork, lyrics;
        NotchPreview expected;
    } cases[] = {
        // In the tray the notch options count for nothing.
        {false, true, true, {false, false, false, 150, 22, QStringLiteral("Preview: the song shows in the tray.")}},
        {true, false, false, {true, false, false, 236, 22, notch + QStringLiteral(".")}},
        {true, true, true, {true, true, true, 236, 44, notch + QStringLiteral(" with the album art and the lyrics.")}},
        {true, false, true, {true, false, true, 236, 44, notch + QStringLiteral(" with the lyrics.")}},
        {true, true, false, {true, true, false, 236, 22, notch + QStringLiteral(" with the album art.")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notchPreview(c.inNotch, c.artwork, c.lyrics, 22), c.expected)
            << c.inNotch << c.artwork << c.lyrics << " " << notchPreview(c.inNotch, c.artwork, c.lyrics, 22).accessibilityText.toStdString();
    }
}

// Both footers take the same flag, true for the notch, and each speaks only on the page whose
// place does not have the song.
TEST(SettingsPagePolicy, EachPageKeepsOnlyItsOwnFooter)
{
    EXPECT_TRUE(notchPageFooter(true).isEmpty());
    EXPECT_TRUE(notchPageFooter(false).startsWith(QStringLiteral("The song shows in the tray.")));
    EXPECT_TRUE(menuBarPageFooter(false).isEmpty());
    EXPECT_TRUE(menuBarPageFooter(true).startsWith(QStringLiteral("The song shows in the notch")));
}

TEST(SettingsPagePolicy, ShortcutRowsListEveryActionOnceInThreeGroups)
{
    const QList<ShortcutRowSpec>& rows = shortcutRows();
    // The loop below indexes the 13 expected actions by row number, so a different size has to
    // stop the test here.
    ASSERT_EQ(rows.size(), 13);
    const QList<HotKeyAction> order{HotKeyAction::togglePanel,    HotKeyAction::openSettings,
                                    HotKeyAction::quickSearch,    HotKeyAction::recogniseSong,
                                    HotKeyAction::toggleNowPlayingDisplay, HotKeyAction::toggleLayout,
                                    HotKeyAction::toggleDesktopLyrics, HotKeyAction::playPause,
                                    HotKeyAction::next,           HotKeyAction::previous,
                                    HotKeyAction::repeatSong,     HotKeyAction::repeatPlaylist,
                                    HotKeyAction::shuffle};
    // A row's group is used as an index here, so it must be 0, 1 or 2. The counts 6, 1 and 6 add
    // up to the 13 rows.
    QList<int> groupSizes{0, 0, 0};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].action, order[i]) << i;
        ++groupSizes[rows[i].group];
    }
    EXPECT_EQ(groupSizes, (QList<int>{6, 1, 6}));
    EXPECT_EQ(rows[6].label, QStringLiteral("Show or hide desktop lyrics"));
    EXPECT_EQ(rows[7].label, QStringLiteral("Play / Pause"));
}

TEST(SettingsPagePolicy, WebsitePagesHangBelowAWebBase)
{
    // A slash at the end of the base is not doubled and blanks around it are dropped. The next
    // case keeps the base's own /app, which resolving "/privacy" as an absolute path would lose.
    EXPECT_EQ(websitePage(QStringLiteral("https://example.org/"), QStringLiteral("/support")),
              QUrl(QStringLiteral("https://example.org/support")));
    EXPECT_EQ(websitePage(QStringLiteral(" https://example.org/app "), QStringLiteral("/privacy")),
              QUrl(QStringLiteral("https://example.org/app/privacy")));
    // In turn: nothing at all, no scheme, two schemes that are not web ones, and a web scheme
    // without a host.
    for (const char* bad : {"", "example.org", "file:///etc", "javascript:alert(1)", "https://"}) {
        EXPECT_EQ(websitePage(QString::fromLatin1(bad), QStringLiteral("/support")), std::nullopt) << bad;
    }
}

TEST(SettingsPagePolicy, FeedbackMailCarriesSubjectAndBodyEncoded)
{
    const auto mail = feedbackMail(QStringLiteral("help@example.org"), QStringLiteral("1.4"), std::nullopt);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail->path(), QStringLiteral("help@example.org"));
    const QUrlQuery query(*mail);
    // Exactly two items also shows that nothing in the body was taken for a separator and split
    // into a further field.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Larkspin Feedback"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Larkspin is in early access.\nIf something feels off")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("---\nApp version: 1.4 (Unknown)"))) << body.toStdString();
    // Line breaks travel encoded, never raw.
    EXPECT_FALSE(mail->toEncoded().contains('\n'));

    // Version and build fall back to Unknown separately: here the version is missing and the build
    // known, the reverse of the mail above.
    EXPECT_TRUE(feedbackBody(std::nullopt, QStringLiteral("87")).endsWith(QStringLiteral("App version: Unknown (87)")));
    // A build setting that is not one plain address makes no message.
    for (const char* bad : {"", "   ", "nobody", "a@b.org?cc=x@y.org", "a@b.org,c@d.org", "a b@c.org"}) {
        // In a mailto link a question mark begins the header fields and a comma separates
        // recipients, so either would change who gets the mail.
        EXPECT_EQ(feedbackMail(QString::fromLatin1(bad), QStringLiteral("1"), QStringLiteral("2")), std::nullopt) << bad;
    }
}

} // namespace
} // namespace larkspin
