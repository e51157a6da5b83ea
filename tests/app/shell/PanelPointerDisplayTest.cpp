// The panel on a real X server with a window manager (openbox), driven with
// the real pointer (xdotool): a window manager moves a window for its client
// when asked and takes the pointer while it does, which an offscreen window
// never shows. A press or a drag on the panel's rows and fields must not
// hand the pointer over: the panel stays where it is, a row moves, and the
// hover that keeps a floating panel up survives the click. Holding the
// source button hangs the source fan, a window of its own, below it.
#include "app/shell/AppDelegate.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "tests/app/shell/PanelWindowFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/chrome/PanelState.h"
#include "ui/librarypage/LibraryPageModel.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

class PanelUnderAWindowManager : public test::PanelWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        if (!test::haveSox()) {
            GTEST_SKIP() << "sox is needed to make the test's songs";
        }
        test::VirtualDisplay* display = test::displayOfThisRun();
        ASSERT_NE(display, nullptr);
        env_ = display->environment();
        const QString failed = display->startWindowManager();
        ASSERT_TRUE(failed.isEmpty()) << qPrintable(failed);
        PanelWindowFixture::SetUp();
        queueFourSongs();
    }

    void TearDown() override
    {
        PanelWindowFixture::TearDown();
        test::displayOfThisRun()->stopWindowManager();
    }

    bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(u"xdotool"_qs, arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    // Lets the window system's events arrive, without moving the
    // application's clock.
    static void pause(int ms) { test::waitUntil([] { return false; }, ms, 10); }

    // The real pointer to a point of the panel.
    void pointerTo(QPoint local)
    {
        const QPoint screen = panel()->position() + local;
        ASSERT_TRUE(xdotool({u"mousemove"_qs, QString::number(screen.x()), QString::number(screen.y())}));
        pause(150);
    }

    // Presses there, moves by `by` in steps, releases.
    void dragBy(QPoint local, QPoint by)
    {
        pointerTo(local);
        ASSERT_TRUE(xdotool({u"mousedown"_qs, u"1"_qs}));
        pause(200);
        constexpr int steps = 8;
        for (int step = 0; step < steps; ++step) {
            ASSERT_TRUE(xdotool({u"mousemove_relative"_qs, u"--"_qs, QString::number(by.x() / steps),
                                 QString::number(by.y() / steps)}));
            pause(60);
        }
        ASSERT_TRUE(xdotool({u"mouseup"_qs, u"1"_qs}));
        pause(400);
    }

    // A click there, the pointer resting after it.
    void clickAndRest(QPoint local)
    {
        pointerTo(local);
        ASSERT_TRUE(delegate->panelState().isMouseOver());
        ASSERT_TRUE(xdotool({u"click"_qs, u"1"_qs}));
        pause(400);
    }

    // The panel still knows the pointer is over it, stays up past the
    // auto-hide and has not moved.
    void expectStillUpAt(QPoint position)
    {
        EXPECT_TRUE(delegate->panelState().isMouseOver());
        clock.advance(PanelWindowController::autoHideDelay * 2);
        settle();
        EXPECT_TRUE(delegate->panel().isPanelShowing());
        EXPECT_EQ(panel()->position(), position);
    }

    void openPage(const std::function<void(LibraryPageModel&)>& open, const QString& rowName, QList<QQuickItem*>& rows)
    {
        delegate->panelState().setMode(PanelState::Mode::playlist);
        ASSERT_TRUE(pumpUntil([this] { return !delegate->panel().isFrameAnimating() && panel()->height() == 240; }));
        open(*delegate->libraryPage());
        ASSERT_TRUE(pumpUntil([&] {
            rows = shown(rowName);
            return rows.size() == 4;
        }));
        pause(300);
    }

    // The shown window that hangs from the panel: the source fan.
    QQuickWindow* fanWindow() const
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->transientParent() == panel()) {
                return qobject_cast<QQuickWindow*>(window);
            }
        }
        return nullptr;
    }

    QProcessEnvironment env_;
};

TEST_F(PanelUnderAWindowManager, DraggingAnUpNextRowUpMovesTheRowAndNotThePanel)
{
    delegate->panelState().setPinned(true);
    showFloating();
    QList<QQuickItem*> rows;
    ASSERT_NO_FATAL_FAILURE(openPage([](LibraryPageModel& page) { page.openUpNext(); }, u"upNextRow"_qs, rows));
    const QPoint before = panel()->position();

    // The last song, dragged up onto the second, goes before it.
    const QPoint from = inside(rows[3]);
    dragBy(from, rowBody(rows[1]) - from);
    EXPECT_EQ(panel()->position(), before);
    EXPECT_EQ(queueTitles(), (QStringList{u"Alder"_qs, u"Dogwood"_qs, u"Birch"_qs, u"Cedar"_qs}));
}

TEST_F(PanelUnderAWindowManager, ClicksAndDragsOnAllSongsAndItsFilterKeepThePanelUpAndInPlace)
{
    delegate->settingsStore().setPanelAutoHideLearned(true);
    // Pinned while the list opens, which moves the clock past the
    // auto-hide with the pointer elsewhere; the hover keeps it up after.
    delegate->panelState().setPinned(true);
    showFloating();
    QList<QQuickItem*> rows;
    const QString all = QString::fromLatin1(LocalFilesPolicy::libraryPlaylistId);
    ASSERT_NO_FATAL_FAILURE(openPage([all](LibraryPageModel& page) { page.openPlaylist(all); }, u"trackRow"_qs, rows));
    delegate->panelState().setPinned(false);
    const QPoint before = panel()->position();

    // A row of the folder's list cannot move: dragging it moves nothing.
    const QPoint from = inside(rows[3]);
    dragBy(from, rowBody(rows[1]) - from);
    EXPECT_EQ(panel()->position(), before);
    EXPECT_EQ(queueTitles(), titles);

    // A click into the song filter, the pointer resting there after it: the
    // panel still knows the pointer is over it and stays up.
    const QList<QQuickItem*> fields = shown(u"playlistFilterInput"_qs);
    ASSERT_EQ(fields.size(), 1);
    clickAndRest(inside(fields[0]));
    expectStillUpAt(before);
}

// A click on the player's title, the pointer resting there after it: the
// floating panel keeps its hover and does not hide by itself.
TEST_F(PanelUnderAWindowManager, AClickOnThePlayersTitleKeepsTheFloatingPanelUp)
{
    delegate->settingsStore().setPanelAutoHideLearned(true);
    showFloating();
    const QList<QQuickItem*> titleRows = shown(u"titleMarquee"_qs);
    ASSERT_EQ(titleRows.size(), 1);
    const QPoint before = panel()->position();
    clickAndRest(inside(titleRows[0]));
    expectStillUpAt(before);
}

// Holding the source button opens the fan below it in a window of its own
// that leaves the keyboard where it was; sliding onto a tile and letting go
// there chooses that source, and the fan goes.
TEST_F(PanelUnderAWindowManager, HoldingTheSourceButtonHangsTheFanBelowItAndASlideChoosesATile)
{
    delegate->panelState().setPinned(true);
    showFloating();
    ASSERT_EQ(delegate->settingsStore().playbackSource(), PlaybackSource::localFiles);
    const QList<QQuickItem*> buttons = shown(u"sourceSwitcher"_qs);
    ASSERT_EQ(buttons.size(), 1);
    const QRect button(panel()->mapToGlobal(buttons[0]->mapToScene(QPointF(0, 0)).toPoint()),
                       buttons[0]->size().toSize());
    QWindow* const focused = QGuiApplication::focusWindow();

    pointerTo(inside(buttons[0], 0.5));
    ASSERT_TRUE(xdotool({u"mousedown"_qs, u"1"_qs}));
    pause(100);
    clock.advance(std::chrono::milliseconds(300));
    QQuickWindow* fan = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        fan = fanWindow();
        return fan && fan->isExposed();
    }));
    pause(400);
    EXPECT_GT(fan->geometry().top() + 26, button.bottom()) << "the fan hangs below the button";
    EXPECT_EQ(QGuiApplication::focusWindow(), focused);

    const QList<QQuickItem*> youtube = shown(u"sourceFanTile_youtube"_qs, fan->contentItem());
    ASSERT_EQ(youtube.size(), 1);
    const QPoint tile = fan->mapToGlobal(youtube[0]->mapToScene(QPointF(15, 15)).toPoint());
    ASSERT_TRUE(xdotool({u"mousemove"_qs, QString::number(tile.x()), QString::number(tile.y())}));
    pause(150);
    ASSERT_TRUE(xdotool({u"mouseup"_qs, u"1"_qs}));
    ASSERT_TRUE(pumpUntil([this] { return fanWindow() == nullptr; }));
    settle();
    EXPECT_EQ(delegate->settingsStore().playbackSource(), PlaybackSource::youtube);
}

} // namespace
