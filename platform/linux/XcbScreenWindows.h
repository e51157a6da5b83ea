#pragma once

#include "platform/ScreenWindows.h"

#include <QHash>
#include <QSize>

#include <cstdint>
#include <memory>
#include <mutex>

struct xcb_connection_t;
class QSocketNotifier;

namespace larkspin {

// The window manager's client list on X11, read over connections of its own
// (never Qt's, which belongs to the main thread): list() on one guarded by a
// mutex, so that any thread may ask; the announcements from a second one, read
// on the main thread, that follows the root window's children, the window
// manager's root properties and the other processes' clients (their
// _NET_WM_STATE and their size). A connection that broke is opened again at
// the next list(). With no X server or no window manager, list() answers
// none.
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
    // A client in the stacking list, as the announcements follow it.
    struct Client {
        bool ours = false; // this process's: nothing of it is announced as the others'
        QSize size;
    };

    void readEvents();
    // Reads the stacking list again: follows the others' new clients and
    // notes whether the others' order changed.
    void followClients();
    void clientResized(std::uint32_t window, QSize size);
    bool isOthers(std::uint32_t window) const;
    void announce();

    mutable std::mutex listingMutex_;
    mutable std::unique_ptr<Listing> listing_;
    xcb_connection_t* events_ = nullptr;
    std::uint32_t eventRoot_ = 0;
    std::unique_ptr<Atoms> eventAtoms_;
    QSocketNotifier* notifier_ = nullptr;
    qint64 ownPID_ = 0;
    QHash<std::uint32_t, Client> clients_;
    QList<std::uint32_t> othersStacking_;
    bool announcing_ = false;
    bool anyChanged_ = false;
    bool othersChanged_ = false;
    bool workspaceChanged_ = false;
};

// The window list of this desktop: X11's where Qt runs on X11; elsewhere one
// that answers none and never changes (Wayland lets no client list the
// others' windows).
std::unique_ptr<ScreenWindows> makeDesktopScreenWindows(QObject* parent = nullptr);

} // namespace larkspin
