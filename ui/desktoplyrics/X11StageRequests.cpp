/*
 * Sends plain X requests about a stage's window: one nudges it, the other reads the stacking
 * order. The nudge waits for no answer, while the stacking question makes two round trips to the
 * server.
 */
#include "ui/desktoplyrics/X11StageRequests.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace larkspin::X11StageRequests {

void moveThereAndBack(xcb_connection_t* connection, std::uint32_t window, const QPoint& at)
{
    for (const QPoint& p : {at + QPoint(1, 0), at}) {
        // Negative positions, as on a screen left of the primary one, survive the cast: -5 becomes
        // 4294967291, whose low 16 bits the server reads as -5 again.
        const std::uint32_t values[] = {std::uint32_t(p.x()), std::uint32_t(p.y())};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    }
    xcb_flush(connection);
}

bool coveredBySomeoneElse(xcb_connection_t* connection, std::uint32_t window, const QList<std::uint32_t>& ours)
{
    // The stage's parent is the root of its screen: ask the window itself.
    xcb_query_tree_reply_t* own = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!own) {
        return false;
    }
    const xcb_window_t root = own->root;
    // Replies are allocated by xcb and freed by the caller, so the root is copied out first.
    std::free(own);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    bool above = false;
    bool covered = false;
    // Children come bottom to top.
    for (int i = 0; i < count && !covered; ++i) {
        if (children[i] == window) {
            above = true;
        } else if (above && !ours.contains(children[i])) {
            covered = true;
        }
    }
    std::free(tree);
    return covered;
}

} // namespace larkspin::X11StageRequests
