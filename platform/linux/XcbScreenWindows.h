#pragma once

#include "platform/ScreenWindows.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct xcb_connection_t;
class QSocketNotifier;

namespace larkspin {

// The window manager's client list on X11, read over connections of its own
// (never Qt's, which belongs to the main thread): list() on one guarded by a
// mutex, so that any thread may ask; changed() from a second one that follows
// the root window's children and the window manager's root properties, read
// on the main thread. A connection that broke is opened again at the next
// list(). With no X server or no window manager, list() answers none.
class XcbScreenWindows final : public ScreenWindows {
    Q_OBJECT
public:
    // Connects to DISPLAY.
    explicit XcbScreenWindows(QObject* parent = nullptr);
    ~XcbScreenWindows() override;

    std::optional<QList<ScreenWindow>> list() const override;

private:
    struct Atoms;
    struct Listing;

    void readEvents();
    void announce();

    mutable std::mutex listingMutex_;
    mutable std::unique_ptr<Listing> listing_;
    xcb_connection_t* events_ = nullptr;
    std::uint32_t eventRoot_ = 0;
    std::unique_ptr<Atoms> eventAtoms_;
    QSocketNotifier* notifier_ = nullptr;
    bool announcing_ = false;
    bool stackingChanged_ = false;
    bool workspaceChanged_ = false;
};

// The window list of this desktop: X11's where Qt runs on X11; elsewhere one
// that answers none and never changes (Wayland lets no client list the
// others' windows).
std::unique_ptr<ScreenWindows> makeDesktopScreenWindows(QObject* parent = nullptr);

} // namespace larkspin
