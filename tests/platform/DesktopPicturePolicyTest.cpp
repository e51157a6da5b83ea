/*
 * Checks how the desktop's picture is worked out from text alone, without a running desktop. The
 * session's desktop list selects GNOME, KDE or neither. For GNOME the input is what a settings
 * tool prints, for the picture and for the colour scheme; for KDE it is the contents of two
 * configuration files plus a screen name. Input that is malformed or ambiguous gives no picture
 * rather than a guess.
 */
#include "platform/linux/DesktopPicturePolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using DesktopPicturePolicy::Desktop;

TEST(DesktopPicturePolicy, TheSessionsDesktopListDecidesWhichReaderApplies)
{
    // The list is split at colons and names are compared whole, without regard to case.
    // "GNOMEish:KDE" therefore gives kde: the first name only begins like GNOME, and the second
    // one matches.
    const std::pair<const char*, Desktop> cases[] = {
        {"GNOME", Desktop::gnome},
        {"ubuntu:GNOME", Desktop::gnome},
        {"Unity", Desktop::gnome},
        {"gnome-classic:gnome", Desktop::gnome},
        {"KDE", Desktop::kde},
        {"X-Cinnamon", Desktop::unknown},
        {"XFCE", Desktop::unknown},
        {"GNOMEish:KDE", Desktop::kde},
        {"", Desktop::unknown},
    };
    for (const auto& [list, desktop] : cases) {
        EXPECT_EQ(DesktopPicturePolicy::desktop(QString::fromUtf8(list)), desktop) << list;
    }
}

TEST(DesktopPicturePolicy, APrintedPictureUriIsAnAbsoluteLocalFileOrNothing)
{
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"'file:///usr/share/backgrounds/a.webp'\n", QStringLiteral("/usr/share/backgrounds/a.webp")},
        {"'file:///home/u/My%20Pictures/%C3%A9t%C3%A9.jpg'\n", QStringLiteral("/home/u/My Pictures/été.jpg")},
        {"\"file:///tmp/it's.png\"\n", QStringLiteral("/tmp/it's.png")},
        {"'file:///tmp/it\\'s.png'", QStringLiteral("/tmp/it's.png")},
        {"'file://localhost/srv/a.png'", QStringLiteral("/srv/a.png")},
        {"'file:///srv/../etc/./a.png'", QStringLiteral("/etc/a.png")},
        {"'file:///tmp/\\u00e9.png'", QStringLiteral("/tmp/é.png")},
        // Not a local file, or not what the tool prints for a string.
        {"''", std::nullopt},
        {"'https://example.org/a.jpg'", std::nullopt},
        {"'file://otherhost/a.jpg'", std::nullopt},
        {"'file:///a.jpg?x=1'", std::nullopt},
        {"'file:///a%00b.jpg'", std::nullopt},
        {"'/plain/path.jpg'", std::nullopt},
        {"'relative.jpg'", std::nullopt},
        {"file:///unquoted.jpg", std::nullopt},
        {"'file:///a.jpg' 'file:///b.jpg'", std::nullopt},
        {"'file:///a.jpg\"", std::nullopt},
        {"'file:///a\\q.jpg'", std::nullopt},
        {"'file:///a\\u12.jpg'", std::nullopt},
        {"'file:///\xff.jpg'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [output, path] : cases) {
        EXPECT_EQ(DesktopPicturePolicy::gnomePicture(output), path) << output.constData();
    }
}

TEST(DesktopPicturePolicy, OnlyPreferDarkAsksForTheDarkPicture)
{
    EXPECT_TRUE(DesktopPicturePolicy::prefersDark("'prefer-dark'\n"));
    EXPECT_FALSE(DesktopPicturePolicy::prefersDark("'prefer-light'\n"));
    EXPECT_FALSE(DesktopPicturePolicy::prefersDark("'default'\n"));
    // Without its quotes this is not the printed form of a string, so it does not count even
    // though the word is right.
    EXPECT_FALSE(DesktopPicturePolicy::prefersDark("prefer-dark"));
    EXPECT_FALSE(DesktopPicturePolicy::prefersDark(""));
}

namespace {

// Plasma's desktop file: two screens' desktops and a panel.
const QByteArray plasmaDesktops = R"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][1]
activityId=5f3c
formfactor=0
lastScreen=0
location=0
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.image

[Containments][1][Wallpaper][org.kde.image][General]
Image=file:///home/u/Pictures/left%20side.jpg
SlidePaths=/usr/share/wallpapers/

[Containments][2]
lastScreen=1
plugin=org.kde.plasma.folder
wallpaperplugin=org.kde.image

[Containments][2][Wallpaper][org.kde.image][General]
Image[$e]=/home/u/Pictures/right\sside.png

[Containments][3]
lastScreen=0
location=4
plugin=org.kde.panel

[Containments][3][Applets][4]
plugin=org.kde.plasma.kickoff
)";

// Ties the numbers used by lastScreen to connector names: HDMI-A-1 is 1, which leads to
// containment 2 in the file above.
const QByteArray twoConnectors = "[ScreenConnectors]\n0=DP-1\n1=HDMI-A-1\n";

} // namespace

TEST(DesktopPicturePolicy, PlasmaAnswersThePictureOfTheScreensDesktop)
{
    struct Case {
        const char* what;
        QByteArray appletsrc;
        QByteArray plasmashellrc;
        QString screen;
        std::optional<QString> picture;
    };
    // The smallest file that yields a picture; cases below copy it before changing it, because
    // replace() edits a QByteArray in place.
    const QByteArray oneDesktop = "[Containments][7]\nlastScreen=0\nwallpaperplugin=org.kde.image\n"
                                  "[Containments][7][Wallpaper][org.kde.image][General]\nImage=/srv/one.jpg\n";
    // A screen name is looked up in the connectors, then matched to a desktop's lastScreen. For
    // HDMI-A-1 that finds Image[$e]=/home/u/Pictures/right\sside.png, where the flag is dropped
    // from the key and \s becomes a space. The panel also has lastScreen=0 but must not count as a
    // second desktop for DP-1. Without connectors an answer is given only if the desktops leave no
    // choice. One bad line spoils the whole desktop file, even after a good entry, while a corrupt
    // connector file merely counts as having no numbers. The colour case includes the next group's
    // header in its search text so that only containment 1 changes.
    const Case cases[] = {
        {"first screen, file URI", plasmaDesktops, twoConnectors, QStringLiteral("DP-1"),
         QStringLiteral("/home/u/Pictures/left side.jpg")},
        {"second screen, plain path with an escape and a flag", plasmaDesktops, twoConnectors,
         QStringLiteral("HDMI-A-1"), QStringLiteral("/home/u/Pictures/right side.png")},
        {"screens not numbered: the two desktops differ", plasmaDesktops, {}, QStringLiteral("DP-1"), std::nullopt},
        {"an unnumbered screen", plasmaDesktops, twoConnectors, QStringLiteral("DP-3"), std::nullopt},
        {"screens not numbered: one desktop", oneDesktop, {}, QStringLiteral("DP-1"), QStringLiteral("/srv/one.jpg")},
        {"a colour instead of a picture",
         QByteArray(plasmaDesktops).replace("wallpaperplugin=org.kde.image\n\n[Containments][1]",
                                            "wallpaperplugin=org.kde.color\n\n[Containments][1]"),
         twoConnectors, QStringLiteral("DP-1"), std::nullopt},
        {"two activities on one screen that disagree",
         oneDesktop + "[Containments][8]\nlastScreen=0\nwallpaperplugin=org.kde.image\n"
                      "[Containments][8][Wallpaper][org.kde.image][General]\nImage=/srv/two.jpg\n",
         twoConnectors, QStringLiteral("DP-1"), std::nullopt},
        {"a relative picture", QByteArray(oneDesktop).replace("/srv/one.jpg", "one.jpg"), {}, QStringLiteral("DP-1"),
         std::nullopt},
        {"a remote picture", QByteArray(oneDesktop).replace("/srv/one.jpg", "https://example.org/one.jpg"), {},
         QStringLiteral("DP-1"), std::nullopt},
        {"a line that is no entry", plasmaDesktops + "garbage\n", twoConnectors, QStringLiteral("DP-1"),
         std::nullopt},
        {"a group never closed", QByteArray(oneDesktop).replace("[General]", "[General"), {},
         QStringLiteral("DP-1"), std::nullopt},
        {"an unknown escape", QByteArray(oneDesktop).replace("/srv/one.jpg", "/srv/\\qone.jpg"), {},
         QStringLiteral("DP-1"), std::nullopt},
        {"not UTF-8", oneDesktop + "Name=\xff\xfe\n", {}, QStringLiteral("DP-1"), std::nullopt},
        {"empty", {}, twoConnectors, QStringLiteral("DP-1"), std::nullopt},
        {"a corrupt shell file numbers nothing", oneDesktop, "[ScreenConnectors\n0=DP-1\n", QStringLiteral("DP-1"),
         QStringLiteral("/srv/one.jpg")},
    };
    for (const Case& c : cases) {
        // The order of the two files matters: both are plain byte arrays, so swapping them would
        // still compile.
        EXPECT_EQ(DesktopPicturePolicy::kdePicture(c.appletsrc, c.plasmashellrc, c.screen), c.picture) << c.what;
    }
}
