// A pointer device on a wlroots compositor of a test's own, which has no
// input devices of its own: made at start (so that clients started after see
// a seat with a pointer), it prints "ready", then takes lines from its input:
//   move X Y     moves to that output point
//   click X Y    moves there and clicks the left button
// and prints "moved" or "clicked" once the compositor has taken each.

#include "virtual-pointer-unstable-v1-client.h"

#include "tests/support/WaylandSeatGlobals.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kLeftButton = 0x110;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: larkspin-test-virtual-pointer OUTPUT_WIDTH OUTPUT_HEIGHT\n");
        return 2;
    }
    const auto width = uint32_t(std::atoi(argv[1]));
    const auto height = uint32_t(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    larkspin::test::WaylandSeatGlobals<zwlr_virtual_pointer_manager_v1> globals;
    if (!globals.bind(display, zwlr_virtual_pointer_manager_v1_interface)) {
        std::fprintf(stderr, "the compositor makes no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager,
                                                                                               globals.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    uint32_t time = 1;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned x = 0;
        unsigned y = 0;
        char verb[16] = {};
        if (std::sscanf(line, "%15s %u %u", verb, &x, &y) != 3) {
            continue;
        }
        const bool clicks = std::strcmp(verb, "click") == 0;
        if (!clicks && std::strcmp(verb, "move") != 0) {
            continue;
        }
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, x, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        if (!clicks) {
            if (wl_display_roundtrip(display) < 0) {
                return 1;
            }
            std::printf("moved\n");
            std::fflush(stdout);
            continue;
        }
        zwlr_virtual_pointer_v1_button(pointer, time++, kLeftButton, 1);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, time++, kLeftButton, 0);
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            return 1;
        }
        std::printf("clicked\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
