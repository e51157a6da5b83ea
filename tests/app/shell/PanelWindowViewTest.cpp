// The panel's window as the user handles it: what a press and a drag move
// (a row or the window), where a shown panel lies, what a show after the
// first builds, when it hides by itself while the pointer is over it, and
// how tall it is when its content grows.
#include "app/shell/AppDelegate.h"
#include "app/shell/ShortcutWiring.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "tests/app/shell/PanelWindowFixture.h"
#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelState.h"
#include "ui/chrome/QuickFloatingRowWindow.h"
#include "ui/chrome/ScreenGeometry.h"
#include "ui/librarypage/LibraryPageModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <QSet>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

class PanelWindow : public test::PanelWindowFixture {
protected:
    void TearDown() override
    {
        // The pointer goes back off every window for the next test.
        QCursor::setPos(QPoint(0, 0));
        PanelWindowFixture::TearDown();
    }

    // A press at `from`, a move in 12 steps to `to` (window coordinates at
    // the press; the pointer's place on the screen is what moves), a release.
    void drag(QPoint from, QPoint to)
    {
        const QPoint screenFrom = panel()->position() + from;
        const QPoint screenTo = panel()->position() + to;
        auto send = [this](QEvent::Type type, QPoint screen, Qt::MouseButtons held) {
            const QPointF local = screen - panel()->position();
            QMouseEvent event(type, local, screen, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(panel(), &event);
        };
        send(QEvent::MouseButtonPress, screenFrom, Qt::LeftButton);
        for (int step = 1; step <= 12; ++step) {
            send(QEvent::MouseMove, screenFrom + (screenTo - screenFrom) * step / 12, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        send(QEvent::MouseButtonRelease, screenTo, Qt::NoButton);
        settle();
    }
};

class PanelWindowWithSongs : public PanelWindow {
protected:
    void SetUp() override
    {
        if (!test::haveSox()) {
            GTEST_SKIP() << "sox is needed to make the test's songs";
        }
        PanelWindow::SetUp();
        queueFourSongs();
    }
};

// A press or a drag on the library page's rows and its filter field never
// moves the window; a drag on the panel's bare background does, with the
// pointer, once the pointer has gone 6 px.
TEST_F(PanelWindowWithSongs, OnlyADragOnTheBareBackgroundMovesThePanel)
{
    // Pinned: the panel's own hiding is not what this test watches.
    delegate->panelState().setPinned(true);
    showFloating();
    delegate->panelState().setMode(PanelState::Mode::playlist);
    ASSERT_TRUE(pumpUntil([this] { return !delegate->panel().isFrameAnimating() && panel()->height() == 240; }));
    delegate->libraryPage()->openPlaylist(QString::fromLatin1(LocalFilesPolicy::libraryPlaylistId));
    QList<QQuickItem*> rows;
    ASSERT_TRUE(pumpUntil([&] {
        rows = shown(QStringLiteral("trackRow"));
        return rows.size() == 4;
    })) << rows.size() << " rows";
    const QList<QQuickItem*> fields = shown(QStringLiteral("playlistFilterInput"));
    ASSERT_EQ(fields.size(), 1);
    const QPoint before = panel()->position();

    // The folder's own list cannot be reordered: its row moves nothing.
    drag(inside(rows[3]), rowBody(rows[1]));
    EXPECT_EQ(panel()->position(), before);
    EXPECT_EQ(queueTitles(), titles);
    // A drag that starts in the song filter selects text, never the window.
    drag(inside(fields[0], 0.2), inside(fields[0], 0.2) + QPoint(30, 40));
    EXPECT_EQ(panel()->position(), before);

    // The player's top edge, between its buttons, is bare background.
    // The panel takes the player's size on a later turn, in an animation of
    // its frame: the drag waits for it to end (it would set the frame back).
    const int animations = delegate->panel().frameAnimationsStarted();
    delegate->panelState().showPlayer(false);
    ASSERT_TRUE(pumpUntil([&] {
        return delegate->panel().frameAnimationsStarted() > animations && !delegate->panel().isFrameAnimating();
    }));
    const QPoint start = panel()->position();
    // In 12 steps of (5, 2): the drag begins at the second, 10.8 px out.
    drag(QPoint(panel()->width() / 2, 5), QPoint(panel()->width() / 2 + 60, 5 + 24));
    EXPECT_EQ(panel()->position(), start + QPoint(50, 20)) << "moved by the travel after the drag began";
}

// A panel dragged beyond the screen's top keeps its place while hidden and
// comes back whole on the next show, by the tray and by the shortcut.
TEST_F(PanelWindow, APanelBeyondTheScreensEdgeComesBackInsideOnShow)
{
    const FrameRect visible = ScreenGeometry::visibleFrame(*QGuiApplication::primaryScreen());
    struct Case {
        const char* what;
        QPoint topLeft; // Qt's screen coordinates
        std::function<void()> reopen;
    };
    const std::vector<Case> cases = {
        {"above the top, by the tray", QPoint(300, -90),
         [this] { item.clicked({StatusItem::Button::left, false, std::nullopt}); }},
        {"past the right, by the shortcut", QPoint(int(visible.maxX()) - 40, 200),
         [this] { delegate->shortcuts().dispatcher().perform(HotKeyAction::togglePanel); }},
        {"below the bottom and left, by the shortcut", QPoint(-120, int(visible.maxY()) - 20),
         [this] { delegate->shortcuts().dispatcher().perform(HotKeyAction::togglePanel); }},
    };
    showFloating();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel()->setPosition(c.topLeft);
        settle();
        delegate->panel().togglePanel();
        settle();
        ASSERT_FALSE(panel()->isVisible());
        EXPECT_EQ(panel()->position(), c.topLeft) << "a hidden panel stays where it was";
        c.reopen();
        settle();
        ASSERT_TRUE(panel()->isVisible());
        const FrameRect f = panel()->frame();
        EXPECT_GE(f.minX(), visible.minX());
        EXPECT_LE(f.maxX(), visible.maxX());
        EXPECT_GE(f.minY(), visible.minY());
        EXPECT_LE(f.maxY(), visible.maxY());
    }
    // One that lies inside stays where the user put it.
    panel()->setPosition(QPoint(310, 240));
    delegate->panel().togglePanel();
    delegate->panel().togglePanel();
    settle();
    EXPECT_EQ(panel()->position(), QPoint(310, 240));
}

// A show after the first builds nothing: the same window with the same
// native window, the same items and objects in it, no window besides, by the
// tray and by the shortcut.
TEST_F(PanelWindow, AShowAfterTheFirstBuildsNothingNew)
{
    showFloating();
    settle();
    FloatingPanel* const window = panel();
    const WId native = window->winId();
    const auto windows = [] {
        const QWindowList all = QGuiApplication::allWindows();
        return QSet<QWindow*>(all.begin(), all.end());
    };
    // Every object under the content, and every item of the visual tree
    // (list rows are not QObject children of their list).
    const auto objects = [window] {
        const QList<QObject*> children = window->contentItem()->findChildren<QObject*>();
        QSet<QObject*> all(children.begin(), children.end());
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            all.insert(item);
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(window->contentItem());
        return all;
    };
    const QSet<QWindow*> windowsBefore = windows();
    const QSet<QObject*> objectsBefore = objects();
    ASSERT_GT(objectsBefore.size(), 50);

    const struct {
        const char* what;
        std::function<void()> reopen;
    } ways[] = {
        {"by the tray", [this] { item.clicked({StatusItem::Button::left, false, std::nullopt}); }},
        {"by the shortcut", [this] { delegate->shortcuts().dispatcher().perform(HotKeyAction::togglePanel); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        delegate->panel().hidePanelAndChildren(PanelWindowController::CloseReason::other);
        clock.advance(PanelWindowController::fadeOutDuration);
        settle();
        ASSERT_FALSE(window->isVisible());
        way.reopen();
        ASSERT_TRUE(pumpUntil([&] { return window->isExposed() && !delegate->panel().isFrameAnimating(); }));
        settle();
        EXPECT_EQ(delegate->panel().window(), window);
        EXPECT_EQ(window->winId(), native);
        EXPECT_EQ(windows(), windowsBefore);
        const QSet<QObject*> now = objects();
        EXPECT_EQ(now.size(), objectsBefore.size());
        EXPECT_TRUE(now == objectsBefore) << (now - objectsBefore).size() << " objects made, "
                                          << (objectsBefore - now).size() << " gone";
    }
}

// The window system takes the pointer from the window for a moment (a grab
// that reports the pointer as gone) while it rests over the panel: the
// floating panel stays up, and hides once the pointer really is elsewhere.
TEST_F(PanelWindow, ThePanelStaysUpWhileThePointerRestsOverIt)
{
    delegate->settingsStore().setPanelAutoHideLearned(true);
    showFloating();
    const QPoint over = panel()->geometry().center();
    QCursor::setPos(over);
    ASSERT_TRUE(pumpUntil([this] { return delegate->panelState().isMouseOver(); }))
        << "the pointer over the panel is reported";

    // What the window system sends when another client grabs the pointer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel(), &leave);
    settle();
    EXPECT_FALSE(delegate->panelState().isMouseOver());
    clock.advance(PanelWindowController::autoHideDelay * 3);
    settle();
    EXPECT_TRUE(panel()->isVisible()) << "hid with the pointer over it";

    QCursor::setPos(panel()->geometry().bottomRight() + QPoint(60, 60));
    settle();
    clock.advance(PanelWindowController::autoHideDelay);
    settle();
    EXPECT_FALSE(panel()->isVisible());
}

// The artwork layout's controls row is a window of its own under the panel:
// the pointer resting on it is on the panel, which stays up past its
// auto-hide, and hides once the pointer is elsewhere.
TEST_F(PanelWindow, ThePanelStaysUpWhileThePointerRestsOnItsControlsRow)
{
    delegate->settingsStore().setPanelAutoHideLearned(true);
    delegate->settingsStore().setPlayerLayout(PlayerLayout::artwork);
    settle();
    showFloating();
    FloatingControlsWindowController* row = delegate->floatingRow();
    ASSERT_NE(row, nullptr);
    auto* rowWindow = dynamic_cast<QuickFloatingRowWindow*>(row->window());
    ASSERT_NE(rowWindow, nullptr);
    QQuickWindow& window = rowWindow->quickWindow();
    ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && row->model().visible(); }));
    ASSERT_FALSE(panel()->geometry().intersects(window.geometry())) << "the row hangs below the panel";

    QCursor::setPos(window.geometry().center());
    settle();
    for (int i = 0; i < 6; ++i) {
        clock.advance(PanelWindowController::autoHideDelay);
        settle();
    }
    EXPECT_TRUE(delegate->panel().isPanelShowing()) << "hid with the pointer on its controls row";

    QCursor::setPos(panel()->screen()->geometry().bottomLeft() + QPoint(5, -5));
    settle();
    for (int i = 0; i < 3; ++i) {
        clock.advance(PanelWindowController::autoHideDelay);
        settle();
    }
    EXPECT_FALSE(panel()->isVisible());
}

// Whatever grows the player's content (the seek bar turned on, a status line,
// a layout pass that ran late for a hidden window) with nothing else
// changing, the window follows, shown or hidden, and shrinks back with it.
TEST_F(PanelWindow, TheWindowFollowsTheContentsHeight)
{
    showFloating();
    auto* view = panel()->contentItem()->findChild<QQuickItem*>(QStringLiteral("playerView"));
    ASSERT_NE(view, nullptr);
    const double natural = view->implicitHeight();
    ASSERT_GT(natural, 0);
    ASSERT_EQ(panel()->height(), int(std::ceil(natural)));

    struct Case {
        const char* what;
        bool shown;
        double grow;
    };
    const Case cases[] = {
        {"shown, 14 more", true, 14},
        {"hidden, 30 more", false, 30},
        {"shown, back", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (delegate->panel().isPanelShowing() != c.shown) {
            delegate->panel().togglePanel();
            settle();
        }
        // What the content asks for, as a binding of its own would.
        view->setImplicitHeight(natural + c.grow);
        EXPECT_TRUE(pumpUntil([&] {
            return !delegate->panel().isFrameAnimating() && panel()->height() == int(std::ceil(natural + c.grow));
        })) << "window " << panel()->height();
    }
}

} // namespace
