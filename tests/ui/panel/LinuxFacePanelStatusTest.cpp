// What the player panel's status lines say on this desktop: every row and
// button each source's driver can put on the panel, read against another
// desktop's words and places.
#include "nowplaying/StatusLinesPolicy.h"
#include "nowplaying/YouTubeStatePolicy.h"
#include "shortcuts/HotKeyBinding.h"
#include "shortcuts/KeyNamePolicy.h"
#include "tests/support/MacWords.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Flattens one status display into the texts a user would read, each tagged with the state and the
// place it appears in, so that an offending word can be traced. An empty optional gives no rows.
QList<test::ShownText> shown(const QString& where, const std::optional<StatusDisplay>& lines)
{
    if (!lines)
        return {};
    QList<test::ShownText> out{{where, QStringLiteral("primary"), lines->primary}};
    if (lines->secondary)
        out.append({where, QStringLiteral("secondary"), *lines->secondary});
    // The action is turned into its button title by the panel's own policy, so the words checked
    // are the ones on the button.
    if (lines->action)
        out.append({where, QStringLiteral("button"), PanelPresentationPolicy::actionTitle(*lines->action)});
    return out;
}

// Every row each source's driver can put on the panel, by source.
QList<test::ShownText> statusRowsOf(const std::string& source)
{
    using namespace StatusLinesPolicy;
    // An unknown source name matches no branch and leaves this list empty, which the test treats
    // as a failure.
    QList<test::ShownText> rows;
    if (source == "YouTube") {
        for (YouTubeModeStatus status :
             {YouTubeModeStatus::extensionDisabled, YouTubeModeStatus::notConnected, YouTubeModeStatus::noTab,
              YouTubeModeStatus::noVideo, YouTubeModeStatus::autoplayBlocked, YouTubeModeStatus::mutedByPolicy,
              YouTubeModeStatus::tabSuspended}) {
            // As the driver asks: Chromium stands in for Safari here.
            for (bool linked : {false, true}) {
                // Seven statuses with both values of each flag make 28 displays. Rows are labelled
                // by status only, so the four variants of a status share a label.
                for (bool battery : {false, true}) {
                    const auto chromium = YouTubeStatePolicy::chromeYouTubeStatus(status, true, linked,
                                                                                  QStringLiteral("Chromium"));
                    rows += shown(toString(status), youtubeLines(std::nullopt, chromium, status, battery, u"youtube.com"));
                }
            }
        }
    } else if (source == "AppleMusic") {
        PlayerState empty;
        rows += shown(QStringLiteral("nothing playing"), musicLines(std::nullopt, empty, false));
        rows += shown(QStringLiteral("denied"),
                      musicLines(QStringLiteral("Allow Larkspin in Privacy > Automation"), empty, false));
    } else if (source == "Spotify") {
        rows += shown(QStringLiteral("starting"), spotifyLines(true, false, std::nullopt, false));
        rows += shown(QStringLiteral("failed"), spotifyLines(false, true, std::nullopt, false));
        rows += shown(QStringLiteral("not running"),
                      spotifyLines(false, false, StatusDisplay{QStringLiteral("Spotify isn't running"), {}, {}, false},
                                   false));
        // settingsShortcutLine gives bare text and not a StatusDisplay, so its rows are added
        // directly instead of through shown. The default chord is spelled out here because key
        // names are words that can belong to another desktop too.
        rows.append({QStringLiteral("not installed"), QStringLiteral("secondary"),
                     settingsShortcutLine(KeyNamePolicy::sentence(defaultHotKeyChord(HotKeyAction::openSettings)))});
        rows.append({QStringLiteral("not installed, shortcut off"), QStringLiteral("secondary"),
                     settingsShortcutLine(std::nullopt)});
    }
    return rows;
}

// Has no body because it only ties the suite to a string parameter, the source's name.
class LinuxFaceStatusLines : public ::testing::TestWithParam<std::string> {};

TEST_P(LinuxFaceStatusLines, NoRowNamesAnotherDesktop)
{
    const QList<test::ShownText> rows = statusRowsOf(GetParam());
    // Without this stop, a source that yields no rows would pass with nothing checked.
    ASSERT_FALSE(rows.isEmpty());
    // Offenders are gathered over all rows first, so one failure lists them together.
    const QStringList offenders = test::macWordOffenders(rows);
    EXPECT_TRUE(offenders.isEmpty()) << "The panel's " << GetParam() << " status lines show:\n"
                                     << offenders.join(u'\n').toStdString();
}

// These names must match the strings compared in statusRowsOf; a new source needs a branch there
// and a value here.
INSTANTIATE_TEST_SUITE_P(EverySource, LinuxFaceStatusLines, ::testing::Values("YouTube", "AppleMusic", "Spotify"),
                         test::ParamTestName{});

} // namespace
} // namespace larkspin
