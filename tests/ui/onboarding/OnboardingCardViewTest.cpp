// The first-run card in the real settings window, offscreen, over the real
// flow, setup model, hot-key manager and playback follower: the pages are
// clicked through as a user would, forward and back.
#include "bridge/ChromeExtensionIdentity.h"
#include "tests/ui/onboarding/OnboardingCardFixture.h"
#include "ui/chrome/Motion.h"

#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <ctime>
#include <functional>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

double mainThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST_F(OnboardingCard, TheCardsFirstFrameTakesAFractionOfASecondOfWork)
{
    // Its backdrop's shadow once blurred with a square kernel in the
    // painting before the first frame: seconds of the main thread, in one
    // polish, for a picture shown only in the window's corners.
    const double before = mainThreadCpuSeconds();
    coordinator->show(SetupStartSection::automatic);
    QSignalSpy frames(coordinator->window(), &QQuickWindow::frameSwapped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() > 0; }, 60000));
    const double spent = mainThreadCpuSeconds() - before;
    EXPECT_LT(spent, 1.5);
}

TEST_F(OnboardingCard, AFirstRunWalksThroughThePagesAndEveryPageAfterTheFirstHasAWayBack)
{
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    EXPECT_EQ(text(QStringLiteral("onboardingTitle")), QStringLiteral("What do you listen with?"));
    EXPECT_FALSE(one(QStringLiteral("onboardingBack"))->isEnabled());
    EXPECT_EQ(visibleItems(coordinator->window()->contentItem(), QStringLiteral("sourceTile-youtube")).size(), 1);

    press(QStringLiteral("sourceTile-music"));
    EXPECT_EQ(coordinator->view()->onboardingSourcePicks(), QList<PlaybackSource>{PlaybackSource::music});
    press(QStringLiteral("onboardingPrimary"));
    EXPECT_EQ(text(QStringLiteral("onboardingTitle")), QStringLiteral("Play a song"));
    EXPECT_EQ(text(QStringLiteral("onboardingPrimary")), QStringLiteral("Allow and play"));
    ASSERT_TRUE(one(QStringLiteral("onboardingBack")));
    EXPECT_TRUE(one(QStringLiteral("onboardingBack"))->isEnabled());

    press(QStringLiteral("onboardingBack"));
    EXPECT_EQ(text(QStringLiteral("onboardingTitle")), QStringLiteral("What do you listen with?"));
    press(QStringLiteral("onboardingPrimary"));
    press(QStringLiteral("onboardingLater"));
    EXPECT_EQ(text(QStringLiteral("onboardingTitle")), QStringLiteral("It lives in your tray"));
    EXPECT_EQ(text(QStringLiteral("chordLineText")), QStringLiteral("Try it now:"));
    emit notifications.hotKeyPressed(QStringLiteral("togglePanel"));
    settle();
    EXPECT_EQ(text(QStringLiteral("chordLineText")), QString::fromUtf8("That\u2019s the one."));

    press(QStringLiteral("onboardingPrimary"));
    EXPECT_TRUE(settings->setupCompleted());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    EXPECT_EQ(panelLaunches, 1);
}

// A user whose source is already set up (a folder, a server) walks through
// without touching a tile: the pick the card filled in to show its pages is
// not theirs, and Done keeps their source. The first page says where such a
// source is set up.
TEST_F(OnboardingCard, DoneWithoutATilePickedKeepsTheSourceTheUserHas)
{
    settings->setPlaybackSource(PlaybackSource::localFiles);
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    EXPECT_EQ(text(QStringLiteral("onboardingOtherSources")),
              QString::fromUtf8("A music folder or your own server? Add it under Settings \u2192 Sources."));
    press(QStringLiteral("onboardingPrimary"));
    press(QStringLiteral("onboardingLater"));
    ASSERT_EQ(text(QStringLiteral("onboardingPrimary")), QStringLiteral("Done"));
    press(QStringLiteral("onboardingPrimary"));
    EXPECT_TRUE(settings->setupCompleted());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(panelLaunches, 1);
}

// The card can be left before it is done, by Escape or its close button:
// setup stays open, so the card comes back at the next launch.
TEST_F(OnboardingCard, EscapeOrTheCloseButtonLeavesTheCardWithSetupStillOpen)
{
    for (const bool escape : {true, false}) {
        coordinator->show(SetupStartSection::automatic);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
        settle();
        QQuickWindow* card = coordinator->window();
        if (escape) {
            QTest::keyClick(card, Qt::Key_Escape);
            settle();
        } else {
            press(QStringLiteral("guidedCardClose"));
        }
        EXPECT_TRUE(!coordinator->window() || !coordinator->window()->isVisible()) << "escape=" << escape;
        EXPECT_FALSE(settings->setupCompleted());
        EXPECT_EQ(panelLaunches, 0);
    }
}

TEST_F(OnboardingCard, TheLivesPageNamesTheShowOrHideChordWithLinuxKeys)
{
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    auto* flow = coordinator->view()->findChild<OnboardingFlow*>();
    ASSERT_TRUE(flow);
    flow->pickSource(QStringLiteral("youtube"));
    flow->primary();
    flow->later();
    settle();
    ASSERT_EQ(flow->chordLineName(), QStringLiteral("ready"));

    QQuickItem* caps = one(QStringLiteral("livesKeyCaps"));
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->property("keys").toStringList(), (QStringList{"Ctrl", "Alt", "M"}));
    EXPECT_EQ(visibleItems(caps, QStringLiteral("keyCap")).size(), 3);
    EXPECT_TRUE(text(QStringLiteral("onboardingSubtitle")).contains(QStringLiteral("press Ctrl+Alt+M from any app")))
        << text(QStringLiteral("onboardingSubtitle")).toStdString();
    EXPECT_EQ(textWithModifierSymbol(visibleTexts(coordinator->window()->contentItem())), QString());
}

// The scene rectangle of an item.
QRectF sceneRect(QQuickItem* item)
{
    return item ? QRectF(item->mapToScene({0, 0}), item->size()) : QRectF();
}

TEST_F(OnboardingCard, TheTallYouTubeStepsScrollAboveTheButtonsAndNeverUnderThem)
{
    // Chromium installed: the browser choice, whose Safari half is the
    // tallest the play page shows (three steps and the setup guide).
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    refreshModel();
    // The stage's height follows the page at once with reduced motion, so
    // the layout measured is the settled one.
    Motion::shared().setReduceMotion(true);
    const auto restoreMotion = qScopeGuard([] { Motion::shared().setReduceMotion(false); });
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    press(QStringLiteral("onboardingPrimary"));

    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"the Safari checklist with the link to use Chromium", [] {}},
        {"the Safari stepper under the browser choice",
         [this] {
             press(QStringLiteral("onboardingUseChrome"));
             QQuickItem* picker = one(QStringLiteral("browserPicker"));
             ASSERT_TRUE(picker);
             // The picker's first segment is Safari.
             QTest::mouseClick(coordinator->window(), Qt::LeftButton, {},
                               picker->mapToScene({picker->width() / 4, picker->height() / 2}).toPoint());
             settle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        QQuickItem* controls = one(QStringLiteral("controls-1"));
        QQuickItem* primary = one(QStringLiteral("onboardingPrimary"));
        ASSERT_TRUE(controls && primary);
        const QRectF region = sceneRect(controls);
        const QRectF button = sceneRect(primary);
        // At least the 12 points of flexible space and the group's own 6
        // lie between the region and the primary button.
        EXPECT_LE(region.bottom() + 18, button.top() + 0.5) << region.bottom() << " " << button.top();
        // Every row the region shows is seen whole or cut by the region,
        // never by the button.
        const QList<QQuickItem*> rows = visibleItems(controls, QStringLiteral("stepRow"));
        ASSERT_GE(rows.size(), 3);
        for (QQuickItem* row : rows) {
            EXPECT_FALSE(sceneRect(row).intersected(region).intersects(button));
        }
    }
    // The Safari stepper's third row, "Connect to YouTube", is in view.
    const QList<QQuickItem*> rows = visibleItems(one(QStringLiteral("safariStepper")), QStringLiteral("stepRow"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(sceneRect(one(QStringLiteral("controls-1"))).intersects(sceneRect(rows[2])));
}

// On a desktop without Safari the YouTube road is Chromium's alone: no
// browser picker, no Safari step or word, whatever the browser lookup says
// later. "Get it" opens the extension's listing in the Chromium browser and
// the first step turns done when the extension connects.
TEST_F(OnboardingCard, WithoutSafariTheYouTubePageIsTheChromiumStepperAlone)
{
    safariOnSystem = false;
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    bridge.installed.systemDefault = QStringLiteral("org.chromium.Chromium");
    refreshModel();
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    const auto safariShown = [&] {
        return visibleTextsWith(coordinator->window()->contentItem(), QStringLiteral("Safari"));
    };
    EXPECT_EQ(safariShown(), QStringList{});
    press(QStringLiteral("sourceTile-youtube"));
    press(QStringLiteral("onboardingPrimary"));
    ASSERT_TRUE(one(QStringLiteral("chromeStepper")));
    EXPECT_FALSE(one(QStringLiteral("browserPicker")));
    EXPECT_EQ(safariShown(), QStringList{});

    // The lookup now says Chromium is not the default browser: with Safari
    // on the system that would only offer the switch beside Safari's steps.
    bridge.installed.systemDefault = QStringLiteral("org.mozilla.firefox");
    refreshModel();
    advance(20s);
    ASSERT_EQ(model->youtubeChromeOffer(), ChromeUIPolicy::ChromeOffer::offer);
    EXPECT_FALSE(one(QStringLiteral("browserPicker")));
    EXPECT_TRUE(one(QStringLiteral("chromeStepper")));
    EXPECT_FALSE(one(QStringLiteral("safariStepper")));
    EXPECT_FALSE(one(QStringLiteral("playSteps")));
    EXPECT_FALSE(one(QStringLiteral("onboardingUseChrome")));
    EXPECT_EQ(safariShown(), QStringList{});

    press(QStringLiteral("stepAction-getExtension"));
    ASSERT_EQ(chromeOpened.size(), 1);
    EXPECT_EQ(QUrl(chromeOpened[0]), *ChromeExtensionIdentity::storeListingURL());
    EXPECT_TRUE(logLines.contains(QStringLiteral("youtube: user tapped Get it: opening the extension's store listing")));
    EXPECT_EQ(safariSettingsOpened, 0);
    EXPECT_TRUE(openedInSafari.isEmpty());

    bridge.current.hasChromeConnection = true;
    emit bridge.chromeLinkChanged();
    advance(1s);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text(QStringLiteral("stepperProgress")) == QStringLiteral("1 of 2 done"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return one(QStringLiteral("stepAction-openYouTube")) != nullptr; }, 5000));
    // "Get it" fades out on the animation driver's own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !one(QStringLiteral("stepAction-getExtension")); }, 5000));
    EXPECT_EQ(safariShown(), QStringList{});
}

TEST_F(OnboardingCard, TheCardIsRoundedWithALightRimAndCastsItsShadowIntoTheWindowsCorners)
{
    coordinator->show(SetupStartSection::automatic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(coordinator->window()));
    settle();
    // The card's surface as it painted it, with its transparency.
    QQuickItem* surface = one(QStringLiteral("guidedCardSurface"));
    ASSERT_TRUE(surface);
    QString url;
    QMetaObject::invokeMethod(surface, "toDataURL", Q_RETURN_ARG(QString, url));
    const QByteArray png = QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1());
    const QImage frame = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(frame.size(), QSize(620, 680));
    const auto alpha = [&](int x, int y) { return qAlpha(frame.pixel(x, y)); };
    const auto light = [&](int x, int y) { return qGray(frame.pixel(x, y)); };

    // Outside the rounded shape only the shadow: a little black, more in the
    // bottom corners, where it falls 18 points down, than in the top ones.
    EXPECT_GT(alpha(1, 678), 0);
    EXPECT_LT(alpha(1, 678), 0.24 * 255);
    EXPECT_LT(light(1, 678), 10);
    EXPECT_LT(alpha(1, 1), alpha(1, 678));
    // Inside, the glass.
    EXPECT_GT(alpha(310, 340), 200);
    // The rim: a line lighter than the glass beside it, brighter towards the
    // top leading corner (26 %) than towards the bottom trailing one (8 %).
    EXPECT_GT(light(300, 0), light(300, 3) + 10);
    EXPECT_GT(light(619, 400), light(616, 400) + 10);
    EXPECT_GT(light(300, 0) - light(300, 3), light(619, 600) - light(616, 600) + 10);
}

} // namespace
} // namespace larkspin::test
