/*
 * Drives AppMover through its offer at startup and its request from setup, with the system
 * replaced by a fake that keeps items, trash, running copies and user answers in memory. A test
 * sets up that state, lets a MoverRig build the mover, calls one entry point, and then compares
 * the questions asked, the actions in order and the log lines. The offer flag lives in a real
 * defaults file in a temporary folder, so it carries over between movers of one rig. A transfer
 * that works ends with the same three steps: quarantine removed, relaunch started, process
 * terminated.
 */
#include "core/UserDefaults.h"
#include "platform/AppMoveSystem.h"
#include "lifecycle/AppMover.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace larkspin {
namespace {

using InstallLocationPolicy::Location;

// The identifier decides whether an item at the destination is an older copy that may be replaced
// or another application that must stay.
const QString kOurs = QStringLiteral("com.quillmarsh.larkspin");
// Appears in two places: the relaunch gets it as an argument, and the running copy with this
// number must not be asked to quit.
constexpr qint64 kOwnPid = 4242;

// The system's side of the move as plain state: a tree of items by path
// (each with the identifier of the application it is, if any), the trash,
// running copies, and the user's answers in order. Every action lands in
// `events`; nothing touches a real file.
class FakeAppMoveSystem final : public AppMoveSystem {
public:
    // There are three states: a path that is missing, a path with no identifier (an item that is
    // not a known application), and a path with one.
    QMap<QString, std::optional<QString>> items;
    QMap<QString, QString> links; // path -> where it points
    // The answer is the same for whatever path is asked about; no value means the application is
    // not translocated.
    std::optional<QString> translocatedFrom;
    QStringList volumes;
    // Counts the queries so that a test can show none was made.
    int volumeQueries = 0;
    QList<RunningCopy> running;
    // Operations that fail: "move <from>", "copy <from>", "trash", "shell".
    QSet<QString> failing;
    // What a copy turns out to be, when not the source's identifier.
    std::optional<std::optional<QString>> copyBecomes;
    std::deque<bool> answers; // an unanswered question is declined
    QStringList asked;        // the questions' titles, in order
    QStringList events;

    std::optional<QString> originalPathIfTranslocated(const QString&) override { return translocatedFrom; }
    QStringList mountedDiskImageVolumes() override
    {
        ++volumeQueries;
        return volumes;
    }
    // A path with no link resolves to itself. The other methods look paths up exactly as given and
    // do not follow links.
    QString resolvedPath(const QString& path) const override { return links.value(path, path); }
    bool exists(const QString& path) const override { return items.contains(path); }
    // A missing path and an item with no identifier both give no value here; exists() tells them
    // apart.
    std::optional<QString> bundleIdentifier(const QString& path) const override { return items.value(path); }
    Result<void> moveItem(const QString& from, const QString& to) override
    {
        // The attempt is recorded before it can fail, so the event lists show failed moves as
        // well. Copying and trashing do the same.
        events << QStringLiteral("move %1 -> %2").arg(from, to);
        // A target that is already taken makes the move fail, so nothing is overwritten. An old
        // copy has to be out of the way first.
        if (failing.contains(QStringLiteral("move ") + from) || !items.contains(from) || items.contains(to)) {
            return fail(QStringLiteral("move"), QStringLiteral("could not move"));
        }
        // Taking the item out carries its identifier to the new path and leaves nothing at the old
        // one.
        items.insert(to, items.take(from));
        return {};
    }
    Result<void> copyItem(const QString& from, const QString& to) override
    {
        events << QStringLiteral("copy %1 -> %2").arg(from, to);
        if (failing.contains(QStringLiteral("copy ") + from) || !items.contains(from) || items.contains(to)) {
            return fail(QStringLiteral("copy"), QStringLiteral("disk full"));
        }
        // If copyBecomes is set, its inner value is what lands, and that value may itself be
        // empty: an item with no identifier. If it is not set, the copy keeps the source's
        // identifier. The source stays in either case.
        items.insert(to, copyBecomes ? *copyBecomes : items.value(from));
        return {};
    }
    Result<QString> moveToTrash(const QString& path) override
    {
        events << QStringLiteral("trash ") + path;
        if (failing.contains(QStringLiteral("trash"))) {
            return tl::unexpected(Error{QStringLiteral("trash"), QStringLiteral("trash is full")});
        }
        // The last part of the path is kept, so "/Applications/Larkspin.app" lands at
        // "/home/ada/.Trash/Larkspin.app". The new path is returned so that the caller can bring
        // the item back.
        const QString landed = QStringLiteral("/home/ada/.Trash/") + path.section(QLatin1Char('/'), -1);
        items.insert(landed, items.take(path));
        return landed;
    }
    void removeQuarantine(const QString& path) override { events << QStringLiteral("unquarantine ") + path; }
    QList<RunningCopy> runningCopies(const QString& identifier) const override
    {
        // Copies are reported for this application's identifier alone; asking with a different one
        // finds none.
        return identifier == kOurs ? running : QList<RunningCopy>{};
    }
    void requestQuit(qint64 pid) override { events << QStringLiteral("quit %1").arg(pid); }
    Result<void> startShell(const QStringList& arguments) override
    {
        // Unlike a failed move, a shell that cannot start leaves no event. When it does start, the
        // first three arguments are dropped and the rest joined by spaces, so an empty volume at
        // the end leaves a trailing space. The expected relaunch line in kRelaunched ends in one
        // for that reason.
        if (failing.contains(QStringLiteral("shell"))) {
            return tl::unexpected(Error{QStringLiteral("shell"), QStringLiteral("no shell")});
        }
        // The script is checked elsewhere; here: pid, destination, volume.
        events << QStringLiteral("relaunch ") + arguments.mid(3).join(QLatin1Char(' '));
        return {};
    }
    // Only records the request and returns, so the mover's call comes back to the test.
    void terminate() override { events << QStringLiteral("terminate"); }
    bool ask(const QString& title, const QString&, const QString&, const QString&) override
    {
        // The title is noted even when no answer is waiting, so a declined question still counts
        // as asked. The message and the button labels are not checked.
        asked << title;
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void reveal(const QString& path) override { events << QStringLiteral("reveal ") + path; }
    void openFolder(const QString& path) override { events << QStringLiteral("open ") + path; }
};

// The folder is declared before the defaults file inside it. A mover gets a log callback that
// captures this rig and, on request, the address of its system, so the rig must outlive the movers
// it makes.
struct MoverRig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    QStringList lines;
    FakeAppMoveSystem system;

    // Without `withSystem`: this system, which has no move.
    AppMover mover(const QString& path, bool developmentBuild = false, bool withSystem = false)
    {
        return AppMover({
            .bundlePath = path,
            .homeDirectory = QStringLiteral("/home/ada"),
            .defaults = defaults,
            .developmentBuild = developmentBuild,
            .uiTestMode = false,
            .log = [this](const QString& message, const QString& category) {
                // The category goes in front, which is why the expected lines start with "install:
                // ".
                lines.append(category + QStringLiteral(": ") + message);
            },
            .system = withSystem ? &system : nullptr,
            .displayName = QStringLiteral("Larkspin"),
            .version = QStringLiteral("1.4"),
            .bundleIdentifier = kOurs,
            .processID = kOwnPid,
        });
    }
    AppMover movable(const QString& path)
    {
        // Puts the application at its path with the right identifier, replacing whatever the path
        // held. A test that wants something else lying there must insert it after this call.
        system.items.insert(path, kOurs);
        return mover(path, false, true);
    }
    // Reads the flag's value. Tests that must show the key was never written use contains()
    // instead, which would also notice a stored false.
    bool offered() const { return defaults.boolValue(QString::fromLatin1(AppMover::offeredKey)); }
};

const QString kDownloaded = QStringLiteral("/home/ada/Downloads/Larkspin.app");
// The destination of every transfer in these tests.
const QString kInstalled = QStringLiteral("/Applications/Larkspin.app");
const QString kMoveTitle = QStringLiteral("Move Larkspin to Applications?");
const QString kReplaceTitle = QStringLiteral("Replace the Larkspin in Applications?");
// The failure note is put as a question too, so it takes one of the queued answers.
const QString kFailureTitle = QStringLiteral("Larkspin couldn't be moved");
// What follows every transfer that worked.
const QStringList kRelaunched{"unquarantine /Applications/Larkspin.app", "relaunch 4242 /Applications/Larkspin.app ",
                              "terminate"};

TEST(AppMover, NeverOffersNorMarksTheOfferHere)
{
    struct Case {
        const char* path;
        bool offeredBefore;
        bool developmentBuild;
        Location location;
        const char* line; // empty: silent
    };
    // The first two rows differ in folder and get the log line. The other three are silent for
    // different reasons: the offer was made before, the build is a development build, or the
    // application lies in an ordinary install place.
    const Case cases[] = {
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", false, false, Location::downloads,
         "install: install location: running from downloads; moving is not available on this system"},
        {"/home/ada/Desktop/Larkspin.AppImage", false, false, Location::desktop,
         "install: install location: running from desktop; moving is not available on this system"},
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", true, false, Location::downloads, ""},
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", false, true, Location::downloads, ""},
        {"/usr/bin/larkspin", false, false, Location::elsewhere, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MoverRig rig;
        if (c.offeredBefore) {
            rig.defaults.setBool(QString::fromLatin1(AppMover::offeredKey), true);
        }
        AppMover mover = rig.mover(QString::fromLatin1(c.path), c.developmentBuild);
        EXPECT_EQ(mover.location(), c.location);
        mover.offerIfNeeded();
        // An empty text in the table stands for no lines at all, not for one empty line.
        EXPECT_EQ(rig.lines, *c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList());
        // The key exists afterwards only if the test put it there, so running on a system without
        // a move does not use up the offer.
        EXPECT_EQ(rig.defaults.contains(QString::fromLatin1(AppMover::offeredKey)), c.offeredBefore);
    }
}

TEST(AppMover, SetupsRequestSaysMovingIsNotAvailable)
{
    MoverRig rig;
    AppMover mover = rig.mover(QStringLiteral("/home/ada/Downloads/Larkspin.AppImage"));
    // The request from setup is answered with a log line even though nothing can be moved, and the
    // offer stays unmarked.
    mover.moveFromSetup();
    EXPECT_EQ(rig.lines, QStringList{"install: install location: moving is not available on this system"});
    EXPECT_FALSE(rig.defaults.contains(QString::fromLatin1(AppMover::offeredKey)));
}

TEST(AppMover, DeclinedOfferIsMadeOnceAndMovesNothing)
{
    MoverRig rig;
    // No answers are queued, so the fake declines. The question and the flag must be there all the
    // same.
    rig.movable(kDownloaded).offerIfNeeded();
    EXPECT_EQ(rig.system.asked, QStringList{kMoveTitle});
    EXPECT_TRUE(rig.offered()) << "marked before the answer";
    EXPECT_EQ(rig.lines, (QStringList{"install: install location: offering the move (downloads, original=nil)",
                                      "install: install location: Not Now"}));
    EXPECT_EQ(rig.system.events, QStringList());
    EXPECT_EQ(rig.system.volumeQueries, 0) << "no disk-image query outside the volumes";

    // A yes is waiting this time, so the empty event list can only come from the question not
    // being asked. The new mover shares the rig's defaults, which makes it stand for a later
    // launch.
    rig.system.answers = {true};
    rig.movable(kDownloaded).offerIfNeeded();
    EXPECT_EQ(rig.system.asked.size(), 1) << "a later launch asks no more";
    EXPECT_EQ(rig.system.events, QStringList());
}

TEST(AppMover, AcceptedOfferMovesChecksAndRelaunchesFromApplications)
{
    MoverRig rig;
    rig.system.answers = {true};
    rig.movable(kDownloaded).offerIfNeeded();
    // The plain move succeeds, so no copy is tried, and the log names the method in brackets.
    EXPECT_EQ(rig.system.events,
              QStringList{"move /home/ada/Downloads/Larkspin.app -> /Applications/Larkspin.app"} + kRelaunched);
    EXPECT_EQ(rig.lines.last(), "install: install location: moved (move), relaunching from Applications");
    EXPECT_FALSE(rig.system.exists(kDownloaded));
}

TEST(AppMover, WhereTheApplicationLiesDecidesTheTransferAndTheVolume)
{
    // A path below a mounted volume that the fake lists as a disk image, which is what makes its
    // location diskImage.
    const QString onImage = QStringLiteral("/Volumes/Larkspin/Larkspin.app");
    const QString translocated = QStringLiteral("/private/var/folders/x/AppTranslocation/1234/d/Larkspin.app");
    struct Case {
        const char* name;
        QString path;
        std::optional<QString> original;
        QString offerLine;
        QStringList events;
    };
    // In these three cases the application is copied and not moved. The volume passed to the
    // relaunch comes from where the application really lies: the image itself in the first case,
    // the original's image in the third, and none in the second, whose original is in Downloads.
    const Case cases[] = {
        {"disk image: copied, the image detached after the relaunch", onImage, std::nullopt,
         "install location: offering the move (diskImage, original=nil)",
         {"copy /Volumes/Larkspin/Larkspin.app -> /Applications/Larkspin.app",
          "unquarantine /Applications/Larkspin.app", "relaunch 4242 /Applications/Larkspin.app /Volumes/Larkspin",
          "terminate"}},
        {"translocated from Downloads: copied from the translocated path", translocated, kDownloaded,
         "install location: offering the move (translocated, original=downloads)",
         QStringList{"copy " + translocated + " -> /Applications/Larkspin.app"} + kRelaunched},
        {"translocated from a disk image: the original's image detached", translocated, onImage,
         "install location: offering the move (translocated, original=diskImage)",
         {"copy " + translocated + " -> /Applications/Larkspin.app", "unquarantine /Applications/Larkspin.app",
          "relaunch 4242 /Applications/Larkspin.app /Volumes/Larkspin", "terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoverRig rig;
        // The volume is mounted in all three cases, so the second shows that a mounted image alone
        // is not enough for it to be detached.
        rig.system.volumes = {QStringLiteral("/Volumes/Larkspin")};
        rig.system.translocatedFrom = c.original;
        if (c.original) {
            // The original exists beside the translocated path, so the test can tell afterwards
            // whether it was touched.
            rig.system.items.insert(*c.original, kOurs);
        }
        rig.system.answers = {true};
        rig.movable(c.path).offerIfNeeded();
        // The first log line is the offer, which shows both the location of the running path and
        // that of the original.
        EXPECT_EQ(rig.lines.first(), "install: " + c.offerLine);
        EXPECT_EQ(rig.system.events, c.events);
        if (c.original) {
            EXPECT_TRUE(rig.system.exists(*c.original)) << "the original stays where it is";
        }
    }
}

TEST(AppMover, AnOlderCopyIsReplacedOnlyWhenTheUserAgrees)
{
    {
        MoverRig rig;
        rig.system.items.insert(kInstalled, kOurs);
        // Yes to the move, then no to replacing the older copy.
        rig.system.answers = {true, false};
        rig.movable(kDownloaded).offerIfNeeded();
        EXPECT_EQ(rig.system.asked, (QStringList{kMoveTitle, kReplaceTitle}));
        EXPECT_EQ(rig.lines.last(), "install: install location: Replace cancelled");
        // The refusal comes before the first action: no copy is asked to quit and nothing reaches
        // the trash.
        EXPECT_EQ(rig.system.events, QStringList()) << "nothing changes";
    }
    MoverRig rig;
    rig.system.items.insert(kInstalled, kOurs);
    rig.system.links.insert(QStringLiteral("/Applications/Larkspin-link.app"), kInstalled);
    // This process, a copy elsewhere, then the copy in Applications (through a link).
    rig.system.running = {{kOwnPid, kInstalled},
                          {7, QStringLiteral("/opt/Larkspin.app")},
                          {8, QStringLiteral("/Applications/Larkspin-link.app")},
                          {9, kInstalled}};
    // Of the four running copies only number 8 is asked to quit. 4242 is this process, 7 runs from
    // another folder, and 8 matches once its link is resolved. 9 also runs from Applications but
    // gets no request, so one quit goes to the first match.
    rig.system.answers = {true, true};
    rig.movable(kDownloaded).offerIfNeeded();
    // The order counts: the running copy is asked to quit before its files go, and the trash has
    // to come before the move because a move onto a taken path fails.
    EXPECT_EQ(rig.system.events, QStringList({"quit 8", "trash /Applications/Larkspin.app",
                                              "move /home/ada/Downloads/Larkspin.app -> /Applications/Larkspin.app"})
                                     + kRelaunched);
    EXPECT_TRUE(rig.system.exists(QStringLiteral("/home/ada/.Trash/Larkspin.app")));
}

TEST(AppMover, AnotherApplicationAtTheDestinationIsNeverTrashed)
{
    // The second value is an item with no identifier, which is treated as a stranger just like one
    // with a different identifier.
    for (const std::optional<QString>& there : {std::optional<QString>(QStringLiteral("org.example.other")),
                                                std::optional<QString>()}) {
        SCOPED_TRACE(there.value_or(QStringLiteral("no identifier")).toStdString());
        MoverRig rig;
        rig.system.items.insert(kInstalled, there);
        // The second yes goes to the failure note, not to a replace question, and leads to the two
        // folders being shown.
        rig.system.answers = {true, true};
        rig.movable(kDownloaded).offerIfNeeded();
        EXPECT_EQ(rig.system.asked, (QStringList{kMoveTitle, kFailureTitle})) << "no replace question";
        EXPECT_EQ(rig.system.events, (QStringList{"reveal " + kDownloaded, "open /Applications"}));
        // The item at the destination still has the identifier it started with, so it was neither
        // trashed nor overwritten.
        EXPECT_EQ(rig.system.items.value(kInstalled), there);
        EXPECT_EQ(rig.lines.last(),
                  "install: install location: /Applications/Larkspin.app is another application ("
                      + there.value_or(QStringLiteral("none")) + "); leaving it in place");
    }
}

TEST(AppMover, AFailedStepLeavesTheApplicationRunningWithTheFailureNote)
{
    struct Case {
        const char* name;
        QSet<QString> failing;
        // Two levels of optional: std::nullopt leaves copies as they are, while an empty
        // std::optional<QString>() is a set value that says the item lands with no identifier.
        std::optional<std::optional<QString>> copyBecomes;
        // Decides whether an older copy lies in Applications, and with it whether the replace
        // question is asked and a trash step expected.
        bool oldCopy;
        QString line;
        QStringList events; // after the failure question is answered "Show in Finder"
        std::optional<QString> installed; // what lies in Applications afterwards
    };
    const QString trashed = QStringLiteral("/home/ada/.Trash/Larkspin.app");
    // The rows follow the order of the steps. A refused trash stops everything before the move. If
    // both transfers fail, the old copy is moved back and the log gives the copy's error, "disk
    // full". If the wrong application lands, nothing is undone and its quarantine mark is not
    // removed. If the relaunch fails, the new copy is already in place, so that one is shown and
    // not the download.
    const Case cases[] = {
        {"the trash refuses the old copy", {"trash"}, std::nullopt, true,
         "install location: could not move the old copy to the Trash: trash is full",
         {"trash " + kInstalled, "reveal " + kDownloaded, "open /Applications"}, kOurs},
        {"move and copy fail: the old copy comes back from the trash", {"move " + kDownloaded, "copy " + kDownloaded}, std::nullopt, true,
         "install location: the move failed: disk full",
         {"trash " + kInstalled, "move " + kDownloaded + " -> " + kInstalled, "copy " + kDownloaded + " -> " + kInstalled,
          "move " + trashed + " -> " + kInstalled, "reveal " + kDownloaded, "open /Applications"},
         kOurs},
        {"the copy is another application: it stays, the old copy stays in the trash", {"move " + kDownloaded},
         std::optional<QString>(QStringLiteral("org.example.broken")), true,
         "install location: the move failed: the copy at /Applications/Larkspin.app is not this application (its "
         "identifier: org.example.broken)",
         {"trash " + kInstalled, "move " + kDownloaded + " -> " + kInstalled, "copy " + kDownloaded + " -> " + kInstalled,
          "reveal " + kDownloaded, "open /Applications"},
         QStringLiteral("org.example.broken")},
        {"what lands in Applications has no identifier", {}, std::optional<QString>(), false,
         "install location: the move failed: the copy at /Applications/Larkspin.app is not this application (its "
         "identifier: none)",
         {"move " + kDownloaded + " -> " + kInstalled, "reveal " + kDownloaded, "open /Applications"}, std::nullopt},
        {"the relaunch cannot start: the new copy is shown", {"shell"}, std::nullopt, false,
         "install location: relaunch could not start: no shell",
         {"move " + kDownloaded + " -> " + kInstalled, "unquarantine " + kInstalled, "reveal " + kInstalled}, kOurs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoverRig rig;
        if (c.oldCopy) {
            rig.system.items.insert(kInstalled, kOurs);
        }
        rig.system.failing = c.failing;
        rig.system.copyBecomes = c.copyBecomes;
        AppMover mover = rig.movable(kDownloaded);
        // For a plain move the fake carries over whatever the source is, so the source itself is
        // changed. This has to follow movable(), which would set the right identifier again.
        if (c.copyBecomes && !c.failing.contains("move " + kDownloaded)) {
            // A move that lands something else: what the check must catch.
            rig.system.items.insert(kDownloaded, *c.copyBecomes);
        }
        // With an old copy there are three questions: move, replace and the failure note. Without
        // one the replace question falls away, so two answers are enough.
        rig.system.answers = c.oldCopy ? std::deque<bool>{true, true, true} : std::deque<bool>{true, true};
        mover.offerIfNeeded();
        EXPECT_EQ(rig.lines.last(), "install: " + c.line);
        EXPECT_EQ(rig.system.events, c.events);
        // Whatever failed, the running application must not quit, since no new copy is known to be
        // starting.
        EXPECT_FALSE(rig.system.events.contains("terminate"));
        // The lookup gives no value both for a missing item and for one with no identifier. In the
        // fourth case the move did land, so it is the latter.
        EXPECT_EQ(rig.system.items.value(kInstalled), c.installed);
    }
}

TEST(AppMover, FailureNoteNotNowShowsNothing)
{
    MoverRig rig;
    rig.system.failing = {"move " + kDownloaded, "copy " + kDownloaded};
    // Yes to the move, no to the failure note.
    rig.system.answers = {true, false};
    rig.movable(kDownloaded).offerIfNeeded();
    EXPECT_EQ(rig.system.asked.last(), kFailureTitle);
    // The two failed attempts are the only actions. With no old copy there is nothing to trash or
    // bring back, and the no keeps both folders closed.
    EXPECT_EQ(rig.system.events, (QStringList{"move " + kDownloaded + " -> " + kInstalled,
                                              "copy " + kDownloaded + " -> " + kInstalled}));
}

TEST(AppMover, SetupMovesWithoutAskingAndADevelopmentBuildOnlyShowsWhereItLies)
{
    {
        MoverRig rig;
        // No answers are queued, so a question would be declined and the move would not happen.
        // The terminate event shows that it ran to the end.
        rig.movable(kDownloaded).moveFromSetup();
        EXPECT_EQ(rig.system.asked, QStringList());
        // A move from setup also sets the flag, so a later start does not offer the move again.
        EXPECT_TRUE(rig.offered());
        EXPECT_EQ(rig.lines.first(), "install: install location: moving from setup (downloads)");
        EXPECT_TRUE(rig.system.events.contains("terminate"));
    }
    {
        // Already running from the destination: the flag and the line, then nothing.
        MoverRig rig;
        // The application's path is a link to the destination, so it is recognised as already
        // installed by the resolved path and not by the path it was given.
        rig.system.links.insert(QStringLiteral("/opt/Larkspin.app"), kInstalled);
        rig.movable(QStringLiteral("/opt/Larkspin.app")).moveFromSetup();
        EXPECT_TRUE(rig.offered());
        EXPECT_EQ(rig.lines, QStringList{"install: install location: moving from setup (elsewhere)"});
        EXPECT_EQ(rig.system.events, QStringList());
    }
    MoverRig rig;
    // The item is put in by hand because movable() always makes a mover that is not a development
    // build.
    rig.system.items.insert(kDownloaded, kOurs);
    AppMover development = rig.mover(kDownloaded, true, true);
    development.offerIfNeeded();
    EXPECT_EQ(rig.system.asked, QStringList()) << "no offer to a development build";
    // The same mover is used after the silent offer. The request from setup shows the application
    // and the Applications folder without a question, and moves nothing.
    development.moveFromSetup();
    EXPECT_EQ(rig.system.events, (QStringList{"reveal " + kDownloaded, "open /Applications"}));
    // Neither call wrote the flag, so a development build does not use up the offer of a normal
    // one that shares its defaults.
    EXPECT_FALSE(rig.defaults.contains(QString::fromLatin1(AppMover::offeredKey)));
}

} // namespace
} // namespace larkspin
