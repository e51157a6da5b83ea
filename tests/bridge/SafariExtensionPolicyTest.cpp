/*
 * Feeds fixed texts to the functions of SafariExtensionPolicy and compares what they return. No
 * tool is run and no disk is read: tool output, the home folder and even the test for a path's
 * existence are passed in. The functions cover reading the registry tool's output, judging which
 * copies are installed or stale, and wording the trouble for the user. An empty optional stands
 * for output that never came or for a question without an answer.
 */
#include "bridge/SafariExtensionPolicy.h"
#include "platform/SafariExtensionMessenger.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace P = SafariExtensionPolicy;

// The limit is on the text before the ellipsis: 1,501 letters become 1,500 and the ellipsis, again
// 1,501 characters.
TEST(SafariExtensionPolicy, ToolOutputIsCutAfter1500CharactersWithAnEllipsis)
{
    EXPECT_EQ(P::toolOutputText(QByteArray(1'500, 'a')), QString(1'500, QLatin1Char('a')));
    EXPECT_EQ(P::toolOutputText(QByteArray(1'501, 'a')), QString(1'500, QLatin1Char('a')) + QStringLiteral("…"));
    // Characters, not bytes: 1,500 two-byte letters stay whole.
    const QByteArray wide = QString(1'500, QChar(0x00E9)).toUtf8();
    // The input is 3,000 bytes long, so a cut made by bytes would leave only 750 letters.
    EXPECT_EQ(P::toolOutputText(wide).size(), 1'500);
    // The byte 0xff cannot occur in UTF-8. The newline stays, so the text is not trimmed.
    EXPECT_EQ(P::toolOutputText("ok\xff\n"), QStringLiteral("ok\uFFFD\n")) << "invalid bytes are replaced";
    EXPECT_EQ(P::toolOutputText({}), QString());
}

// There are three answers. A line with the identifier means on if it is marked "+", and off if it
// is marked "-" or not at all; without such a line the state is unknown, which must not be taken
// for off.
TEST(SafariExtensionPolicy, TheEnabledStateIsTheFirstLineNamingTheExtension)
{
    const QString id = QStringLiteral("com.quillmarsh.larkspin.safari-extension");
    struct Case {
        const char* name;
        std::optional<QString> output;
        std::optional<bool> enabled;
    };
    // Blank lines and indentation before the mark do not count. In the last case the later "+"
    // line is ignored, because the first line that names the extension has already settled the
    // answer.
    const Case cases[] = {
        {"no output", std::nullopt, std::nullopt},
        {"not listed", QStringLiteral("+    com.example.other(1.0)\n"), std::nullopt},
        {"switched on", QStringLiteral("\n\n   +    com.quillmarsh.larkspin.safari-extension(2.1)\n"), true},
        {"switched off", QStringLiteral("     com.quillmarsh.larkspin.safari-extension(2.1)\n"), false},
        {"explicitly off", QStringLiteral("-    com.quillmarsh.larkspin.safari-extension(2.1)\n"), false},
        {"first line wins", QStringLiteral("-  com.quillmarsh.larkspin.safari-extension\n+  com.quillmarsh.larkspin.safari-extension\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::enabledFromRegistryList(c.output, id), c.enabled);
    }
}

// The "Path" and "Parent Bundle" lines are gathered separately. Of the four paths here the third
// repeats the first and the fourth is blank, so two remain.
TEST(SafariExtensionPolicy, TheListingGivesPathsAndHostsInFirstOrderWithoutRepeats)
{
    const auto r = P::registrationsFromListing(QStringLiteral(
        "  com.quillmarsh.larkspin.safari-extension(1.0)\n"
        "            Path = /Applications/Larkspin.app/Contents/PlugIns/LarkspinSafariExtension.appex\n"
        "     Parent Bundle = /Applications/Larkspin.app\n"
        "            Path = /tmp/B.app/Contents/PlugIns/LarkspinSafariExtension.appex\n"
        "     Parent Bundle = /tmp/B.app\n"
        "            Path = /Applications/Larkspin.app/Contents/PlugIns/LarkspinSafariExtension.appex\n"
        "            Path = \n"));
    EXPECT_EQ(r.extensionPaths, (QStringList{"/Applications/Larkspin.app/Contents/PlugIns/LarkspinSafariExtension.appex",
                                             "/tmp/B.app/Contents/PlugIns/LarkspinSafariExtension.appex"}));
    EXPECT_EQ(r.hostPaths, (QStringList{"/Applications/Larkspin.app", "/tmp/B.app"}));
    // A listing that never came gives the same result as one with nothing in it.
    EXPECT_EQ(P::registrationsFromListing(std::nullopt), P::Registrations{});
}

// A copy counts as installed when it lies below /Applications or the home folder's Applications.
// Space around the path is ignored, the folder itself is not a copy, and a folder whose name
// merely begins the same way, such as ApplicationsOld, does not match.
TEST(SafariExtensionPolicy, OnlyTheApplicationsFoldersAreInstalledCopies)
{
    const QString home = QStringLiteral("/home/ann");
    struct Case {
        const char* path;
        bool preferred;
    };
    const Case cases[] = {
        {"/Applications/Larkspin.app", true},
        {"  /Applications/Larkspin.app\n", true},
        {"/home/ann/Applications/Larkspin.app", true},
        {"/home/ann/ApplicationsOld/Larkspin.app", false},
        {"/home/ann/Applications", false},
        {"/Users/Shared/Larkspin.app", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(P::isPreferredInstallBundlePath(QString::fromLatin1(c.path), home), c.preferred);
    }
}

// The answer depends on where the running copy is. The path under /Users/ann/Code is stale to a
// copy in /Applications but stays for one in the home folder's Applications, where only missing
// paths and throwaway places are pruned. A blank path is never pruned.
TEST(SafariExtensionPolicy, StaleRegistrationsAreThoseGoneThrowawayOrForeignToAnInstalledCopy)
{
    // Stands in for the disk: a path with /gone/ in it is missing and any other exists.
    const auto exists = [](const QString& path) { return !path.contains(QLatin1String("/gone/")); };
    const QString inApps = QStringLiteral("/Applications/Larkspin.app");
    const QString inHome = QStringLiteral("/home/ann/Applications/Larkspin.app");
    struct Case {
        const char* path;
        // A reference to one of the two strings above, which must outlive the table.
        const QString& running;
        bool prune;
    };
    // The last case begins with the running copy's whole path yet lies in a different folder,
    // Larkspin.app.old. A plain comparison of beginnings would keep it by mistake.
    const Case cases[] = {
        {"   ", inApps, false},
        {"/gone/Larkspin.app/Contents/PlugIns/X.appex", inHome, true},
        {"/private/tmp/Larkspin.app/Contents/PlugIns/X.appex", inHome, true},
        {"/Users/ann/Library/Developer/Xcode/DerivedData/L/X.appex", inHome, true},
        {"/Volumes/Larkspin-backups/Larkspin.app/Contents/PlugIns/X.appex", inHome, true},
        {"/Users/ann/Code/Larkspin.app/Contents/PlugIns/X.appex", inHome, false},
        {"/Users/ann/Code/Larkspin.app/Contents/PlugIns/X.appex", inApps, true},
        {"/Applications/Larkspin.app/Contents/PlugIns/X.appex", inApps, false},
        {"/Applications/Larkspin.app.old/Contents/PlugIns/X.appex", inApps, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(P::shouldPruneRegisteredExtensionPath(QString::fromLatin1(c.path), c.running, exists), c.prune);
    }
}

// A broken seal is reported wherever the copy lies, and the output of either tool may reveal it. A
// missing notarization matters only outside /Applications.
TEST(SafariExtensionPolicy, TrustTroubleComesFromTheSealOrAnUnnotarizedCopyOutsideApplications)
{
    // The user sees these sentences word for word, and the registration tests expect the same
    // ones, so a new wording has to be changed in both places.
    const QString sealed = QStringLiteral("Larkspin app signature is invalid (missing sealed resources). "
                                          "Rebuild/reinstall Larkspin so Safari can load the extension.");
    const QString unnotarized = QStringLiteral("Safari may block unnotarized builds from non-/Applications paths. "
                                               "Use a notarized Larkspin build in /Applications.");
    struct Case {
        const char* name;
        const char* bundle;
        std::optional<QString> spctl;
        std::optional<QString> codesign;
        std::optional<QString> issue;
    };
    const Case cases[] = {
        {"seal in /Applications", "/Applications/L.app", std::nullopt, QStringLiteral("A sealed resource is missing or invalid"), sealed},
        {"no resources, from the assessment", "/tmp/L.app", QStringLiteral("code has no resources but signature indicates they must be present"), std::nullopt, sealed},
        {"unnotarized elsewhere", "/tmp/L.app", QStringLiteral("rejected\nsource=Unnotarized Developer ID"), QString(), unnotarized},
        {"unnotarized in /Applications", "/Applications/L.app", QStringLiteral("source=Unnotarized Developer ID"), QString(), std::nullopt},
        {"nothing said", "/tmp/L.app", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::bundleTrustIssue(QString::fromLatin1(c.bundle), c.spctl, c.codesign), c.issue);
    }
}

// Only code 1 of SFErrorDomain is turned into the settings sentence. Any other code or domain
// keeps its own text, and the trust trouble is then left out, as the "t" in the fourth case shows.
TEST(SafariExtensionPolicy, AnUnreachableExtensionGetsTheSettingsSentenceAndAnyTrustTrouble)
{
    const QString sentence = QStringLiteral(
        "Safari didn’t return the extension state. Enable “Larkspin YouTube Control” in Safari Settings › Extensions "
        "and allow youtube.com in Safari Settings › Websites › Extensions.");
    const SafariServicesError unreachable{QStringLiteral("SFErrorDomain"), 1, QStringLiteral("The operation failed.")};
    struct Case {
        const char* name;
        SafariServicesError error;
        std::optional<QString> trust;
        QString line;
    };
    // An empty trust text has to behave like none at all, without leaving a space at the end of
    // the sentence.
    const Case cases[] = {
        {"code 1", unreachable, std::nullopt, sentence},
        {"code 1, empty trust text", unreachable, QString(), sentence},
        {"code 1 with trust trouble", unreachable, QStringLiteral("Use a notarized build."),
         sentence + QStringLiteral(" Use a notarized build.")},
        {"another code", {QStringLiteral("SFErrorDomain"), 2, QStringLiteral("Busy.")}, QStringLiteral("t"),
         QStringLiteral("Busy.")},
        {"another domain, code 1", {QStringLiteral("NSCocoaErrorDomain"), 1, QStringLiteral("Nope.")}, std::nullopt,
         QStringLiteral("Nope.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::friendlySafariServicesError(c.error, c.trust), c.line);
    }
}

// The build number stands in brackets only behind a version; alone it is shown bare, and with
// neither the text is "Unknown".
TEST(SafariExtensionPolicy, TheVersionTextJoinsWhatIsThere)
{
    EXPECT_EQ(P::extensionVersionText(QStringLiteral("1.2"), QStringLiteral("7")), QStringLiteral("1.2 (7)"));
    EXPECT_EQ(P::extensionVersionText(QStringLiteral("1.2"), QString()), QStringLiteral("1.2"));
    EXPECT_EQ(P::extensionVersionText(QString(), QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(P::extensionVersionText(QString(), QString()), QStringLiteral("Unknown"));
}
