/*
 * Lists the desktop's client windows and announces changes to them, over two X connections that
 * share no state. A list() call reads the root's stacking list, sends every client's requests in
 * one go, collects the replies in the same order and leaves frame opacity for a last pass. On the
 * other connection readEvents() turns events into flags, and announce() turns the flags into
 * signals on a later turn. followClients() keeps the table that tells other processes' clients
 * from this one's, and it has to run before events of those clients can be judged.
 */
#include "platform/linux/XcbScreenWindows.h"

#include "core/async/NextTurn.h"
#include "platform/linux/DisplayServerScreens.h"

#include <QGuiApplication>
#include <QSet>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

namespace larkspin {

namespace {

// Beyond these a property is not believed: no desktop keeps that many
// windows, states or types, nor frames that wide.
constexpr std::uint32_t kMaxClients = 4096;
// The limits on clients, states and types go out as the length of the property request. A window
// with 33 states leaves 4 bytes unread, and propertyItems() then gives none rather than a list cut
// short.
constexpr std::uint32_t kMaxStates = 32;
constexpr std::uint32_t kMaxTypes = 32;
// 4096 pixels, itself still allowed. One larger side makes collect() ignore all four extents.
constexpr std::uint32_t kMaxFrameExtent = 1u << 12;
// Window managers put a client at most a few windows below its frame.
constexpr int kMaxFrameDepth = 4;
constexpr std::uint32_t kOnEveryWorkspace = 0xFFFFFFFF;
// A double, so that dividing a 32-bit alpha by it keeps the fraction: 0x80000000 gives about 0.5,
// where an integer division would give 0.
constexpr double kOpaque = 0xFFFFFFFF;

// The 32-bit items of a property of `type`; none when the property is
// missing, of another type or format, or longer than was asked for.
std::optional<std::span<const std::uint32_t>> propertyItems(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    // A failed request has no reply at all, while a missing property has a reply of type None,
    // which the type test turns away.
    if (!reply || reply->type != type || reply->format != 32 || reply->bytes_after != 0) {
        return std::nullopt;
    }
    // The span looks into the reply's own buffer, so the caller must hold the reply for as long as
    // it reads the items.
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes, four to an item: 12 bytes make 3 items.
    return std::span(items, std::size_t(xcb_get_property_value_length(reply) / 4));
}

// For properties asked for with a length of one item. A longer one already fails in
// propertyItems() through bytes_after, so the size test here is what turns away an empty one.
std::optional<std::uint32_t> propertyValue(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    const auto items = propertyItems(reply, type);
    if (!items || items->size() != 1) {
        return std::nullopt;
    }
    return items->front();
}

// Only sends the request. Callers send as many as they can before the first propertyReply(), so
// that they wait for the server once rather than once for each property. The length counts 32-bit
// items.
xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t items)
{
    return xcb_get_property(connection, 0, window, property, type, 0, items);
}

// Waits for the answer. An X error, such as that of a window already destroyed, is dropped and
// leaves the reply null, which propertyItems() takes as no property.
XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

} // namespace

// The server hands out atom numbers at run time, so the names are looked up once for a connection
// and only numbers are compared afterwards.
struct XcbScreenWindows::Atoms {
    xcb_atom_t clientListStacking = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t currentDesktop = 0;
    xcb_atom_t frameExtents = 0;
    xcb_atom_t wmDesktop = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t stateHidden = 0;
    xcb_atom_t stateFullScreen = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t opacity = 0;
    xcb_atom_t pid = 0;
    // Window types in the order a client lists its preferences.
    QHash<xcb_atom_t, ScreenWindow::Type> types;

    // None when the server would not name them all.
    static std::unique_ptr<Atoms> intern(xcb_connection_t* connection)
    {
        auto atoms = std::make_unique<Atoms>();
        bool named = true;
        auto name = [&](const char* text) {
            const xcb_atom_t atom = x11Atom(connection, QByteArray(text), false);
            // One name that fails spoils the whole set, so code that holds an Atoms never has to
            // test a member for XCB_NONE.
            named = named && atom != XCB_NONE;
            return atom;
        };
        atoms->clientListStacking = name("_NET_CLIENT_LIST_STACKING");
        atoms->activeWindow = name("_NET_ACTIVE_WINDOW");
        atoms->currentDesktop = name("_NET_CURRENT_DESKTOP");
        atoms->frameExtents = name("_NET_FRAME_EXTENTS");
        atoms->wmDesktop = name("_NET_WM_DESKTOP");
        atoms->wmState = name("_NET_WM_STATE");
        atoms->stateHidden = name("_NET_WM_STATE_HIDDEN");
        atoms->stateFullScreen = name("_NET_WM_STATE_FULLSCREEN");
        atoms->windowType = name("_NET_WM_WINDOW_TYPE");
        atoms->opacity = name("_NET_WM_WINDOW_OPACITY");
        atoms->pid = name("_NET_WM_PID");
        using Type = ScreenWindow::Type;
        // A type missing from this table is passed over by type(): a client that lists an unknown
        // type and then the dock type is a dock.
        const std::pair<const char*, Type> types[] = {
            {"_NET_WM_WINDOW_TYPE_DESKTOP", Type::desktop},
            {"_NET_WM_WINDOW_TYPE_DOCK", Type::dock},
            {"_NET_WM_WINDOW_TYPE_NORMAL", Type::normal},
            {"_NET_WM_WINDOW_TYPE_DIALOG", Type::normal},
            {"_NET_WM_WINDOW_TYPE_UTILITY", Type::normal},
            {"_NET_WM_WINDOW_TYPE_TOOLBAR", Type::other},
            {"_NET_WM_WINDOW_TYPE_MENU", Type::other},
            {"_NET_WM_WINDOW_TYPE_SPLASH", Type::other},
            {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", Type::other},
            {"_NET_WM_WINDOW_TYPE_POPUP_MENU", Type::other},
            {"_NET_WM_WINDOW_TYPE_TOOLTIP", Type::other},
            {"_NET_WM_WINDOW_TYPE_NOTIFICATION", Type::other},
            {"_NET_WM_WINDOW_TYPE_COMBO", Type::other},
            {"_NET_WM_WINDOW_TYPE_DND", Type::other},
        };
        for (const auto& [text, type] : types) {
            atoms->types.insert(name(text), type);
        }
        return named ? std::move(atoms) : nullptr;
    }
};

// The listing connection and what it needs to read a list.
struct XcbScreenWindows::Listing {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::unique_ptr<Atoms> atoms;

    Listing() = default;
    // The destructor closes the connection, so a copy would close it a second time.
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    // xcb_connect() returns an object even when it fails, and that one has to be released too. The
    // early returns in open() rely on this.
    ~Listing() { xcb_disconnect(connection); }

    static std::unique_ptr<Listing> open()
    {
        auto listing = std::make_unique<Listing>();
        listing->connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(listing->connection)) {
            return nullptr;
        }
        listing->root = x11RootWindow(listing->connection);
        listing->atoms = Atoms::intern(listing->connection);
        if (listing->root == XCB_NONE || !listing->atoms) {
            return nullptr;
        }
        return listing;
    }

    std::optional<QList<ScreenWindow>> read() const;

private:
    // The requests under way for one client, from ask() until collect() takes their replies.
    struct Asked {
        xcb_window_t id = XCB_NONE;
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_query_tree_cookie_t tree{};
        xcb_get_property_cookie_t extents{};
        xcb_get_property_cookie_t desktop{};
        xcb_get_property_cookie_t state{};
        xcb_get_property_cookie_t type{};
        xcb_get_property_cookie_t opacity{};
        xcb_get_property_cookie_t pid{};
    };

    struct Collected {
        ScreenWindow window;
        // Where readFrameOpacity() starts to climb. It is the root itself when the client has no
        // frame.
        xcb_window_t parent = XCB_NONE;
        bool ownOpacity = false; // the client itself says how opaque it is
    };

    Asked ask(xcb_window_t id) const;
    // The window as listed, or none when it vanished or is not believable.
    std::optional<Collected> collect(const Asked& asked) const;
    ScreenWindow::Type type(const xcb_get_property_reply_t* reply) const;
    // Opacity a window manager keeps on the frame rather than the client.
    void readFrameOpacity(QList<ScreenWindow>& windows, QList<std::pair<qsizetype, xcb_window_t>> parents) const;
};

// Sends ten requests and waits for none. read() does this for all clients before it collects the
// first, so 50 windows cost about one wait instead of 500.
XcbScreenWindows::Listing::Asked XcbScreenWindows::Listing::ask(xcb_window_t id) const
{
    Asked asked;
    asked.id = id;
    asked.attributes = xcb_get_window_attributes(connection, id);
    asked.geometry = xcb_get_geometry(connection, id);
    // The window's own point (0, 0) lies inside its border, so the answer is the inner corner in
    // root coordinates.
    asked.origin = xcb_translate_coordinates(connection, id, root, 0, 0);
    asked.tree = xcb_query_tree(connection, id);
    asked.extents = askProperty(connection, id, atoms->frameExtents, XCB_ATOM_CARDINAL, 4);
    asked.desktop = askProperty(connection, id, atoms->wmDesktop, XCB_ATOM_CARDINAL, 1);
    asked.state = askProperty(connection, id, atoms->wmState, XCB_ATOM_ATOM, kMaxStates);
    asked.type = askProperty(connection, id, atoms->windowType, XCB_ATOM_ATOM, kMaxTypes);
    asked.opacity = askProperty(connection, id, atoms->opacity, XCB_ATOM_CARDINAL, 1);
    asked.pid = askProperty(connection, id, atoms->pid, XCB_ATOM_CARDINAL, 1);
    return asked;
}

ScreenWindow::Type XcbScreenWindows::Listing::type(const xcb_get_property_reply_t* reply) const
{
    // The client's preferences come first; the first one known counts.
    if (const auto listed = propertyItems(reply, XCB_ATOM_ATOM)) {
        for (const std::uint32_t atom : *listed) {
            if (const auto known = atoms->types.constFind(atom); known != atoms->types.cend()) {
                return *known;
            }
        }
    }
    // Also the answer when the property is missing or longer than kMaxTypes.
    return ScreenWindow::Type::normal;
}

// Must run once for each Asked, since the reply to a cookie can be fetched only one time.
std::optional<XcbScreenWindows::Listing::Collected> XcbScreenWindows::Listing::collect(const Asked& asked) const
{
    // Every reply is taken, so that none is left queued on the connection.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, asked.attributes, nullptr));
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, asked.geometry, nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, asked.origin, nullptr));
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, asked.tree, nullptr));
    const auto extents = propertyReply(connection, asked.extents);
    const auto desktop = propertyReply(connection, asked.desktop);
    const auto state = propertyReply(connection, asked.state);
    const auto type = propertyReply(connection, asked.type);
    const auto opacity = propertyReply(connection, asked.opacity);
    const auto pid = propertyReply(connection, asked.pid);
    // A window destroyed since the list was read answers errors.
    if (!attributes || !geometry || !origin || !tree || geometry->width == 0 || geometry->height == 0) {
        return std::nullopt;
    }
    Collected collected;
    collected.parent = tree->parent;
    ScreenWindow& window = collected.window;
    window.id = asked.id;
    // Signed and wide, so that a window left of or above the screen's corner gives a negative
    // position instead of wrapping round.
    const std::int64_t border = geometry->border_width;
    // From the inner corner to the outer one: with a border of 2, an origin of 12 and a width of
    // 100 become a left edge of 10 and a width of 104.
    std::int64_t left = origin->dst_x - border;
    std::int64_t top = origin->dst_y - border;
    std::int64_t width = geometry->width + 2 * border;
    std::int64_t height = geometry->height + 2 * border;
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    if (const auto frame = propertyItems(extents.get(), XCB_ATOM_CARDINAL);
        frame && frame->size() == 4 && std::ranges::all_of(*frame, [](std::uint32_t e) { return e <= kMaxFrameExtent; })) {
        // A borderless client of 800 by 600 at (105, 130) with extents 5, 5, 30, 5 gets a frame of
        // 810 by 635 at (100, 100).
        left -= (*frame)[0];
        top -= (*frame)[2];
        width += (*frame)[0] + (*frame)[1];
        height += (*frame)[2] + (*frame)[3];
    }
    window.frame = QRect(int(left), int(top), int(width), int(height));

    // The workspace stays as ScreenWindow sets it when the property is missing, names every
    // workspace or does not fit an int.
    if (const auto workspace = propertyValue(desktop.get(), XCB_ATOM_CARDINAL);
        workspace && *workspace != kOnEveryWorkspace && *workspace <= std::uint32_t(std::numeric_limits<int>::max())) {
        window.workspace = int(*workspace);
    }
    const auto states = propertyItems(state.get(), XCB_ATOM_ATOM);
    const auto hasState = [&](xcb_atom_t wanted) { return states && std::ranges::find(*states, wanted) != states->end(); };
    // Either sign is enough. A client still mapped inside an unmapped frame is reported as
    // unviewable, not unmapped, so it is hidden only through its state.
    window.hidden = hasState(atoms->stateHidden) || attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    window.fullScreenState = hasState(atoms->stateFullScreen);
    window.type = this->type(type.get());
    if (const auto alpha = propertyValue(opacity.get(), XCB_ATOM_CARDINAL)) {
        window.opacity = *alpha / kOpaque;
        // Keeps read() from handing the window to readFrameOpacity(), where the frame's value
        // would replace the client's own.
        collected.ownOpacity = true;
    }
    if (const auto owner = propertyValue(pid.get(), XCB_ATOM_CARDINAL)) {
        window.ownerPID = *owner;
    }
    return collected;
}

// Each pair holds an index into `windows` and the ancestor reached so far. The list is taken by
// value because every round replaces it with the next level up.
void XcbScreenWindows::Listing::readFrameOpacity(QList<ScreenWindow>& windows,
                                                 QList<std::pair<qsizetype, xcb_window_t>> parents) const
{
    // Up the tree one level at a time, for all windows at once, until the
    // ancestor under the root: the frame.
    QList<std::pair<qsizetype, xcb_window_t>> frames;
    // For a client in P, in F, under the root, the list starts with P. The first round finds F
    // above it, and the second finds the root above F and files F as the frame. A window still
    // climbing after the last round keeps the opacity it has.
    for (int depth = 0; depth < kMaxFrameDepth && !parents.isEmpty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(parents.size());
        for (const auto& [index, ancestor] : std::as_const(parents)) {
            asked.push_back(xcb_query_tree(connection, ancestor));
        }
        QList<std::pair<qsizetype, xcb_window_t>> next;
        for (qsizetype i = 0; i < parents.size(); ++i) {
            const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, asked[std::size_t(i)], nullptr));
            // This ancestor vanished meanwhile. Its window stays in the list and only loses the
            // lookup.
            if (!tree) {
                continue;
            }
            if (tree->parent == root) {
                frames << parents[i];
            } else if (tree->parent != XCB_NONE) {
                next.append({parents[i].first, tree->parent});
            }
        }
        parents = std::move(next);
    }
    // The same batching as above: all requests go out before the first reply is awaited. Replies
    // are matched to frames by position.
    std::vector<xcb_get_property_cookie_t> asked;
    asked.reserve(frames.size());
    for (const auto& [index, frame] : std::as_const(frames)) {
        asked.push_back(askProperty(connection, frame, atoms->opacity, XCB_ATOM_CARDINAL, 1));
    }
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const auto reply = propertyReply(connection, asked[std::size_t(i)]);
        if (const auto alpha = propertyValue(reply.get(), XCB_ATOM_CARDINAL)) {
            windows[frames[i].first].opacity = *alpha / kOpaque;
        }
    }
}

// The result keeps the order of the property, which EWMH defines as bottom to top. A property that
// exists but is empty gives an empty list, not none.
std::optional<QList<ScreenWindow>> XcbScreenWindows::Listing::read() const
{
    const auto stackingCookie = askProperty(connection, root, atoms->clientListStacking, XCB_ATOM_WINDOW, kMaxClients);
    const auto activeCookie = askProperty(connection, root, atoms->activeWindow, XCB_ATOM_WINDOW, 1);
    const auto currentCookie = askProperty(connection, root, atoms->currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto stacking = propertyReply(connection, stackingCookie);
    const auto active = propertyReply(connection, activeCookie);
    const auto current = propertyReply(connection, currentCookie);
    // No list: no window manager keeps one, or it is not believable.
    const auto clients = propertyItems(stacking.get(), XCB_ATOM_WINDOW);
    if (!clients) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> activeWindow = propertyValue(active.get(), XCB_ATOM_WINDOW);
    const std::optional<std::uint32_t> currentWorkspace = propertyValue(current.get(), XCB_ATOM_CARDINAL);

    std::vector<Asked> asked;
    asked.reserve(clients->size());
    QSet<xcb_window_t> seen;
    for (const xcb_window_t id : *clients) {
        // A client named twice would otherwise be listed twice, and the root is no client.
        if (id != XCB_NONE && id != root && !seen.contains(id)) {
            seen.insert(id);
            asked.push_back(ask(id));
        }
    }
    QList<ScreenWindow> windows;
    QList<std::pair<qsizetype, xcb_window_t>> framed;
    for (const Asked& each : asked) {
        std::optional<Collected> collected = collect(each);
        if (!collected) {
            continue;
        }
        ScreenWindow& window = collected->window;
        // What is unknown counts as here. With workspace 1 current, a window on 1 or on a negative
        // workspace is on it, and a window on 0 is not.
        window.onCurrentWorkspace =
            window.workspace < 0 || !currentWorkspace || std::uint32_t(window.workspace) == *currentWorkspace;
        // Without a readable active window the optional is empty and equals no id, so no window is
        // active.
        window.active = activeWindow == each.id;
        windows << window;
        if (!collected->ownOpacity && collected->parent != root && collected->parent != XCB_NONE) {
            // The index is that of the window just added. It can differ from the position in
            // `asked`, because vanished windows are skipped.
            framed.append({windows.size() - 1, collected->parent});
        }
    }
    readFrameOpacity(windows, std::move(framed));
    return windows;
}

XcbScreenWindows::XcbScreenWindows(QObject* parent)
    : ScreenWindows(parent)
    , ownPID_(QCoreApplication::applicationPid())
{
    // A failure in any step here leaves eventAtoms_ null. The object then has no notifier and
    // sends no signals, while list() still works on its own connection.
    events_ = xcb_connect(nullptr, nullptr);
    eventRoot_ = xcb_connection_has_error(events_) ? XCB_NONE : x11RootWindow(events_);
    eventAtoms_ = eventRoot_ == XCB_NONE ? nullptr : Atoms::intern(events_);
    if (eventAtoms_) {
        // Substructure events tell of the root's children being mapped, moved or restacked,
        // property events of the root's own properties. Both are selected before the first
        // followClients(), so a later change of the list is not missed.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        const XcbReply<xcb_generic_error_t> refused(
            xcb_request_check(events_, xcb_change_window_attributes_checked(events_, eventRoot_, XCB_CW_EVENT_MASK, &mask)));
        if (refused) {
            eventAtoms_.reset();
        }
    }
    if (!eventAtoms_) {
        return;
    }
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(events_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XcbScreenWindows::readEvents);
    // The clients there already are where the others start, not a change.
    followClients();
    othersChanged_ = false;
    // Events that came in with the replies are already off the socket.
    readEvents();
}

XcbScreenWindows::~XcbScreenWindows()
{
    // Must go before the connection: left to the QObject parent, the notifier would outlive the
    // socket it watches.
    delete notifier_;
    xcb_disconnect(events_);
}

std::optional<QList<ScreenWindow>> XcbScreenWindows::list() const
{
    // Held for the whole read, since both listing_ and the replies queued on its connection belong
    // to one caller at a time.
    const std::lock_guard lock(listingMutex_);
    if (listing_ && xcb_connection_has_error(listing_->connection)) {
        listing_.reset();
    }
    if (!listing_) {
        // A failed open leaves listing_ null, so the next call tries again.
        listing_ = Listing::open();
    }
    return listing_ ? listing_->read() : std::nullopt;
}

// Builds the client table afresh from the stacking list. With A and B known and B and C listed, B
// keeps its entry, C is asked for its process and A is forgotten. It sets only othersChanged_, so
// the caller has to set anyChanged_.
void XcbScreenWindows::followClients()
{
    const auto stacking = propertyReply(
        events_, askProperty(events_, eventRoot_, eventAtoms_->clientListStacking, XCB_ATOM_WINDOW, kMaxClients));
    QList<xcb_window_t> listed;
    QSet<xcb_window_t> seen;
    // An unreadable list counts as an empty one, and every client is forgotten.
    for (const xcb_window_t id : propertyItems(stacking.get(), XCB_ATOM_WINDOW).value_or(std::span<const std::uint32_t>())) {
        if (id != XCB_NONE && id != eventRoot_ && !seen.contains(id)) {
            seen.insert(id);
            listed << id;
        }
    }
    QHash<std::uint32_t, Client> clients;
    std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> fresh;
    for (const xcb_window_t id : std::as_const(listed)) {
        if (const auto known = clients_.constFind(id); known != clients_.cend()) {
            clients.insert(id, *known);
        } else {
            fresh.emplace_back(id, askProperty(events_, id, eventAtoms_->pid, XCB_ATOM_CARDINAL, 1));
        }
    }
    // The others' clients tell of their states and sizes; what this process
    // does with its own it knows. Asked for before their size is read, so
    // that no change falls between.
    const std::uint32_t clientMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::vector<std::pair<xcb_window_t, xcb_get_geometry_cookie_t>> sizes;
    for (const auto& [id, cookie] : fresh) {
        const auto owner = propertyReply(events_, cookie);
        const std::optional<std::uint32_t> pid = propertyValue(owner.get(), XCB_ATOM_CARDINAL);
        // A client that names no process counts as another's.
        const bool ours = pid && qint64(*pid) == ownPID_;
        clients.insert(id, Client{ours, {}});
        if (!ours) {
            // A window gone since the list was written answers an error, read and dropped.
            xcb_change_window_attributes(events_, id, XCB_CW_EVENT_MASK, &clientMask);
            sizes.emplace_back(id, xcb_get_geometry(events_, id));
        }
    }
    for (const auto& [id, cookie] : sizes) {
        if (const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(events_, cookie, nullptr));
            geometry) {
            // The size without the border, the same measure a configure event carries, so that
            // clientResized() can compare the two.
            clients[id].size = QSize(geometry->width, geometry->height);
        }
    }
    clients_ = std::move(clients);
    QList<std::uint32_t> others;
    for (const xcb_window_t id : std::as_const(listed)) {
        if (isOthers(id)) {
            others << id;
        }
    }
    // Only the order among the others counts. With 7, 9 and 12 stacked and 9 ours, raising 9 to
    // the top still leaves 7, 12 and is no change here.
    if (others != othersStacking_) {
        othersStacking_ = std::move(others);
        othersChanged_ = true;
    }
}

// A window not in the table is nobody's, so events from it that are still queued after it left the
// list are ignored.
bool XcbScreenWindows::isOthers(std::uint32_t window) const
{
    const auto client = clients_.constFind(window);
    return client != clients_.cend() && !client->ours;
}

void XcbScreenWindows::clientResized(std::uint32_t window, QSize size)
{
    // A window manager tells a client of every move of its frame by a
    // configure event of the same size: only a new size counts.
    const auto client = clients_.find(window);
    if (client == clients_.end() || client->ours || client->size == size) {
        return;
    }
    client->size = size;
    anyChanged_ = true;
    othersChanged_ = true;
}

// Reads until the queue is empty: an event xcb has already taken off the socket would not wake the
// notifier again.
void XcbScreenWindows::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(events_)) {
        // The top bit marks an event sent by another client, as window managers do with configure
        // events. Without it, 150 and 22 are the same configure event.
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
            anyChanged_ = true;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            // This field names the window the event was selected on. An unframed client is
            // reported both through the root and through itself, and the second kind goes to
            // clientResized().
            if (configure->event == eventRoot_) {
                // A frame or an unframed client moved, resized or restacked.
                anyChanged_ = true;
            } else {
                clientResized(configure->window, QSize(configure->width, configure->height));
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const xcb_atom_t atom = property->atom;
            if (property->window != eventRoot_) {
                // Of the client properties only the state matters. Title changes and the like end
                // here without an announcement.
                if (atom == eventAtoms_->wmState && isOthers(property->window)) {
                    anyChanged_ = true;
                    othersChanged_ = true;
                }
                break;
            }
            if (atom == eventAtoms_->clientListStacking) {
                anyChanged_ = true;
                // Waiting for its replies can pull more events into xcb's queue, and the loop
                // around this picks them up. Whether the others changed is decided there.
                followClients();
            }
            if (atom == eventAtoms_->activeWindow || atom == eventAtoms_->currentDesktop) {
                anyChanged_ = true;
                othersChanged_ = true;
            }
            if (atom == eventAtoms_->currentDesktop) {
                workspaceChanged_ = true;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(events_)) {
        // The server is gone: its socket would read as ready for ever.
        notifier_->setEnabled(false);
    }
    // A burst of events is one announcement, on the next turn.
    if (anyChanged_ && !announcing_) {
        // Only anyChanged_ leads here, so code that sets othersChanged_ or workspaceChanged_ must
        // set it as well.
        announcing_ = true;
        onNextTurn(this, [this] { announce(); });
    }
}

void XcbScreenWindows::announce()
{
    // All flags are cleared before the first signal, so a change noted while a slot runs gets an
    // announcement of its own. A workspace switch emits all three signals, the general one last.
    announcing_ = false;
    const bool workspace = std::exchange(workspaceChanged_, false);
    const bool others = std::exchange(othersChanged_, false);
    anyChanged_ = false;
    if (workspace) {
        emit currentWorkspaceChanged();
    }
    if (others) {
        emit othersChanged();
    }
    emit changed();
}

namespace {

// Where no window list can be read: none, and never a change.
class UnlistedScreenWindows final : public ScreenWindows {
public:
    using ScreenWindows::ScreenWindows;
    std::optional<QList<ScreenWindow>> list() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<ScreenWindows> makeDesktopScreenWindows(QObject* parent)
{
    // Qt's platform decides, not whether an X server answers: in a Wayland session one may run for
    // X11 programs, and it would know only their windows.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return std::make_unique<XcbScreenWindows>(parent);
    }
    return std::make_unique<UnlistedScreenWindows>(parent);
}

} // namespace larkspin
