/*
 * Checks the rules that decide where the app runs from, whether to offer a move to Applications,
 * what the prompts say, how the bundle is transferred and how it is relaunched. Every input is
 * passed as an argument, from the home folder to the mounted volumes, so one run can mix macOS and
 * Linux paths. The tests follow the order of a move: a path becomes a Location, the Location
 * settles the offer and its prompt, and Location plus path give a MovePlan. The plan's destination
 * and volume are the kind of values that relaunchArguments then turns into a shell command.
 */
#include "lifecycle/InstallLocationPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace InstallLocationPolicy;

TEST(InstallLocationPolicy, Classify)
{
    // Paths and homes go through fromLatin1 below, so rows must stay within Latin-1.
    struct Case {
        const char* path;
        const char* home;
        QStringList volumes;
        Location expected;
    };
    // The one volume the disk image rows pass in. /Volumes/External/Larkspin.app lies under
    // /Volumes but not under this entry, so it counts as elsewhere.
    const QStringList dmg{QStringLiteral("/Volumes/Larkspin")};
    // The rows pin three rules besides the plain matches. A folder never counts as lying inside
    // itself, so /Applications and /home/ada/Downloads are elsewhere. An empty home matches no
    // Downloads or Desktop folder. A build folder wins over translocation: the path with both
    // DerivedData and AppTranslocation is a developerBuild.
    const Case cases[] = {
        {"/Applications/Larkspin.app", "/Users/ada", {}, Location::applications},
        {"/APPLICATIONS/Larkspin.app/", "/Users/ada", {}, Location::applications},
        {"/Applications", "/Users/ada", {}, Location::elsewhere},
        {"/Users/ada/Applications/Larkspin.app", "/Users/ada", {}, Location::userApplications},
        {"/Users/ada/Applications/Larkspin.app", "/Users/ada/", {}, Location::userApplications},
        {"/Users/ada/Downloads/Larkspin.app", "/Users/ada", {}, Location::downloads},
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", "/home/ada", {}, Location::downloads},
        {"/home/ada/Desktop/larkspin", "/home/ada", {}, Location::desktop},
        {"/home/ada/Downloads", "/home/ada", {}, Location::elsewhere},
        {"/home/ada/Downloads/Larkspin.app", "", {}, Location::elsewhere},
        {"/home/ada/Desktop/Larkspin.app", "", {}, Location::elsewhere},
        {"/home/bob/Downloads/Larkspin.app", "/home/ada", {}, Location::elsewhere},
        {"/Volumes/Larkspin/Larkspin.app", "/Users/ada", dmg, Location::diskImage},
        {"/volumes/larkspin/Larkspin.app", "/Users/ada", dmg, Location::diskImage},
        {"/Volumes/External/Larkspin.app", "/Users/ada", dmg, Location::elsewhere},
        {"/Volumes/Larkspin", "/Users/ada", dmg, Location::elsewhere},
        {"/x/DerivedData/y/AppTranslocation/Larkspin.app", "/Users/ada", {}, Location::developerBuild},
        {"/x/.xcodebuild/Larkspin.app", "/Users/ada", {}, Location::developerBuild},
        {"/private/var/folders/AppTranslocation/ABC/d/Larkspin.app", "/Users/ada", {}, Location::translocated},
        {"/usr/bin/larkspin", "/home/ada", {}, Location::elsewhere},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(QString::fromLatin1(c.path), QString::fromLatin1(c.home), c.volumes), c.expected)
            << c.path << " in " << c.home;
    }
}

TEST(InstallLocationPolicy, NormalisedAndMountedVolume)
{
    // The root keeps its one slash; cutting every trailing slash would turn it into an empty
    // string.
    EXPECT_EQ(normalised(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(normalised(QStringLiteral("///")), QStringLiteral("/"));
    EXPECT_EQ(normalised(QStringLiteral("/A/B//")), QStringLiteral("/a/b"));
    // QString compares null and empty as equal, so this holds for either result.
    EXPECT_EQ(normalised(QString()), QString());

    // Each entry sets a trap: one outside /Volumes, one with a space and a trailing slash, and one
    // whose name begins the name of another.
    const QStringList volumes{QStringLiteral("/mnt/Image"), QStringLiteral("/Volumes/Larkspin 1.4/"),
                              QStringLiteral("/Volumes/Larkspin")};
    // The entry "/Volumes/Larkspin 1.4/" comes earlier in the list but must not match, because the
    // names are compared as whole path components.
    EXPECT_EQ(mountedVolume(QStringLiteral("/Volumes/Larkspin/Larkspin.app"), volumes),
              QStringLiteral("/Volumes/Larkspin"));
    // Matching ignores case and the trailing slash, but the result is the entry exactly as listed,
    // slash included.
    EXPECT_EQ(mountedVolume(QStringLiteral("/volumes/larkspin 1.4/Larkspin.app"), volumes),
              QStringLiteral("/Volumes/Larkspin 1.4/"));
    // Being listed is not enough: this volume holds the path and still gives no match, as it is
    // not under /Volumes.
    EXPECT_EQ(mountedVolume(QStringLiteral("/mnt/Image/Larkspin.app"), volumes), std::nullopt);
    // The volume's own root is not a path inside it.
    EXPECT_EQ(mountedVolume(QStringLiteral("/Volumes/Larkspin"), volumes), std::nullopt);
    // A plain prefix test would accept this, since LarkspinX begins with Larkspin.
    EXPECT_EQ(mountedVolume(QStringLiteral("/Volumes/LarkspinX/a"), volumes), std::nullopt);
}

TEST(InstallLocationPolicy, OfferOnlyOnceAndOnlyFromTheThreePlaces)
{
    struct Case {
        Location location;
        // Where a translocated bundle came from, or empty when that is unknown.
        std::optional<Location> origin;
        bool offeredBefore, developmentBuild, uiTestMode;
        bool offers;
    };
    // The first three rows are the places that give an offer. The next three repeat downloads with
    // one flag set each, which shows that a single flag is enough to stop it. A translocated
    // bundle is judged by its origin: downloads offers, applications does not, and an unknown
    // origin does not either.
    const Case cases[] = {
        {Location::downloads, {}, false, false, false, true},
        {Location::desktop, {}, false, false, false, true},
        {Location::diskImage, {}, false, false, false, true},
        {Location::downloads, {}, true, false, false, false},
        {Location::downloads, {}, false, true, false, false},
        {Location::downloads, {}, false, false, true, false},
        {Location::applications, {}, false, false, false, false},
        {Location::userApplications, {}, false, false, false, false},
        {Location::elsewhere, {}, false, false, false, false},
        {Location::translocated, Location::downloads, false, false, false, true},
        {Location::translocated, Location::applications, false, false, false, false},
        {Location::translocated, {}, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The flags print as digits in the order of the struct, so 010 marks a development build.
        EXPECT_EQ(shouldOffer(c.location, c.origin, c.offeredBefore, c.developmentBuild, c.uiTestMode), c.offers)
            << name(c.location).toStdString() << ' ' << c.offeredBefore << c.developmentBuild << c.uiTestMode;
    }
}

TEST(InstallLocationPolicy, Prompts)
{
    // This local hides the function name(), which is why the loop further down spells out
    // InstallLocationPolicy::name.
    const QString name = QStringLiteral("Larkspin");
    // Stops the test here when there is no prompt, because the next check dereferences the
    // optional.
    ASSERT_TRUE(movePrompt(Location::downloads, name));
    // Compares the whole Prompt, both button texts included. The outer parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(*movePrompt(Location::downloads, name),
              (Prompt{"Move Larkspin to Applications?",
                      "Larkspin is running from your Downloads folder. In Applications it can update itself and the "
                      "Safari extension can register.",
                      "Move to Applications", "Not Now"}));
    EXPECT_EQ(movePrompt(Location::desktop, name)->message,
              QStringLiteral("Larkspin is running from your Desktop. In Applications it can update itself and the "
                             "Safari extension can register."));
    // The disk image text differs in more than the place: it adds a third reason, about ejecting
    // the disk.
    EXPECT_EQ(movePrompt(Location::diskImage, name)->message,
              QStringLiteral("Larkspin is running from the disk image. In Applications it can update itself, the "
                             "Safari extension can register, and it keeps running after you eject the disk."));
    // movePrompt takes no origin, so translocated gives nothing here although shouldOffer can say
    // yes to it.
    for (Location other : {Location::applications, Location::userApplications, Location::translocated,
                           Location::developerBuild, Location::elsewhere}) {
        EXPECT_EQ(movePrompt(other, name), std::nullopt) << InstallLocationPolicy::name(other).toStdString();
    }
    EXPECT_EQ(replacePrompt(name, QStringLiteral("1.4.2")),
              (Prompt{"Replace the Larkspin in Applications?", "There is already a copy there. This one is version 1.4.2.",
                      "Replace", "Cancel"}));
    EXPECT_EQ(replacePrompt(name, QString()).message,
              QStringLiteral("There is already a copy there. This one is version ."));
    EXPECT_EQ(failurePrompt(name),
              (Prompt{"Larkspin couldn't be moved", "Drag Larkspin into Applications in the Finder window that opens.",
                      "Show in Finder", "Not Now"}));
}

TEST(InstallLocationPolicy, MovePlanFollowsWhereTheBundleLies)
{
    const QStringList volumes{QStringLiteral("/Volumes/Larkspin")};
    const QString translocated = QStringLiteral("/private/var/folders/x/AppTranslocation/1/d/Larkspin.app");
    struct Case {
        Location location;
        QString path;
        // The bundle's path before translocation, when known. It is used to find the volume to
        // eject, while the copy still applies.
        std::optional<QString> untranslocated;
        MovePlan plan;
    };
    const QString destination = QStringLiteral("/Applications/Larkspin.app");
    // Only downloads and desktop are moved; the other places are copied, which leaves the original
    // alone. The last path component names the destination, so a trailing slash is dropped and
    // "Lark Spin.app" keeps its space. For a translocated bundle the eject volume comes from the
    // untranslocated path: one on /Volumes/Larkspin ejects it, one in Downloads or an unknown one
    // ejects nothing.
    const Case cases[] = {
        {Location::diskImage, QStringLiteral("/Volumes/Larkspin/Larkspin.app/"), std::nullopt,
         {destination, Transfer::copy, QStringLiteral("/Volumes/Larkspin")}},
        {Location::translocated, translocated, QStringLiteral("/Volumes/Larkspin/Larkspin.app"),
         {destination, Transfer::copy, QStringLiteral("/Volumes/Larkspin")}},
        {Location::translocated, translocated, std::nullopt, {destination, Transfer::copy, std::nullopt}},
        {Location::translocated, translocated, QStringLiteral("/home/ada/Downloads/Larkspin.app"),
         {destination, Transfer::copy, std::nullopt}},
        {Location::downloads, QStringLiteral("/home/ada/Downloads/Larkspin.app"), std::nullopt,
         {destination, Transfer::move, std::nullopt}},
        {Location::desktop, QStringLiteral("/home/ada/Desktop/Larkspin.app"), std::nullopt,
         {destination, Transfer::move, std::nullopt}},
        {Location::elsewhere, QStringLiteral("/opt/Lark Spin.app"), std::nullopt,
         {QStringLiteral("/Applications/Lark Spin.app"), Transfer::copy, std::nullopt}},
    };
    for (const Case& c : cases) {
        const MovePlan plan = movePlan(c.location, c.path, c.untranslocated, volumes);
        // A dash in the failure text stands for a plan without a volume to eject.
        EXPECT_EQ(plan, c.plan) << c.path.toStdString() << " -> " << plan.destination.toStdString() << ' '
                                << name(plan.transfer).toStdString() << ' '
                                << plan.ejectVolume.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(InstallLocationPolicy, RelaunchArgumentsKeepPathsOutOfTheScript)
{
    // The script text is the same for every row, and values reach it only as $1 to $3. Signal 0
    // merely tests whether the process exists, so the loop polls until the old app has quit. The
    // volume is detached after that, and because the commands are joined by semicolons, the app
    // opens even when detaching fails.
    const QString script = QStringLiteral(
        "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; if [ -n \"$3\" ]; then /usr/bin/hdiutil "
        "detach \"$3\" -quiet >/dev/null 2>&1; fi; /usr/bin/open \"$2\"");
    struct Case {
        std::int32_t pid;
        QString destination;
        std::optional<QString> volume;
        QStringList expected;
    };
    // Pasted into the script, the quote would end the string and the rest would run as commands.
    // As a positional argument it stays plain text.
    const QString hostile = QStringLiteral("/Applications/Lark\"; rm -rf ~; \".app");
    // With -c, the word after the script becomes $0, so larkspin-relaunch has to stand before the
    // process id for that to be $1. A missing volume becomes an empty $3, which the script's -n
    // test skips. The last row uses the largest 32-bit id and expects plain digits.
    const Case cases[] = {
        {4242, QStringLiteral("/Applications/Larkspin.app"), QStringLiteral("/Volumes/Larkspin"),
         {"-c", script, "larkspin-relaunch", "4242", "/Applications/Larkspin.app", "/Volumes/Larkspin"}},
        {1, QStringLiteral("/Applications/Larkspin.app"), std::nullopt,
         {"-c", script, "larkspin-relaunch", "1", "/Applications/Larkspin.app", ""}},
        {2147483647, hostile, QStringLiteral("/Volumes/$(x)"),
         {"-c", script, "larkspin-relaunch", "2147483647", hostile, "/Volumes/$(x)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relaunchArguments(c.pid, c.destination, c.volume), c.expected);
    }
}

} // namespace
} // namespace larkspin
