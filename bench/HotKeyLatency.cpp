// How long an X11 key press takes to reach the hot-key action handler, beside
// the same press on an ordinary key reaching a focused window of ours (the
// bare path every key event takes). Presses are made with XTEST on a second
// connection; the clock starts when the fake press is flushed. Needs an X
// server of its own: run through bench/measure-hotkey-latency.
#include "bench/CountArgument.h"
#include "platform/linux/MacKeyCodes.h"
#include "platform/linux/XcbHotKeyRegistrar.h"
#include "shortcuts/GlobalHotKeyManager.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace larkspin;

namespace {

class KeyWindow : public QWindow {
public:
    // Called from keyPressEvent while the event loop runs; an empty function is allowed and drops
    // the press.
    std::function<void()> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The modifiers held for the hot key reach the window too.
        if (event->key() == Qt::Key_X && onKey) {
            onKey();
        }
    }
};

// Sorts its own copy and cuts the rank down to an index, without interpolation: with 200 values,
// 0.5 gives 99.5 and so index 99, and 0.95 gives 189.05 and so index 189. The list must hold at
// least one value, since size() - 1 is unsigned.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<int> presses = countArgument(argc, argv, "hotkey-latency", "presses", 200);
    if (!presses) {
        return 2;
    }
    const int rounds = *presses;
    // Has to be set before the application object is made, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);

    XcbHotKeyRegistrar registrar;
    GlobalHotKeyManager manager(registrar, {});
    QEventLoop loop;
    QElapsedTimer clock;
    std::vector<double> hotKey;
    std::vector<double> plain;
    manager.apply({}, {});
    manager.registerHandler([&](HotKeyAction action) {
        if (action == HotKeyAction::togglePanel) {
            // The time is read before the loop is told to quit, so leaving the loop is not
            // counted. The window's callback reads the same clock, which works because only one
            // timed press is under way at a time.
            hotKey.push_back(double(clock.nsecsElapsed()) / 1e6);
            loop.quit();
        }
    });
    if (!manager.allRegistered()) {
        std::fprintf(stderr, "the default chords could not be grabbed\n");
        return 1;
    }

    KeyWindow window;
    window.onKey = [&] {
        plain.push_back(double(clock.nsecsElapsed()) / 1e6);
        loop.quit();
    };
    window.resize(200, 200);
    window.show();
    window.requestActivate();
    // Waits up to 200 turns of 10 ms, about two seconds, for the window to get the focus. Running
    // out is not an error here: plain presses that miss the window show up in the count at the
    // end.
    for (int i = 0; i < 200 && QGuiApplication::focusWindow() != &window; ++i) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }

    xcb_connection_t* tester = xcb_connect(nullptr, nullptr);
    // Each code passed in must have an X keycode, as the result is dereferenced directly.
    const auto code = [](int mac) { return std::uint8_t(*MacKeyCodes::xKeycodeFromMac(mac)); };
    const std::uint8_t control = code(0x3B), alt = code(0x3A), m = code(0x2E), x = code(0x07);
    const auto fake = [&](std::uint8_t type, std::uint8_t keycode) {
        // This only queues the request in xcb's buffer; it reaches the server at the next flush at
        // the latest.
        xcb_test_fake_input(tester, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const auto sync = [&] {
        xcb_flush(tester);
        // The server answers a connection's requests in order, so once this reply is in, the fake
        // events queued before it have been handled. The reply is ours to free. Events Qt already
        // has are then worked off, to keep them out of the next timing.
        std::free(xcb_get_input_focus_reply(tester, xcb_get_input_focus(tester), nullptr));
        QCoreApplication::processEvents();
    };
    // Makes one press and waits until a handler or the one-second guard ends the loop. A timeout
    // stores no value. The release is only queued, and goes out with the next sync, outside the
    // timing.
    const auto timed = [&](std::uint8_t keycode) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(1000);
        clock.start();
        fake(XCB_KEY_PRESS, keycode);
        xcb_flush(tester);
        loop.exec();
        fake(XCB_KEY_RELEASE, keycode);
    };

    for (int i = 0; i < rounds; ++i) {
        // The modifiers go down and are synced first, so that the clock covers the last key of the
        // chord alone.
        fake(XCB_KEY_PRESS, control);
        fake(XCB_KEY_PRESS, alt);
        sync();
        timed(m);
        // Both modifiers are up again before the plain press, so it arrives as an ordinary key.
        fake(XCB_KEY_RELEASE, alt);
        fake(XCB_KEY_RELEASE, control);
        sync();
        timed(x);
        sync();
    }
    xcb_disconnect(tester);

    // One lost press fails the whole run, so printed figures cover the full number of rounds.
    if (hotKey.size() != std::size_t(rounds) || plain.size() != std::size_t(rounds)) {
        std::fprintf(stderr, "presses lost: %zu hot-key and %zu plain of %d\n", hotKey.size(), plain.size(), rounds);
        return 1;
    }
    const double hotMedian = percentile(hotKey, 0.5);
    const double plainMedian = percentile(plain, 0.5);
    std::printf("press to hot-key handler: median %.3f ms, p95 %.3f ms, max %.3f ms (%d presses)\n", hotMedian,
                percentile(hotKey, 0.95), percentile(hotKey, 1.0), rounds);
    std::printf("press to focused window (bare baseline): median %.3f ms, p95 %.3f ms\n", plainMedian,
                percentile(plain, 0.95));
    std::printf("ratio (hot key / baseline, medians): %.2f\n", hotMedian / plainMedian);
    return 0;
}
