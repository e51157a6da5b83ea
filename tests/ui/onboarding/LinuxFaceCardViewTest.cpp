// Every page of the first-run card, offscreen, over what the desktop's
// composition root wires: no Music app and the stand-in for its permissions, no
// Safari, Chromium installed and the default browser, the Spotify app
// installed, the song's place a tray icon. No text a user can read names
// another desktop's words or places.
#include "platform/standin/StandinMusicPermissions.h"
#include "platform/standin/StandinSystemSettingsOpener.h"
#include "tests/support/VisibleTexts.h"
#include "tests/ui/onboarding/OnboardingCardFixture.h"
#include "ui/chrome/Motion.h"

namespace larkspin::test {
namespace {

class LinuxFaceCard : public OnboardingCard, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        musicPermissions = &standinMusic;
        settingsOpener = &standinOpener;
        safariOnSystem = false;
        musicInstalled = false;
        pictureShowsNotch = false;
        Motion::shared().setReduceMotion(false);
        OnboardingCard::SetUp();
        bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
        bridge.installed.systemDefault = QStringLiteral("org.chromium.Chromium");
        refreshModel();
        coordinator->show(SetupStartSection::automatic);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
        settle();
    }

    // Clicks a source's tile and goes on to the play page; false when the
    // card shows no such tile.
    bool playPageOf(const QString& tile)
    {
        QQuickItem* item = one(QStringLiteral("sourceTile-") + tile);
        if (!item)
            return false;
        press(QStringLiteral("sourceTile-") + tile);
        press(QStringLiteral("onboardingPrimary"));
        return true;
    }

    StandinMusicPermissions standinMusic;
    StandinSystemSettingsOpener standinOpener;
};

TEST_P(LinuxFaceCard, NoVisibleTextNamesAnotherDesktop)
{
    const std::string page = GetParam();
    if (page == "YouTube" || page == "AppleMusic" || page == "Spotify") {
        const QString tile = page == "YouTube" ? QStringLiteral("youtube")
                             : page == "Spotify" ? QStringLiteral("spotify")
                                                 : QStringLiteral("music");
        if (page == "AppleMusic") {
            // Without the Music app its tile is dimmed and a click on it
            // does not lead to its page, whose texts speak of another
            // desktop's permissions: going on shows whatever else is picked.
            QQuickItem* music = one(QStringLiteral("sourceTile-music"));
            ASSERT_TRUE(music);
            EXPECT_LT(music->opacity(), 1.0);
            playPageOf(tile);
        } else {
            ASSERT_TRUE(playPageOf(tile));
            ASSERT_EQ(text(QStringLiteral("onboardingTitle")), QStringLiteral("Play a song"));
        }
        advance(std::chrono::seconds(1));
    } else if (page == "Lives") {
        // Through the first play page that lets the user go on without playing.
        for (const char* tile : {"youtube", "spotify", "music"}) {
            if (!playPageOf(QString::fromLatin1(tile)))
                continue;
            if (one(QStringLiteral("onboardingLater"))) {
                press(QStringLiteral("onboardingLater"));
                break;
            }
            press(QStringLiteral("onboardingBack"));
        }
        ASSERT_TRUE(one(QStringLiteral("chordLine"))) << text(QStringLiteral("onboardingTitle")).toStdString();
    }
    // Nor does the picture draw another desktop's notch above the player.
    EXPECT_FALSE(one(QStringLiteral("stageNotch")));
    const QStringList offenders =
        visibleMacWordOffenders(*coordinator->window(), coordinator->window()->contentItem());
    EXPECT_TRUE(offenders.isEmpty()) << "The card's " << page << " page shows:\n"
                                     << offenders.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCardPage, LinuxFaceCard,
                         ::testing::Values("SourceChoice", "YouTube", "AppleMusic", "Spotify", "Lives"),
                         ParamTestName{});

} // namespace
} // namespace larkspin::test
