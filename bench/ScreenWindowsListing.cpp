// The X11 window list: sixty windows that openbox manages (frames and
// properties as on a desktop) on a virtual display of this program's own,
// listed over the list's one kept connection. Beside it what a listing on a
// connection opened for each call would add (connecting and naming the
// atoms), and the bare baseline: one round trip to the same server.

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/XcbScreenWindows.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace larkspin;

constexpr int kWindows = 60;

// The atoms the list names when it connects.
const char* const kAtomNames[] = {
    "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP", "_NET_FRAME_EXTENTS",
    "_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_OPACITY", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};

XcbScreenWindows* listing = nullptr;

void BM_ListSixtyWindows(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing->list());
    }
}
BENCHMARK(BM_ListSixtyWindows)->Unit(benchmark::kMicrosecond);

void BM_ConnectAndNameAtoms(benchmark::State& state)
{
    for (auto _ : state) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        benchmark::DoNotOptimize(x11RootWindow(connection));
        for (const char* name : kAtomNames) {
            benchmark::DoNotOptimize(x11Atom(connection, QByteArray(name), false));
        }
        xcb_disconnect(connection);
    }
}
BENCHMARK(BM_ConnectAndNameAtoms)->Unit(benchmark::kMicrosecond);

void BM_BareRoundTripBaseline(benchmark::State& state)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    for (auto _ : state) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}
BENCHMARK(BM_BareRoundTripBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::VirtualDisplay display;
    if (const QString why = display.start(); !why.isEmpty()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(why));
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    // Sixty windows of a client of our own, spread over the screen.
    xcb_connection_t* client = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = x11RootWindow(client);
    for (int i = 0; i < kWindows; ++i) {
        const xcb_window_t window = xcb_generate_id(client);
        xcb_create_window(client, XCB_COPY_FROM_PARENT, window, root, int16_t((i * 97) % 1100),
                          int16_t((i * 53) % 600), 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          0, nullptr);
        xcb_map_window(client, window);
    }
    // Mapped once the server has answered a request sent after them.
    std::free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));
    // The window manager takes over the windows it finds when it starts.
    if (const QString why = display.startWindowManager(); !why.isEmpty()) {
        std::fprintf(stderr, "no window manager: %s\n", qPrintable(why));
        return 1;
    }
    XcbScreenWindows windows;
    listing = &windows;
    if (!test::waitUntil([&] { return windows.list().value_or(QList<ScreenWindow>{}).size() == kWindows; })) {
        std::fprintf(stderr, "the window manager did not take the %d windows\n", kWindows);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    listing = nullptr;
    xcb_disconnect(client);
    display.stop();
    return 0;
}
