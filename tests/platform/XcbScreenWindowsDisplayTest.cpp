/*
 * Tests the list of desktop windows that XcbScreenWindows reads from an X server, and the signals
 * it sends when that list changes. The first fixture has the test write the window manager's
 * properties itself, so malformed values and exact stacking orders can be tried. The second starts
 * xlogo clients and then a real window manager, and drives them with xdotool. In both, a change is
 * made first and the list or the counters of Announcements are looked at afterwards, once the
 * server has caught up or a wait has ended. Root properties outlast the client that wrote them, so
 * both fixtures take care to clear what would mislead a later test.
 */
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/XcbScreenWindows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/X11TestRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <vector>

using namespace larkspin;

namespace {

// The test plays the window manager on its own X server: it makes the
// windows and writes the root's and the windows' properties itself, however
// wrong.
class PlayedWindowManager {
public:
    // root_ is worked out from connection_, which holds because connection_ is declared first.
    PlayedWindowManager() : connection_(qtX11Connection()), root_(x11RootWindow(connection_)) {}
    ~PlayedWindowManager()
    {
        // These are the root properties the tests write. Left behind, a list or a current
        // workspace would be read by the next case as its own.
        for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP"}) {
            xcb_delete_property(connection_, root_, atom(name));
        }
        // Some of these may be gone already: destroying a frame destroys its children, and one
        // test destroys a window itself. The server answers such a repeat with an error, and the
        // remaining windows are still destroyed.
        for (const xcb_window_t window : made_) {
            xcb_destroy_window(connection_, window);
        }
        sync();
    }

    // Makes a window without border at a place relative to its parent, the root when none is
    // given. It is noted in made_ for the destructor, and the round trip means it exists on the
    // server when its id is returned. Width and height must not be zero, which X refuses.
    xcb_window_t window(QRect r, xcb_window_t parent = XCB_NONE, bool mapped = true)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, parent == XCB_NONE ? root_ : parent,
                          int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (mapped) {
            xcb_map_window(connection_, window);
        }
        made_.push_back(window);
        sync();
        return window;
    }

    // Replaces the property with 32-bit items. The type is left to the caller so that a case can
    // write the right numbers under the wrong type.
    void set(xcb_window_t window, const char* name, xcb_atom_t type, std::vector<uint32_t> items)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(items.size()),
                            items.data());
        sync();
    }
    // The same with 8-bit items, for values whose type may be right but whose width is not.
    void setBytes(xcb_window_t window, const char* name, xcb_atom_t type, const QByteArray& bytes)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 8, uint32_t(bytes.size()),
                            bytes.constData());
        sync();
    }
    void setRoot(const char* name, xcb_atom_t type, std::vector<uint32_t> items) { set(root_, name, type, items); }
    void place(xcb_window_t window, QRect r)
    {
        // The server takes the values in the order of the mask's bits: x, y, width, height.
        // Another order here would move and size the window wrongly without an error.
        const uint32_t values[] = {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
        xcb_configure_window(connection_, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        sync();
    }
    void removeRoot(const char* name)
    {
        xcb_delete_property(connection_, root_, atom(name));
        sync();
    }

    xcb_atom_t atom(const char* name) { return x11Atom(connection_, QByteArray(name), false); }
    xcb_window_t root() const { return root_; }

    // Once its reply is in, the server has done every request before it.
    void sync()
    {
        // Only the round trip matters, so the reply is thrown away.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::vector<xcb_window_t> made_;
};

// How often the list announced a change, one of the others' windows and a
// switch of workspace.
struct Announcements {
    explicit Announcements(ScreenWindows& windows)
    {
        // scope is the receiver's context: when this object goes, the connections go with it and
        // the lambdas no longer touch the counters. Being a QObject, scope also keeps the struct
        // from being copied, which would leave the lambdas counting in the old one.
        QObject::connect(&windows, &ScreenWindows::changed, &scope, [this] { ++changed; });
        QObject::connect(&windows, &ScreenWindows::othersChanged, &scope, [this] { ++others; });
        QObject::connect(&windows, &ScreenWindows::currentWorkspaceChanged, &scope, [this] { ++workspace; });
    }
    QObject scope;
    int changed = 0;
    int others = 0;
    int workspace = 0;
};

class XcbScreenWindowsPlayed : public ::testing::Test {
protected:
    // The tests talk to the X server directly, so on another platform plugin the body is not run.
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs); }

    // The one window listed, placed at (100, 120), 200 × 150.
    ScreenWindow listedAlone(const std::function<void(xcb_window_t)>& setUp)
    {
        // A new manager for each call: its destructor clears the root and destroys the window
        // before the next case starts.
        PlayedWindowManager played;
        const xcb_window_t window = played.window(kPlace);
        // Written before setUp runs, so that a case can overwrite or remove them, as the one
        // without a current workspace does.
        played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {window});
        played.setRoot("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
        // The cases are built before this manager exists and reach it through played(). The
        // pointer is cleared right after setUp, as the manager ends with this call.
        playing_ = &played;
        setUp(window);
        playing_ = nullptr;
        const std::optional<QList<ScreenWindow>> listed = windows_.list();
        // A missing list is reported as -1 windows, an empty one as 0. The default window returned
        // then lets the caller's check go on after the failure is recorded.
        if (!listed || listed->size() != 1) {
            ADD_FAILURE() << "listed " << (listed ? listed->size() : -1) << " windows";
            return {};
        }
        EXPECT_EQ(listed->front().id, window);
        return listed->front();
    }

    // Valid only while listedAlone runs a case's setUp; at other times the pointer is null.
    PlayedWindowManager& played() { return *playing_; }

    const QRect kPlace{100, 120, 200, 150};
    XcbScreenWindows windows_;
    PlayedWindowManager* playing_ = nullptr;
};

TEST_F(XcbScreenWindowsPlayed, readsEachFieldAndSkipsOnesThatAreNotBelievable)
{
    const xcb_atom_t cardinal = XCB_ATOM_CARDINAL;
    const xcb_atom_t atomType = XCB_ATOM_ATOM;
    using Set = std::function<void(xcb_window_t)>;
    using Check = std::function<void(const ScreenWindow&)>;
    struct Case {
        const char* name;
        Set set;
        Check check;
    };
    // Turns names into atoms through the played manager, so it may be called only from inside a
    // case's set function.
    const auto state = [this](std::vector<const char*> names) {
        std::vector<uint32_t> atoms;
        for (const char* name : names) {
            atoms.push_back(played().atom(name));
        }
        return atoms;
    };
    // The atoms are looked up when typed() is called, not when its result is. The cases therefore
    // wrap it in a lambda of their own; called straight in the table, it would use played() while
    // there is none.
    const auto typed = [&](std::vector<const char*> names) {
        return [this, atoms = state(names)](xcb_window_t w) {
            played().set(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, atoms);
        };
    };
    // Each case writes one oddity and checks what it touches. Frame extents come as left, right,
    // top, bottom: with 4, 6, 20, 2 the window at (100, 120) of 200 × 150 gets x 100 − 4 = 96, y
    // 120 − 20 = 100, width 200 + 4 + 6 = 210 and height 150 + 20 + 2 = 172. A property with the
    // wrong type, width or number of items is expected to count as not written, which gives the
    // values of the first case.
    const Case cases[] = {
        {"nothing said", [](xcb_window_t) {},
         [&](const ScreenWindow& w) {
             EXPECT_EQ(w.frame, kPlace);
             // -1 stands both for no workspace said and for a window on all of them; either way it
             // counts as on the current one.
             EXPECT_EQ(w.workspace, -1);
             EXPECT_TRUE(w.onCurrentWorkspace);
             EXPECT_FALSE(w.hidden || w.fullScreenState || w.active);
             EXPECT_EQ(w.type, ScreenWindow::Type::normal);
             EXPECT_EQ(w.opacity, 1);
             EXPECT_EQ(w.ownerPID, 0);
         }},
        {"frame extents", [this](xcb_window_t w) { played().set(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {4, 6, 20, 2}); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.frame, QRect(96, 100, 210, 172)); }},
        {"three frame extents", [this](xcb_window_t w) { played().set(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {4, 6, 20}); },
         [&](const ScreenWindow& w) { EXPECT_EQ(w.frame, kPlace); }},
        {"a frame wider than any screen",
         [this](xcb_window_t w) { played().set(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {0xFFFFFFFF, 0, 0, 0}); },
         [&](const ScreenWindow& w) { EXPECT_EQ(w.frame, kPlace); }},
        {"frame extents as atoms", [this](xcb_window_t w) { played().set(w, "_NET_FRAME_EXTENTS", XCB_ATOM_ATOM, {4, 6, 20, 2}); },
         [&](const ScreenWindow& w) { EXPECT_EQ(w.frame, kPlace); }},
        {"on every workspace", [this](xcb_window_t w) { played().set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0xFFFFFFFF}); },
         [](const ScreenWindow& w) {
             // 0xFFFFFFFF is the value that puts a window on all workspaces, and must not come out
             // as a large workspace number.
             EXPECT_EQ(w.workspace, -1);
             EXPECT_TRUE(w.onCurrentWorkspace);
         }},
        {"on the current workspace", [this](xcb_window_t w) { played().set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0}); },
         [](const ScreenWindow& w) {
             EXPECT_EQ(w.workspace, 0);
             EXPECT_TRUE(w.onCurrentWorkspace);
         }},
        {"on another workspace", [this](xcb_window_t w) { played().set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {2}); },
         [](const ScreenWindow& w) {
             // listedAlone has set the current workspace to 0, so 2 is elsewhere.
             EXPECT_EQ(w.workspace, 2);
             EXPECT_FALSE(w.onCurrentWorkspace);
         }},
        {"a workspace in bytes", [this](xcb_window_t w) { played().setBytes(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, "\x02\0\0\0"); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.workspace, -1); }},
        {"two workspaces", [this](xcb_window_t w) { played().set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {2, 3}); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.workspace, -1); }},
        {"minimised",
         [&](xcb_window_t w) { played().set(w, "_NET_WM_STATE", atomType, state({"_NET_WM_STATE_HIDDEN"})); },
         [](const ScreenWindow& w) {
             EXPECT_TRUE(w.hidden);
             EXPECT_FALSE(w.fullScreenState);
         }},
        {"full screen among other states",
         [&](xcb_window_t w) {
             // The state looked for comes second, so reading only the first atom would fail.
             played().set(w, "_NET_WM_STATE", atomType, state({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"}));
         },
         [](const ScreenWindow& w) {
             EXPECT_TRUE(w.fullScreenState);
             EXPECT_FALSE(w.hidden);
         }},
        {"states as numbers",
         [&](xcb_window_t w) { played().set(w, "_NET_WM_STATE", cardinal, state({"_NET_WM_STATE_FULLSCREEN"})); },
         [](const ScreenWindow& w) { EXPECT_FALSE(w.fullScreenState); }},
        {"the desktop", [&](xcb_window_t w) { typed({"_NET_WM_WINDOW_TYPE_DESKTOP"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::desktop); }},
        {"a panel", [&](xcb_window_t w) { typed({"_NET_WM_WINDOW_TYPE_DOCK"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::dock); }},
        {"a dialog", [&](xcb_window_t w) { typed({"_NET_WM_WINDOW_TYPE_DIALOG"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::normal); }},
        {"a menu", [&](xcb_window_t w) { typed({"_NET_WM_WINDOW_TYPE_MENU"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::other); }},
        {"the first type known counts",
         [&](xcb_window_t w) { typed({"_LARKSPIN_TEST_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_NORMAL"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::dock); }},
        {"no type known", [&](xcb_window_t w) { typed({"_LARKSPIN_TEST_TYPE"})(w); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.type, ScreenWindow::Type::normal); }},
        {"half opaque", [this](xcb_window_t w) { played().set(w, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0x7FFFFFFF}); },
         [](const ScreenWindow& w) { EXPECT_NEAR(w.opacity, 0.5, 1e-6); }},
        {"two opacities", [this](xcb_window_t w) { played().set(w, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0, 0}); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.opacity, 1); }},
        {"its process", [this](xcb_window_t w) { played().set(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {4321}); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.ownerPID, 4321); }},
        {"its process as a string", [this](xcb_window_t w) { played().setBytes(w, "_NET_WM_PID", XCB_ATOM_STRING, "4321"); },
         [](const ScreenWindow& w) { EXPECT_EQ(w.ownerPID, 0); }},
        {"the focused window", [this](xcb_window_t w) { played().setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {w}); },
         [](const ScreenWindow& w) { EXPECT_TRUE(w.active); }},
        {"no current workspace said",
         [this](xcb_window_t w) {
             // With 0 as the current workspace this window would be elsewhere. Once the root no
             // longer says which is current, it is expected to count as being on it.
             played().set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {2});
             played().removeRoot("_NET_CURRENT_DESKTOP");
         },
         [](const ScreenWindow& w) { EXPECT_TRUE(w.onCurrentWorkspace); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check runs after the played manager is gone, so it may look only at the window it is
        // given.
        c.check(listedAlone(c.set));
    }
}

TEST_F(XcbScreenWindowsPlayed, anUnmappedClientIsHidden)
{
    PlayedWindowManager played;
    // No state property is written, so hidden can come only from the window not being mapped.
    const xcb_window_t window = played.window(kPlace, XCB_NONE, false);
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {window});

    const auto listed = windows_.list();

    ASSERT_TRUE(listed && listed->size() == 1);
    EXPECT_TRUE(listed->front().hidden);
}

TEST_F(XcbScreenWindowsPlayed, opacityKeptOnTheFrameCountsForItsClient)
{
    PlayedWindowManager played;
    // Three levels: the client lies in inner, inner in frame. Its place on the root is 50 + 0 + 5
    // = 55 and 60 + 0 + 25 = 85, though its own coordinates say (5, 25).
    const xcb_window_t frame = played.window({50, 60, 300, 300});
    const xcb_window_t inner = played.window({0, 0, 300, 300}, frame);
    const xcb_window_t client = played.window({5, 25, 200, 150}, inner);
    const xcb_window_t framedToo = played.window({400, 60, 200, 150}, frame);
    // 0x3FFFFFFF of 0xFFFFFFFF is a hair under a quarter, hence the tolerance below. The full
    // value on the second window is exactly 1 and is compared as such.
    played.set(frame, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0x3FFFFFFF});
    played.set(framedToo, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0xFFFFFFFF});
    // Only the clients are listed, as a window manager does; the frame must be found by climbing
    // from the client.
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {client, framedToo});

    const auto listed = windows_.list();

    ASSERT_TRUE(listed && listed->size() == 2);
    EXPECT_EQ(listed->at(0).frame, QRect(55, 85, 200, 150)) << "in the root's coordinates";
    EXPECT_NEAR(listed->at(0).opacity, 0.25, 1e-6) << "from its frame, two levels up";
    EXPECT_EQ(listed->at(1).opacity, 1) << "its own opacity wins over the frame's";
}

TEST_F(XcbScreenWindowsPlayed, listsTheClientsBottomToTopAndSkipsWhatIsNotThere)
{
    PlayedWindowManager played;
    const xcb_window_t lower = played.window({0, 0, 100, 100});
    const xcb_window_t upper = played.window({50, 50, 100, 100});
    const xcb_window_t gone = played.window({60, 60, 10, 10});
    // The id stays in use below as one that names nothing. The sync makes sure the server has
    // destroyed the window before any list is read.
    xcb_destroy_window(qtX11Connection(), gone);
    played.sync();
    const auto ids = [&] {
        QList<quint64> ids;
        // A missing list and an empty one look alike here, so the checks for a missing list
        // further down call list() themselves.
        for (const ScreenWindow& w : windows_.list().value_or(QList<ScreenWindow>{})) {
            ids << w.id;
        }
        return ids;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> stacking;
        QList<quint64> listed;
    };
    // In the last case six entries come down to two: the destroyed window, 0 and the root are
    // dropped, and lower keeps its first place when it comes again at the end.
    const Case cases[] = {
        {"bottom to top", {lower, upper}, {lower, upper}},
        {"restacked", {upper, lower}, {upper, lower}},
        {"a window that is gone, none, the root and a repeat", {lower, gone, 0, played.root(), upper, lower},
         {lower, upper}},
    };
    for (const Case& c : cases) {
        played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, c.stacking);
        EXPECT_EQ(ids(), c.listed) << c.name;
    }

    played.removeRoot("_NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(windows_.list(), std::nullopt) << "no window manager keeps a list";
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_CARDINAL, {lower, upper});
    EXPECT_EQ(windows_.list(), std::nullopt) << "a list of numbers";
    // All 5000 entries are the same living window. If repeats were dropped before the length was
    // judged, this would be a list of one and not a refusal.
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, std::vector<uint32_t>(5000, lower));
    EXPECT_EQ(windows_.list(), std::nullopt) << "more windows than any desktop keeps";
}

TEST_F(XcbScreenWindowsPlayed, ourOwnWindowSaysItsProcess)
{
    PlayedWindowManager played;
    QWindow own;
    own.setGeometry(10, 10, 50, 50);
    own.create();
    played.sync();
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {uint32_t(own.winId())});

    const auto listed = windows_.list();

    ASSERT_TRUE(listed && listed->size() == 1);
    // The test writes no process id for this window; it must already be there once Qt has created
    // it.
    EXPECT_EQ(listed->front().ownerPID, QCoreApplication::applicationPid());
}

TEST_F(XcbScreenWindowsPlayed, rootChangesAreAnnouncedOncePerBurst)
{
    PlayedWindowManager played;
    // Listening starts before the window is made, or its mapping could be missed.
    Announcements heard(windows_);
    const xcb_window_t window = played.window({0, 0, 100, 100});
    ASSERT_TRUE(test::waitUntil([&] { return heard.changed > 0; })) << "a window mapped";

    // Set back before the next change, so that the wait cannot end on an announcement already
    // counted.
    heard.changed = 0;
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {window});
    ASSERT_TRUE(test::waitUntil([&] { return heard.changed > 0; })) << "the stacking list";
    EXPECT_EQ(heard.workspace, 0);

    heard.changed = 0;
    // Each write waits for the server but the loop never returns to Qt's events, so the notices
    // pile up and are handled together afterwards.
    for (uint32_t desktop = 1; desktop <= 20; ++desktop) {
        played.setRoot("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {desktop});
    }
    ASSERT_TRUE(test::waitUntil([&] { return heard.workspace > 0; })) << "a switch of workspace";
    // A switch of workspace is also a change of the list, so changed must have been sent at least
    // as often.
    EXPECT_GE(heard.changed, heard.workspace);
    EXPECT_LT(heard.changed, 20) << "twenty changes in a burst are not twenty announcements";
}

TEST_F(XcbScreenWindowsPlayed, announcesTheOthersStatesSizesAndOrderApartAndNothingOfOurOwnWindows)
{
    PlayedWindowManager played;
    Announcements heard(windows_);
    const xcb_window_t theirs = played.window({0, 0, 100, 100});
    const xcb_window_t alsoTheirs = played.window({0, 200, 100, 100});
    const xcb_window_t ours = played.window({200, 0, 100, 100});
    // This is what makes the window ours: its process id is that of the test. The two others carry
    // none.
    played.set(ours, "_NET_WM_PID", XCB_ATOM_CARDINAL, {uint32_t(QCoreApplication::applicationPid())});
    played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {theirs, ours});
    // The setup's own announcements have to arrive before the cases start counting.
    ASSERT_TRUE(test::waitUntil([&] { return heard.others > 0; })) << "another's window in the list";
    const std::vector<uint32_t> fullScreen = {played.atom("_NET_WM_STATE_FULLSCREEN")};
    struct Case {
        const char* name;
        std::function<void()> change;
        bool others;
    };
    // The cases build on each other, so their order matters. Theirs first moves to (40, 40) at the
    // old size and then grows at that same place, so the second differs in size alone. Putting
    // ours at the bottom leaves the others' order as it was, while the last case swaps two of
    // theirs.
    const Case cases[] = {
        {"ours moves", [&] { played.place(ours, {260, 0, 100, 100}); }, false},
        {"ours grows", [&] { played.place(ours, {260, 0, 300, 200}); }, false},
        {"ours goes full screen",
         [&] {
             played.set(ours, "_NET_WM_STATE", XCB_ATOM_ATOM, fullScreen);
             played.place(ours, {0, 0, 1440, 900});
         },
         false},
        {"ours comes to the bottom", [&] { played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {ours, theirs}); },
         false},
        {"theirs moves", [&] { played.place(theirs, {40, 40, 100, 100}); }, false},
        {"theirs grows", [&] { played.place(theirs, {40, 40, 1440, 900}); }, true},
        {"theirs goes full screen", [&] { played.set(theirs, "_NET_WM_STATE", XCB_ATOM_ATOM, fullScreen); }, true},
        {"theirs is active", [&] { played.setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {theirs}); }, true},
        {"another of theirs comes in",
         [&] { played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {ours, theirs, alsoTheirs}); }, true},
        {"theirs change places",
         [&] { played.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {ours, alsoTheirs, theirs}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.changed = 0;
        heard.others = 0;
        // The server has written the change's events once its requests are
        // answered: one read takes them all, one announcement tells them.
        c.change();
        // Waited for even where others must stay silent: it shows that the change was noticed,
        // without which a count of zero would prove nothing.
        ASSERT_TRUE(test::waitUntil([&] { return heard.changed > 0; }));
        EXPECT_EQ(heard.others > 0, c.others);
    }
}

TEST_F(XcbScreenWindowsPlayed, onX11TheDesktopsListIsXcbs)
{
    const std::unique_ptr<ScreenWindows> windows = makeDesktopScreenWindows();

    // SetUp has already made sure that the platform is X11, which this choice depends on.
    EXPECT_NE(dynamic_cast<XcbScreenWindows*>(windows.get()), nullptr);
}

// A real window manager with real clients. The clients are up before the
// window manager, which takes over the windows it finds when it starts: a
// client mapped while it is still starting may be left unmanaged.
class XcbScreenWindowsUnderOpenbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_qs);
        display_ = test::displayOfThisRun();
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override
    {
        // Runs after a failed test body as well, so no client or window manager is left on the
        // display for the next test.
        for (test::ChildProcess& client : clients_) {
            client.stop();
        }
        display_->stopWindowManager();
    }

    // xlogo windows at the given places, then the window manager over them.
    void startClientsAndWindowManager(const QStringList& geometries)
    {
        // The clients come up one by one, each seen on screen before the next starts, so they are
        // mapped in the order of the geometries. There is room for two in clients_, so no more
        // than two may be asked for.
        for (qsizetype i = 0; i < geometries.size(); ++i) {
            test::ChildProcess& client = clients_[i];
            client.prepare(SIGTERM).setProcessEnvironment(display_->environment());
            const QString failed = client.start(u"xlogo"_qs, {u"-geometry"_qs, geometries[i]});
            ASSERT_TRUE(failed.isEmpty()) << qPrintable(failed);
            ASSERT_TRUE(test::waitUntil([&] { return visibleClients() == i + 1; }, test::kPeerBudgetMs))
                << "xlogo's window never showed";
        }
        // A window manager stopped earlier leaves its root properties
        // behind: they must not pass for the new one's.
        xcb_connection_t* connection = qtX11Connection();
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING"}) {
            xcb_delete_property(connection, x11RootWindow(connection), x11Atom(connection, QByteArray(name), false));
        }
        // The window manager is another client of the server, so the deletions have to be sent
        // before it starts.
        xcb_flush(connection);
        const QString failed = display_->startWindowManager();
        ASSERT_TRUE(failed.isEmpty()) << qPrintable(failed);
    }

    qsizetype visibleClients()
    {
        QProcess process;
        process.setProcessEnvironment(display_->environment());
        process.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--class"_qs, u"xlogo"_qs});
        process.waitForFinished(test::kPeerBudgetMs);
        // xdotool prints one window id on each line, so the lines are counted and the empty piece
        // after the last newline is skipped. If it cannot run, the count is 0 and the caller goes
        // on waiting. The count does not depend on the class under test.
        return QString::fromLatin1(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
    }

    QList<ScreenWindow> listedWhen(const std::function<bool(const QList<ScreenWindow>&)>& ready)
    {
        QList<ScreenWindow> listed;
        const bool came = test::waitUntil(
            [&] {
                // While the window manager is starting there may be no list yet; that reads as
                // empty and the polling goes on.
                listed = windows_.list().value_or(QList<ScreenWindow>{});
                return ready(listed);
            },
            test::kPeerBudgetMs, 20);
        // A time-out is recorded without ending the test, and the last list read is returned,
        // ready or not. Callers that index into it check its size first where it may be short.
        EXPECT_TRUE(came);
        return listed;
    }

    bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(display_->environment());
        process.start(u"xdotool"_qs, arguments);
        // True when the command ended in time with exit code 0. The window manager may act on it
        // later, so the tests still wait for the effect.
        return process.waitForFinished(test::kPeerBudgetMs) && process.exitCode() == 0;
    }

    test::VirtualDisplay* display_ = nullptr;
    XcbScreenWindows windows_;
    test::ChildProcess clients_[2];
};

TEST_F(XcbScreenWindowsUnderOpenbox, seesItsClientsFramedStackedFocusedAndFullScreen)
{
    startClientsAndWindowManager({u"200x150+100+120"_qs, u"300x200+500+300"_qs});
    QList<ScreenWindow> listed = listedWhen([](const QList<ScreenWindow>& w) { return w.size() == 2; });
    ASSERT_EQ(listed.size(), 2);
    // The window now at the bottom is activated, which should both raise and focus it; the wait
    // below is for it to be last in the list and active.
    ASSERT_TRUE(xdotool({u"windowactivate"_qs, QString::number(listed[0].id)}));
    listed = listedWhen([](const QList<ScreenWindow>& w) { return w.size() == 2 && w[1].active; });
    ASSERT_EQ(listed.size(), 2);

    // Raised and focused, the first is on top now. Its frame holds the
    // client where it showed, with the decorations around it.
    EXPECT_FALSE(listed[0].active);
    EXPECT_TRUE(listed[1].frame.contains(QRect(100, 120, 200, 150)));
    // Taller than the client's 150, so the title bar is included. The corner may lie at most 40
    // away, across and down added together, which keeps a frame of the wrong window or of the
    // whole screen from passing.
    EXPECT_GT(listed[1].frame.height(), 150);
    EXPECT_LE((listed[1].frame.topLeft() - QPoint(100, 120)).manhattanLength(), 40);
    EXPECT_TRUE(listed[0].frame.contains(QRect(500, 300, 300, 200)));
    for (const ScreenWindow& w : std::as_const(listed)) {
        EXPECT_EQ(w.type, ScreenWindow::Type::normal);
        EXPECT_EQ(w.workspace, 0);
        EXPECT_TRUE(w.onCurrentWorkspace);
        EXPECT_FALSE(w.hidden || w.fullScreenState);
    }

    Announcements heard(windows_);
    const quint64 lower = listed[0].id;
    const QPoint before = listed[0].frame.topLeft();
    // The lower window is moved, which does not restack it, so it is still looked for at index 0.
    ASSERT_TRUE(xdotool({u"windowmove"_qs, QString::number(lower), u"200"_qs, u"40"_qs}));
    ASSERT_TRUE(test::waitUntil([&] { return heard.changed > 0; }, test::kPeerBudgetMs)) << "a move";
    listed = listedWhen([&](const QList<ScreenWindow>& w) { return !w.isEmpty() && w[0].frame.topLeft() != before; });
    // Bounds and not exact numbers, since the decorations decide how far the frame's corner lies
    // from the 200, 40 asked for.
    EXPECT_LT(listed[0].frame.y(), 60);
    EXPECT_LT(listed[0].frame.x(), 250);

    heard.others = 0;
    test::askFullScreen(lower);
    listed = listedWhen([lower](const QList<ScreenWindow>& w) {
        // Without decorations, the whole screen; the state may be written a
        // moment before the frame follows.
        return std::ranges::any_of(w, [&](const ScreenWindow& x) {
            // Found by id, not by index, because going full screen may change the stacking.
            return x.id == lower && x.fullScreenState && x.frame == QRect(0, 0, 1440, 900);
        });
    });
    EXPECT_TRUE(test::waitUntil([&] { return heard.others > 0; }, test::kPeerBudgetMs)) << "going full screen";

    heard.changed = 0;
    heard.others = 0;
    ASSERT_TRUE(xdotool({u"windowminimize"_qs, QString::number(lower)}));
    ASSERT_TRUE(test::waitUntil([&] { return heard.changed > 0; }, test::kPeerBudgetMs)) << "minimising";
    EXPECT_TRUE(test::waitUntil([&] { return heard.others > 0; }, test::kPeerBudgetMs)) << "minimising";
    // The returned list is not needed: listedWhen itself fails the test if the window never shows
    // as hidden.
    listedWhen([lower](const QList<ScreenWindow>& w) {
        return std::ranges::any_of(w, [&](const ScreenWindow& x) { return x.id == lower && x.hidden; });
    });
}

TEST_F(XcbScreenWindowsUnderOpenbox, aSwitchOfWorkspaceIsAnnounced)
{
    startClientsAndWindowManager({u"200x150+100+120"_qs});
    const QList<ScreenWindow> listed = listedWhen([](const QList<ScreenWindow>& w) { return w.size() == 1; });
    ASSERT_EQ(listed.size(), 1);
    Announcements heard(windows_);

    ASSERT_TRUE(xdotool({u"set_desktop"_qs, u"1"_qs}));

    ASSERT_TRUE(test::waitUntil([&] { return heard.workspace > 0; }, test::kPeerBudgetMs));
    // The switch must also have been announced as a change of the list.
    EXPECT_GT(heard.changed, 0);
    const QList<ScreenWindow> after = listedWhen([](const QList<ScreenWindow>& w) {
        // The window stays on workspace 0 while the current one becomes 1, so only
        // onCurrentWorkspace changes.
        return w.size() == 1 && !w[0].onCurrentWorkspace;
    });
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].workspace, 0);
    // The current workspace is kept on the root and is not among the properties deleted before a
    // window manager starts. It is put back to 0, where the other test expects its windows.
    ASSERT_TRUE(xdotool({u"set_desktop"_qs, u"0"_qs}));
}

} // namespace
