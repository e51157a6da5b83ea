/*
 * Runs the full-screen watcher against a fake window list, a fake pointer and a clock that the
 * tests advance by hand. Certain signals from the list, or a call to refresh(), make the watcher
 * read the list again and work out a kind; a workspace makes it follow the pointer, whose moves
 * switch the panel between down and away. Results show in the watcher's getters, the counted
 * onChange calls and the logged lines. The list has to be set before start(), which looks at once.
 */
#include "ui/notch/NotchFullScreenWatcher.h"

#include "tests/support/FakeScreenWindows.h"
#include "tests/support/ManualClockFixture.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using Kind = NotchFullScreenWatcher::Kind;

constexpr qint64 kNotchOwnPID = 700;
constexpr qint64 kPresenter = 42;
constexpr qint64 kWorkspaceBackdrop = 50;

// Passes moves on synchronously, so a test sees the watcher's reaction as soon as moveTo()
// returns. Whether it is running is read from the stored callback, which shows the tests if the
// watcher started or stopped it.
class FakePointer final : public PointerWatching {
public:
    void start(std::function<void()> moved) override
    {
        moved_ = std::move(moved);
        ++starts;
    }
    void stop() override { moved_ = nullptr; }
    bool running() const override { return bool(moved_); }
    QPointF location() const override { return location_; }

    void moveTo(QPointF p)
    {
        // Stored before the call, because the callback takes no arguments and its receiver has to
        // ask location() for the new place.
        location_ = p;
        if (moved_) {
            moved_();
        }
    }

    int starts = 0;

private:
    std::function<void()> moved_;
    // Far below the 76 points within which a panel stays down, so a workspace starts with the
    // panel away.
    QPointF location_{700, 400};
};

ScreenWindow listedWindow(qint64 pid, QRect frame, ScreenWindow::Type type = ScreenWindow::Type::normal)
{
    ScreenWindow w;
    w.ownerPID = pid;
    w.frame = frame;
    w.type = type;
    return w;
}

class NotchFullScreenWatcherTest : public test::ManualClockTest {
protected:
    NotchFullScreenWatcherTest()
    {
        watcher.screen = [] { return std::optional<NotchScreen>({QRect(0, 0, 1440, 900), QRect(0, 24, 1440, 876)}); };
        watcher.isEnabled = [this] { return enabled; };
        // Read at pointer moves too: a band set between two moves counts at the second without a
        // refresh().
        watcher.bandFrame = [this] { return band; };
        watcher.onChange = [this] { ++changes; };
    }

    // The frontmost app's window over the whole screen, panel included.
    static QList<ScreenWindow> presentation(qint64 pid = kPresenter)
    {
        ScreenWindow w = listedWindow(pid, QRect(0, 0, 1440, 900));
        w.active = true;
        return {w};
    }

    // A full-screen workspace: its backdrop, and an app's window under the panel.
    static QList<ScreenWindow> workspace()
    {
        return {listedWindow(kWorkspaceBackdrop, QRect(0, 0, 1440, 900), ScreenWindow::Type::other),
                listedWindow(kPresenter, QRect(0, 24, 1440, 876))};
    }

    void startWith(std::optional<QList<ScreenWindow>> listed)
    {
        windows.setWindows(std::move(listed));
        watcher.start();
    }

    void settle()
    {
        logs.clear();
        changes = 0;
    }

    test::FakeScreenWindows windows;
    FakePointer pointer;
    bool enabled = true;
    bool menuBarStays = false;
    std::optional<QRectF> band;
    QStringList logs;
    int changes = 0;
    // Declared last, so it is destroyed before the list, the pointer and the flags that it points
    // to or reads through its callbacks.
    NotchFullScreenWatcher watcher{{clock, &windows, kNotchOwnPID, &pointer, [] { return kWorkspaceBackdrop; },
                                    [this] { return menuBarStays; },
                                    [this](const QString& message) { logs << message; }}};
};

TEST_F(NotchFullScreenWatcherTest, startLooksOnceAndEachTriggerLooksAgainAfterPointEightAndThreeSeconds)
{
    startWith(QList<ScreenWindow>{});
    watcher.start();
    // The second start() does nothing while the watcher runs, and 10 s without a signal add no
    // look: there is no polling.
    EXPECT_EQ(windows.calls(), 1);
    advance(10s);
    EXPECT_EQ(windows.calls(), 1);

    // A change that is none of the others' (the notch's own window easing,
    // anything moving) does not look, nor start re-checks.
    for (int i = 0; i < 10; ++i) {
        emit windows.changed();
        advance(16ms);
    }
    advance(10s);
    EXPECT_EQ(windows.calls(), 1);

    // A burst of triggers in one turn is one look.
    emit windows.othersChanged();
    emit windows.currentWorkspaceChanged();
    // Both signals only schedule a look; it runs when the clock turns, even by 0 ms, and so the
    // two share one.
    advance(0ms);
    EXPECT_EQ(windows.calls(), 2);
    advance(799ms);
    EXPECT_EQ(windows.calls(), 2);
    advance(1ms);
    EXPECT_EQ(windows.calls(), 3);
    advance(2200ms);
    EXPECT_EQ(windows.calls(), 4);
    advance(10s);
    EXPECT_EQ(windows.calls(), 4);

    // A second trigger within the re-checks starts them over.
    emit windows.currentWorkspaceChanged();
    advance(500ms);
    EXPECT_EQ(windows.calls(), 5);
    // With the first trigger at 0, this one comes at 500 ms. Its re-checks are due at 500 + 800 =
    // 1300 and 500 + 3000 = 3500 ms: the steps of 300 and 500 reach the first, 2199 + 1 more the
    // second.
    emit windows.othersChanged();
    advance(0ms);
    EXPECT_EQ(windows.calls(), 6);
    advance(300ms); // 0.8 s after the first: nothing
    EXPECT_EQ(windows.calls(), 6);
    advance(500ms);
    EXPECT_EQ(windows.calls(), 7);
    advance(2199ms); // 3.0 s after the first has passed long ago
    EXPECT_EQ(windows.calls(), 7);
    advance(1ms);
    EXPECT_EQ(windows.calls(), 8);
    advance(10s);
    EXPECT_EQ(windows.calls(), 8);
}

TEST_F(NotchFullScreenWatcherTest, tellsTheOwnerOnlyWhenKindOrVerdictChanges)
{
    startWith(presentation());
    EXPECT_EQ(watcher.kind(), Kind::presentation);
    EXPECT_TRUE(watcher.hidesNotch());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logs, QStringList{u"notch: full screen=presentation hidden=true"_qs});
    settle();

    emit windows.othersChanged();
    // Covers the look at once and both re-checks; refresh() adds a fourth. All find the same, so
    // nothing is reported.
    advance(5s);
    watcher.refresh();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(logs.isEmpty());

    // Hiding no longer wanted: same kind answers none now, one change.
    enabled = false;
    watcher.refresh();
    EXPECT_EQ(watcher.kind(), Kind::none);
    EXPECT_FALSE(watcher.hidesNotch());
    EXPECT_EQ(logs, QStringList{u"notch: full screen=none hidden=false"_qs});
    EXPECT_EQ(changes, 1);
    enabled = true;
    watcher.refresh();
    settle();

    // Our own full-screen window never counts.
    windows.setWindows(presentation(kNotchOwnPID));
    watcher.refresh();
    EXPECT_EQ(watcher.kind(), Kind::none);
    EXPECT_EQ(changes, 1);
}

TEST_F(NotchFullScreenWatcherTest, nothingIsFullScreenWithoutAListOrAScreen)
{
    startWith(presentation());
    settle();
    // The list vanishes mid-read: none is read as an empty list.
    windows.setWindows(std::nullopt);
    watcher.refresh();
    EXPECT_EQ(watcher.kind(), Kind::none);
    EXPECT_EQ(changes, 1);

    windows.setWindows(presentation());
    watcher.refresh();
    EXPECT_EQ(watcher.kind(), Kind::presentation);
    // The list still holds a presentation here, so the missing screen alone makes the answer none.
    watcher.screen = [] { return std::optional<NotchScreen>(); };
    watcher.refresh();
    EXPECT_EQ(watcher.kind(), Kind::none);

    // No window source, and empty callbacks for the backdrop, the panel and the log: start() must
    // get by without them.
    NotchFullScreenWatcher unlisted({clock, nullptr, kNotchOwnPID, &pointer, {}, {}, {}});
    unlisted.start();
    EXPECT_EQ(unlisted.kind(), Kind::none);
    EXPECT_FALSE(unlisted.hidesNotch());
}

TEST_F(NotchFullScreenWatcherTest, pointerAtTheTopEdgeBringsThePanelDownOverAWorkspace)
{
    startWith(workspace());
    EXPECT_EQ(watcher.kind(), Kind::space);
    EXPECT_TRUE(watcher.hidesNotch());
    EXPECT_TRUE(pointer.running());
    settle();

    pointer.moveTo({700, 300});
    EXPECT_EQ(changes, 0);
    pointer.moveTo({700, 1});
    EXPECT_TRUE(watcher.menuBarRevealed());
    EXPECT_FALSE(watcher.hidesNotch());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logs, QStringList{u"notch: menu bar down over full screen"_qs});

    // It stays within the band and 52 below it, and over the notch window.
    pointer.moveTo({700, 76});
    band = QRectF(620, 24, 200, 300);
    pointer.moveTo({700, 250});
    EXPECT_TRUE(watcher.menuBarRevealed());
    EXPECT_EQ(changes, 1);

    // The window's frame ends at 24 + 300 = 324, so 330 is below both it and the limit of 76.
    pointer.moveTo({700, 330});
    EXPECT_FALSE(watcher.menuBarRevealed());
    EXPECT_TRUE(watcher.hidesNotch());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(logs.last(), u"notch: menu bar away over full screen"_qs);

    // The reveal is read again at each look, where the pointer is.
    pointer.moveTo({700, 0});
    settle();
    emit windows.othersChanged();
    // Time for three looks, each with the pointer still at the top edge, so none may drop the
    // reveal or report it again.
    advance(3s);
    EXPECT_TRUE(watcher.menuBarRevealed());
    EXPECT_EQ(changes, 0);
}

TEST_F(NotchFullScreenWatcherTest, pointerIsWatchedOnlyWhileAWorkspaceHidesTheNotch)
{
    struct Case {
        const char* name;
        QList<ScreenWindow> listed;
        bool enabled;
        bool stays;
        Kind kind;
        bool hides;
    };
    const Case cases[] = {
        {"workspace, panel still down", workspace(), true, false, Kind::space, false},
        {"panel kept over full screen", workspace(), true, true, Kind::space, false},
        {"hiding not wanted", workspace(), false, false, Kind::none, false},
        {"presentation", presentation(), true, false, Kind::presentation, true},
        {"nothing", {}, true, false, Kind::none, false},
    };
    watcher.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case comes from a watched workspace with the panel down.
        enabled = true;
        menuBarStays = false;
        windows.setWindows(workspace());
        watcher.refresh();
        pointer.moveTo({700, 0});
        ASSERT_TRUE(watcher.menuBarRevealed());

        enabled = c.enabled;
        menuBarStays = c.stays;
        windows.setWindows(c.listed);
        watcher.refresh();
        EXPECT_EQ(watcher.kind(), c.kind);
        EXPECT_EQ(watcher.hidesNotch(), c.hides);
        EXPECT_EQ(watcher.menuBarStays(), c.stays);
        // Only the first row expects true. The pointer must stay watched while the panel is down,
        // since a later move is what sends it away. It rests at y = 0 throughout, so a reveal that
        // ends does so because of the kind or the kept panel, not the position.
        EXPECT_EQ(pointer.running(), c.kind == Kind::space && !c.stays);
        EXPECT_EQ(watcher.menuBarRevealed(), c.kind == Kind::space && !c.stays);
    }
}

TEST_F(NotchFullScreenWatcherTest, stopResetsQuietlyAndIgnoresLaterTriggers)
{
    startWith(workspace());
    pointer.moveTo({700, 0});
    emit windows.othersChanged();
    // Runs the immediate look and leaves both re-checks pending, so the 5 s below show that stop()
    // cancels them.
    advance(0ms);
    settle();
    const int calls = windows.calls();

    watcher.stop();
    EXPECT_FALSE(watcher.running());
    EXPECT_EQ(watcher.kind(), Kind::none);
    EXPECT_FALSE(watcher.menuBarRevealed());
    EXPECT_FALSE(pointer.running());
    // The kind and the reveal went back without onChange, so an owner that has to react to the
    // reset must do so itself after stop().
    EXPECT_EQ(changes, 0);

    emit windows.othersChanged();
    watcher.refresh();
    advance(5s);
    EXPECT_EQ(windows.calls(), calls);
    EXPECT_EQ(changes, 0);

    // Started again it looks afresh.
    watcher.start();
    EXPECT_EQ(watcher.kind(), Kind::space);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace larkspin
