#include "ui/notch/X11NotchWindow.h"

#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/X11WindowShapes.h"
#include "ui/notch/NotchWindowPolicy.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <xcb/xcb.h>

#include <chrono>
#include <vector>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// About sixty steps a second.
constexpr Clock::Duration kEaseTick = 16ms;
constexpr std::uint32_t kOnEveryWorkspace = 0xFFFFFFFF;

} // namespace

X11NotchWindow::X11NotchWindow(Clock& clock, const QRectF& initial)
    : clock_(clock)
    , window_(std::make_unique<QQuickWindow>())
    , frame_(initial)
    , shownFrame_(initial)
{
    // Managed, so that the window manager keeps it on every workspace and
    // above the others; a tool window, so that it stays out of window lists.
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // Shown, it is not made the active window (_NET_WM_USER_TIME 0).
    window_->setProperty("_q_showWithoutActivating", true);
    QSurfaceFormat format = window_->format();
    format.setAlphaBufferSize(8);
    window_->setFormat(format);
    window_->setColor(Qt::transparent);
    window_->setTitle(QString());
    // Set by hand, the position goes to the window manager as the user's
    // (USPosition), which it leaves as it is.
    window_->setGeometry(initial.toRect());
}

X11NotchWindow::~X11NotchWindow()
{
    tick_.cancel();
    // The pill goes before its window.
    delete hosted_.data();
}

bool X11NotchWindow::isVisible() const
{
    return window_->isVisible();
}

void X11NotchWindow::setFrame(const QRectF& frame, bool animated)
{
    if (frame == frame_ && !ease_) {
        return;
    }
    frame_ = frame;
    if (animated) {
        // A new frame takes over from where a running change stands.
        ease_ = Ease{shownFrame_, clock_.now()};
        easeStep();
        return;
    }
    ease_.reset();
    tick_.cancel();
    moveTo(frame);
}

void X11NotchWindow::easeStep()
{
    if (!ease_) {
        return;
    }
    const double seconds = std::chrono::duration<double>(clock_.now() - ease_->start).count();
    const QRectF at = NotchWindowPolicy::easedFrame(ease_->from, frame_, seconds);
    moveTo(at);
    if (at == frame_) {
        ease_.reset();
        return;
    }
    tick_ = clock_.after(kEaseTick, [this] { easeStep(); });
}

void X11NotchWindow::moveTo(const QRectF& frame)
{
    shownFrame_ = frame;
    window_->setGeometry(frame.toRect());
    fitHosted();
    applyShapes();
}

void X11NotchWindow::orderFront()
{
    window_->create();
    applyDesktopHints();
    composited_ = DisplayServerScreens().compositing();
    applyShapes();
    window_->show();
    window_->raise();
}

void X11NotchWindow::setInputRegion(const QRectF& region)
{
    inputRegion_ = region;
    composited_ = DisplayServerScreens().compositing();
    applyShapes();
}

void X11NotchWindow::applyDesktopHints()
{
    xcb_connection_t* connection = qtX11Connection();
    if (hintsApplied_ || !connection || !window_->handle()) {
        return;
    }
    hintsApplied_ = true;
    const auto id = xcb_window_t(window_->winId());
    // Read by the window manager when the window maps; Qt adds its own
    // states to those it finds.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, x11Atom(connection, "_NET_WM_DESKTOP", false),
                        XCB_ATOM_CARDINAL, 32, 1, &kOnEveryWorkspace);
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (const xcb_atom_t state = x11Atom(connection, name, false); state != XCB_NONE) {
            states.push_back(state);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, x11Atom(connection, "_NET_WM_STATE", false),
                        XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    xcb_flush(connection);
}

void X11NotchWindow::applyShapes()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window_->handle() || !inputRegion_) {
        return;
    }
    const QRegion shape =
        NotchWindowPolicy::inputShape(*inputRegion_, shownFrame_.size(), window_->devicePixelRatio());
    const auto id = std::uint32_t(window_->winId());
    X11WindowShapes::setShape(connection, id, X11WindowShapes::Kind::input, shape);
    // Without a compositor nothing blends the transparent parts with what
    // lies below: only the pill may show.
    X11WindowShapes::setShape(connection, id, X11WindowShapes::Kind::bounding,
                              composited_ ? std::nullopt : std::optional<QRegion>(shape));
}

void X11NotchWindow::host(QQuickItem* item)
{
    delete hosted_.data();
    hosted_ = item;
    item->setParentItem(window_->contentItem());
    item->setParent(window_.get());
    fitHosted();
}

void X11NotchWindow::fitHosted()
{
    if (hosted_) {
        hosted_->setPosition(QPointF(0, 0));
        hosted_->setSize(shownFrame_.size());
    }
}

bool X11NotchWindow::owns(const QWindow* window) const
{
    return window && window == static_cast<const QWindow*>(window_.get());
}

} // namespace larkspin
