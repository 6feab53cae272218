#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessarune::bench {

// The program's ring panel among the top-level windows of `root`: a window that bypasses the window
// manager, 624 x 624 (mapped or not); none when there is no such window.
inline xcb_window_t findRingPanel(xcb_connection_t* connection, xcb_window_t root) {
    xcb_window_t found = XCB_WINDOW_NONE;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree == nullptr) {
        return found;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        if (attributes != nullptr && geometry != nullptr && attributes->override_redirect != 0 &&
            geometry->width == 624 && geometry->height == 624) {
            found = children[i];
        }
        free(attributes);
        free(geometry);
    }
    free(tree);
    return found;
}

} // namespace tessarune::bench
