#include "ui/notch/CursorPointerWatching.h"

#include <QCursor>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// Often enough that the top panel follows the pointer without a lag one sees.
constexpr Clock::Duration kLookEvery = 50ms;

} // namespace

CursorPointerWatching::CursorPointerWatching(Clock& clock)
    : clock_(clock)
{
}

CursorPointerWatching::~CursorPointerWatching() = default;

void CursorPointerWatching::start(std::function<void()> moved)
{
    moved_ = std::move(moved);
    location_ = QCursor::pos();
    next_ = clock_.after(kLookEvery, [this] { look(); });
}

void CursorPointerWatching::stop()
{
    moved_ = nullptr;
    next_.cancel();
}

void CursorPointerWatching::look()
{
    const QPointF now = QCursor::pos();
    if (now != location_) {
        location_ = now;
        // The watcher may stop or restart the watching from inside.
        const std::function<void()> moved = moved_;
        moved();
    }
    if (moved_ && !next_.isActive()) {
        next_ = clock_.after(kLookEvery, [this] { look(); });
    }
}

} // namespace larkspin
