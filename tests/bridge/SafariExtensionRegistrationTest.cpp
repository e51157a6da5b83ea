// The Safari extension's registration over fake system tools: shell scripts
// in the test's own folder that answer from files next to them and note
// every call.
#include "bridge/SafariExtensionRegistration.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/FakeSafariExtensionMessenger.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;
using test::FakeSafariExtensionMessenger;
using test::waitUntil;

namespace {

// Answers the enabled-state query from list.txt and the detailed listing
// from listing.txt; -a and -r add and remove a "Path =" line there, as the
// registry would.
const char kPluginkit[] = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/pluginkit.calls"
case "$1" in
  -a) echo "      Path = $2" >> "$dir/listing.txt" ;;
  -r) grep -v -F "Path = $2" "$dir/listing.txt" > "$dir/listing.new"; mv "$dir/listing.new" "$dir/listing.txt" ;;
  -e) ;;
  -m) case " $* " in
        *" -A "*) cat "$dir/listing.txt" 2>/dev/null ;;
        *) cat "$dir/list.txt" 2>/dev/null ;;
      esac ;;
esac
)";
// Never exits (and says where it waits).
const char kHung[] = "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/hung.pid\"\nexec sleep 600\n";
// Prints the file named after itself plus ".out".
const char kEcho[] = "#!/bin/sh\ncat \"$0.out\" 2>/dev/null\n";

// Taken from the bridge and not spelled out, so the lists the tests write name the very extension
// the bridge looks for.
const QString kIdentifier = YouTubeSafariExtensionBridge::safariExtensionIdentifier();

// Runs a whole bridge, whose registration starts the scripts as real processes, while spacings and
// time limits follow the manual clock. A test therefore waits in real time for tools to finish and
// advances the clock for everything else. The usual order is to install a copy, write the scripts'
// answer files, call make(), act, and wait until settled() before counting calls or lines.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        // The home folder's Applications is one of the places that count as installed, so by
        // default a repair may change the registry.
        install(home + QStringLiteral("/Applications/Larkspin.app"));
    }
    ~Registration() override
    {
        // Must be done by hand: `lines` is declared after the bridge and would be destroyed before
        // it, while the bridge's log hook still writes there.
        bridge.reset();
        // A hung tool's child is killed with the bridge; let it be reaped.
        waitUntil([] { return false; }, 20);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Replaces the file and creates its folders as needed. With `program` set, the owner may also
    // execute it, which the bridge needs to start a script.
    void write(const QString& name, const QByteArray& text, bool program = false)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // Closed so that the text has left the buffer before a script or the bridge reads the
        // file.
        f.close();
        if (program) {
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
    }
    // The script notes one line per run, its arguments joined by spaces. No file yet means that it
    // was never run, which is an empty list and not an error.
    QStringList calls() const
    {
        QFile f(path(QStringLiteral("tools/pluginkit.calls")));
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Anchored to the start of the line, and escaped because the dots in paths and identifiers
    // would otherwise match any character.
    int callsStartingWith(const QString& prefix) const { return static_cast<int>(calls().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix))).size()); }
    int linesWith(const QString& text) const { return static_cast<int>(lines.filter(text).size()); }

    // The running copy at `bundle`, with its embedded extension.
    void install(const QString& bundle)
    {
        // Only the paths are noted here; a bridge learns of them at the next make().
        bundlePath = bundle;
        embedded = bundle + QStringLiteral("/Contents/PlugIns/LarkspinSafariExtension.appex");
        // An empty folder is enough, and creating it creates the bundle around it too.
        QDir().mkpath(embedded);
    }
    // Builds a new bridge over whatever answer files exist, so a test may call it again for each
    // case. Other settings, such as the signature tools, must be set before the call. Lists and
    // noted calls from earlier bridges stay in the folder.
    void make(const QByteArray& pluginkit = QByteArray(kPluginkit))
    {
        // The old bridge goes first, so none is running while the script is rewritten.
        bridge.reset();
        write(QStringLiteral("tools/pluginkit"), pluginkit, true);
        settings.safari = &safari;
        settings.port = 1; // never listened on: start() is not called
        settings.log = [this](const QString& line) { lines << line; };
        settings.safariTools.pluginkit = path(QStringLiteral("tools/pluginkit"));
        // The second value is the PlugIns folder that holds the extension, not the extension
        // itself.
        settings.safariInstall = {bundlePath, QFileInfo(embedded).absolutePath(), home};
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, settings);
    }
    SafariExtensionRegistration& registration() { return bridge->safariRegistration(); }
    // Blocks until the answer is in, running the event loop so that the script's process can
    // finish.
    void refresh() { QCoro::waitFor(bridge->refreshExtensionEnabledState()); }
    // Both have to be over, as a check that finds no host starts a repair of its own.
    bool settled() { return !registration().isRepairing() && !registration().isVerifying(); }

    // Declared first and so removed last, after everything that uses the folder.
    QTemporaryDir dir;
    QString home;
    QString bundlePath;
    QString embedded;
    ManualClock clock;
    AppNotifications hub;
    FakeSafariExtensionMessenger safari;
    YouTubeSafariExtensionBridge::Settings settings;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
    QStringList lines;
};

} // namespace

// Two separate periods are at work: an answer is reused for 15 s, and a line that repeats the last
// value is held back for 60 s. A changed value is logged without delay.
TEST_F(Registration, TheEnabledStateIsKeptFor15SecondsAndItsLineQuietFor60)
{
    write(QStringLiteral("tools/list.txt"),
          ("     com.example.other(1.0)\n   +    " + kIdentifier + "(1.0)\n").toUtf8());
    make();
    refresh();
    EXPECT_TRUE(bridge->status().extensionEnabled);
    EXPECT_EQ(linesWith(QStringLiteral("extensionEnabled=true (pluginkit)")), 1);
    EXPECT_EQ(callsStartingWith(QStringLiteral("-m -p com.apple.Safari.extension")), 1);

    // 14,999 ms still uses the kept answer; the next millisecond makes 15 s and runs the tool a
    // second time.
    clock.advance(14'999ms);
    refresh();
    EXPECT_EQ(callsStartingWith(QStringLiteral("-m -p")), 1) << "a definite answer is reused for 14,999 ms";
    clock.advance(1ms);
    refresh();
    EXPECT_EQ(callsStartingWith(QStringLiteral("-m -p")), 2);
    EXPECT_EQ(linesWith(QStringLiteral("extensionEnabled=")), 1) << "the same value within 60 s";

    // Switched off: read at once when the cache ends, logged at once.
    write(QStringLiteral("tools/list.txt"), ("  -    " + kIdentifier + "(1.0)\n").toUtf8());
    // The extension took an app-connect: reachable, though no socket is up.
    bridge->requestState();
    ASSERT_TRUE(bridge->status().connected);
    clock.advance(15s);
    refresh();
    EXPECT_FALSE(bridge->status().extensionEnabled);
    // An extension that is switched off overrides the earlier sign that it could be reached.
    EXPECT_FALSE(bridge->status().connected);
    EXPECT_FALSE(bridge->status().ready);
    EXPECT_EQ(linesWith(QStringLiteral("extensionEnabled=false (pluginkit)")), 1);
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("state-disabled"));
    // Reading the disabled state began a repair. It has to finish before the list is changed under
    // the running script.
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    // Back on, 61 s after the first line: logged again.
    write(QStringLiteral("tools/list.txt"), ("+ " + kIdentifier + "\n").toUtf8());
    clock.advance(61s);
    refresh();
    EXPECT_EQ(linesWith(QStringLiteral("extensionEnabled=true (pluginkit)")), 2);
}

// A list that does not name the extension is no answer at all: the status shows it as not enabled,
// but nothing is logged or kept.
TEST_F(Registration, AMissingAnswerIsAskedAgainAtOnceAndStartsAForcedRepair)
{
    write(QStringLiteral("tools/list.txt"), "   +    com.example.other(1.0)\n");
    make();
    refresh();
    EXPECT_FALSE(bridge->status().extensionEnabled);
    EXPECT_EQ(linesWith(QStringLiteral("extensionEnabled=")), 0) << "no answer, no line";
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("state-unavailable"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The clock has not moved, so a kept answer would have been used here.
    refresh();
    // Exactly two, although a repair ran in between: the arguments of its own listing do not begin
    // this way.
    EXPECT_EQ(callsStartingWith(QStringLiteral("-m -p")), 2) << "none is not kept as an answer";
}

// Repairs are measured from the last one that really began. A refused try changes nothing, neither
// the recorded reason nor the spacing.
TEST_F(Registration, RepairsAreSpaced8SecondsWhenForcedAnd20Otherwise)
{
    make();
    // There is no earlier repair to keep a distance from, so even an unforced one begins, and
    // isRepairing() is true as soon as the call returns.
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("start"), false);
    EXPECT_TRUE(registration().isRepairing());
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("again"), true);
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("start")) << "one at a time; the second leaves no trace";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(linesWith(QStringLiteral("extension registration repair (registered=true, reason=start)")), 1)
        << lines.join('\n').toStdString();
    // A repair registers the embedded extension by its path and then switches it on by its
    // identifier.
    EXPECT_EQ(callsStartingWith(QStringLiteral("-a ") + embedded), 1);
    EXPECT_EQ(callsStartingWith(QStringLiteral("-e use -p com.apple.Safari.extension -i ") + kIdentifier), 1);

    // At the same 19 s the unforced call is refused, as it needs 20 s, and the forced one goes
    // through, as it needs only 8.
    clock.advance(19s);
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("unforced"), false);
    EXPECT_FALSE(registration().isRepairing()) << "19 s after the last, unforced";
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("forced-1"), true);
    ASSERT_TRUE(registration().isRepairing());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    clock.advance(7'999ms);
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("forced-2"), true);
    EXPECT_FALSE(registration().isRepairing()) << "7,999 ms after the last";
    clock.advance(1ms);
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("forced-2"), true);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // One line for forced-1 and one for forced-2, whose first try at 7,999 ms left none.
    EXPECT_EQ(linesWith(QStringLiteral("reason=forced-")), 2);
    EXPECT_EQ(linesWith(QStringLiteral("reason=unforced")), 0);
}

TEST_F(Registration, ARepairPrunesOnlyStaleRegistrationsAndNeverTheEmbeddedOne)
{
    // The copy runs from the home folder's Applications folder, itself in
    // a folder the prune rules catch: its own registration still stays.
    home = dir.filePath(QStringLiteral("Larkspin-old-builds/home"));
    // Needed again because SetUp() installed the copy under the old home, and the bridge would
    // otherwise run from there.
    install(home + QStringLiteral("/Applications/Larkspin.app"));
    const QString backup = dir.filePath(QStringLiteral("Larkspin-backups/Larkspin.app/Contents/PlugIns/X.appex"));
    const QString elsewhere = dir.filePath(QStringLiteral("Other/Larkspin.app/Contents/PlugIns/X.appex"));
    const QString gone = dir.filePath(QStringLiteral("Gone/Larkspin.app/Contents/PlugIns/X.appex"));
    // These two exist on disk and `gone` is never created, which is what makes it stale.
    QDir().mkpath(backup);
    QDir().mkpath(elsewhere);
    // The backup's path is listed twice but may be removed only once.
    write(QStringLiteral("tools/listing.txt"),
          ("   Path = " + backup + "\n   Parent Bundle = /x/Backup.app\n   Path = " + elsewhere + "\n   Path = "
           + gone + "\n   Path = " + embedded + "\n   Parent Bundle = " + bundlePath + "\n   Path = " + backup + "\n")
              .toUtf8());
    make();
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("start"), false);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The backup goes for the name of its folder and `gone` because it is missing. The copy in
    // Other exists and stays, since the running copy is in the home folder's Applications and not
    // in /Applications.
    EXPECT_EQ(calls().filter(QRegularExpression(QStringLiteral("^-r "))),
              (QStringList{QStringLiteral("-r ") + backup, QStringLiteral("-r ") + gone}));
    // There are still two hosts because the script's -r takes out the "Path" line alone and leaves
    // the backup's "Parent Bundle" line in the listing.
    EXPECT_EQ(linesWith(QStringLiteral("extension registration repair (removed=2, registered=true, hosts=2, reason=start)")),
              1)
        << lines.join('\n').toStdString();
    EXPECT_FALSE(registration().extensionHostPathMismatch()) << "the running copy is among the hosts";
}

// A copy in Downloads may look but not change anything: the listing is read for the host check,
// and the missing path in it is left there although an installed copy would prune it.
TEST_F(Registration, ACopyOutsideTheApplicationsFoldersLeavesTheRegistryAlone)
{
    install(dir.filePath(QStringLiteral("Downloads/Larkspin.app")));
    write(QStringLiteral("tools/listing.txt"), "   Path = /nowhere/X.appex\n   Parent Bundle = /Applications/Larkspin.app\n");
    make();
    registration().repairExtensionRegistrationIfNeeded(QStringLiteral("start"), false);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // Covers the three commands that change the registry: remove, add and switch on.
    EXPECT_EQ(calls().filter(QRegularExpression(QStringLiteral("^-[rae] "))), QStringList{});
    EXPECT_EQ(linesWith(QStringLiteral("extension registration repair (skipped=non-installed-host, registered=false, "
                                       "hosts=1, reason=start)")),
              1)
        << lines.join('\n').toStdString();
    // The only host listed is the copy in /Applications, and the running one is in Downloads.
    EXPECT_TRUE(registration().extensionHostPathMismatch());
}

TEST_F(Registration, AHostMismatchIsLoggedOnceUntilAMatchComesBetween)
{
    // Writes a new listing each time, with hosts and no extension paths.
    const auto listing = [&](const QStringList& hosts) {
        QByteArray text;
        for (const auto& h : hosts) {
            text += "   Parent Bundle = " + h.toUtf8() + "\n";
        }
        write(QStringLiteral("tools/listing.txt"), text);
    };
    // Waits for a repair as well, since a listing without hosts sets one off.
    const auto verify = [&] {
        registration().verifyRegisteredExtensionHostPath();
        EXPECT_TRUE(waitUntil([&] { return settled(); }));
    };
    listing({QStringLiteral("/Applications/Old.app"), QStringLiteral("/Volumes/Backup/Larkspin.app")});
    make();
    // The second check finds the same hosts: the mismatch is not logged again, while the line
    // about several hosts is.
    verify();
    verify();
    const QString mismatch = QStringLiteral("Extension host mismatch: running app=%1, Safari registered hosts="
                                            "/Applications/Old.app, /Volumes/Backup/Larkspin.app")
                                 .arg(bundlePath);
    EXPECT_EQ(linesWith(mismatch), 1);
    EXPECT_EQ(linesWith(QStringLiteral("multiple registered extension hosts: /Applications/Old.app, "
                                       "/Volumes/Backup/Larkspin.app")),
              2)
        << "said every time";
    EXPECT_TRUE(registration().extensionHostPathMismatch());
    EXPECT_EQ(bridge->status().lastError,
              QStringLiteral("Safari is using Larkspin extension from another app path. Launch Larkspin from "
                             "/Applications and reopen Safari."));
    // Nothing advances the clock during this wait, so the refusal has to come without waiting out
    // the 400 ms.
    EXPECT_FALSE(QCoro::waitFor(bridge->probeReady(400ms))) << "another copy's extension cannot answer this one";

    // The spaces around the path must be ignored, or the running copy would not be recognised as
    // its own host.
    listing({QStringLiteral("  ") + bundlePath + QStringLiteral("  ")});
    verify();
    EXPECT_FALSE(registration().extensionHostPathMismatch());
    // The same two hosts as at first; the match in between has cleared the memory of the logged
    // mismatch.
    listing({QStringLiteral("/Applications/Old.app"), QStringLiteral("/Volumes/Backup/Larkspin.app")});
    verify();
    EXPECT_EQ(linesWith(mismatch), 2) << "again after a match";

    // No host at all: a forced repair.
    listing({});
    verify();
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("host-check-empty"));
    EXPECT_FALSE(registration().registeredExtensionBundlePath());
}

// The time limit runs on the manual clock but the killing is real, so the flags are checked at
// once and the end of the process is waited for.
TEST_F(Registration, AToolThatNeverExitsIsKilledAfter10SecondsAndFreesBothChecks)
{
    make(kHung);
    registration().verifyRegisteredExtensionHostPath();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path(QStringLiteral("tools/hung.pid"))); }));
    QFile pidFile(path(QStringLiteral("tools/hung.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    // The script turns itself into sleep by exec and so keeps the process number it wrote. The
    // entry under /proc, as Linux keeps it, disappears once that process has been killed and
    // reaped.
    const QString proc = QStringLiteral("/proc/") + QString::fromUtf8(pidFile.readAll()).trimmed();
    ASSERT_TRUE(QFile::exists(proc));

    clock.advance(9'999ms);
    EXPECT_TRUE(registration().isVerifying());
    clock.advance(1ms);
    EXPECT_FALSE(registration().isVerifying()) << "the limit frees the check";
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(proc); })) << "and the tool is killed";
    // No hosts were read: the forced repair runs into the same hung tool,
    // for each of its four steps.
    for (int step = 0; step < 4; ++step) {
        // A step that times out does not end the repair; the next one starts and hangs for its own
        // 10 s, so the whole repair takes 40 s on the clock.
        ASSERT_TRUE(registration().isRepairing()) << "step " << step;
        clock.advance(10s);
    }
    EXPECT_FALSE(registration().isRepairing());
    EXPECT_EQ(linesWith(QStringLiteral("extension registration repair (")), 1) << "its line still comes";
    registration().verifyRegisteredExtensionHostPath();
    EXPECT_TRUE(registration().isVerifying()) << "a later check can run";
}

// The error must have both Safari's domain and code 1: neither code 2 nor another domain's code 1
// starts anything. The operation's name becomes part of the recorded reason.
TEST_F(Registration, ASafariRefusalOfCode1RepairsAtMostEvery8Seconds)
{
    make();
    const SafariServicesError unreachable{QStringLiteral("SFErrorDomain"), 1, QStringLiteral("x")};
    registration().handleSafariDispatchFailure(SafariServicesError{QStringLiteral("SFErrorDomain"), 2, QStringLiteral("x")},
                                               QStringLiteral("appConnect"));
    registration().handleSafariDispatchFailure(SafariServicesError{QStringLiteral("unavailable"), 1, QStringLiteral("x")},
                                               QStringLiteral("appConnect"));
    EXPECT_FALSE(registration().isRepairing()) << "only Safari's code 1 counts";
    registration().handleSafariDispatchFailure(unreachable, QStringLiteral("appConnect"));
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("sferror1-appConnect"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // 3 s after the first refusal is too early; the 5 s added below make up the 8 s.
    clock.advance(3s);
    registration().handleSafariDispatchFailure(unreachable, QStringLiteral("appQueryState"));
    EXPECT_FALSE(registration().isRepairing() || registration().isVerifying()) << "within 8 s of the last";
    clock.advance(5s);
    registration().handleSafariDispatchFailure(unreachable, QStringLiteral("appQueryState"));
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("sferror1-appQueryState"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
}

// Each case builds its own bridge and starts it twice, so the single bundle line shows that the
// second start() logs nothing more about the environment.
TEST_F(Registration, TheEnvironmentIsLoggedOnceWithTheSignatureTrouble)
{
    struct Case {
        const char* name;
        bool firstSpctlMissing;
        QByteArray spctl;    // empty: no assessment tool at all
        QByteArray codesign;
        std::optional<QString> trust;
        const char* spctlLine;
    };
    const QString sealed = QStringLiteral(
        "Larkspin app signature is invalid (missing sealed resources). Rebuild/reinstall Larkspin so Safari can load "
        "the extension.");
    // The copy lies in the home folder's Applications. That counts as installed for repairs, but
    // this warning spares only /Applications itself.
    const QString unnotarized = QStringLiteral(
        "Safari may block unnotarized builds from non-/Applications paths. Use a notarized Larkspin build in "
        "/Applications.");
    const Case cases[] = {
        {"broken seal, fallback assessor", true, "accepted\n", "a sealed resource is missing or invalid\n", sealed,
         "spctl: accepted"},
        {"unnotarized outside /Applications", false, "rejected source=Unnotarized Developer ID\n", "", unnotarized,
         "spctl: rejected source=Unnotarized Developer ID"},
        {"no assessor", false, "", "", std::nullopt, "spctl: unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // The settings outlive a case, so the last case's assessors have to go.
        settings.safariTools.spctl.clear();
        if (c.firstSpctlMissing) {
            // A path with no file behind it comes first, so the bridge must move on to the next
            // one in the list.
            settings.safariTools.spctl << path(QStringLiteral("tools/missing-spctl"));
        }
        if (!c.spctl.isEmpty()) {
            write(QStringLiteral("tools/spctl"), kEcho, true);
            write(QStringLiteral("tools/spctl.out"), c.spctl);
            settings.safariTools.spctl << path(QStringLiteral("tools/spctl"));
        }
        write(QStringLiteral("tools/codesign"), kEcho, true);
        write(QStringLiteral("tools/codesign.out"), c.codesign);
        settings.safariTools.codesign = path(QStringLiteral("tools/codesign"));
        make();
        registration().start();
        registration().start();
        // The signature checks and the repair finish independently, so both have to be awaited.
        ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral("spctl: ")) > 0 && settled(); }));
        EXPECT_EQ(linesWith(QStringLiteral("bundle=") + bundlePath), 1) << "once per run";
        EXPECT_EQ(linesWith(QStringLiteral("embedded extension path=%1 exists=true").arg(embedded)), 1);
        EXPECT_EQ(lines.filter(QStringLiteral("spctl: ")), QStringList{QString::fromLatin1(c.spctlLine)});
        // A codesign run that prints nothing leaves no line.
        EXPECT_EQ(linesWith(QStringLiteral("codesign verify: ")), c.codesign.isEmpty() ? 0 : 2)
            << "the app's check and the extension's";
        EXPECT_EQ(registration().hostBundleTrustIssue(), c.trust);
        EXPECT_EQ(bridge->status().lastError, c.trust) << "not ready: the trouble is the status line";
        EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("start"));
    }
}

// A refused request for the settings page is repeated once after 800 ms. If that fails too, Safari
// itself is opened and no further request follows.
TEST_F(Registration, SafarisSettingsPageIsAskedOnceMoreAfter800Ms)
{
    const SafariServicesError unreachable{QStringLiteral("SFErrorDomain"), 1, QStringLiteral("x")};
    const QString friendly = QStringLiteral(
        "Safari didn’t return the extension state. Enable “Larkspin YouTube Control” in Safari Settings › Extensions "
        "and allow youtube.com in Safari Settings › Websites › Extensions.");
    make();
    // One answer is used up per request, so both the first try and the retry are refused.
    safari.preferenceResults = {unreachable, unreachable};
    bridge->openSafariExtensionPreferences();
    EXPECT_EQ(safari.preferenceRequests, QStringList{kIdentifier});
    EXPECT_EQ(bridge->status().lastError, friendly);
    EXPECT_EQ(linesWith(QStringLiteral("open preferences failed (") + friendly + QLatin1Char(')')), 1);
    EXPECT_EQ(registration().lastRepairReason(), QStringLiteral("open-preferences"))
        << "the refusal's own repair waits out the one just started";
    clock.advance(799ms);
    EXPECT_EQ(safari.preferenceRequests.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(safari.preferenceRequests.size(), 2);
    EXPECT_EQ(linesWith(QStringLiteral("open preferences retry failed (") + friendly + QLatin1Char(')')), 1);
    EXPECT_EQ(safari.openCount, 1) << "Safari is brought forward instead";
    clock.advance(5s);
    EXPECT_EQ(safari.preferenceRequests.size(), 2) << "no third attempt";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    // A single refusal this time: the retry finds the list empty and succeeds, which must also
    // clear the error shown before.
    safari.preferenceResults = {unreachable};
    bridge->openSafariExtensionPreferences();
    clock.advance(800ms);
    EXPECT_EQ(bridge->status().lastError, std::nullopt) << "the retry opened it";
}

// Both version entries are read as texts. Space around a value is cut off, and an entry of another
// type, such as an integer, counts as missing.
TEST_F(Registration, TheEmbeddedExtensionsVersionReadsFromItsInformationList)
{
    struct Case {
        const char* name;
        QByteArray entries;
        const char* version;
    };
    const Case cases[] = {
        {"both", "<key>CFBundleShortVersionString</key><string> 1.2 </string><key>CFBundleVersion</key><string>7</string>",
         "1.2 (7)"},
        {"only the build", "<key>CFBundleVersion</key><string>7</string>", "7"},
        {"a number instead of a text", "<key>CFBundleShortVersionString</key><integer>3</integer>", "Unknown"},
        {"neither", "", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the previous case's file, so no entry carries over from one case to the next.
        write(QStringLiteral("home/Applications/Larkspin.app/Contents/PlugIns/LarkspinSafariExtension.appex/Contents/"
                             "Info.plist"),
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + c.entries + "</dict></plist>");
        make();
        EXPECT_EQ(bridge->diagnostics().extensionVersion, QString::fromLatin1(c.version));
    }
}
