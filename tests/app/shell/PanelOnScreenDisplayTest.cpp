// The panel and the tray on a real X server without a compositor (Xvfb, a
// white root window): what only a window system shows, exposure after
// mapping, a tray host coming and going, a window's corners.
#include "app/shell/AppDelegate.h"
#include "app/shell/NotchWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/linux/TrayStatusItem.h"
#include "settings/SettingsStore.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"
#include "tests/support/VirtualDisplay.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/menubar/StatusBarController.h"
#include "ui/panel/MiniPlayerModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace larkspin;

namespace {

class PanelOnScreen : public test::DelegateWithFakes {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        DelegateWithFakes::SetUp();
    }
    void play(const QString& title)
    {
        delegate->settingsStore().setPlaybackSource(PlaybackSource::subsonic);
        settle();
        subsonic.snapshot.track = title;
        subsonic.snapshot.artist = u"Quenlow"_qs;
        subsonic.snapshot.state = u"playing"_qs;
        subsonic.snapshot.duration = 200;
        subsonic.snapshot.position = 10;
        subsonic.playing = true;
        subsonic.push();
        for (int i = 0; i < 10 && delegate->playback().nowPlaying().displayState().track != title; ++i) {
            clock.advance(std::chrono::milliseconds(100));
            settle();
        }
    }
    // How far the title's marquee has moved its text: the leftmost of its
    // moving layers (a title change swaps in a new line beside the old one).
    double titleOffset() const
    {
        auto* marquee = delegate->panel().window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("titleMarquee"));
        double x = 0;
        if (marquee) {
            for (QQuickItem* layer : marquee->findChildren<QQuickItem*>(QStringLiteral("scrollLayer"))) {
                x = std::min(x, layer->x());
            }
        }
        return x;
    }

};

TEST_F(PanelOnScreen, ALongTitleScrollsWhileThePanelShowsAndStopsWhenItHides)
{
    play(u"A title far too long for the panel's one line, so that it has to scroll to be read"_qs);
    ASSERT_EQ(delegate->playback().nowPlaying().displayState().state, u"playing"_qs);
    delegate->panel().showPanel();
    settle();
    // The window system reports the exposure after the window shows; the
    // scroll starts then (after its 0.55 s pause) and steps on the app's
    // clock, which the test moves on; a loaded machine may take seconds to
    // report the exposure.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            clock.advance(std::chrono::milliseconds(50));
            return titleOffset() < -1;
        },
        test::kPeerBudgetMs, 10))
        << "the title did not move; on screen=" << delegate->panelState().isPanelVisible();

    delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::toggle);
    settle();
    EXPECT_FALSE(delegate->panelState().isPanelVisible());
    EXPECT_FALSE(delegate->playerModel()->marqueeActive());
    EXPECT_TRUE(test::waitUntil(
        [&] {
            clock.advance(std::chrono::milliseconds(50));
            return titleOffset() == 0;
        },
        test::kPeerBudgetMs, 10))
        << "the hidden title still scrolls";
}

// Without a compositor the window's transparent corners would show black:
// the panel is cut to its rounded shape instead.
TEST_F(PanelOnScreen, TheFloatingPanelsCornersShowWhatIsBehindThem)
{
    delegate->panel().showPanel();
    settle();
    FloatingPanel* panel = delegate->panel().window();
    ASSERT_TRUE(test::waitUntil([panel] { return panel->isExposed(); }, test::kPeerBudgetMs, 10));
    EXPECT_TRUE(test::waitUntil([panel] { return !panel->mask().isEmpty(); }, test::kPeerBudgetMs, 10));
    const QRect g = panel->geometry();
    QImage screen;
    const auto grey = [&](int x, int y) { return qGray(screen.pixel(x, y)); };
    // The first frame reaches the server a little after the exposure.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            screen = panel->screen()->grabWindow(0).toImage();
            return grey(g.center().x(), g.center().y()) < 80;
        },
        test::kPeerBudgetMs, 50))
        << "the panel never drew";
    EXPECT_GT(grey(g.left() + 1, g.top() + 1), 200) << "top-left corner";
    EXPECT_GT(grey(g.right() - 1, g.bottom() - 1), 200) << "bottom-right corner";
}

// With the player under the tray, the notch's click hides the shown panel
// (it is no click outside that closes it only for the same click to open it
// again) and shows it once more.
TEST_F(PanelOnScreen, AClickOnTheNotchTogglesThePanelUnderTheTray)
{
    item.geometry = QRect(1200, 0, 40, 28);
    delegate->settingsStore().setPlayerPlacement(PlayerPlacement::menuBar);
    delegate->settingsStore().setNowPlayingDisplay(NowPlayingDisplay::notch);
    settle();
    play(u"Waiting in Vain"_qs);
    ASSERT_TRUE(delegate->notch()->songInNotch());
    QQuickWindow* notch = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            settle();
            for (QWindow* w : QGuiApplication::topLevelWindows()) {
                if (w->isVisible() && delegate->notch()->isNotchWindow(w)) {
                    notch = qobject_cast<QQuickWindow*>(w);
                }
            }
            return notch && notch->isExposed();
        },
        test::kPeerBudgetMs, 20))
        << "the notch never showed";
    // Items hang in the visual tree, not always among their window's children.
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == u"notchHitArea"_qs) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child)) {
                return found;
            }
        }
        return nullptr;
    };
    QQuickItem* hitArea = find(notch->contentItem());
    ASSERT_NE(hitArea, nullptr);
    const QPoint pill = hitArea->mapToScene(QPointF(hitArea->width() / 2, hitArea->height() / 2)).toPoint();
    // Clicks a second apart, as a user's: two at one moment would be one
    // double click.
    quint64 timestamp = 1000;
    const auto clickNotch = [&] {
        const QPointF global = notch->mapToGlobal(QPointF(pill));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pill), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(timestamp += 1000);
        QCoreApplication::sendEvent(notch, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pill), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(timestamp += 80);
        QCoreApplication::sendEvent(notch, &release);
        settle();
        clock.advance(PanelWindowController::fadeOutDuration * 2);
        settle();
    };

    delegate->panel().showPanel();
    settle();
    ASSERT_TRUE(delegate->panel().isAttached());
    ASSERT_TRUE(delegate->panel().isPanelShowing());
    clickNotch();
    EXPECT_FALSE(delegate->panel().isPanelShowing()) << "the notch's click did not hide the panel";
    EXPECT_FALSE(logLines.filter(u"panel hides (clickOutside)"_qs).size() > 0) << "the click counted as outside";
    clickNotch();
    // The X server maps the window in its own time on a loaded machine.
    EXPECT_TRUE(test::waitUntil([&] { return delegate->panel().isPanelShowing(); }, test::kPeerBudgetMs, 20))
        << "the notch's click did not show the panel\n"
                                                     << logLines.join(u'\n').toStdString();
}

class NotchChosenOnScreen : public PanelOnScreen {
protected:
    void prepare(AppEnvironment& env) override
    {
        writeSettings(env, R"({"nowPlayingDisplay": "notch", "setupCompleted": true})");
    }
    bool notchShows()
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        return delegate->notch() && std::any_of(windows.begin(), windows.end(), [this](QWindow* w) {
                   return w->isVisible() && w->isExposed() && delegate->notch()->isNotchWindow(w);
               });
    }
};

// Chosen before the launch, the notch shows from the launch on, with the
// song's place taken off the tray's item.
TEST_F(NotchChosenOnScreen, TheNotchShowsFromTheLaunch)
{
    ASSERT_NE(delegate->notch(), nullptr);
    EXPECT_TRUE(delegate->notch()->songInNotch());
    EXPECT_TRUE(test::waitUntil(
        [&] {
            settle();
            return notchShows();
        },
        test::kPeerBudgetMs, 20))
        << "the notch never showed";
    play(u"Waiting in Vain"_qs);
    EXPECT_FALSE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();
}

// The tray on the desktop as it is: no button without a tray host, one as
// soon as a host runs.
TEST(TrayOnScreen, HasAButtonOnlyWhileATrayHostRuns)
{
    TrayStatusItem tray(u"Larkspin"_qs);
    tray.setVisible(true);
    EXPECT_FALSE(tray.hasButton());
    test::VirtualDisplay* display = test::displayOfThisRun();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->trayShown());
    if (const QString why = display->startTray(); !why.isEmpty()) {
        FAIL() << why.toStdString();
    }
    EXPECT_TRUE(test::waitUntil([&] { return tray.hasButton(); }, test::kPeerBudgetMs, 20));
    EXPECT_TRUE(test::waitUntil([&] { return tray.buttonGeometry().has_value(); }, test::kPeerBudgetMs, 20))
        << "the host never embedded the icon";

    // The words the status item would draw are the icon's tool tip, without
    // the transport glyph, which a tray cannot click; the menu holds what
    // works.
    ManualClock clock;
    StatusBarController controller(tray, clock, u"Larkspin"_qs);
    controller.install({});
    // The menu comes on the turn after the item.
    QCoreApplication::processEvents();
    PlayerState state;
    state.track = u"Waiting in Vain"_qs;
    state.artist = u"Quenlow"_qs;
    state.state = u"playing"_qs;
    controller.updateTitle(state, PlaybackSource::localFiles, false, true, true, false, MenuBarTextStyle::artistTitle,
                           false);
    EXPECT_EQ(tray.toolTip(), u"Quenlow \u2013 Waiting in Vain"_qs);
    EXPECT_TRUE(controller.isAnimating());
    ASSERT_EQ(tray.menu()->actions().size(), 1);
    EXPECT_EQ(tray.menu()->actions().first()->text(), u"Quit Larkspin"_qs);

    // The icon's menu opens where the user asks for it, on a right click.
    // The host lays its icons out after it embeds them, so the click goes
    // where the icon is at each try.
    const auto rightClickTheIcon = [&] {
        const QPoint at = tray.buttonGeometry().value_or(QRect()).center();
        const test::ToolRun click = test::runTool(
            u"xdotool"_qs, {u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"3"_qs},
            display->environment());
        EXPECT_TRUE(click.finished && click.exitCode == 0) << click.err.toStdString();
    };
    EXPECT_TRUE(test::waitUntil(
        [&] {
            if (tray.menu()->isVisible()) {
                return true;
            }
            rightClickTheIcon();
            return false;
        },
        test::kPeerBudgetMs, 500))
        << "a right click on the icon opened no menu";
    tray.menu()->hide();
}

} // namespace
